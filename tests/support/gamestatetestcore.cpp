/*
 * Runs the real game state against a recording page and collects what it sends out. Scripts arrive
 * by two paths that end in one list: the page's own ExecuteJavaScript, and the recorder, which
 * turns GUI events into scripts when the global queue is dispatched. Sound events go to a list of
 * their own. CreateGameState must come before Frame, ScreenNames or Top, since these use the game
 * state without a check. The settings, switches and event queue are global to the program, so the
 * constructor puts them into a known state.
 */
#include "gamestatetestcore.h"

#include "common/platform/commandline.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "config/gamedata.h"
#include "eventsystem/eventqueue.h"
#include "game/events/guievents.h"
#include "game/events/soundevents.h"

namespace vantorq::test {

RecordingGui::RecordingGui()
    : instance(std::make_unique<DefaultMessageRouter>(), {}, {}, 1280, 720) {}

// Writes each Gui* event as its page script and keeps the sound events.
class GameStateTestCore::EventRecorder {
 public:
  // The recorder registers its own address with the queue and keeps a reference to the page, so it
  // must stay in place and go before the page does.
  explicit EventRecorder(RecordingGui& gui) : gui_(gui) {
    Connect<GuiInitGui, GuiInitMainMenu, GuiUpdateMoney, GuiNewWeapon, GuiSelectWeapon,
            GuiUpdateAmmo, GuiUpdateItem, GuiItemTriggered, GuiHitpointsChanged, GuiShowTooltip,
            GuiUpdateCombo, GuiBossShow, GuiBossHpChange, GuiInitializeMerchant, GuiUpdateMerchant,
            GuiShowHud, GuiInitInventory, GuiLoadProgress, GuiInitOptions, GuiOptionsSendKey>();
    connections_.push_back(eventsystem::GlobalEventQueue::Connect(this, &EventRecorder::OnPlay));
    connections_.push_back(eventsystem::GlobalEventQueue::Connect(this, &EventRecorder::OnState));
  }

  SoundEvents sounds;

 private:
  // The fold makes one connection per event type in the list, each to its own instance of
  // OnGuiEvent. An event type left out of the list leaves no script.
  template <typename... E>
  void Connect() {
    (connections_.push_back(
         eventsystem::GlobalEventQueue::Connect(this, &EventRecorder::OnGuiEvent<E>)),
     ...);
  }
  template <typename E>
  void OnGuiEvent(const E& event) {
    gui_.scripts.push_back(FormatGuiScript(event));
  }
  void OnPlay(const WWisePlayEvent& event) { sounds.played.push_back(event.eventId); }
  void OnState(const WWiseSetState& event) {
    sounds.states.emplace_back(event.stateGroupId, event.stateId);
  }

  RecordingGui& gui_;
  std::vector<eventsystem::ScopedConnection> connections_;
};

GameStateTestCore::GameStateTestCore() {
  // The base constructor restores just the difficulty keys; here the live store itself is reset,
  // and the game data is then read from it again.
  config::detail::ResetToDefaults(config::LiveConfig);
  // As the game does before it builds anything.
  config::UpdateGlobalGamedata();
  config::commandLineSwitches.clear();
  config::commandLineValues.clear();
  // Nothing queued by an earlier test reaches this one.
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  // Made after the dispatch above, so leftover events are delivered before anything records them.
  recorder_ = std::make_unique<EventRecorder>(gui_);
}

GameStateTestCore::~GameStateTestCore() {
  // The game state goes first, and what it queued up to its end is dispatched while the recorder
  // still exists. Otherwise those events would wait in the global queue for the next test.
  gameState_.reset();
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  recorder_.reset();
  config::commandLineSwitches.clear();
  config::commandLineValues.clear();
}

void GameStateTestCore::CreateGameState(GameStateScreens screens) {
  // Dropped before the new one is built; the assignment alone would construct the second while the
  // first was still alive.
  gameState_.reset();
  gameState_ = std::make_unique<GlobalGameState>(*this, std::move(screens));
}

// Hides FakeCore::Frame: the screens' action list is updated, not the game object list.
// Dispatching afterwards delivers the events queued by the update within the same frame.
void GameStateTestCore::Frame(float dt) {
  gameState_->GetActionList().Update(dt);
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
}

void GameStateTestCore::Frames(int count, float dt) {
  for (int i = 0; i < count; ++i) Frame(dt);
}

void GameStateTestCore::PageMessage(const std::string& json) {
  // Shared by every core in the program, so no two queries have the same id.
  static std::int64_t queryId = 0;
  gui_.instance.RouteQuery(++queryId, json);
}

void GameStateTestCore::MenuKey(MenuAction action) {
  SystemEvent event(SystemEventType::MenuActionInput);
  event.code = static_cast<std::int32_t>(action);
  // Only posted here; the event takes effect when something dispatches the core's system queue.
  GetSystemEventQueue().PostSystemEvent(event);
}

std::vector<std::string> GameStateTestCore::TakeScripts() {
  return std::exchange(gui_.scripts, {});
}

// Holds only what has been dispatched: a sound still queued shows up after the next Frame.
GameStateTestCore::SoundEvents GameStateTestCore::TakeSounds() {
  return std::exchange(recorder_->sounds, {});
}

std::vector<std::string> GameStateTestCore::ScreenNames() {
  std::vector<std::string> names;
  for (const auto& action : gameState_->GetActionList().GetActions()) {
    auto* screen = dynamic_cast<actionlist::DefaultAction<GameStateActionBase>*>(action.get());
    // An action of another type keeps its position as "?", so the indices still match the list.
    names.push_back(screen != nullptr ? screen->GetName() : "?");
  }
  return names;
}

// The screen belongs to the list, so the pointer is good only while the screen stays on it.
GameStateActionBase* GameStateTestCore::Top() {
  auto& list = gameState_->GetActionList();
  return list.Empty() ? nullptr : list.Back();
}

// The position in the table is the id, so 0 is "StartSession" and 15 is "Exit". The order must
// follow the action ids, and the bound below must follow the table's length.
const char* GameStateActionName(int id) {
  static const char* const names[] = {"StartSession",
                                      "Win",
                                      "PlayerDied",
                                      "LeaveSession",
                                      "Pause",
                                      "Resume",
                                      "OpenIngameMenu",
                                      "OpenMerchant",
                                      "OpenUpgradeMerchant",
                                      "OpenStats",
                                      "OpenInventory",
                                      "OpenArchivements",
                                      "Back",
                                      "OpenCredits",
                                      "OpenOptions",
                                      "Exit"};
  return id >= 0 && id < 16 ? names[id] : "?";
}

}  // namespace vantorq::test
