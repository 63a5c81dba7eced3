// The guardian boss on the headless enemy world (real Box2D, real damage
// route): choosing attacks from the phase tables, the phases from the hit
// points, the arena bounds, the bullet-proof sleep, the wake-up intro, the
// attacks' timing, the death that opens the doors and the win once the
// player is gone; and a scripted fight from the wake-up to the death.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <box2d/b2_fixture.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bossarena.h"
#include "enemytestworld.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/enemies/common/bosstoolkit.h"
#include "game/enemies/guardian/guardianbehaviourcomponent.h"
#include "game/events/cameraevents.h"
#include "game/events/entitydiedevent.h"
#include "game/events/fightevents.h"
#include "game/events/guievents.h"
#include "game/events/physicsevents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/soundevents.h"
#include "game/events/triggerevents.h"
#include "game/events/userinputevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/world/worldinfo.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "physics/bodyuserdata.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace guardian_test {

using enemy::guardian::AttackEntry;
using enemy::guardian::ContextData;
using enemy::guardian::JumpAttackAction;
using enemy::guardian::JumpPhase;
using enemy::guardian::PhaseHandler;
using enemy::guardian::Sounds;
using test::EnemyTestWorld;
using test::EventProbe;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// 1/16 s is exact in binary floating point, so adding it up brings no rounding: 0.5 s is exactly 8
// updates and 3 s exactly 48. The tests that name the update in which something happens rest on
// this, and another step length would change their numbers.
constexpr float kDt = 1.0f / 16.0f;

// The guardian's properties as the tests use them, by name.
std::map<std::string, std::string> GuardianProperties() {
  // The values are definition text and are pasted in as they stand: strings carry their own
  // quotes, objects stand in square brackets and lists in angle brackets. Many tests expect these
  // numbers again in events, positions or update counts, so a change here has to be followed
  // there.
  return {{"wakeupAnimation", "\"wakeup\""},
          {"moveAnimation", "\"move\""},
          {"plasmaAttackAnimation", "\"plasma\""},
          {"rocketAttackAnimation", "\"rocket\""},
          {"jumpAnimation", "\"jump\""},
          {"fallAnimation", "\"fall\""},
          {"stompAnimation", "\"stomp\""},
          {"indicatorInterval", "0.5"},
          {"indicatorDuration", "2"},
          {"floatHeight", "1500"},
          {"floatTime", "3"},
          {"jumpTargetObject", "[GMarker]"},
          {"jumpDmgObject", "[GStomp]"},
          {"swordSlashAnimation", "\"sword\""},
          {"spawnerAnimation", "\"summon\""},
          {"spawnerEvent", "\"drop\""},
          {"spawnerObject", "[GDrop]"},
          {"spawnerIndicatorObject", "[GDropMarker]"},
          {"swordSpawnerAnimation", "\"summon_swords\""},
          {"swordSpawnerEvent", "\"swords\""},
          {"swordSpawnerObject", "[GSwords]"},
          {"swordSpawnerSpawnBone", "\"hand\""},
          {"rocketStormAnimation", "\"storm\""},
          {"rocketStormEvent", "\"storm_start\""},
          {"rocketStormSpawnDelay", "0.25"},
          {"rocketStormHeigth", "2000"},
          {"rocketStormWidth", "1000"},
          {"rocketStormRocketCount", "4"},
          {"rocketStormDirectionVariance", "0.3"},
          {"rocketStormObject", "[GRocket]"},
          {"rocketStormSpawnSpeed", "0.25"},
          {"winAnimation", "\"win\""},
          {"deathAnimation", "\"death\""},
          {"phaseChangeAnimation", "\"rage\""},
          {"boundaryDoorObjectName", "\"arena_door\""},
          {"killObjectList", "<\"minion\">"},
          {"moveSpeed", "5"},
          {"introZoom", "0.8"},
          {"introZoomDuration", "1.5"},
          {"intoCameraTargetSpeed", "20"},
          {"phaseBorders", "<0.3, 0.6>"},
          {"leftAreaBoundaryObject", "\"bound_left\""},
          {"rightAreaBoundaryObject", "\"bound_right\""}};
}

// A guardian with 1000 hp that starts in the update group Always, which the death test later
// expects to have changed to InUpdateRange. The tests go on looking at the boss after its hit
// points are gone, so fakeDeath belongs to the setup.
std::string Definitions() {
  std::ostringstream text;
  text << R"(
[Guardian] (layer=Mobs, updateGroup=Always)
@PhysicsBodyComponent
    type = Enemy
    shapeData = <(-48, 0), (-48, 192), (48, 192), (48, 0)>
    fixture = NPC
    collisionLayer = Npc
    bodyType = b2_dynamicBody
    allowSleep = false
@PhysicsContactHandler
@WallSensorEventComponent
@DamageRouterComponent
@EntityStatsComponent
    hp = 1000
    allowKillEvent = true
    fakeDeath = true
@GuardianBehaviourComponent
)";
  // The text so far must end with the @GuardianBehaviourComponent line, because the properties
  // appended here belong to the component named last.
  for (const auto& [key, value] : GuardianProperties())
    text << "    " << key << " = " << value << "\n";
  // Bare types for whatever the attacks create, so the tests can count and place them by type.
  // GMarker and GStomp name no layer, as the jump test checks the draw layer they end up with.
  text << R"(
[GMarker]
[GStomp]
[GDrop] (layer=Effects)
[GDropMarker] (layer=Effects)
[GSwords] (layer=Effects)
[GRocket] (layer=Effects)
[Prop] (layer=Mobs)
)";
  return text.str();
}

// Default stream formatting decides how the expected lines look: 1.0f becomes "1", 0.8f becomes
// "0.8" and a bool becomes "0" or "1".
template <typename T>
std::string Text(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Writes what reaches an object's queue, the player's or the global queue
// from the boss, as "<object>:<what>" (the global queue as "global:").
class Recorder {
 public:
  // The name is read once, here, and copied into every handler, so a later rename does not show in
  // the lines. Watching the same object twice would write each of its events twice.
  void Watch(GameObject* object) {
    const std::string name = object->GetName();
    auto& queue = object->GetEventQueue();
    Add(queue, name, [](const CustomUserEvent& e) { return "user " + e.name; });
    Add(queue, name, [](const RequestKillEntity&) { return std::string("kill"); });
    Add(queue, name, [](const AddEffectEvent& e) { return "effect " + e.name; });
    Add(queue, name, [](const EnableUserControls& e) { return "controls " + Text(e.enable); });
    Add(queue, name, [](const PushCameraTargetEvent& e) {
      return "camera push " + e.target->GetName() + " " + Text(e.followDelay);
    });
    Add(queue, name,
        [](const PopCameraTargetEvent& e) { return "camera pop " + Text(e.followDelay); });
    // An event may carry no receiver, which is written as "none" instead of following a null
    // pointer.
    Add(queue, name, [](const SetAttackResultReceiverObject& e) {
      return "receiver " + (e.object ? e.object->GetName() : std::string("none"));
    });
    Add(queue, name, [](const ReleaseMultiWeaponTriggers&) { return std::string("release"); });
    Add(queue, name, [](const ObjectActivatedEvent&) { return std::string("activated"); });
  }
  // The global queue is shared by everything in the process, so the lines carry no sender. In the
  // wake-up test they come after those of the objects, as they are only written once the global
  // events are dispatched.
  void WatchGlobal() {
    AddGlobal([](const WWiseSetState& e) {
      return "state " + Text(e.stateGroupId) + "," + Text(e.stateId);
    });
    AddGlobal([](const WWisePlayEvent& e) { return "sound " + Text(e.eventId); });
    // The tween is written as its number, so a zoom reads like "zoom 0.8 1.5 3": the zoom, the
    // duration, then the tween.
    AddGlobal([](const SetCameraZoomEvent& e) {
      return "zoom " + Text(e.zoom) + " " + Text(e.duration) + " " +
             Text(static_cast<int>(e.tween));
    });
    AddGlobal([](const GuiShowHud& e) { return "hud " + Text(e.show); });
  }

  // Empties the record as it returns it, so the next check sees only what happened since. Lines()
  // leaves the record as it is, for checks over a whole fight.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
  const std::vector<std::string>& Lines() const { return lines; }
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

 private:
  // Connect takes an object and a member function of it, which a lambda cannot offer by name. This
  // wraps the writing function in a type that has one.
  template <typename E>
  struct Sink {
    std::function<void(const E&)> write;
    void On(const E& e) { write(e); }
  };
  template <typename F>
  void Add(eventsystem::EventQueue& queue, const std::string& name, F format) {
    using E = std::decay_t<typename FirstArg<decltype(&F::operator())>::type>;
    auto sink = std::make_shared<Sink<E>>();
    // The handler keeps a pointer to this recorder, so a recorder must stay where it is once it
    // watches something; a copied or moved one would still be written to at its old address.
    sink->write = [this, name, format](const E& e) { lines.push_back(name + ":" + format(e)); };
    // The queue is given a bare pointer to the sink, so the recorder has to own it for as long as
    // the connection lasts.
    keep.push_back(sink);
    connections.push_back(queue.Connect(sink.get(), &Sink<E>::On));
  }
  // The same deduction as in Add, but connected through the static Connect of the global queue.
  // There is no object to name, hence the fixed prefix "global:".
  template <typename F>
  void AddGlobal(F format) {
    using E = std::decay_t<typename FirstArg<decltype(&F::operator())>::type>;
    auto sink = std::make_shared<Sink<E>>();
    sink->write = [this, format](const E& e) { lines.push_back("global:" + format(e)); };
    keep.push_back(sink);
    connections.push_back(eventsystem::GlobalEventQueue::Connect(sink.get(), &Sink<E>::On));
  }
  // Left without a definition on purpose: a formatter that does not fit the form below stops the
  // build instead of connecting to a wrong type.
  template <typename M>
  struct FirstArg;
  // Matches a const call operator with exactly one parameter, which is what a plain one-argument
  // lambda has. A mutable lambda, or one with two parameters, does not match.
  template <typename C, typename R, typename A>
  struct FirstArg<R (C::*)(A) const> {
    using type = A;
  };

  std::vector<std::string> lines;
  // shared_ptr<void> lets sinks of different event types share one vector; each pointer still
  // remembers how to delete its own type.
  std::vector<std::shared_ptr<void>> keep;
  // Declared after the sinks, so destroyed before them: members go in reverse order, and no
  // connection outlives the sink it was made with.
  std::vector<eventsystem::ScopedConnection> connections;
};

// An arena: floor, bounds at x 0 and 2000 (floor line 0), two doors, a
// minion on the kill list, the player at x 600 and the guardian at x 1400.
class Arena : public test::BossArena<GuardianBehaviourComponent> {
 public:
  Arena() : BossArena(Definitions()) {}
  // The order matters: the world's length, the bounds and the player are in place before the
  // guardian is made, because it looks its bounds up by name as it is set up. The watchers come
  // last, so nothing the guardian sends during its creation is in their records.
  void SetUp() override {
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();  // what earlier tests left
    // Attack choices and spawn positions are drawn at random; a fixed seed makes each test see the
    // same draws in every run.
    random::GetThreadEngine().seed(50);
    world.AddFloor();
    WorldInfo info;
    // Also the right bound the boss falls back to when a boundary object is not found, see the
    // test of the bounds.
    info.levelLength = 6400;
    world.SetWorldInfo(info);
    left = Named("Prop", "bound_left", {0.0f, 0.0f});
    right = Named("Prop", "bound_right", {2000.0f, 0.0f});
    // Both doors carry the same name, so a test can tell that the boss reaches every object of
    // that name and not just the first: "close_door" has to be recorded twice.
    doors = {Named("Prop", "arena_door", {-64.0f, 0.0f}),
             Named("Prop", "arena_door", {2064.0f, 0.0f})};
    minion = Named("Prop", "minion", {800.0f, 0.0f});
    player = world.SpawnPlayer({600.0f, 0.0f});
    // Opened just before the guardian is made, so that a failed creation is reported together with
    // the messages that explain it.
    test::LogCapture log;
    guardian = SpawnGuardian();
    std::string all;
    for (const auto& r : log.Records()) all += r.message + "\n";
    // A fatal failure in SetUp keeps the test body from running, so the tests may use these
    // pointers without checking them again.
    ASSERT_NE(guardian, nullptr) << all;
    for (GameObject* o : {left, right, doors[0], doors[1], minion, player}) ASSERT_NE(o, nullptr);
    recorder.WatchGlobal();
    for (GameObject* o : {doors[0], doors[1], minion, player, guardian}) recorder.Watch(o);
    probe = std::make_unique<EventProbe>(guardian);
  }

  // Makes a guardian and tells it that the world is complete, which the tests need before they
  // look at it. Properties in "more" take the place of the defaults. The result is null if
  // creation failed, and it is not stored: the caller assigns guardian if the new boss is to be
  // the fixture's.
  GameObject* SpawnGuardian(const PropertyMap& more = {}, glm::vec2 at = {1400.0f, 0.0f}) {
    GameObject* made = world.SpawnEnemy("Guardian", at, more);
    if (made != nullptr) made->OnWorldBuildComplete();
    return made;
  }

  // The actions that have not finished yet, front to back.
  std::vector<std::string> Live() {
    // A finished action can stay in the list until a later update. Names() would still show it, so
    // tests that check right after a change, such as Frozen giving way to the coordinator, use
    // this filtered list.
    std::vector<std::string> names;
    for (const auto& action : Behaviour()->GetActionList().GetActions())
      if (!action->IsFinished()) names.push_back(action->GetActionName());
    return names;
  }
  // This name hides the template of the base class, so the call has to be qualified; a plain
  // Arm<...>() would not find it.
  void Arm() { BossArena::Arm<enemy::guardian::FrozenAction>(); }

  GameObject* left = nullptr;
  GameObject* right = nullptr;
  std::vector<GameObject*> doors;
  GameObject* minion = nullptr;
  // Another name for the base class's boss, not a second pointer: assigning guardian, as the long
  // soak does, also changes the object that the inherited helpers see.
  GameObject*& guardian = boss;
  Recorder recorder;
  // Made at the end of SetUp, once there is a guardian to listen to, and replaced whenever another
  // guardian takes over. Like the recorder it is destroyed before the base class, and so before
  // the world it listens to.
  std::unique_ptr<EventProbe> probe;
};

// --- pure functions ------------------------------------------------------------------

TEST(GuardianPhase, FollowsTheLostShareStrictlyPastEachBorder) {
  struct Case {
    std::vector<float> borders;
    float lost;
    int phase;
  };
  // The phase is the index of the last border that lies strictly below the lost share, and at
  // least 0. With borders 0, 0.3 and 0.6 a loss of exactly 0.3 is still phase 0 and 0.31 is phase
  // 1. A negative loss, below even the first border, stays in phase 0.
  const std::vector<Case> cases = {
      {{0.0f, 0.3f, 0.6f}, 0.0f, 0},       {{0.0f, 0.3f, 0.6f}, 0.3f, 0},
      {{0.0f, 0.3f, 0.6f}, 0.31f, 1},      {{0.0f, 0.3f, 0.6f}, 0.6f, 1},
      {{0.0f, 0.3f, 0.6f}, 0.61f, 2},      {{0.0f, 0.3f, 0.6f}, 1.0f, 2},
      {{0.0f, 0.3f, 0.6f}, -0.5f, 0},      {{0.0f}, 0.99f, 0},
      {{0.0f, 0.2f, 0.4f, 0.6f}, 0.7f, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(enemy::guardian::PhaseFromLost(c.borders, c.lost), c.phase)
        << "lost " << c.lost << " over " << c.borders.size() << " borders";
  }
}

// Shares of 10^4 draws, by name.
std::map<std::string, double> Shares(PhaseHandler& handler, glm::vec2 boss, glm::vec2 target) {
  // Each draw adds 1/10000, so the shares sum to 1. A row that was never drawn has no entry, and a
  // draw that chose nothing is counted under the empty name. The handler records its choices, so
  // the caller passes a fresh one.
  std::map<std::string, double> shares;
  constexpr int kDraws = 10000;
  for (int i = 0; i < kDraws; ++i) shares[handler.ChooseAttack(boss, target)] += 1.0 / kDraws;
  return shares;
}

TEST(GuardianChoice, DrawsFollowTheWeightsWithinThreePercent) {
  EnemyTestWorld world;
  struct Case {
    const char* what;
    int phase;
    float distance;
    std::map<std::string, double> expected;
  };
  // The expected shares are weights over their sum. In the first phase rocket, plasma, jump and
  // sword stand as 2:2:1:2; at 1300 px the jump counts double, giving 2 of 8 for each, and at 800
  // px the sword does, giving 4 of 9. Phase -1 marks the hand-written table; the other numbers are
  // indices, so "phase 1" in the text is 0 here.
  const std::vector<Case> cases = {
      {"plain table", -1, 100.0f, {{"a", 0.5}, {"b", 0.3}, {"c", 0.2}}},
      {"phase 1 at 1300 px: jump doubled",
       0,
       1300.0f,
       {{"rocket", 0.25}, {"plasma", 0.25}, {"jump", 0.25}, {"sword", 0.25}}},
      {"phase 1 at 800 px: sword doubled",
       0,
       800.0f,
       {{"rocket", 2 / 9.0}, {"plasma", 2 / 9.0}, {"jump", 1 / 9.0}, {"sword", 4 / 9.0}}},
      {"phase 2 at 300 px",
       1,
       300.0f,
       {{"rocket", 2 / 11.0},
        {"plasma", 2 / 11.0},
        {"jump", 1 / 11.0},
        {"sword", 2 / 11.0},
        {"spawn", 4 / 11.0}}},
  };
  // With 10000 draws the standard deviation of a share is at most 0.005, so the tolerance of 0.03
  // is six times that. The fixed seed makes the outcome the same in every run as well.
  random::GetThreadEngine().seed(7);
  for (const Case& c : cases) {
    // No cooldowns here: every draw sees the whole table.
    std::vector<AttackEntry> table =
        c.phase < 0 ? std::vector<AttackEntry>{{"a", 0, 5, 0}, {"b", 0, 3, 0}, {"c", 0, 2, 0}}
                    : enemy::guardian::PhaseTable(c.phase);
    // The game time does not move during the draws, so a row with a cooldown would drop out after
    // its first choice and shift all the shares.
    for (AttackEntry& row : table) row.cooldown = 0.0f;
    std::unique_ptr<PhaseHandler> handler =
        c.phase < 0 ? std::make_unique<PhaseHandler>(&world, table)
                    : std::make_unique<enemy::guardian::Phase1>(&world, table);
    const auto shares = Shares(*handler, {0.0f, 0.0f}, {c.distance, 0.0f});
    for (const auto& [name, share] : c.expected) {
      // A missing name counts as share 0 and fails with a readable message, where at() alone would
      // throw.
      EXPECT_NEAR(shares.count(name) ? shares.at(name) : 0.0, share, 0.03)
          << c.what << ": " << name;
    }
    // Catches names that should not be there at all, including the empty one for a draw that chose
    // nothing.
    EXPECT_EQ(shares.size(), c.expected.size()) << c.what;
  }
}

TEST(GuardianChoice, ADrawTakesTheFirstRowWhoseRunningShareIsNotLessThanIt) {
  struct Case {
    // Sums of the shares up to and including each row: 0.5, 0.5, 1.0 means weights of 0.5, 0 and
    // 0.5, and 0, 0.4, 1.0 means 0, 0.4 and 0.6.
    std::vector<double> running;
    double u;
    std::size_t row;
  };
  const Case cases[] = {
      {{0.5, 0.5, 1.0}, 0.25, 0},
      // Equal to a running share: that row, even before a row of weight 0.
      {{0.5, 0.5, 1.0}, 0.5, 0},
      {{0.5, 0.5, 1.0}, 0.75, 2},
      // u = 0 takes a first row of weight 0.
      {{0.0, 0.4, 1.0}, 0.0, 0},
      {{0.0, 0.4, 1.0}, 0.4, 1},
      // Above every share (rounding): the last row.
      {{0.3, 0.6, 0.9999999}, 0.99999995, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(enemy::guardian::RowOfDraw(c.running, c.u), c.row) << "u " << c.u;
  }
}

TEST(GuardianChoice, CooldownsLimitsAndForcedAttacks) {
  EnemyTestWorld world;
  struct Step {
    float time;
    const char* expected;
  };
  struct Case {
    const char* what;
    std::vector<AttackEntry> table;
    bool phase3;
    std::vector<Step> steps;
  };
  // A row is name, cooldown, weight and limit, where a limit of 0 means no limit. In the first
  // case the choice at 0 s blocks the sword until 15 s; it is chosen again then, so at 20 s it is
  // blocked once more. A used-up limit never comes back, not even at 100 s.
  const std::vector<Case> cases = {
      {"a cooldown of 15 s",
       {{"sword", 15, 2, 0}},
       false,
       {{0, "sword"}, {14.9f, ""}, {15, "sword"}, {20, ""}}},
      {"a limit of two", {{"a", 0, 1, 2}}, false, {{0, "a"}, {0, "a"}, {0, ""}, {100, ""}}},
      {"cooldown leaves the other row",
       {{"a", 10, 1000, 0}, {"b", 0, 1, 0}},
       false,
       {{0, "a"}, {1, "b"}, {2, "b"}, {10, "a"}}},
      {"third phase: sword spawn once, then the storm",
       enemy::guardian::PhaseTable(2),
       true,
       {{0, "sword_spawn"}, {0, "rocket_storm"}, {5, "rocket_storm"}}},
      {"a forced row under a limit of 0 stays forced",
       {{"sword_spawn", 3, 1, 0}, {"x", 0, 1, 0}},
       true,
       {{0, "sword_spawn"}, {1, "x"}, {3, "sword_spawn"}}},
      {"all weights zero", {{"a", 0, 0, 0}}, false, {{0, ""}}},
  };
  // The third case needs this: "a" outweighs "b" by 1000 to 1, so it is all but certain and not
  // guaranteed at 0 s and 10 s. A fixed seed keeps a rare draw of "b" from failing the test now
  // and then.
  random::GetThreadEngine().seed(11);
  for (const Case& c : cases) {
    // One handler serves all the steps of a case, as the cooldowns and counts must carry over from
    // step to step. A new one for each case forgets them, which is why the time may start again at
    // 0.
    std::unique_ptr<PhaseHandler> handler =
        c.phase3 ? std::make_unique<enemy::guardian::Phase3>(&world, c.table)
                 : std::make_unique<PhaseHandler>(&world, c.table);
    for (const Step& s : c.steps) {
      world.SetGameTime(s.time);
      EXPECT_EQ(handler->ChooseAttack({0, 0}, {100, 0}), s.expected) << c.what << " at " << s.time;
    }
  }
  // Nothing drawn, nothing recorded.
  PhaseHandler empty(&world, {{"a", 0, 0, 0}});
  // An empty name is the sign that no row was available, and such a draw must leave the counts
  // alone.
  EXPECT_EQ(empty.ChooseAttack({0, 0}, {1, 0}), "");
  EXPECT_EQ(empty.GetChooseCount("a"), 0u);
}

TEST(BossToolkit, CollisionChangesOnARealBody) {
  EnemyTestWorld world;
  GameObject* player = world.SpawnPlayer({0.0f, 0.0f});
  b2Body* body = player->GetComponent<PhysicsBodyComponent>()->GetBody();
  // Every fixture starts with all mask bits set and the role NPC, so each bit that is cleared and
  // each role that is changed shows up below.
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    // The filter is changed in a copy and handed back through SetFilterData, since GetFilterData
    // gives only a const view of it.
    b2Filter filter = f->GetFilterData();
    filter.maskBits = 0xffff;
    f->SetFilterData(filter);
    f->GetUserData().pointer = static_cast<std::uintptr_t>(FixtureID::NPC);
  }
  auto masks = [body] {
    std::vector<std::uint16_t> out;
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
      out.push_back(f->GetFilterData().maskBits);
    return out;
  };
  auto roles = [body] {
    std::vector<FixtureID> out;
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
      out.push_back(physics::GetFixtureRole(f));
    return out;
  };
  // Without a fixture the loops below would have nothing to check and would pass.
  ASSERT_FALSE(masks().empty());
  enemy::boss::MakeBulletProof(body);
  // Only the bullets' bit is cleared, 0xffff becoming 0xfff7; the other bits stay, so the body
  // still collides with the rest. The role goes to UNUSED at the same time, and MakeHittable has
  // to undo both.
  for (auto m : masks()) EXPECT_EQ(m, 0xffff & ~8);
  for (auto r : roles()) EXPECT_EQ(r, FixtureID::UNUSED);
  enemy::boss::MakeHittable(body);
  for (auto m : masks()) EXPECT_EQ(m, 0xffff);
  for (auto r : roles()) EXPECT_EQ(r, FixtureID::NPC);
  enemy::boss::MakeUntouchable(body);
  // Clears 4 and 128 on top of the bullets' bit, so 0xffff becomes 0xff73.
  for (auto m : masks()) EXPECT_EQ(m, 0xffff & ~(8 | 4 | 128));
  for (auto r : roles()) EXPECT_EQ(r, FixtureID::UNUSED);
}

// --- the component -------------------------------------------------------------------

TEST_F(Arena, StartsFrozenBulletProofWithTheBoundsOfItsArena) {
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  EXPECT_EQ(Context().leftBound, glm::vec2(0.0f, 0.0f));
  EXPECT_EQ(Context().rightBound, glm::vec2(2000.0f, 0.0f));
  // The definition lists only 0.3 and 0.6; the border 0 of the first phase is put in front of
  // them.
  EXPECT_THAT(Context().phaseBorders, ElementsAre(0.0f, 0.3f, 0.6f));
  for (b2Fixture* f = Context().body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    EXPECT_EQ(f->GetFilterData().maskBits & 8, 0);
    EXPECT_NE(physics::GetFixtureRole(f), FixtureID::NPC);
  }
  // Still asleep after a while: nothing is chosen, nothing plays.
  Frames(20);
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  EXPECT_EQ(probe->Count("anim:"), 0);
}

TEST_F(Arena, BoundsWithMissingOrSwappedObjects) {
  struct Case {
    const char* leftName;
    const char* rightName;
    std::vector<std::string> warnings;
    glm::vec2 leftBound, rightBound;
  };
  // Swapped names are sorted by position and give no warning. If even one object is missing, the
  // one that was found is not used either: the boss gets the whole level, from 0 to the level
  // length of 6400, although "bound_right" stands at 2000.
  const std::vector<Case> cases = {
      {"bound_right", "bound_left", {}, {0, 0}, {2000, 0}},
      {"nowhere",
       "bound_right",
       {"invalid left arena boundary, unable to find object 'nowhere'", "guardian is unrestricted"},
       {0, 0},
       {6400, 0}},
      {"nowhere",
       "nothing",
       {"invalid left arena boundary, unable to find object 'nowhere'",
        "invalid right arena boundary, unable to find object 'nothing'",
        "guardian is unrestricted"},
       {0, 0},
       {6400, 0}},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    // A second guardian next to the fixture's own; the local name hides the member of the base
    // class. The names need quotes around them because a property value is definition text.
    GameObject* boss = SpawnGuardian({{"leftAreaBoundaryObject", Text('"') + c.leftName + '"'},
                                      {"rightAreaBoundaryObject", Text('"') + c.rightName + '"'}},
                                     {1000.0f, 300.0f});
    ASSERT_NE(boss, nullptr);
    auto& context = boss->GetComponent<GuardianBehaviourComponent>()->GetContext();
    EXPECT_EQ(log.MessagesAtLevel(log4cplus::WARN_LOG_LEVEL), c.warnings) << c.leftName;
    EXPECT_EQ(context.leftBound, c.leftBound) << c.leftName;
    EXPECT_EQ(context.rightBound, c.rightBound) << c.leftName;
    world.Remove(boss);
    Frame();
  }
}

// A definition of the guardian without one property, or without its body.
std::string BrokenDefinition(const std::string& without, bool body) {
  // With an empty name for "without" nothing is left out, as no property has an empty key. The
  // case without a body uses this, so the body is the only thing missing.
  std::ostringstream text;
  text << "[Broken] (layer=Mobs, updateGroup=Always)\n";
  if (body) text << "@PhysicsBodyComponent\n    type = Enemy\n    bodyType = b2_dynamicBody\n";
  text << "@GuardianBehaviourComponent\n";
  for (const auto& [key, value] : GuardianProperties())
    if (key != without) text << "    " << key << " = " << value << "\n";
  text << "[GMarker]\n[GStomp]\n[GDrop]\n[GDropMarker]\n[GSwords]\n[GRocket]\n";
  return text.str();
}

TEST(GuardianDefinition, EveryPropertyIsRequiredAndTheBodyToo) {
  struct Case {
    const char* without;
    bool body;
    std::string error;
  };
  std::vector<Case> cases;
  // A sample across the kinds of property: numbers, lists, the name of an object and a type to
  // create.
  for (const char* property : {"moveSpeed", "floatHeight", "rocketStormWidth", "phaseBorders",
                               "rightAreaBoundaryObject", "killObjectList", "jumpDmgObject"})
    cases.push_back({property, true, std::string("property: '") + property + "'"});
  cases.push_back({"", false,
                   "'vantorq::GuardianBehaviourComponent::GuardianBehaviourComponent' requests "
                   "component 'PhysicsBodyComponent'"});
  for (const Case& c : cases) {
    // A missing property is found when the definitions load, a missing body
    // when the object is made: either way the guardian is not created.
    test::LogCapture log;
    // The log capture has to be open already, because a missing property is reported while this
    // constructor loads the definitions.
    EnemyTestWorld world(BrokenDefinition(c.without, c.body));
    EXPECT_EQ(world.Create("Broken"), nullptr) << c.without;
    std::string all;
    for (const auto& record : log.Records()) all += record.message + "\n";
    EXPECT_TRUE(log.Contains(c.error)) << c.without << ":\n" << all;
  }
}

TEST_F(Arena, EmptyBordersMeanOnePhase) {
  GameObject* boss = SpawnGuardian({{"phaseBorders", "<>"}}, {1000.0f, 300.0f});
  ASSERT_NE(boss, nullptr);
  // An empty list still leaves the border 0, so there is a first phase and no border to cross
  // after it.
  EXPECT_THAT(boss->GetComponent<GuardianBehaviourComponent>()->GetContext().phaseBorders,
              ElementsAre(0.0f));
}

// The boss faces left from its creation: the direction goes out once all
// its components exist, so those after the behaviour (its skeleton) hear it.
TEST_F(Arena, FacesLeftOnceAllItsComponentsExist) {
  std::unique_ptr<EventProbe> early;
  // The fixture's own probe is attached after creation and would miss the direction. The callback
  // runs while the guardian is being made, and the check of the type keeps other new objects from
  // replacing the probe.
  const auto id = world.GetEntityFactory().AddCreationCallback([&early](GameObject* made) {
    if (made->GetType() == "Guardian") early = std::make_unique<EventProbe>(made);
  });
  GameObject* second = SpawnGuardian({}, {1000.0f, 0.0f});
  // The callback writes to a local variable, so it must not stay registered after this test.
  world.GetEntityFactory().RemoveCreationCallback(id);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(early, nullptr);
  EXPECT_THAT(early->Take(), Contains("dir:" + Text(static_cast<int>(ObjectDirection::Left))));
}

// --- wake-up -------------------------------------------------------------------------

TEST_F(Arena, WakeUpRunsTheIntroOnceAndTheFightStartsAtItsEnd) {
  // An object's own queue delivers at once, so the whole intro has happened when PostEvent
  // returns. Only the global events are still waiting and need the dispatch below.
  guardian->PostEvent(CustomUserEvent("wakeup", ""));
  world.DispatchGlobalEvents();
  const std::string g = guardian->GetName();
  // The order is part of the check. The "user wakeup" line comes after the intro because the
  // boss's handler does its work before the recorder's writes the line. The 20, and the 0.8 and
  // 1.5 of the zoom, are intoCameraTargetSpeed, introZoom and introZoomDuration from the
  // definition.
  EXPECT_EQ(recorder.Take(),
            (std::vector<std::string>{
                "TestPlayer:controls 0", "TestPlayer:camera push " + g + " 20", g + ":activated",
                "arena_door:user close_door", "arena_door:user close_door", "minion:kill",
                "arena_door:effect GuardianIntroStun", "arena_door:effect GuardianIntroStun",
                "minion:effect GuardianIntroStun", "TestPlayer:effect GuardianIntroStun",
                g + ":effect GuardianIntroStun", g + ":user wakeup", "global:zoom 0.8 1.5 3",
                "global:hud 0", "global:sound " + Text(Sounds::kWakeup)}));
  EXPECT_THAT(probe->Take(), ElementsAre("anim:wakeup", "seen:TestPlayer"));

  // A second "wakeup" changes nothing.
  guardian->PostEvent(CustomUserEvent("wakeup", ""));
  Frame();
  EXPECT_THAT(recorder.Take(), ElementsAre(g + ":user wakeup"));
  EXPECT_EQ(probe->Count("anim:"), 0);

  // The intro ends: controls, camera and zoom back.
  world.SendEvent(guardian, "wakeup_complete");
  world.DispatchGlobalEvents();
  EXPECT_EQ(recorder.Take(),
            (std::vector<std::string>{"TestPlayer:controls 1", "TestPlayer:camera pop 5",
                                      "global:zoom 1 1 1", "global:hud 1"}));
  // The event "wakeup_complete" only gives the controls and the view back. The boss stays in
  // Frozen until the animation itself reports its end.
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));

  world.SendComplete(guardian, "wakeup");
  Frame();
  // Live() rather than Names(), as the finished Frozen action may still stand in the list at this
  // point.
  EXPECT_THAT(Live(), ElementsAre("Win", "AttackCoordinator"));
  EXPECT_TRUE(recorder.Has("global:state " + Text(Sounds::kStateGroup) + "," +
                           Text(Sounds::kPhaseStates[0])));
  for (b2Fixture* f = Context().body->GetFixtureList(); f != nullptr; f = f->GetNext())
    EXPECT_NE(f->GetFilterData().maskBits & 8, 0) << "hittable once awake";
}

TEST_F(Arena, OnlyTheWakeUpAnimationOfAWokenBossStartsTheFight) {
  // An animation that ends while it sleeps (before "wakeup") starts nothing.
  world.SendComplete(guardian, "wakeup");
  world.SendComplete(guardian, "idle");
  Frames(3);
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  // Neither does another animation's end after "wakeup".
  guardian->PostEvent(CustomUserEvent("wakeup", ""));
  world.SendComplete(guardian, "idle");
  Frames(3);
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  world.SendComplete(guardian, "wakeup");
  Frame();
  EXPECT_THAT(Live(), ElementsAre("Win", "AttackCoordinator"));
}

TEST_F(Arena, WakeUpWithoutAUsablePlayerLeavesTheBossAsleep) {
  // With no player registered the event is ignored and not used up: the boss is still unwoken, so
  // a later "wakeup" can work.
  GlobalObjectRegistry::Get().player.Reset();
  guardian->PostEvent(CustomUserEvent("wakeup", ""));
  EXPECT_FALSE(Find<enemy::guardian::FrozenAction>()->IsWoken());
  // A player without a body: an error, the boss still asleep and wakeable.
  GameObject* ghost = Named("Prop", "ghost", {500.0f, 0.0f});
  GlobalObjectRegistry::Get().player.Watch(ghost);
  test::LogCapture log;
  guardian->PostEvent(CustomUserEvent("wakeup", ""));
  EXPECT_TRUE(log.Contains("requests component 'PhysicsBodyBaseComponent'"));
  // A failed wake-up must leave no trace. If the boss counted as woken or kept the ghost as its
  // target, the next "wakeup" would be taken for a repeat and the fight could never start.
  EXPECT_FALSE(Find<enemy::guardian::FrozenAction>()->IsWoken());
  EXPECT_FALSE(Context().target);
  GlobalObjectRegistry::Get().player.Watch(player);
  guardian->PostEvent(CustomUserEvent("wakeup", ""));
  EXPECT_TRUE(Find<enemy::guardian::FrozenAction>()->IsWoken());
  EXPECT_EQ(Context().target.Get(), player);
}

// --- attacks -------------------------------------------------------------------------

TEST_F(Arena, RocketStormTiming) {
  struct Case {
    const char* what;
    float delay, speed;
    int count;
    int framesBeforeEnd;  // after the storm event
    int spawned;
    bool warns;
  };
  // 40 updates are 2.5 s, enough for four rockets at 0.25 s each after the delay; 12 updates are
  // 0.75 s, time for 2 of the 10. The last case never sends the storm event, marked by -1 updates,
  // and the count then stays at -1. The warning is due whenever fewer rockets fell than were asked
  // for, also when none did.
  const std::vector<Case> cases = {
      {"delay then one per 0.25 s", 0.25f, 0.25f, 4, 40, 4, false},
      {"speed 0: one per update", 0.0f, 0.0f, 5, 6, 5, false},
      {"animation too short", 0.25f, 0.25f, 10, 12, 2, true},
      {"no storm event at all", 0.0f, 0.0f, 3, -1, -1, true},
  };
  Arm();
  for (const Case& c : cases) {
    // The attacks read their settings from this shared context, so changing it before the push is
    // enough; no new guardian is needed for each case.
    ContextData& context = Context();
    context.rocketStormSpawnDelay = c.delay;
    context.rocketStormSpawnSpeed = c.speed;
    context.rocketStormRocketCount = c.count;
    probe->Take();
    auto* storm = Push<enemy::guardian::RocketStormAttackAction>();
    ASSERT_NE(storm, nullptr);
    EXPECT_THAT(probe->Take(), Contains("anim:storm")) << c.what;
    recorder.Take();
    if (c.framesBeforeEnd >= 0) {
      world.SendEvent(guardian, "storm_start");
      Frames(c.framesBeforeEnd);
    }
    EXPECT_EQ(storm->GetSpawnedCount(), c.spawned) << c.what;
    int receivers = 0;
    for (const std::string& line : recorder.Lines())
      receivers += line.find(":receiver ") != std::string::npos;
    EXPECT_EQ(receivers, 0) << "rockets are not watched by the recorder";
    // Opened only now, so that the warning can come from nowhere but the end of this storm.
    test::LogCapture log;
    world.SendComplete(guardian, "storm");
    // Two updates, because a finished action leaves the list at an update after the one in which
    // it finished.
    Frames(2);
    EXPECT_EQ(Find<enemy::guardian::RocketStormAttackAction>(), nullptr) << c.what;
    EXPECT_EQ(log.Contains("not all rockets were spawned, rocket storm animation too short"),
              c.warns)
        << c.what;
  }
  // The rockets fell from the storm height between the bounds, pointing down.
  int rockets = 0;
  // The rockets have no body, so they are still where they were created and the spawn height can
  // be compared exactly. The angle is a quarter turn downwards, give or take the direction
  // variance of 0.3, plus a little for rounding.
  for (const auto& object : world.GetGameObjectList().GetObjects()) {
    if (object->GetType() != "GRocket") continue;
    ++rockets;
    const glm::vec2 at = object->GetTransform()->GetWorldPosition();
    EXPECT_GE(at.x, 0.0f);
    EXPECT_LE(at.x, 2000.0f);
    EXPECT_EQ(at.y, 2000.0f);
    EXPECT_NEAR(object->GetTransform()->GetWorldAngle(), -1.5707964f, 0.3001f);
  }
  // One term for each storm that started; the last case adds nothing.
  EXPECT_EQ(rockets, 4 + 5 + 2);
}

TEST_F(Arena, JumpPlacesMarkersFallsOntoTheLastAndStomps) {
  struct Case {
    const char* what;
    float interval, duration;
    float playerX;
    int markers;
    float landingX;
  };
  // A marker is placed at each full interval that lies before the end of the duration: 0.5 s
  // within 2 s gives three, as the one at 2.0 s comes too late, and within 1 s gives one. With no
  // marker the boss still lands at the player's x, and a player at 2600 is brought back to the
  // right bound of 2000.
  const std::vector<Case> cases = {
      {"markers at 0.5, 1.0 and 1.5 s", 0.5f, 2.0f, 600.0f, 3, 600.0f},
      {"interval not below the duration: no marker", 2.0f, 2.0f, 700.0f, 0, 700.0f},
      {"player beyond the right bound", 0.5f, 1.0f, 2600.0f, 1, 2000.0f},
  };
  Arm();
  // Without gravity the player stays where each case puts it, so the landing point can be compared
  // with a fixed number.
  player->GetComponent<PhysicsBodyComponent>()->GetBody()->SetGravityScale(0.0f);
  for (const Case& c : cases) {
    Context().indicatorInterval = c.interval;
    Context().indicatorDuration = c.duration;
    // Bodies are placed in metres at 64 px each, so x 600 becomes 9.375.
    player->GetComponent<PhysicsBodyComponent>()->GetBody()->SetTransform({c.playerX / 64.0f, 0.0f},
                                                                          0.0f);
    auto* jump = Push<JumpAttackAction>();
    ASSERT_NE(jump, nullptr);
    // The action starts with the take-off animation; this keyed event is what lifts the boss and
    // switches its gravity off.
    world.SendEvent(guardian, "jump");
    EXPECT_EQ(jump->GetState(), JumpPhase::Rise);
    EXPECT_EQ(Context().body->GetGravityScale(), 0.0f);
    int frames = 0;
    while (jump->GetState() == JumpPhase::Rise && frames++ < 40) Frame();
    ASSERT_EQ(jump->GetState(), JumpPhase::Hover) << c.what;
    EXPECT_GT(guardian->GetTransform()->GetWorldPosition().y, 2000.0f);
    // 3 s of hover at 1/16 s: the fall starts in the 48th update.
    std::vector<int> markerFrames;
    auto markers = [this] {
      int n = 0;
      for (const auto& object : world.GetGameObjectList().GetObjects())
        n += object->GetType() == "GMarker" && object->GetName() != "done";
      return n;
    };
    // The update is noted in which the number of markers grows. An interval of 0.5 s is 8 updates,
    // so three markers must come in updates 8, 16 and 24.
    for (int i = 1; i <= 48; ++i) {
      const int before = markers();
      Frame();
      if (markers() > before) markerFrames.push_back(i);
      if (i < 48) {
        EXPECT_EQ(jump->GetState(), JumpPhase::Hover) << c.what << " " << i;
      }
    }
    EXPECT_EQ(static_cast<int>(markerFrames.size()), c.markers) << c.what;
    if (c.markers == 3) {
      EXPECT_THAT(markerFrames, ElementsAre(8, 16, 24));
    }
    EXPECT_EQ(jump->GetState(), JumpPhase::Fall) << c.what;
    EXPECT_FLOAT_EQ(jump->GetLandingPoint().x, c.landingX) << c.what;
    EXPECT_FLOAT_EQ(Context().body->GetPosition().x * 64.0f, c.landingX) << c.what;
    for (const auto& object : world.GetGameObjectList().GetObjects()) {
      if (object->GetType() != "GMarker" || object->GetName() == "done") continue;
      EXPECT_EQ(object->GetTransform()->GetWorldPosition().y, 0.0f);
      EXPECT_EQ(object->GetDrawLayer(), guardian->GetDrawLayer());
      world.Remove(object.get());
    }
    // The landing is reported by hand, so the test does not depend on how long the boss takes to
    // reach the floor.
    SensorTouchWall ground;
    ground.side = BoxBodySensorSides::Bottom;
    guardian->PostEvent(ground);
    // Brings the list up to date without running an update, so the new stomp object can be counted
    // while the attack is still in its stomp.
    world.GetGameObjectList().HandleObjectChanges();
    EXPECT_EQ(jump->GetState(), JumpPhase::Stomp);
    EXPECT_EQ(Context().body->GetGravityScale(), 1.0f);
    int stomps = 0;
    for (const auto& object : world.GetGameObjectList().GetObjects()) {
      if (object->GetType() != "GStomp") continue;
      ++stomps;
      EXPECT_EQ(object->GetDrawLayer(), rendering::DrawLayer::Effects);
      world.Remove(object.get());
    }
    EXPECT_EQ(stomps, 1) << c.what;
    world.SendComplete(guardian, "stomp");
    Frames(2);
    EXPECT_EQ(Find<JumpAttackAction>(), nullptr) << c.what;
    // Back to the starting place, half a metre up, with a few updates to settle, so that the next
    // case jumps from the same spot.
    Context().body->SetTransform({1400.0f / 64.0f, 0.5f}, 0.0f);
    Frames(4);
  }
}

// The player gone in the air: the jump ends and the boss falls again
// (gravity back to 1) rather than drifting off with its last velocity.
TEST_F(Arena, AJumpWhoseTargetGoesEndsWithGravityBack) {
  const struct {
    const char* what;
    JumpPhase state;
  } cases[] = {
      {"rising", JumpPhase::Rise}, {"hovering", JumpPhase::Hover}, {"falling", JumpPhase::Fall}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Arm();
    auto* jump = Push<JumpAttackAction>();
    ASSERT_NE(jump, nullptr);
    world.SendEvent(guardian, "jump");
    // The comparison with < relies on the order of the phases, Rise before Hover before Fall. The
    // limit of 120 updates is 7.5 s, well past the hover of 3 s, so a jump that hangs fails the
    // next check instead of looping for good.
    for (int frames = 0; jump->GetState() < c.state && frames < 120; ++frames) Frame();
    ASSERT_EQ(jump->GetState(), c.state);
    EXPECT_EQ(Context().body->GetGravityScale(), 0.0f);
    Context().target.Reset();
    Frame();
    EXPECT_TRUE(jump->IsFinished());
    EXPECT_EQ(Context().body->GetGravityScale(), 1.0f);
    Frames(2);
    EXPECT_EQ(Find<JumpAttackAction>(), nullptr);
    // The boss is left somewhere in the air by the round before; place and speed are both reset,
    // or the next jump would begin with the old motion.
    Context().body->SetTransform({1400.0f / 64.0f, 0.5f}, 0.0f);
    Context().body->SetLinearVelocity({0.0f, 0.0f});
  }
}

TEST_F(Arena, AJumpUnderALowCeilingOrWithoutAFloorStillEnds) {
  // The guardian is 192 px tall and stands under this slab, so its head meets the underside at 400
  // px and it can never reach the float height of 1500.
  world.AddWall({{1000.0f, 400.0f}, {1800.0f, 500.0f}});
  Arm();
  auto* jump = Push<JumpAttackAction>();
  ASSERT_NE(jump, nullptr);
  world.SendEvent(guardian, "jump");
  int frames = 0;
  while (jump->GetState() == JumpPhase::Rise && frames < 40) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(jump->GetState(), JumpPhase::Hover);
  EXPECT_EQ(frames, 16) << "the rise gives up after 1 s";
  frames = 0;
  while (jump->GetState() == JumpPhase::Hover && frames < 80) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(jump->GetState(), JumpPhase::Fall);
  // Held where it is: nothing to land on.
  frames = 0;
  while (jump->GetState() == JumpPhase::Fall && frames < 80) {
    // Stopped before every update, the boss never comes to the floor and no contact is reported,
    // which leaves the time limit as the only way out of the fall. 3 s are 48 updates.
    Context().body->SetLinearVelocity({0.0f, 0.0f});
    Frame();
    ++frames;
  }
  EXPECT_EQ(jump->GetState(), JumpPhase::Stomp);
  EXPECT_EQ(frames, 48) << "the fall gives up after 3 s";
  EXPECT_EQ(Context().body->GetGravityScale(), 1.0f);
}

TEST_F(Arena, SummoningDropsBetweenTheBoundsAndStrayEventsAreIgnored) {
  Arm();
  auto& list = Behaviour()->GetActionList();
  // Put into the list without an update, so that the attack is waiting and has not begun when the
  // first "drop" arrives.
  list.PushBack(std::make_unique<enemy::guardian::SpawnerAttackAction>(&list, &Context()));
  // A leftover event of another animation before the attack runs: ignored.
  world.SendEvent(guardian, "drop");
  Frame();
  // Each event makes one drop and one marker at once, with no update between, so 20 events must
  // give exactly 20 of both; the stray one before the attack would make it 21.
  for (int i = 0; i < 20; ++i) world.SendEvent(guardian, "drop");
  world.GetGameObjectList().HandleObjectChanges();
  int drops = 0, markers = 0;
  for (const auto& object : world.GetGameObjectList().GetObjects()) {
    const glm::vec2 at = object->GetTransform()->GetWorldPosition();
    if (object->GetType() == "GDrop") {
      ++drops;
      EXPECT_EQ(at.y, 1500.0f);
    } else if (object->GetType() == "GDropMarker") {
      ++markers;
      EXPECT_EQ(at.y, 0.0f);
    } else {
      continue;
    }
    EXPECT_GE(at.x, 0.0f);
    EXPECT_LE(at.x, 2000.0f);
  }
  EXPECT_EQ(drops, 20);
  EXPECT_EQ(markers, 20);
  world.SendComplete(guardian, "summon");
  Frames(2);
  EXPECT_EQ(Find<enemy::guardian::SpawnerAttackAction>(), nullptr);
}

// The summons drop from the fixed world height of 1500 px whatever the
// floor line; only the marker follows the floor.
TEST_F(Arena, SummonsDropFromTheFixedHeightWhateverTheFloor) {
  Arm();
  for (float floor : {0.0f, 1500.0f, 2000.0f}) {
    SCOPED_TRACE(floor);
    // The floor line is the y of the bounds. At 1500 the marker lies level with the drop and at
    // 2000 above it, and the drop must still appear at 1500.
    Context().leftBound.y = Context().rightBound.y = floor;
    auto& list = Behaviour()->GetActionList();
    list.PushBack(std::make_unique<enemy::guardian::SpawnerAttackAction>(&list, &Context()));
    Frame();
    world.SendEvent(guardian, "drop");
    world.GetGameObjectList().HandleObjectChanges();
    int drops = 0;
    for (const auto& object : world.GetGameObjectList().GetObjects()) {
      const float y = object->GetTransform()->GetWorldPosition().y;
      if (object->GetType() == "GDrop") {
        ++drops;
        EXPECT_EQ(y, 1500.0f);
      } else if (object->GetType() == "GDropMarker") {
        EXPECT_EQ(y, floor);
      } else {
        continue;
      }
      // Cleared away in each round, so the next one counts only its own drop.
      world.Remove(object.get());
    }
    EXPECT_EQ(drops, 1);
    world.SendComplete(guardian, "summon");
    Frames(2);
  }
}

// --- death and win -------------------------------------------------------------------

// Each death pushes a death action; a killed guardian dies once however
// often it is shot after: one death action, one death animation.
TEST_F(Arena, AKilledGuardianDiesOnceHoweverOftenItIsShot) {
  Wake();
  probe->Take();
  // A hundred times the boss's hit points, so each shot alone would kill. The object stays in the
  // world after the first, and the later shots really reach a dead boss.
  Hit(100000.0f);
  Frame();
  Hit(100000.0f);
  Frame();
  Hit(100000.0f);
  Frames(2);
  EXPECT_THAT(Names(), ElementsAre("Death"));
  EXPECT_EQ(probe->Count("anim:death"), 1);
}

TEST_F(Arena, DeathClearsTheListOpensTheDoorsAndEndsTheRunningAttack) {
  Arm();
  auto& list = Behaviour()->GetActionList();
  list.PushBack(std::make_unique<enemy::guardian::PlasmaAttackAction>(&list, &Context()));
  // Two attacks are in the list when the boss dies. The storm has had no storm event, so its
  // forced end must give the warning about missing rockets, which shows that the attacks are ended
  // and not just dropped.
  list.PushBack(std::make_unique<enemy::guardian::RocketStormAttackAction>(&list, &Context()));
  Frame();
  Named("GSwords", "", {900.0f, 100.0f});
  GameObject* swords = world.GetGameObjectList().FindGameObjectByName("GSwords");
  ASSERT_NE(swords, nullptr);
  recorder.Watch(swords);
  probe->Take();
  recorder.Take();
  test::LogCapture log;
  Hit(5000.0f);
  const std::string g = guardian->GetName();
  std::vector<std::string> asked;
  // Only animations and the death sound are kept, in their order: the animation of the attack is
  // cleared first and the death animation set after it. Anything else the boss is sent in between
  // does not matter here.
  for (const std::string& line : probe->Take())
    if (line.rfind("anim:", 0) == 0 || line == "sound:" + Text(Sounds::kDeath))
      asked.push_back(line);
  EXPECT_THAT(asked, ElementsAre("anim:empty", "anim:death", "sound:" + Text(Sounds::kDeath)));
  Frame();
  EXPECT_THAT(Names(), ElementsAre("Death"));
  EXPECT_TRUE(log.Contains("not all rockets were spawned, rocket storm animation too short"));
  EXPECT_THAT(probe->Take(), Contains("aim:0"));
  const auto lines = recorder.Take();
  for (const char* line : {"arena_door:user open_door", "GSwords:user spawn_stop"})
    EXPECT_THAT(lines, Contains(line));
  EXPECT_THAT(lines, Contains(g + ":release"));
  EXPECT_THAT(lines, Contains("global:state " + Text(Sounds::kStateGroup) + "," +
                              Text(Sounds::kDeathState)));
  EXPECT_EQ(Context().body->GetGravityScale(), 1.0f);
  // The definition puts the guardian into Always, so this value can only come from its death.
  EXPECT_EQ(guardian->GetUpdateGroup(), GameObjectUpdateGroup::InUpdateRange);
  for (b2Fixture* f = Context().body->GetFixtureList(); f != nullptr; f = f->GetNext())
    EXPECT_EQ(f->GetFilterData().maskBits & 8, 0) << "bullets pass through the dead boss";
  // The player leaving afterwards does not bring the win.
  world.Remove(player);
  Frames(5);
  EXPECT_THAT(Names(), ElementsAre("Death"));
  EXPECT_EQ(probe->Count("anim:win"), 0);
}

TEST_F(Arena, ThePlayerGoneTheBossPlaysItsWinOnce) {
  Wake();
  world.Remove(player);
  // An attack that was running plays to its end; then nothing more is chosen.
  for (int i = 0; i < 4; ++i) {
    // Which attack was drawn is not known here, so the end of each animation is sent and those
    // that do not fit are ignored. A jump is not in the list, as it ends by itself once its target
    // is gone.
    for (const char* animation : {"move", "plasma", "rocket", "sword"})
      world.SendComplete(guardian, animation);
    Frame();
  }
  // The coordinator has to leave as well, since it would go on choosing attacks against nobody.
  EXPECT_THAT(Names(), ElementsAre("Win"));
  Frames(10);
  EXPECT_EQ(probe->Count("anim:win"), 1);
}

// --- a whole fight -------------------------------------------------------------------

// Plays the part of the skeleton: ends each attack's animation a few
// updates after it started, with its keyed events, and lands the jumps.
struct Skeleton {
  // Plain data with no constructor, so the tests write Skeleton{this, guardian, "", 0, {}}. It
  // keeps a bare pointer to the boss, and a new boss therefore needs a new Skeleton.
  Arena* arena;
  GameObject* boss;
  std::string last;
  // Steps since the running action last changed, starting at 1. Two starts of the same attack are
  // told apart only if another name, such as the coordinator's, is seen between them; otherwise
  // the age runs on and no second end is sent.
  int age = 0;
  // How often each action was seen to start, by name. The scripted fight reads it at the end.
  std::map<std::string, int> seen;

  void Step(const std::string& running, JumpAttackAction* jump) {
    if (running != last) {
      last = running;
      age = 0;
      seen[running] += 1;
    }
    ++age;
    // Maps the name of an action to the animation it waits for and the keyed event inside that
    // animation, empty if it has none. The keys must match the action names letter for letter,
    // "SwortAttack" included, or the attack never ends.
    static const std::map<std::string, std::pair<const char*, const char*>> animations = {
        {"MoveStep", {"move", ""}},
        {"PlasmaAttack", {"plasma", ""}},
        {"RocketAttack", {"rocket", ""}},
        {"SwortAttack", {"sword", ""}},
        {"SpawnerAttack", {"summon", "drop"}},
        {"SwortSpawnerAttack", {"summon_swords", "swords"}},
        {"RocketStormAttack", {"storm", "storm_start"}},
        {"PhaseChange", {"rage", ""}}};
    EnemyTestWorld& world = arena->world;
    if (running == "JumpAttack" && jump != nullptr) {
      if (age == 2) world.SendEvent(boss, "jump");
      // The state is asked for again after the contact is posted. The event is handled at once, so
      // the landing and the end of the stomp can fall into the same step.
      if (jump->GetState() == JumpPhase::Fall) {
        SensorTouchWall ground;
        ground.side = BoxBodySensorSides::Bottom;
        boss->PostEvent(ground);
      }
      if (jump->GetState() == JumpPhase::Stomp) world.SendComplete(boss, "stomp");
      return;
    }
    const auto found = animations.find(running);
    // Waiting actions such as the coordinator have no animation to end.
    if (found == animations.end()) return;
    if (age == 3 && *found->second.second) world.SendEvent(boss, found->second.second);
    // The storm gets 30 updates, nearly 1.9 s: its event comes at the third, and four rockets at
    // 0.25 s each after a delay of 0.25 s still have to fall before the end. The other animations
    // end after 6, past their event at 3.
    if (age == (running == "RocketStormAttack" ? 30 : 6))
      world.SendComplete(boss, found->second.first);
  }
};

// More borders than phase tables: the phase change into the phase past the
// last table still plays, then the coordinator chooses nothing there and
// warns once (not in every update); a heal back into a phase with a table
// lets the fight go on.
TEST_F(Arena, APhaseWithoutATableWarnsOnceAndChoosesNothingUntilAHeal) {
  Arm();
  // Four borders make the phases 0 to 3, while the tables cover 0 to 2. Going from 1000 to 300 hp
  // loses 0.7, which is past 0.6 and so leads to phase 3.
  Context().phaseBorders = {0.0f, 0.2f, 0.4f, 0.6f};
  auto& list = Behaviour()->GetActionList();
  list.PushBack(std::make_unique<enemy::guardian::PhaseHandlerAction>(&list, &Context()));
  HitpointsChangeEvent lost;
  lost.hp = 300.0f;
  lost.oldHp = 1000.0f;
  lost.maxHp = 1000.0f;
  guardian->PostEvent(lost);
  test::LogCapture log;
  Skeleton skeleton{this, guardian, "", 0, {}};
  std::vector<std::string> steps;
  // Notes each change of the running action and leaves the coordinator out, as it comes back
  // between the attacks. The same name twice in a row is noted once.
  auto run = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      skeleton.Step(Running(), Find<JumpAttackAction>());
      Frame();
      const std::string running = Running();
      if (running != "AttackCoordinator" && (steps.empty() || steps.back() != running))
        steps.push_back(running);
    }
  };
  // 200 updates are 12.5 s. A warning given in every update would show up many times over.
  run(200);
  EXPECT_THAT(steps, ElementsAre("PhaseChange"));
  EXPECT_EQ(Running(), "AttackCoordinator");
  EXPECT_EQ(log.Count("invalid phase 3"), 1u);
  HitpointsChangeEvent healed = lost;
  // Back at full hit points the lost share is 0, so the boss returns to phase 0, which has a
  // table.
  healed.oldHp = 300.0f;
  healed.hp = 1000.0f;
  guardian->PostEvent(healed);
  steps.clear();
  run(40);
  // The phase change and at least one attack after it, the proof that the coordinator is choosing
  // again.
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps[0], "PhaseChange");
  EXPECT_EQ(log.Count("invalid phase 3"), 1u);
}

TEST_F(Arena, AScriptedFightFromWakeUpToDeath) {
  player->GetComponent<PhysicsBodyComponent>()->GetBody()->SetGravityScale(0.0f);
  // Every summoned sword spawner is watched from its creation.
  const auto watchSwords = world.GetEntityFactory().AddCreationCallback([this](GameObject* made) {
    if (made->GetType() == "GSwords") recorder.Watch(made);
  });
  Wake();
  Skeleton skeleton{this, guardian, "", 0, {}};
  std::vector<int> phases;
  int frame = 0;
  float time = 0.0f;
  while (guardian != nullptr && frame++ < 4000) {
    time += kDt;
    // The cooldowns are measured in game time, which the tests set by hand; left standing still,
    // every attack with a cooldown could be chosen only once.
    world.SetGameTime(time);
    if (Names() == std::vector<std::string>{"Death"}) break;
    skeleton.Step(Running(), Find<JumpAttackAction>());
    // The player hits the boss every second: 1000 hp in about 25 s.
    if (frame % 16 == 0) Hit(40.0f);
    Frame();
    if (auto* coordinator = Find<enemy::guardian::PhaseHandlerAction>()) {
      // Only changes are noted, so the list reads 0, 1, 2 however long each phase lasts. At 40 hp
      // a hit, the 8th takes the loss to 320, past the border at 0.3, and the 16th to 640, past
      // 0.6.
      if (phases.empty() || phases.back() != coordinator->GetPhase())
        phases.push_back(coordinator->GetPhase());
    }
  }
  Frame();
  EXPECT_THAT(Names(), ElementsAre("Death"));
  EXPECT_THAT(phases, ElementsAre(0, 1, 2));
  EXPECT_EQ(skeleton.seen["PhaseChange"], 2);
  EXPECT_GE(skeleton.seen["SwortSpawnerAttack"], 1);
  EXPECT_GE(skeleton.seen["RocketStormAttack"], 1);
  EXPECT_GE(skeleton.seen["JumpAttack"], 1);
  EXPECT_GE(skeleton.seen["MoveStep"], 1);
  const auto& lines = recorder.Lines();
  const std::string group = "global:state " + Text(Sounds::kStateGroup) + ",";
  std::vector<std::string> states;
  for (const std::string& line : lines)
    if (line.rfind(group, 0) == 0) states.push_back(line.substr(group.size()));
  // One state for each phase in order and then the one for death: a state sent twice, or a phase
  // state after the death, would break the match.
  EXPECT_THAT(states, ElementsAre(Text(Sounds::kPhaseStates[0]), Text(Sounds::kPhaseStates[1]),
                                  Text(Sounds::kPhaseStates[2]), Text(Sounds::kDeathState)));
  EXPECT_TRUE(recorder.Has("arena_door:user open_door"));
  EXPECT_EQ(probe->Count("anim:death"), 1);
  // The summoned spawners were told to stop, each once.
  world.GetEntityFactory().RemoveCreationCallback(watchSwords);
  int swords = 0;
  for (const auto& object : world.GetGameObjectList().GetObjects())
    swords += object->GetType() == "GSwords";
  EXPECT_GE(swords, 1);
  // Equal numbers show that no spawner was missed and none was told twice.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "GSwords:user spawn_stop"), swords);
}

// The scripted fight over and over for a stretch of game time: guardians
// wake, fight, die and are replaced, players die and come back.
// VANTORQ_SOAK_SECONDS sets the game time (default 20 s; 300 s is the long form).
TEST_F(Arena, SoakOfFightsRunsCleanly) {
  const char* text = std::getenv("VANTORQ_SOAK_SECONDS");
  const float seconds = text != nullptr ? std::strtof(text, nullptr) : 20.0f;
  player->GetComponent<PhysicsBodyComponent>()->GetBody()->SetGravityScale(0.0f);
  // These two notice when their object is destroyed. The bare pointers guardian and player do not,
  // so both are set again from them in the loop before they are used.
  SafeGameObjectPtr boss(guardian);
  SafeGameObjectPtr hero(player);
  int deaths = 0, fights = 0;
  float time = 0.0f;
  Skeleton skeleton{this, guardian, "", 0, {}};
  Wake();
  for (int frame = 0; time < seconds; ++frame) {
    time += kDt;
    world.SetGameTime(time);
    if (!hero) {
      hero.Watch(world.SpawnPlayer({600.0f, 0.0f}, 1000.0f, 0.0f));
      player = hero.Get();
    }
    guardian = boss.Get();
    // The null check has to come first, because Names() reads the behaviour of the boss.
    if (guardian == nullptr || Names() == std::vector<std::string>{"Death"}) {
      if (guardian != nullptr) world.Remove(guardian);
      ++deaths;
      boss.Watch(SpawnGuardian());
      guardian = boss.Get();
      ASSERT_NE(guardian, nullptr);
      // Probe and skeleton both belong to the guardian that is gone, so they are replaced together
      // with it.
      probe = std::make_unique<EventProbe>(guardian);
      skeleton = Skeleton{this, guardian, "", 0, {}};
      guardian->PostEvent(CustomUserEvent("wakeup", ""));
      ++fights;
    }
    // Plays the end of the wake-up animation. It is sent again every fourth update while the boss
    // is still asleep, so a wake-up that did not take hold at first is not lost.
    if (!Names().empty() && Names().back() == "Frozen" && frame % 4 == 0)
      world.SendComplete(guardian, "wakeup");
    skeleton.Step(Running(), Find<JumpAttackAction>());
    // 60 hp every half second brings down 1000 hp in 17 hits, about 8.5 s of fighting, so the
    // default of 20 s has room for a death.
    if (frame % 8 == 0) Hit(60.0f);
    // First in frame 350, about 21.9 s in, and then every 700 frames; the check of hero at the top
    // of the loop brings the player back.
    if (frame % 700 == 350) world.Remove(player);  // the player dies now and then
    Frame();
    // Spawned things do not pile up.
    if (frame % 64 == 0) {
      // The types the attacks create all begin with G, and so does the guardian, which must be
      // spared. Props and the player do not match and stay.
      for (const auto& object : world.GetGameObjectList().GetObjects())
        if (object->GetType().rfind("G", 0) == 0 && object->GetType() != "Guardian")
          world.Remove(object.get());
    }
    const auto names = Names();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(names.front() == "Win" || names.front() == "Death");
    // A list that grows from fight to fight would mean that finished actions are not taken out.
    ASSERT_LE(names.size(), 5u) << ::testing::PrintToString(names);
  }
  // Needs a run long enough for one whole fight; with only a few seconds in VANTORQ_SOAK_SECONDS
  // no guardian dies and this fails.
  EXPECT_GT(deaths, 0);
  std::cout << "guardian soak: " << seconds << " s, " << fights << " fights, " << deaths
            << " deaths\n";
}

}  // namespace guardian_test
}  // namespace vantorq
