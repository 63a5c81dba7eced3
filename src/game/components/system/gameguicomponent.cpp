#include "game/components/system/gameguicomponent.h"

#include <fmt/format.h>
#include <glad/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>

#include "common/log/log.h"
#include "common/platform/paths.h"
#include "common/platform/platform.h"
#include "common/profiler/framesteps.h"
#include "config/configloader.h"
#include "coreinterface/coreinterface.h"
#include "coreinterface/gamestatecontrol.h"
#include "coreinterface/mainloopinterface.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/world/worldinfo.h"
#include "graphics/opengl/sgl.h"
#include "graphics/scenegraph/nodes/cefguidrawnode.h"
#include "graphics/scenegraph/transform.h"
#include "gui/cef/cef.h"
#include "gui/cefgui/cefgui.h"

namespace vantorq {

namespace {

// Runs of the core without a window have no GL context and draw nothing.
bool HasGLContext() { return glad_glGetString != nullptr && glGetString(GL_VERSION) != nullptr; }

template <typename... E>
struct GuiEventList {};
using AllGuiEvents =
    GuiEventList<GuiInitGui, GuiInitMainMenu, GuiUpdateMoney, GuiNewWeapon, GuiSelectWeapon,
                 GuiUpdateAmmo, GuiUpdateItem, GuiItemTriggered, GuiHitpointsChanged,
                 GuiShowTooltip, GuiUpdateCombo, GuiBossShow, GuiBossHpChange,
                 GuiInitializeMerchant, GuiUpdateMerchant, GuiShowHud, GuiInitInventory,
                 GuiLoadProgress, GuiInitOptions, GuiOptionsSendKey>;

// What a message sets on the HUD, none for messages that set nothing lasting
// (notifications, triggered items, screens of their own).
template <typename E>
std::optional<std::string> HudStateKey(const E&) {
  return std::nullopt;
}
std::optional<std::string> HudStateKey(const GuiHitpointsChanged&) { return "player.hpChange"; }
std::optional<std::string> HudStateKey(const GuiUpdateMoney& e) {
  return "money.changed/" + std::to_string(e.type);
}
std::optional<std::string> HudStateKey(const GuiNewWeapon& e) {
  return "weapon.new/" + std::to_string(e.slot);
}
std::optional<std::string> HudStateKey(const GuiSelectWeapon&) { return "weapon.changed"; }
std::optional<std::string> HudStateKey(const GuiUpdateAmmo& e) {
  return "weapon.ammoChanged/" + e.ammoGroup;
}
std::optional<std::string> HudStateKey(const GuiUpdateItem& e) {
  return "items.countChanged/" + e.itemId;
}
std::optional<std::string> HudStateKey(const GuiUpdateCombo&) { return "combo.changed"; }
std::optional<std::string> HudStateKey(const GuiBossShow& e) { return "boss.show/" + e.uuid; }
std::optional<std::string> HudStateKey(const GuiBossHpChange& e) {
  return "boss.hpChange/" + e.uuid;
}
std::optional<std::string> HudStateKey(const GuiShowHud&) { return "interface.hud.show"; }
std::optional<std::string> HudStateKey(const GuiLoadProgress&) { return "interface.loadProgress"; }

// What a run alone puts on the HUD and a new run does not send again at its
// start: the page drops it when the HUD goes off between runs.
bool IsRunState(const std::string& key) {
  for (const char* prefix : {"items.countChanged/", "combo.changed", "boss.show/", "boss.hpChange/",
                             "interface.hud.show"}) {
    if (key.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

template <typename E>
void GameGuiComponent::OnGuiEvent(const E& event) {
  if constexpr (std::is_same_v<E, GuiLoadProgress>) {
    // A world loads: the run before it is over, and a page loaded anew
    // during the next one must not get its streak, items or bosses back.
    std::erase_if(hudState_, [](const auto& entry) { return IsRunState(entry.first); });
  }
  std::string script = FormatGuiScript(event);
  if (const auto key = HudStateKey(event)) {
    // The latest script of each key, in the order the keys first came.
    auto it = std::find_if(hudState_.begin(), hudState_.end(),
                           [&](const auto& entry) { return entry.first == *key; });
    if (it == hudState_.end()) {
      hudState_.emplace_back(*key, script);
    } else {
      it->second = script;
    }
  }
  Send(script);
}

GameGuiComponent::GameGuiComponent(const ComponentCreationData& data)
    : GameComponent<GameGuiComponent>(data),
      SystemEventHandler(data.core->GetSystemEventQueue(), 0),
      self_(std::make_shared<GameGuiComponent*>(this)) {
  blocker_ = GetCore()->GetStartupBarrier().AddBlocker("gui");
  page_ = (config::GetCommonAssetPath() / "gui" / "default/default/index.html").string();
  loadStart_ = std::chrono::steady_clock::now();
  std::weak_ptr<GameGuiComponent*> self = self_;
  CefGuiInterface& gui = GetCore()->GetGui();
  const bool loading = gui.Load(page_, [self] {
    if (auto alive = self.lock()) (*alive)->OnInterfaceLoaded();
  });
  if (!loading) {
    FailStart("the interface page '" + page_ +
              "' is missing or cannot be loaded (it must be a readable file inside '" +
              (config::GetCommonAssetPath() / "gui").string() + "')");
  }
  if (HasGLContext() && data.objectNode != nullptr) {
    drawNode_ = data.objectNode->AddChild<rendering::CefGuiDrawNode>(GetCore());
  }
  gui.SetPaintListener(this);
  if (config::GetValue("debug.cef.show_update_rects").as<bool>()) gui.SetShowUpdateRects(true);

  auto connectAll = []<typename... E>(GuiEventList<E...>, auto&& connect) {
    (connect(static_cast<void (GameGuiComponent::*)(const E&)>(&GameGuiComponent::OnGuiEvent<E>)),
     ...);
  };
  connectAll(AllGuiEvents{}, [this](auto handler) {
    connections.push_back(eventsystem::GlobalEventQueue::Connect(this, handler));
  });
  connectAll(AllGuiEvents{}, [this](auto handler) {
    connections.push_back(GetGameObject()->GetEventQueue().Connect(this, handler));
  });
}

GameGuiComponent::~GameGuiComponent() {
  CefGuiInterface& gui = GetCore()->GetGui();
  gui.GetCefGui().GetBrowserInstance().RemoveMessageHandler();
  // Paints while the browser closes must not reach a component that is gone.
  gui.SetPaintListener(nullptr);
  self_.reset();
  blocker_ = {};
  dirtyRects_.clear();
}

void GameGuiComponent::FailStart(const std::string& why) {
  // Without its page the window would stay black for ever: the game ends,
  // saying why, as for every other failure to start.
  loadFailed_ = true;
  VANTORQ_LOG_FATAL("[cef] " << why);
  try {
    platform::ShowErrorMessageBox(cef::InterfaceFailureText(why), platform::kStartErrorCaption);
  } catch (const std::exception&) {
    // A path that is no valid UTF-8 stays in the log only.
  }
  if (MainLoopInterface* loop = GetCore()->GetMainLoop()) loop->RequestFailureHalt();
}

void GameGuiComponent::Send(const std::string& script) {
  GetCore()->GetGui().ExecuteJavaScript(script);
}

void GameGuiComponent::OnInterfaceLoaded() {
  VANTORQ_LOG_INFO("[cef] interface loaded");
  OnGuiEvent(GuiInitGui{});
  // A page loaded anew shows its defaults: it gets the game's view back (the
  // first load keeps the view the page starts with) and what the HUD showed.
  if (loaded_) {
    GameStateInterface& state = GetCore()->GetGlobalGameState();
    state.ShowView(std::string(state.GetCurrentView()));
  }
  for (const auto& [key, script] : hudState_) Send(script);
  VANTORQ_LOG_INFO("[cef] app initialized");
  loaded_ = true;
  blocker_.Release();
}

void GameGuiComponent::Update(float dt) {
  secondsAccumulated_ += dt;
  if (secondsAccumulated_ < 1.0f) return;
  secondsAccumulated_ = 0.0f;
  GameObject* player = GlobalObjectRegistry::Get().player.Get();
  if (player == nullptr || player->GetTransform() == nullptr) return;
  rendering::Transform* transform = player->GetTransform();
  if (transform->IsDirty()) transform->UpdateWorldTransform();
  const float length = static_cast<float>(GetCore()->GetWorldInfo().levelLength);
  Send(FormatLevelProgressScript(transform->GetWorldPosition().x / length));
}

void GameGuiComponent::AddDirtyRect(const BufferRect& rect, const std::vector<std::uint32_t>&) {
  dirtyRects_.push_back(rect);
}

void GameGuiComponent::Resize(std::int32_t width, std::int32_t height) {
  if (width == 0 || height == 0 || drawNode_ == nullptr) return;
  // The texture stays attached when its storage changes.
  drawNode_->size = {width, height};
  sgl::SetTextureImage(drawNode_->uiTexture, drawNode_->size, nullptr, GL_RGBA8);
  sgl::ClearFramebuffer(drawNode_->uiFramebuffer, {0.0f, 0.0f, 0.0f, 0.0f});
}

void GameGuiComponent::OnSystemEvent(SystemEvent& event) {
  if (event.Is(SystemEventType::Frame) &&
      event.code == static_cast<std::int32_t>(FrameStage::InputProcessed)) {
    UploadDirtyRects();
    // The frames go on while the start waits for the page; the objects'
    // updates do not.
    if (!loaded_ && !loadDelayReported_ &&
        std::chrono::steady_clock::now() - loadStart_ >= loadWarningDelay) {
      // A warning: a slow machine may still get there.
      VANTORQ_LOG_WARN("[cef] the interface has not loaded after "
                       << std::chrono::duration<double>(loadWarningDelay).count()
                       << " s; the game waits for it [page: '" << page_ << "']");
      loadDelayReported_ = true;
    }
    if (!loaded_ && !loadFailed_ &&
        std::chrono::steady_clock::now() - loadStart_ >= loadFailureDelay) {
      FailStart("the interface page '" + page_ + "' has not loaded within " +
                fmt::format("{:g}", std::chrono::duration<double>(loadFailureDelay).count()) +
                " s (a script of the page may never end)");
    }
  }
}

void GameGuiComponent::UploadDirtyRects() {
  profiler::ScopedFrameStep step(profiler::FrameStep::BrowserCopy);
  if (drawNode_ == nullptr) {
    dirtyRects_.clear();
    return;
  }
  CefGuiInterface& gui = GetCore()->GetGui();
  UploadGuiRects(dirtyRects_, gui.GetCefGui().GetBrowserInstance().pixelBuffer, gui.GetSize(),
                 *drawNode_);
}

void UploadGuiRects(std::deque<BufferRect>& rects, const std::vector<std::uint32_t>& pixels,
                    glm::ivec2 image, rendering::CefGuiDrawNode& node) {
  // The image and the texture may differ in size after a resize (a window
  // minimised to 0 x 0 keeps its texture): copy only what lies in both.
  const glm::ivec2 limit = glm::min(image, node.size);
  if (image.x <= 0 || image.y <= 0 ||
      static_cast<std::size_t>(image.x) * static_cast<std::size_t>(image.y) > pixels.size()) {
    rects.clear();
    return;
  }
  const bool debugGroups = sgl::IsDebugContextEnabled() && glad_glPushDebugGroup != nullptr;
  while (!rects.empty()) {
    const BufferRect rect = rects.front();
    rects.pop_front();
    const int x0 = std::max(rect.x, 0);
    const int y0 = std::max(rect.y, 0);
    const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{rect.x} + rect.w, limit.x));
    const int y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{rect.y} + rect.h, limit.y));
    if (x1 <= x0 || y1 <= y0) continue;
    if (debugGroups) {
      glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, "upload gui texture to pbo");
    }
    sgl::CopyRectToTexture(node.uiTexture, {x0, y0}, {x0, y0}, {x1 - x0, y1 - y0}, image,
                           pixels.data(), GL_BGRA);
    if (debugGroups) glPopDebugGroup();
  }
}

}  // namespace vantorq
