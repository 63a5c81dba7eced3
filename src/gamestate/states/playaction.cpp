/*
 * Runs one session from its first HUD values to its final accounting. The constructor queues the
 * opening events and leaves the starting stopwatch reading in the global telemetry record;
 * OnRemoved turns that reading into a duration, so the record must stay in place between the two.
 * Ids that reach HandleGameAction end the session, open a merchant or go on to OpenSessionScreen.
 * OnRemoved tears the world down while the map and tileset stores still exist; they go with the
 * object itself.
 */
#include "gamestate/states/playaction.h"

#include "common/platform/platform.h"
#include "config/configloader.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/components/fight/damagerouter.h"
#include "game/events/guievents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/sessionevents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/progress/progress.h"
#include "game/world/worldinfo.h"
#include "gamestate/states/mainmenuviewaction.h"
#include "gamestate/states/merchantviewactions.h"
#include "gamestate/states/sessionscreens.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "scenebuilders/biotope/helper/tmxstore.h"
#include "sound/wwisesound.h"
#include "telemetry/telemetrycollector.h"
#include "telemetry/telemetrydata.h"
#include "window/cursorlist.h"

namespace vantorq {

namespace {
using Id = GameStateActionId;

float StopwatchSeconds() { return static_cast<float>(GetGlobalStopwatch().GetElapsedSeconds()); }
}  // namespace

int KeptCoins(int coins, float keep) {
  const auto percent = static_cast<std::int32_t>(keep * 100.0f);
  return static_cast<int>((static_cast<std::int64_t>(coins) * percent) / 100);
}

PlayAction::PlayAction(GameStateList* owner, GameStateData* data, std::unique_ptr<TmxStore> maps,
                       std::unique_ptr<TilesetStore> tilesets)
    : DefaultGameStateAction(owner, "LoadAction", data),
      maps_(std::move(maps)),
      tilesets_(std::move(tilesets)) {
  config::UpdateGlobalGamedata();
  GetGameState().ShowView("NONE");
  GetGameState().EnableHud(true);
  const config::GlobalGamedata& gamedata = config::globalGamedata;
  GuiUpdateMoney coins;
  coins.amount = static_cast<std::uint32_t>(gamedata.coins);
  coins.type = 0;
  eventsystem::QueueGlobalEvent(coins);
  GuiUpdateMoney circuits;
  circuits.amount = static_cast<std::uint32_t>(gamedata.circuits);
  circuits.type = 1;
  eventsystem::QueueGlobalEvent(circuits);

  if (GameObject* player = GlobalObjectRegistry::Get().player.Get()) {
    const auto* stats = player->GetComponent<EntityStatsComponent>();
    // A player without stats still gets the progress event; a dead one gets neither event.
    if (stats == nullptr || !stats->dead) {
      NotifyProgressUpdate progress;
      progress.value = -1;
      eventsystem::QueueGlobalEvent(progress);
      if (stats != nullptr) {
        GuiHitpointsChanged hitpoints;
        // Previous and current are the same value, so the event carries the starting hit points
        // without reporting a change.
        hitpoints.previousHitpoints = stats->hp;
        hitpoints.hitpoints = stats->hp;
        hitpoints.maxHitpoints = stats->maxHp;
        eventsystem::QueueGlobalEvent(hitpoints);
      }
    }
  }
  // In from opaque black.
  ScreenFadeEvent fade;
  fade.color = {0.0f, 0.0f, 0.0f, 0.0f};
  fade.duration = 1.5f;
  fade.tween = TweenEquation::quadraticIn;
  fade.from = glm::vec4{0.0f, 0.0f, 0.0f, 1.0f};
  eventsystem::QueueGlobalEvent(fade);
  WorldLoadDone done;
  // Read before OnActivated sets the flag to false and saves it; reading it later would report no
  // run as the first.
  done.firstRun = config::GetValue("game.options.firstrun").as<bool>();
  eventsystem::QueueGlobalEvent(done);
  telemetry::data::CurrentGameSession = telemetry::data::GameSession(telemetry::data::kNewRecord);
  // Holds the start time for now, not a duration; OnRemoved subtracts it.
  telemetry::data::CurrentGameSession.runDuration = StopwatchSeconds();
}

// Defined here because the header only forward-declares both stores, and unique_ptr needs the
// complete types to delete them.
PlayAction::~PlayAction() {
  tilesets_.reset();
  maps_.reset();
}

void PlayAction::OnActivated() {
  eventsystem::QueueGlobalEvent(WWiseSetState(kSessionStateGroup, kSessionState));
  eventsystem::QueueGlobalEvent(WWisePlayEvent(kSessionEvent));
  GetGameState().ShowView("NONE");
  GetCore().GetCursorList().SetCursor(GetSharedData()->ingameCursor);
  config::GetValue("game.options.firstrun") = DataValue(false);
  config::SaveGameConfig();
}

void PlayAction::OnRemoved() {
  CoreInterface& core = GetCore();
  // Tearing the world down is silent.
  core.GetSound().SetEventsEnabled(false);
  TearDownWorld(core);
  // Goes back to the configured value instead of plain true, so sound events switched off in the
  // config stay off.
  core.GetSound().SetEventsEnabled(config::GetValue("debug.sound.events.enabled").as<bool>());

  const config::GlobalGamedata& gamedata = config::globalGamedata;
  // Circuits carry over in full; only the coins are cut by the keep factor.
  config::GetValue("game.cvar.money.circuits") = DataValue(gamedata.circuits);
  const float keep = progress::GetValue("game.cvar.progress.utility.money.keep");
  config::GetValue("game.cvar.money.coins") = DataValue(KeptCoins(gamedata.coins, keep));
  config::SaveGameConfig();

  const int run = config::GetValue("telemetry.run.count").as<int>();
  config::GetValue("telemetry.run.count") = DataValue(run + 1);

  auto& record = telemetry::data::CurrentGameSession;
  const WorldInfo& world = core.GetWorldInfo();
  record.levelLength = world.levelLength;
  // The number from before the increment, so a stored count of 4 labels this run 4 and leaves 5
  // for the next.
  record.runNumber = run;
  // Start reading becomes elapsed time: started at 40 s and removed at 100 s gives 60. Doing this
  // twice on one record would spoil it.
  record.runDuration = StopwatchSeconds() - record.runDuration;
  record.seed = world.seed;
  telemetry::TelemetryCollector::Get().Push(telemetry::TelemetryRecord(record));
}

bool PlayAction::HandleGameAction(int id) {
  switch (static_cast<Id>(id)) {
    case Id::StartSession:
    // The death, win and in-game menu screens return false for LeaveSession after finishing
    // themselves, which lets the id end this screen too. For StartSession the death screen has
    // already started the new load.
    case Id::LeaveSession:
      SetFinished();
      return true;
    case Id::OpenMerchant:
      PushNewScreen<MerchantViewAction>(*GetOwner(), GetSharedData());
      return true;
    case Id::OpenUpgradeMerchant:
      PushNewScreen<UpgradeMerchantViewAction>(*GetOwner(), GetSharedData());
      return true;
    default:
      // Win, death, the in-game menu and the inventory.
      return OpenSessionScreen(id, *GetOwner(), GetSharedData());
  }
}

}  // namespace vantorq
