#include "gamestate/globalgamestate.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "common/log/log.h"
#include "common/log/outsidetext.h"
#include "common/platform/commandline.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "coreinterface/coreinterface.h"
#include "game/events/guievents.h"
#include "game/events/soundevents.h"
#include "gamestate/jsondatahelper.h"
#include "gamestate/states/logosandcredits.h"
#include "gamestate/systemopener.h"
#include "gui/cefgui/cefgui.h"
#include "input/mapping/gameactions.h"
#include "sound/engine/soundengine.h"

namespace vantorq {

namespace {

using Id = GameStateActionId;

// Every game-state queue draws its event objects from this one pool.
eventsystem::EventPool& GameStateEventPool() {
  static eventsystem::EventPool pool;
  return pool;
}

// Page data is stored and sent back as it came; deeper nesting than this is
// refused, so that writing it out can never exhaust the stack.
constexpr int kMaxUserDataDepth = 100;

constexpr std::size_t kExcerptLead = 5;
// The parse error's excerpt runs from before the error to as far behind it as
// the error lies in the text; it is cut here.
constexpr std::size_t kMaxParseExcerptBytes = 80;

// The parse error with the text around it and a marker under the place.
std::string InvalidJsonText(const std::string& json, std::size_t offset,
                            rapidjson::ParseErrorCode code) {
  const std::size_t start =
      std::min(offset < kExcerptLead ? 0 : offset - kExcerptLead, json.size());
  const std::string_view text(json);
  const std::size_t length = std::min<std::size_t>(offset + kExcerptLead, kMaxParseExcerptBytes);
  std::size_t used = 0;
  const std::string excerpt =
      logging::EscapeOutsideText(text.substr(start, length), kMaxParseExcerptBytes, used);
  // The marker stands under the error also when escapes widen the text before it.
  const std::size_t lead =
      logging::EscapeOutsideText(text.substr(start, std::min(offset, json.size()) - start)).size();
  constexpr std::size_t kPrefixWidth = sizeof("invalid json at '") - 1;
  return fmt::format("invalid json at '{}'\n{}^~~~\nerror: {}", excerpt,
                     std::string(kPrefixWidth + lead, ' '), rapidjson::GetParseError_En(code));
}

std::string CompactJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// `lines` holds back the line of a page that asks again and again.
void ClearAllProgress(ThrottledLog& lines) {
  VANTORQ_LOG_THROTTLED(lines, "clearing all progress");
  auto [first, last] = config::GetValuesWithPrefix("game.cvar.progress");
  for (auto it = first; it != last; ++it) it->second = DataValue(0);
  config::GetValue("game.cvar.money.coins") = DataValue(0);
  config::GetValue("game.cvar.money.circuits") = DataValue(0);
  config::GetValue("game.options.firstrun") = DataValue(true);
  eventsystem::QueueGlobalEvent(GuiInitGui{});
}

}  // namespace

std::string SelectStartWorld() {
  const std::string world = config::GetCommandLineValue(config::option::kWorld);
  if (!world.empty()) return world;
  return config::GetValue("game.options.firstrun").as<bool>() ? "firstrun" : "default";
}

std::string FormatShowViewScript(const std::string& view) {
  return fmt::format("GameState.injectMessage(\"{}\", {{ view: \"{}\" }});", "interface.showView",
                     view);
}

std::string FormatEnableHudScript(bool enable) {
  return fmt::format("GameState.injectMessage(\"{}\", {{ enable: {} }});", "interface.hud.enable",
                     enable ? "true" : "false");
}

GlobalGameState::GlobalGameState(CoreInterface& core)
    : GlobalGameState(core, DefaultGameStateScreens()) {}

GlobalGameState::GlobalGameState(CoreInterface& core, GameStateScreens screens)
    : SystemEventHandler(core.GetSystemEventQueue(), 0),
      core_(core),
      dispatcher_(&GameStateEventPool()),
      screens_(std::move(screens)),
      linkOpener_([](const std::string& address) { OpenWithSystemOpener(address); }) {
  sharedData_.core = &core_;
  sharedData_.dispatcher = &dispatcher_;
  sharedData_.gameState = this;
  sharedData_.menuCursor = config::GetValue("game.cvar.cursor.menu").as<CursorID>();
  sharedData_.ingameCursor = config::GetValue("game.cvar.cursor.ingame").as<CursorID>();

  urlTable_ = {
      {"early-access", "https://vantorq.example/"},
      {"discord", "https://discord.example/invite/vantorq"},
      {"deine-mudda", "https://vantorq.example/deine-mudda"},
  };
  auto router = std::make_unique<GameGuiMessageRouter>(
      [this](std::int64_t queryId, const std::string& request) {
        HandleBrowserMessage(static_cast<std::uint64_t>(queryId), request);
        return true;
      });
  router_ = router.get();
  core_.GetGui().GetCefGui().GetBrowserInstance().SetMessageHandler(std::move(router));

  using M = MenuAction;
  menuActionTable_ = {
      {static_cast<int>(M::MENU_BACK), static_cast<int>(Id::Back)},
      {static_cast<int>(M::MENU_OPEN_INGAME), static_cast<int>(Id::OpenIngameMenu)},
      {static_cast<int>(M::MENU_OPEN_INVENTORY), static_cast<int>(Id::OpenInventory)},
      {static_cast<int>(M::MENU_OPEN_STATS), static_cast<int>(Id::OpenStats)},
      {static_cast<int>(M::MENU_OPEN_ARCHIVEMENTS), static_cast<int>(Id::OpenArchivements)},
      {static_cast<int>(M::MENU_OPEN_CREDITS), static_cast<int>(Id::OpenCredits)},
      {static_cast<int>(M::MENU_OPEN_OPTIONS), static_cast<int>(Id::OpenOptions)},
  };
  browserMessageTable_ = {
      {"session.start", static_cast<int>(Id::StartSession)},
      {"session.leaveSession", static_cast<int>(Id::LeaveSession)},
      {"session.pause", static_cast<int>(Id::Pause)},
      {"session.resume", static_cast<int>(Id::Resume)},
      {"game.menu.ingameMenu", static_cast<int>(Id::OpenIngameMenu)},
      {"game.menu.stats", static_cast<int>(Id::OpenStats)},
      {"game.menu.inventory", static_cast<int>(Id::OpenInventory)},
      {"game.menu.archivements", static_cast<int>(Id::OpenArchivements)},
      {"game.menu.back", static_cast<int>(Id::Back)},
      {"game.menu.credits", static_cast<int>(Id::OpenCredits)},
      {"game.menu.options", static_cast<int>(Id::OpenOptions)},
      {"game.exit", static_cast<int>(Id::Exit)},
  };
}

GlobalGameState::~GlobalGameState() {
  // No page query may reach the game state once it is gone.
  BrowserInstance& browser = core_.GetGui().GetCefGui().GetBrowserInstance();
  if (browser.GetMessageHandler() == router_) browser.RemoveMessageHandler();
}

void GlobalGameState::HandleGameAction(int id) {
  // Screens may push, insert or finish screens while the list is walked:
  // every such change waits for the next list update.
  actions_.SetDeferred(true);
  const auto& actions = actions_.GetActions();
  for (std::size_t i = actions.size(); i-- > 0;) {
    if (i >= actions.size()) continue;
    if (actions[i]->HandleGameAction(id)) return;
  }
}

void GlobalGameState::Start() {
  if (startCount_ > 0) {
    VANTORQ_LOG_WARN("[gamestate] the game states are started already");
    return;
  }
  ++startCount_;
  MainMenuScreen* menu =
      screens_.pushMainMenu ? screens_.pushMainMenu(actions_, &sharedData_) : nullptr;
  const bool skipLogos = config::GetCommandLineSwitch(config::option::kSkipLogos);
  const bool skipMainMenu = config::GetCommandLineSwitch(config::option::kSkipMainMenu);
  if (!skipLogos && !skipMainMenu) {
    actions_.PushBack(std::make_unique<LogosViewAction>(&actions_, &sharedData_));
    return;
  }
  if (!skipMainMenu) return;
  if (menu != nullptr) menu->PlayMenuMusic();
  std::unique_ptr<GameStateActionBase> load;
  if (screens_.makeWorldLoad)
    load = screens_.makeWorldLoad(actions_, &sharedData_, SelectStartWorld());
  // Screens that load no worlds leave the main menu running.
  if (load != nullptr) actions_.PushBack(std::move(load));
}

GameStateActionBase* GlobalGameState::FindPlayScreen() const {
  if (screens_.playType == nullptr) return nullptr;
  for (const auto& action : actions_.GetActions()) {
    if (action->GetTypeId() == screens_.playType) return action.get();
  }
  return nullptr;
}

std::unique_ptr<GameStateActionBase> GlobalGameState::MakeStartWorldLoad() {
  if (!screens_.makeWorldLoad) return nullptr;
  return screens_.makeWorldLoad(actions_, &sharedData_, SelectStartWorld());
}

void GlobalGameState::StartNewWorldLoad() {
  GameStateActionBase* play = FindPlayScreen();
  // No play screen: no new load, it would go unused.
  if (play == nullptr) return;
  std::unique_ptr<GameStateActionBase> load = MakeStartWorldLoad();
  if (load != nullptr) actions_.InsertBefore(std::move(load), play);
}

bool GlobalGameState::RestartSession() {
  GameStateActionBase* play = FindPlayScreen();
  if (play == nullptr) return false;
  std::unique_ptr<GameStateActionBase> load = MakeStartWorldLoad();
  if (load == nullptr) return false;
  // The screens over the run (inventory, merchants, menus) go with it: none
  // of them may keep the run's end from the list, or the new load would run
  // under the old run.
  actions_.SetDeferred(true);
  actions_.InsertBefore(std::move(load), play);
  const auto& actions = actions_.GetActions();
  std::vector<GameStateActionBase*> ending;
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
    ending.push_back(it->get());
    if (it->get() == play) break;
  }
  for (GameStateActionBase* screen : ending) actions_.Remove(screen);
  return true;
}

bool GlobalGameState::IsSessionRunning() const { return FindPlayScreen() != nullptr; }

void GlobalGameState::WarnOfPage(const std::string& text) {
  VANTORQ_LOG_THROTTLED(pageWarnings_, text);
}

void GlobalGameState::EnableHud(bool enable) {
  hudEnabled_ = enable;
  core_.GetGui().ExecuteJavaScript(FormatEnableHudScript(enable));
}

void GlobalGameState::ShowView(const std::string& view) {
  currentView_ = view;
  core_.GetGui().ExecuteJavaScript(FormatShowViewScript(view));
}

void GlobalGameState::BackToMainMenu() {
  actions_.Clear();
  if (screens_.pushMainMenu) screens_.pushMainMenu(actions_, &sharedData_);
}

void GlobalGameState::OnSystemEvent(SystemEvent& event) {
  if (!event.Is(SystemEventType::MenuActionInput)) return;
  const auto it = menuActionTable_.find(event.code);
  if (it != menuActionTable_.end()) HandleGameAction(it->second);
}

void GlobalGameState::HandleBrowserMessage(std::uint64_t, const std::string& json) {
  // The parser keeps no stack of its own and takes only valid UTF-8: the
  // data goes back into the settings file and to the page.
  constexpr unsigned kParseFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
  rapidjson::Document doc;
  doc.Parse<kParseFlags>(json.data(), json.size());
  if (doc.HasParseError()) {
    WarnOfPage(InvalidJsonText(json, doc.GetErrorOffset(), doc.GetParseError()));
    return;
  }
  const rapidjson::Value* messageId = json::FindMemberValue(doc, "messageId");
  if (messageId == nullptr || !messageId->IsString()) {
    WarnOfPage("invalid browser message, no member 'messageId' or not type 'string'");
    return;
  }
  const std::string id(messageId->GetString(), messageId->GetStringLength());
  try {
    // The screens that ran in the latest update, top first: with one lane
    // for all of them, that is the top screen.
    std::vector<GameStateActionBase*> screens;
    const auto& lastRun = actions_.GetLastRunActions();
    const auto& actions = actions_.GetActions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
      if (lastRun.contains(it->get())) screens.push_back(it->get());
    }
    actions_.SetDeferred(true);
    for (GameStateActionBase* screen : screens) {
      if (screen->HandleBrowserMessage(id, doc)) break;
    }
    DefaultBrowserMessageHandler(id, doc);
  } catch (const std::exception&) {
    // Whatever a handler throws on the page's data ends only this message.
    WarnOfPage("invalid data for message '" + logging::OutsideText(id) + "' json: '" +
               logging::OutsideText(json) + "'");
  }
}

void GlobalGameState::DefaultBrowserMessageHandler(const std::string& id,
                                                   const rapidjson::Document& doc) {
  if (const auto it = browserMessageTable_.find(id); it != browserMessageTable_.end()) {
    HandleGameAction(it->second);
  } else if (id == "sound.play") {
    const std::string name = json::GetDataString(doc, "data.soundId");
    eventsystem::QueueGlobalEvent(WWisePlayEvent(soundengine::GetIDFromString(name)));
  } else if (id == "game.system.openUrl") {
    const std::string urlid = json::GetDataString(doc, "data.urlid");
    const auto link = urlTable_.find(urlid);
    if (link == urlTable_.end()) {
      WarnOfPage("invalid urlid '" + logging::OutsideText(urlid) + "'");
      return;
    }
    // A page that asks again and again opens the link once: every opening
    // starts a process and a browser window.
    const auto now = std::chrono::steady_clock::now();
    auto [opened, first] = linkOpened_.try_emplace(urlid, now);
    if (!first && now - opened->second < kLinkOpenInterval) return;
    opened->second = now;
    if (linkOpener_) linkOpener_(link->second);
  } else if (id == "slot.reset") {
    ClearAllProgress(progressClearings_);
  } else if (id == "interface.userdata.save") {
    const rapidjson::Value* data = json::FindMemberValue(doc, "data");
    std::string text = "null";
    if (data != nullptr) {
      if (json::NestsDeeperThan(*data, kMaxUserDataDepth)) {
        VANTORQ_THROW("user data nests deeper than " << kMaxUserDataDepth << " levels");
      }
      text = CompactJson(*data);
    }
    if (text.size() > kMaxUserDataBytes) {
      WarnOfPage("[gamestate] user data not saved: " + std::to_string(text.size()) +
                 " bytes, more than the " + std::to_string(kMaxUserDataBytes) +
                 " the game keeps; the data saved before stays");
      return;
    }
    config::GetValue("game.interface.user_data") = DataValue(std::move(text));
  }
}

}  // namespace vantorq
