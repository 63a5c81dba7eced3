#include "gamestate/states/sessionscreens.h"

#include <cctype>
#include <cmath>
#include <map>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "common/log/log.h"
#include "config/configloader.h"
#include "coreinterface/coreinterface.h"
#include "coreinterface/mainloopinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/events/guievents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/soundevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gamestate/menuinput.h"
#include "gamestate/states/optionsviewaction.h"
#include "window/cursorlist.h"

namespace vantorq {

namespace {
using Id = GameStateActionId;

void SetPlayerControls(bool enable) {
  if (GameObject* player = GlobalObjectRegistry::Get().player.Get()) {
    player->PostEvent(EnableUserControls(enable, false));
  }
}
}  // namespace

bool OpenSessionScreen(int id, GameStateList& list, GameStateData* data) {
  switch (static_cast<Id>(id)) {
    case Id::Win:
      PushNewScreen<WinViewAction>(list, data);
      return true;
    case Id::PlayerDied:
      PushNewScreen<LooseViewAction>(list, data);
      return true;
    case Id::OpenIngameMenu:
      PushNewScreen<IngameMenuViewAction>(list, data);
      return true;
    case Id::OpenInventory:
      PushNewScreen<InventoryViewAction>(list, data);
      return true;
    default:
      return false;
  }
}

// ---- in-game menu ----

IngameMenuViewAction::IngameMenuViewAction(GameStateList* owner, GameStateData* data)
    : SlowMotionScreen(owner, "IngameViewAction", data, kMenuTimeScale) {}

void IngameMenuViewAction::OnActivated() {
  eventsystem::QueueGlobalEvent(WWisePlayEvent(kIngameMenuOpenSound));
  ShowMenuView("INGAME_MENU");
  slowDown_.SetEnabled(true);
  // The robot stops behind the menu; its input component goes on hearing the
  // game actions, so that it knows what is held when the menu goes.
  SetPlayerControls(false);
}

void IngameMenuViewAction::OnRemoved() {
  // The robot takes up what the user holds now: a key pressed or let go while
  // the menu was open counts.
  SetPlayerControls(true);
}

bool IngameMenuViewAction::HandleGameAction(int id) {
  switch (static_cast<Id>(id)) {
    case Id::PlayerDied:
    case Id::LeaveSession:
      // The play screen below reacts as well.
      SetFinished();
      return false;
    case Id::OpenOptions:
      // The options take the menu's place: closing them returns to the game.
      OptionsViewAction::Create(*GetOwner(), GetSharedData());
      SetFinished();
      return true;
    case Id::Back:
      SetFinished();
      return true;
    case Id::OpenIngameMenu:
      return true;
    case Id::Exit:
      if (MainLoopInterface* loop = GetCore().GetMainLoop()) loop->RequestHalt();
      return true;
    default:
      return false;
  }
}

// The game actions pass on: the robot's controls are off while the menu is
// open, and its input component keeps count of what is held.
void IngameMenuViewAction::OnSystemEvent(SystemEvent&) {}

// ---- inventory ----

InventoryViewAction::InventoryViewAction(GameStateList* owner, GameStateData* data)
    : SlowMotionScreen(owner, "InventoryViewAction", data, kMenuTimeScale) {
  VANTORQ_LOG_DEBUG("inventory view");
}

void InventoryViewAction::OnActivated() {
  GameObject* player = GlobalObjectRegistry::Get().player.Get();
  if (player == nullptr) return;
  // The robot's game actions, releases among them, stop here while the
  // inventory is up.
  LetGoOfHeldPlayerInputs();
  const auto* effects = player->GetComponent<EffectSystemComponent>();
  if (effects == nullptr) return;
  slowDown_.SetEnabled(true);
  GetCore().GetCursorList().SetCursor(GetSharedData()->menuCursor);
  GetGameState().ShowView("INVENTORY");
  GuiInitInventory init;
  init.data = BuildInventoryJson(effects->QueryEffects());
  eventsystem::QueueGlobalEvent(init);
}

bool InventoryViewAction::HandleGameAction(int id) {
  switch (static_cast<Id>(id)) {
    case Id::Resume:
    case Id::OpenIngameMenu:
    case Id::OpenInventory:
    case Id::Back:
      SetFinished();
      return true;
    case Id::PlayerDied:
      SetFinished();
      return false;
    default:
      return true;
  }
}

void InventoryViewAction::OnSystemEvent(SystemEvent& event) {
  MenuScreenSystemEventFilter(event, GetCore(), *this);
}

std::string BuildInventoryJson(const std::vector<EffectQuery::Info>& effects) {
  rapidjson::Document doc(rapidjson::kObjectType);
  auto& alloc = doc.GetAllocator();
  for (const EffectQuery::Info& effect : effects) {
    std::string name = effect.name;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (doc.HasMember(name.c_str())) {
      // One entry per name the page can tell apart.
      rapidjson::Value& count = doc[name.c_str()]["count"];
      count.SetInt64(count.GetInt64() + effect.stacks);
      continue;
    }
    rapidjson::Value props(rapidjson::kObjectType);
    for (const auto& [param, value] : effect.params) {
      // The writer cannot write a number that is not finite.
      const double number = std::isfinite(value) ? static_cast<double>(value) : 0.0;
      props.AddMember(rapidjson::Value(param.c_str(), alloc), rapidjson::Value(number), alloc);
    }
    rapidjson::Value entry(rapidjson::kObjectType);
    entry.AddMember("count", rapidjson::Value(static_cast<std::int64_t>(effect.stacks)), alloc);
    entry.AddMember("props", props, alloc);
    doc.AddMember(rapidjson::Value(name.c_str(), alloc), entry, alloc);
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  doc.Accept(writer);
  return {buffer.GetString(), buffer.GetSize()};
}

// ---- death ----

LooseViewAction::LooseViewAction(GameStateList* owner, GameStateData* data)
    : SlowMotionScreen(owner, "LooseViewAction", data, kScaleFrom),
      fall_{GetEasingFunction<float>(TweenEquation::cubicOut), 0.0f, 1.0f, kFallSeconds, 0.0f} {}

LooseViewAction::~LooseViewAction() = default;

void LooseViewAction::OnActivated() {
  GetGameState().ShowView("NONE");
  eventsystem::QueueGlobalEvent(StopScreenShakeEvent{});
  // On real time: the world itself is nearly stopped by then.
  timer_.AddCallback(EventAction::OnceSimple(kFallSeconds, [this] { ShowMenuView("DEATH"); }));
}

void LooseViewAction::Update(float dt) {
  fall_.elapsed += dt;
  currentScale_ = kScaleFrom + (kScaleTo - kScaleFrom) * fall_.Value();
  slowDown_.SetValue(currentScale_);
  slowDown_.SetEnabled(true);
  timer_.Update(dt);
}

bool LooseViewAction::HandleGameAction(int id) {
  switch (static_cast<Id>(id)) {
    case Id::LeaveSession:
      SetFinished();
      return false;
    case Id::StartSession:
      // One restart per death: a second press before the list's next update
      // would leave a stray load under the new run.
      if (busy) return true;
      busy = true;
      GetGameState().StartNewWorldLoad();
      SetFinished();
      // The play screen below ends too.
      return false;
    default:
      return true;
  }
}

void LooseViewAction::OnSystemEvent(SystemEvent& event) { GameplayInputBlocker(event); }

// ---- win ----

WinViewAction::WinViewAction(GameStateList* owner, GameStateData* data)
    : SlowMotionScreen(owner, "WinViewAction", data, kMenuTimeScale) {
  VANTORQ_LOG_DEBUG("win view");
}

void WinViewAction::OnActivated() {
  ShowMenuView("WIN");
  slowDown_.SetEnabled(true);
  AdvanceAvailableDifficulty();
}

bool WinViewAction::HandleGameAction(int id) {
  if (id != static_cast<int>(Id::LeaveSession)) return true;
  SetFinished();
  return false;
}

void WinViewAction::OnSystemEvent(SystemEvent& event) { GameplayInputBlocker(event); }

bool AdvanceAvailableDifficulty() {
  const int current = config::GetValue("game.cvar.difficulty.level.current").as<int>();
  const int available = config::GetValue("game.cvar.difficulty.level.available").as<int>();
  if (current != available) return false;
  // Past the table's last level the difficulty keeps the last level's factors.
  config::GetValue("game.cvar.difficulty.level.available") = DataValue(available + 1);
  return true;
}

}  // namespace vantorq
