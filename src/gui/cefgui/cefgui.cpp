/*
 * Runs one browser view for the HTML interface and stands between it and the game. Window events
 * update the key and mouse states, are translated into browser terms and end in Dispatch, which
 * calls the view. Load ends and the close come back the other way, through the two callbacks the
 * constructor gives to the browser instance. Without a browser library view_ stays null, and Load
 * and Reload queue a page event that OnPageLoaded turns into a load end. Once closed_ is set, Load
 * and Reload start nothing.
 */
#include "gui/cefgui/cefgui.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "common/log/log.h"
#include "common/platform/paths.h"
#include "common/platform/platform.h"
#include "coreinterface/coreinterface.h"
#include "gui/cef/cef.h"

namespace vantorq {

namespace {

// Closing is synchronous with our engine; the bound keeps a browser that
// never reports its close from holding the shutdown forever.
constexpr int kMaxClosePasses = 200;
constexpr std::int32_t kGlfwModCapsLock = 0x10;
constexpr std::int32_t kGlfwModNumLock = 0x20;

// The lock, keypad and left/right flags are dropped here; Dispatch reads the lock flags itself to
// choose the keysym. Shift with the left button, 2 | 16 = 18, gives kModShift | kModLeftButton.
std::uint32_t ToBrowserModifiers(std::uint32_t flags) {
  std::uint32_t result = 0;
  if (flags & kGuiFlagShiftDown) result |= browser::kModShift;
  if (flags & kGuiFlagControlDown) result |= browser::kModControl;
  if (flags & kGuiFlagAltDown) result |= browser::kModAlt;
  if (flags & kGuiFlagLeftMouseButton) result |= browser::kModLeftButton;
  if (flags & kGuiFlagMiddleMouseButton) result |= browser::kModMiddleButton;
  if (flags & kGuiFlagRightMouseButton) result |= browser::kModRightButton;
  return result;
}

}  // namespace

CefGui::CefGui(CoreInterface* core, std::unique_ptr<PageMessageHandler> router)
    : CefGui(core->GetWindowSize(), std::move(router)) {}

CefGui::CefGui(glm::ivec2 size, std::unique_ptr<PageMessageHandler> router)
    : interfaceFolder_(config::GetCommonAssetPath() / "gui") {
  width_ = size.x;
  height_ = size.y;
  framebufferHeight_ = size.y;
  // Both callbacks capture this, which stays valid because the class cannot be copied and owns the
  // instance.
  instance_ = std::make_unique<BrowserInstance>(
      std::move(router),
      [this] {
        // Cleared before the callback runs, so IsLoading() is already false inside it.
        loading_ = false;
        if (loadCallback_) loadCallback_();
      },
      [this] { BrowserShutdownComplete(); }, width_, height_);
  if (browser::IsLibraryStarted()) {
    // The view refers to the instance, and the instance points back through host. That pointer
    // does not own the view, so Halt clears it before destroying the view.
    view_ = std::make_unique<browser::View>(*instance_, width_, height_);
    instance_->host = view_.get();
    instance_->OnAfterCreated();
  } else {
    // No browser library in this process: pages are not shown.
    pageLoaded_ = eventsystem::GlobalEventQueue::Connect(this, &CefGui::OnPageLoaded);
  }
}

// Halt needs the instance alive, because the close callback writes to this object. Dropping the
// connection keeps a page event still in the queue from reaching a destroyed object.
CefGui::~CefGui() {
  Halt();
  pageLoaded_.Reset();
}

void CefGui::ExecuteJavaScript(const std::string& script) {
  // Without a view the script is dropped, not kept for a later page.
  if (script.empty() || view_ == nullptr) return;
  view_->RunScript(script);
}

void CefGui::Resize(unsigned width, unsigned height) {
  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  if (w == width_ && h == height_) return;
  // The instance, the pixel buffer and the listener take the new size before the view does, so a
  // paint set off by the view's resize finds them matching. framebufferHeight_ is left alone:
  // after construction it follows FramebufferSize events.
  instance_->paintSynced = false;
  instance_->viewWidth = w;
  instance_->viewHeight = h;
  instance_->pixelBuffer.resize(static_cast<std::size_t>(width) * height, 0u);
  if (instance_->paintListener != nullptr) instance_->paintListener->Resize(w, h);
  width_ = w;
  height_ = h;
  if (view_ != nullptr) view_->Resize(w, h);
}

void CefGui::Reload(bool ignoreCache) {
  if (loading_ || closed_) return;
  if (view_ != nullptr) {
    view_->Reload(ignoreCache);
  } else if (!url_.empty()) {
    CefPageLoadedEvent event;
    // Reuses the current id, so OnPageLoaded accepts the event unless a later Load has raised the
    // id.
    event.loadId = pendingLoadId_;
    eventsystem::QueueGlobalEvent(event);
  }
}

bool CefGui::Load(const std::string& path, std::function<void()> loaded) {
  if (path.empty()) return false;
  // True here does not mean that a load began: the path has not been checked and `loaded` is
  // dropped.
  if (loading_ || closed_) return true;
  // Only a regular file it can read: a folder would show its listing, a
  // FIFO would never finish, and an address is not a file of the interface.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || ::access(path.c_str(), R_OK) != 0) {
    VANTORQ_LOG_WARN("unable to load html file [path: '" << path << "']");
    return false;
  }
  const auto relative = browser::PathInsideFolder(interfaceFolder_, path);
  if (!relative) {
    VANTORQ_LOG_WARN("unable to load html file outside the interface folder [path: '"
                     << path << "', folder: '" << interfaceFolder_.string() << "']");
    return false;
  }
  url_ = browser::ContentUri(relative->generic_string());
  // Set before the view starts loading; set afterwards, it would overwrite the false from a load
  // end reported during the call, and later loads would be ignored.
  loading_ = true;
  loadCallback_ = std::move(loaded);
  if (view_ != nullptr) {
    view_->SetContentFolder(interfaceFolder_);
    view_->Load(url_);
  } else {
    CefPageLoadedEvent event;
    event.loadId = ++pendingLoadId_;
    eventsystem::QueueGlobalEvent(event);
  }
  return true;
}

void CefGui::OnPageLoaded(const CefPageLoadedEvent& event) {
  // Drops events of an older load. If a Reload queues id 1 and a Load then queues id 2, the first
  // event is ignored and only the second ends the load.
  if (event.loadId != pendingLoadId_ || closed_) return;
  instance_->OnLoadEnd(true);
}

void CefGui::SetPaintListener(GuiTextureUpdateHandler* listener) {
  // The listener is not owned: it must stay alive until it is replaced or Halt clears it.
  instance_->paintListener = listener;
}

void CefGui::SetShowUpdateRects(bool on) {
  showUpdateRects_ = on;
  instance_->showUpdateRects = on;
}

bool CefGui::IsOpaqueAt(std::uint32_t x, std::uint32_t y) const {
  // A point off either edge would otherwise land on a pixel of another row.
  if (width_ <= 0 || height_ <= 0) return false;
  if (x >= static_cast<std::uint32_t>(width_) || y >= static_cast<std::uint32_t>(height_))
    return false;
  // Rows are stored from the top while y counts from the bottom. In a 4 x 3 image the point (1, 0)
  // gives (3 - 0 - 1) * 4 + 1 = 9, in the last row.
  const std::size_t index =
      (static_cast<std::size_t>(height_) - y - 1) * static_cast<std::size_t>(width_) + x;
  const auto& pixels = instance_->pixelBuffer;
  if (index >= pixels.size()) return false;
  return (pixels[index] >> 24) != 0;  // the fourth byte, alpha
}

void CefGui::HandleSystemEvent(SystemEvent& event) {
  const auto now = static_cast<float>(GetGlobalStopwatch().GetElapsedSeconds());
  keyboard_.now = now;
  mouse_.now = now;
  keyboard_.OnSystemEvent(event);
  mouse_.OnSystemEvent(event);
  // Stays -1 for events without modifier bits, so a mouse move or a character leaves the lock
  // states as they were. A value of 0 is a real report and clears both.
  std::int32_t mods = -1;
  switch (event.Type()) {
    case SystemEventType::FramebufferSize:
      framebufferHeight_ = event.y;
      return;
    case SystemEventType::Key:
      mods = event.keyMods;
      break;
    case SystemEventType::MouseButton:
      mods = event.mouseMods;
      break;
    default:
      break;
  }
  if (mods >= 0) {
    capsLock_ = (mods & kGlfwModCapsLock) != 0;
    numLock_ = (mods & kGlfwModNumLock) != 0;
  }
  GuiInputContext context{&keyboard_,         &mouse_,   cursorX_, cursorY_,
                          framebufferHeight_, capsLock_, numLock_};
  // The context above still holds the previous position, which does no harm because a move is
  // translated from the event's own coordinates. The stored position serves the clicks and scrolls
  // that follow.
  if (event.Is(SystemEventType::CursorPos)) {
    cursorX_ = event.x;
    cursorY_ = event.y;
  }
  if (const auto translated = TranslateGuiInput(event, context)) Dispatch(*translated);
}

void CefGui::Dispatch(const GuiInputEvent& event) {
  if (view_ == nullptr) return;
  const std::uint32_t mods = ToBrowserModifiers(event.modifiers);
  using Kind = GuiInputEvent::Kind;
  switch (event.kind) {
    case Kind::MouseMove:
      view_->MouseMove(event.x, event.y, mods);
      break;
    case Kind::MouseDown:
    case Kind::MouseUp:
      view_->MouseButtonEvent(event.x, event.y, browser::MouseButton::Left,
                              event.kind == Kind::MouseDown, mods);
      break;
    case Kind::MouseWheel:
      // Turns the delta back into notches: 3 notches arrive as 360 and leave as 3.
      view_->MouseWheel(event.x, event.y, event.wheelDeltaY / 120, mods);
      break;
    case Kind::RawKeyDown:
    case Kind::KeyUp: {
      // The lock states decide what a key means when no character comes
      // with it: letters, and the keypad's digits or navigation keys.
      const bool upper = ((event.modifiers & kGuiFlagShiftDown) != 0) !=
                         ((event.modifiers & kGuiFlagCapsLockOn) != 0);
      const bool numLock = (event.modifiers & kGuiFlagNumLockOn) != 0;
      // Shift and caps lock cancel each other out, so `upper` is true when exactly one of them is
      // on. A keysym of 0 means the key has none, and nothing is sent.
      const std::uint32_t keysym = browser::KeysymForGlfwKey(event.glfwKey, upper, numLock);
      if (keysym != 0) view_->Key(keysym, event.kind == Kind::RawKeyDown, mods);
      break;
    }
    case Kind::Char:
      // The text the window's layout made of the key (Shift+1 is "!").
      view_->Text(event.codepoint, mods);
      break;
  }
}

void CefGui::Halt() {
  if (closed_) return;
  VANTORQ_LOG_DEBUG("closing browser");
  if (view_ != nullptr) {
    // Cleared first, so the instance never points to a destroyed view.
    instance_->host = nullptr;
    view_.reset();
  }
  instance_->OnBeforeClose();
  // Ends as soon as BrowserShutdownComplete has set closed_; if OnBeforeClose already led there,
  // no pass runs.
  for (int pass = 0; !closed_ && pass < kMaxClosePasses; ++pass) {
    VANTORQ_LOG_DEBUG("looping browser message pump untill browser cloesed...");
    cef::DoMessageLoopWork();
  }
  if (!closed_) VANTORQ_LOG_ERROR("[cef] the browser did not report its close; going on");
  instance_->SetMessageHandler(nullptr);
  instance_->paintListener = nullptr;
}

void CefGui::BrowserShutdownComplete() {
  VANTORQ_LOG_DEBUG("browser closed");
  closed_ = true;
  // Does nothing when Halt has already destroyed the view.
  view_.reset();
}

}  // namespace vantorq
