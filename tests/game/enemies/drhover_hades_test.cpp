// The drhover's bursts and the hades's explosion on the headless enemy world:
// the firing pattern against the line of fire (real rays), stuns in the middle
// of a burst and of an explosion, the explosion entity and what it carries,
// and targets and enemies destroyed in the middle of it all (ASan watches).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "enemytestworld.h"
#include "game/components/fight/damagerouter.h"
#include "game/effects/statuseffects.h"
#include "game/enemies/drhover/drhoverbehaviourcomponent.h"
#include "game/enemies/hades/hadesbehaviourcomponent.h"
#include "game/events/physicsevents.h"
#include "game/events/targetevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "logcapture.h"

namespace vantorq {
namespace drhover_hades_test {

using test::EnemyTestWorld;
using test::EventProbe;
using ::testing::ElementsAre;

constexpr float kDt = 0.125f;

template <typename C>
std::vector<std::string> NamesOf(GameObject* object) {
  return enemy::ActionNames(object->GetComponent<C>()->GetActionList());
}
bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The lines of the weapon and the aim, each with the frame it came in.
class FireTrace {
 public:
  explicit FireTrace(GameObject* object) : probe_(object) {}
  void Frame(EnemyTestWorld& world, int frame) {
    world.Frame(kDt);
    Collect(frame);
  }
  void Collect(int frame) {
    for (const std::string& line : probe_.Take()) {
      if (line.rfind("action:", 0) == 0 || line.rfind("aim", 0) == 0)
        lines.push_back(line + "@" + std::to_string(frame));
    }
  }
  std::vector<std::string> lines;

 private:
  EventProbe probe_;
};

// The chase of the drhover: frames until its range attack exists, with the
// trace of what came; that frame, the attack's first update, is frame 0.
void StartChase(EnemyTestWorld& world, GameObject* enemy, GameObject* player, FireTrace& trace) {
  enemy->PostEvent(SetTargetEvent(player));
  for (int i = 0; i < 20; ++i) {
    world.Frame(kDt);
    trace.Collect(0);
    if (Has(NamesOf<DrHoverBehaviourComponent>(enemy), "DealDamage")) return;
  }
  ADD_FAILURE() << "no chase";
}

// --- drhover -------------------------------------------------------------------------

// Pattern (0.125, 0.625), (1, 1): pull 0.125 s after the attack began, release
// once more than 0.625 s have passed, pause 1 s, stop aiming; the first poll
// after 0.5 s finds the line clear and the pattern starts over.
TEST(DrHover, FiresItsPatternWhileTheLineOfFireIsClear) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0});
  GameObject* drhover = world.SpawnEnemy("DrHover", {0, 0}, {{"moveSpeed", "0"}});
  FireTrace trace(drhover);
  StartChase(world, drhover, player, trace);
  for (int frame = 1; frame <= 20; ++frame) trace.Frame(world, frame);
  EXPECT_THAT(trace.lines, ElementsAre("aim:1@0", "aimat:TestPlayer@0", "action:8@0", "action:9@5",
                                       "aim:0@14", "aim:1@18", "action:8@18"));
  EXPECT_THAT(NamesOf<DrHoverBehaviourComponent>(drhover),
              ElementsAre("Idle", "Patrol", "WaitBehaviour", "Move", "DealDamage", "RangeAttack"));
}

TEST(DrHover, AWallAtTheStartHoldsFireUntilAPollSeesThePlayer) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0});
  b2Body* wall = world.AddWall({{700.0f, 0.0f}, {740.0f, 1000.0f}});
  GameObject* drhover = world.SpawnEnemy("DrHover", {0, 0}, {{"moveSpeed", "0"}});
  FireTrace trace(drhover);
  StartChase(world, drhover, player, trace);
  for (int frame = 1; frame <= 8; ++frame) trace.Frame(world, frame);
  EXPECT_THAT(trace.lines, ElementsAre("aim:0@0")) << "nothing fires behind the wall";
  wall->SetTransform({100.0f, 100.0f}, 0.0f);  // the wall goes away
  for (int frame = 9; frame <= 12; ++frame) trace.Frame(world, frame);
  // Polls every 0.5 s of the attack's time (frames 3, 7, 11): the one after
  // the wall went sees the player.
  EXPECT_THAT(trace.lines, ElementsAre("aim:0@0", "aim:1@11", "action:8@11"));
}

TEST(DrHover, AStunInABurstReleasesAtOnceAndTheBurstEndsWithoutANewPull) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0});
  GameObject* drhover = world.SpawnEnemy("DrHover", {0, 0}, {{"moveSpeed", "0"}});
  FireTrace trace(drhover);
  StartChase(world, drhover, player, trace);
  trace.Frame(world, 1);
  trace.Frame(world, 2);
  drhover->PostEvent(StunEntityEvent{});
  trace.Frame(world, 3);
  trace.Frame(world, 4);
  drhover->PostEvent(StopEntityStunEvent{});
  for (int frame = 5; frame <= 10; ++frame) trace.Frame(world, frame);
  // The pattern kept its place (0.375 s in); more than 0.625 s ends it.
  EXPECT_THAT(trace.lines, ElementsAre("aim:1@0", "aimat:TestPlayer@0", "action:8@0", "action:9@3",
                                       "action:9@7"));
}

TEST(DrHover, KeepsShootingWhileItSwings) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0});
  GameObject* drhover = world.SpawnEnemy("DrHover", {0, 0}, {{"moveSpeed", "0"}});
  FireTrace trace(drhover);
  EventProbe swing(drhover);
  StartChase(world, drhover, player, trace);
  BeginContactEvent touch;
  touch.otherObject = ContactObject(player);
  touch.otherFixture = FixtureID::ACTOR;
  drhover->PostEvent(touch);
  for (int frame = 1; frame <= 5; ++frame) trace.Frame(world, frame);
  EXPECT_EQ(swing.Count("anim:attack"), 1);
  EXPECT_THAT(trace.lines, ::testing::Contains("action:9@5")) << "the burst goes on";
}

// The player is destroyed during a burst: the range attack ends, releasing
// the trigger, and never casts to the freed body; a new player is fired at by
// one pattern, not two.
TEST(DrHover, RangeAttackEndsWithItsTarget) {
  EnemyTestWorld world;
  world.AddFloor();
  GameObject* player = world.SpawnPlayer({1500, 0});
  GameObject* drhover = world.SpawnEnemy("DrHover", {0, 0}, {{"moveSpeed", "0"}});
  FireTrace trace(drhover);
  StartChase(world, drhover, player, trace);
  trace.Frame(world, 1);
  world.Remove(player);
  for (int frame = 2; frame <= 8; ++frame) trace.Frame(world, frame);
  EXPECT_THAT(NamesOf<DrHoverBehaviourComponent>(drhover),
              ElementsAre("Idle", "Patrol", "WaitBehaviour"));
  EXPECT_EQ(std::count_if(trace.lines.begin(), trace.lines.end(),
                          [](const std::string& l) { return l.rfind("action:9", 0) == 0; }),
            1);

  GameObject* second = world.SpawnPlayer({1500, 0});
  FireTrace again(drhover);
  StartChase(world, drhover, second, again);
  const auto names = NamesOf<DrHoverBehaviourComponent>(drhover);
  EXPECT_EQ(std::count(names.begin(), names.end(), "RangeAttack"), 1);
}

// --- hades ---------------------------------------------------------------------------

HadesBehaviourComponent* Hades(GameObject* object) {
  return object->GetComponent<HadesBehaviourComponent>();
}

// A still hades (speed 0, no gravity) at the origin and a floating player.
struct HadesScene {
  explicit HadesScene(glm::vec2 playerAt, PropertyMap behaviour = {}) {
    behaviour.emplace("moveSpeed", "0");
    player = world.SpawnPlayer(playerAt, 1000.0f, 0.0f);
    hades = world.SpawnEnemy("Hades", {0, 0}, behaviour, {{"gravityScale", "0"}});
    probe = std::make_unique<EventProbe>(hades);
    hades->PostEvent(SetTargetEvent(player));
    callback = world.GetEntityFactory().AddCreationCallback([this](GameObject* object) {
      if (object->GetType() == "Explosion") created.push_back(object);
    });
  }
  ~HadesScene() { world.GetEntityFactory().RemoveCreationCallback(callback); }
  // Frames until the explosion began (or 20 frames).
  bool RunUntilExplode() {
    for (int i = 0; i < 20; ++i) {
      world.Frame(kDt);
      if (Has(NamesOf<HadesBehaviourComponent>(hades), "ExplodeAttack")) return true;
    }
    return false;
  }
  // The explosions created so far (in the list or waiting to enter it).
  const std::vector<GameObject*>& Explosions() const { return created; }

  EnemyTestWorld world;
  GameObject* player = nullptr;
  GameObject* hades = nullptr;
  std::unique_ptr<EventProbe> probe;
  std::vector<GameObject*> created;
  EntityFactory::CallbackId callback = 0;
};

TEST(Hades, ExplodesOnlyWhenCloserThanItsExplosionDistance) {
  struct Case {
    float x;
    bool explodes;
  };
  for (const Case& c :
       {Case{100.0f, false}, Case{99.5f, true}, Case{-99.5f, true}, Case{300.0f, false}}) {
    HadesScene scene({c.x, 0.0f});
    EXPECT_EQ(scene.RunUntilExplode(), c.explodes) << c.x;
  }
}

TEST(Hades, SurprisedForThreeQuartersOfASecondThenChases) {
  HadesScene scene({400.0f, 0.0f});
  scene.world.Frame(kDt);
  EXPECT_THAT(NamesOf<HadesBehaviourComponent>(scene.hades),
              ElementsAre("Idle", "Patrol", "WaitBehaviour", "Surprised"));
  scene.world.Frames(8, kDt);
  EXPECT_THAT(NamesOf<HadesBehaviourComponent>(scene.hades),
              ElementsAre("Idle", "Patrol", "WaitBehaviour", "Move"));
  EXPECT_THAT(scene.probe->Lines(),
              ::testing::IsSupersetOf(
                  {"anim:seen", "sound:3818532960", "sound:3240786610", "anim:chase loop"}));
}

TEST(Hades, OnlyItsOwnExplodeEventSetsTheExplosionOff) {
  HadesScene scene({50.0f, 0.0f});
  ASSERT_TRUE(scene.RunUntilExplode());
  scene.world.Frame(kDt);
  EXPECT_EQ(scene.probe->Count("anim:explode"), 1);
  scene.world.SendEvent(scene.hades, "Explode");
  scene.world.SendEvent(scene.hades, "explode ");
  scene.world.SendEvent(scene.hades, "explode", spine::EventType::kComplete);
  EXPECT_TRUE(scene.Explosions().empty());
  test::LogCapture log;
  const glm::vec2 at = enemy::WorldPosition(scene.hades);
  scene.world.SendEvent(scene.hades, "explode");
  ASSERT_EQ(scene.Explosions().size(), 1u);
  GameObject* explosion = scene.Explosions().front();
  EXPECT_EQ(explosion->GetName(), "Explosion");
  EXPECT_EQ(explosion->GetDrawLayer(), rendering::DrawLayer::Effects);
  EXPECT_EQ(enemy::WorldPosition(explosion), at);
  EXPECT_EQ(explosion->GetComponent<DamageRouterComponent>()->receiver.Get(), scene.hades)
      << "the hades receives its explosion's results while it lives";
  scene.world.Frame(kDt);
  EXPECT_NE(scene.world.GetGameObjectList().FindGameObjectByName("Explosion"), nullptr);
  EXPECT_TRUE(log.Contains("miner exploded"));
  scene.world.Frames(3, kDt);
  EXPECT_EQ(scene.world.GetGameObjectList().FindGameObjectByName("Hades"), nullptr)
      << "the hades shut itself down";
}

// The explosion carries the attack stats the explosion itself was told of:
// the defaults, whatever the hades's own are, unless an attack-stats change
// arrives while it explodes.
TEST(Hades, ExplosionCarriesDefaultStatsUnlessAChangeArrivesMeanwhile) {
  statsystem::AttackStats own;
  own.critChance = 0.5f;
  own.armorPenetration = 2.0f;
  statsystem::AttackStats changed = own;
  changed.damageMultiplier = 3.0f;
  struct Case {
    bool changeLater;
    statsystem::AttackStats carried;
  };
  for (const Case& c : {Case{false, statsystem::AttackStats{}}, Case{true, changed}}) {
    SCOPED_TRACE(c.changeLater);
    HadesScene scene({50.0f, 0.0f});
    scene.hades->GetComponent<DamageRouterComponent>()->attackStats.SetBase(own);
    ASSERT_TRUE(scene.RunUntilExplode());
    if (c.changeLater) {
      scene.hades->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::Attack, changed));
      // Another kind changes nothing.
      scene.hades->PostEvent(
          StatsChangedEvent::Make(statsystem::StatsKind::Defense, statsystem::DefenseStats{}));
    }
    scene.world.Frame(kDt);
    scene.world.SendEvent(scene.hades, "explode");
    ASSERT_EQ(scene.Explosions().size(), 1u);
    const statsystem::AttackStats carried =
        scene.Explosions().front()->GetComponent<DamageRouterComponent>()->attackStats.GetBase();
    EXPECT_EQ(carried.armorPenetration, c.carried.armorPenetration);
    EXPECT_EQ(carried.armorReduction, c.carried.armorReduction);
    EXPECT_EQ(carried.piercing, c.carried.piercing);
    EXPECT_EQ(carried.critChance, c.carried.critChance);
    EXPECT_EQ(carried.critDamageMultiplier, c.carried.critDamageMultiplier);
    EXPECT_EQ(carried.damageMultiplier, c.carried.damageMultiplier);
    EXPECT_EQ(carried.additionalDamage, c.carried.additionalDamage);
    EXPECT_EQ(carried.ignoreArmor, c.carried.ignoreArmor);
    EXPECT_EQ(carried.ignoreDefense, c.carried.ignoreDefense);
  }
}

// A stun during the explosion cancels it for good: the hades goes back to
// idling and patrolling with its target kept, so it notices no one and does
// not chase again while that target lives; once the target is gone a new
// player is noticed.
TEST(Hades, StunDuringTheExplosionCancelsItForGoodWhileItsTargetLives) {
  HadesScene scene({50.0f, 0.0f});
  ASSERT_TRUE(scene.RunUntilExplode());
  scene.world.Frame(kDt);
  scene.hades->PostEvent(StunEntityEvent{});
  scene.world.Frames(2, kDt);
  EXPECT_FALSE(Has(NamesOf<HadesBehaviourComponent>(scene.hades), "ExplodeAttack"));
  scene.world.SendEvent(scene.hades, "explode");
  EXPECT_TRUE(scene.Explosions().empty());
  scene.hades->PostEvent(StopEntityStunEvent{});
  scene.world.Frames(6, kDt);
  scene.hades->PostEvent(SetTargetEvent(scene.player));
  EXPECT_FALSE(scene.RunUntilExplode());
  EXPECT_THAT(NamesOf<HadesBehaviourComponent>(scene.hades),
              ElementsAre("Idle", "Patrol", "WaitBehaviour"));
  EXPECT_EQ(Hades(scene.hades)->GetContext().target.Get(), scene.player);
  EXPECT_EQ(scene.probe->Count("seen:TestPlayer"), 1);
  EXPECT_TRUE(scene.Explosions().empty());

  scene.world.Remove(scene.player);
  scene.world.Frames(2, kDt);
  EXPECT_FALSE(Hades(scene.hades)->GetContext().target);
  GameObject* next = scene.world.SpawnPlayer({50.0f, 0.0f}, 1000.0f, 0.0f);
  scene.hades->PostEvent(SetTargetEvent(next));
  scene.world.Frame(kDt);
  EXPECT_TRUE(Has(NamesOf<HadesBehaviourComponent>(scene.hades), "Surprised"));
}

TEST(Hades, NoticesAPlayerNamedDuringAStunAndChasesAfterIt) {
  EnemyTestWorld world;
  GameObject* player = world.SpawnPlayer({400, 0}, 1000.0f, 0.0f);
  GameObject* hades = world.SpawnEnemy("Hades", {0, 0}, {}, {{"gravityScale", "0"}});
  hades->PostEvent(StunEntityEvent{});
  world.Frame(kDt);
  hades->PostEvent(SetTargetEvent(player));
  EXPECT_EQ(Hades(hades)->GetContext().target.Get(), player);
  world.Frames(8, kDt);
  EXPECT_FALSE(Has(NamesOf<HadesBehaviourComponent>(hades), "Move"));
  hades->PostEvent(StopEntityStunEvent{});
  world.Frames(9, kDt);
  EXPECT_TRUE(Has(NamesOf<HadesBehaviourComponent>(hades), "Move"));
}

TEST(Hades, JumpsOffALedgeOnlyWhileItsChaseRuns) {
  HadesScene scene({600.0f, 300.0f});
  scene.world.Frames(9, kDt);
  ASSERT_TRUE(Has(NamesOf<HadesBehaviourComponent>(scene.hades), "Move"));
  SensorLeaveWall leave;
  leave.side = BoxBodySensorSides::Bottom;
  scene.hades->PostEvent(StunEntityEvent{});
  scene.world.Frame(kDt);
  scene.hades->PostEvent(leave);
  EXPECT_EQ(scene.probe->Count("anim:jump"), 0) << "blocked by the stun";
  scene.hades->PostEvent(StopEntityStunEvent{});
  scene.world.Frame(kDt);
  scene.hades->PostEvent(leave);
  EXPECT_EQ(scene.probe->Count("anim:jump"), 1);
}

// Two hades explode side by side; the first one's blast kills the second in
// the middle of its own explosion, which then never goes off. Nothing
// touches a freed object.
TEST(Hades, TwoHadesExplodingOneKillsTheOther) {
  EnemyTestWorld world(R"(
[Blast] (layer=Effects, updateGroup=Always)
@DamageRouterComponent
@ExplodeDamageComponent
    minDamage = 500
    maxDamage = 500
    aoeRadius = 200
)");
  GameObject* player = world.SpawnPlayer({50, 0}, 100000.0f, 0.0f);
  const PropertyMap behaviour = {{"moveSpeed", "0"}, {"explodeObject", "[Blast]"}};
  GameObject* first = world.SpawnEnemy("Hades", {0, 0}, behaviour, {{"gravityScale", "0"}});
  GameObject* second = world.SpawnEnemy("Hades", {100, 0}, behaviour, {{"gravityScale", "0"}});
  SafeGameObjectPtr secondWatch(second);
  int blasts = 0;
  const auto callback = world.GetEntityFactory().AddCreationCallback(
      [&blasts](GameObject* object) { blasts += object->GetType() == "Blast" ? 1 : 0; });
  first->PostEvent(SetTargetEvent(player));
  second->PostEvent(SetTargetEvent(player));
  world.Frames(9, kDt);
  ASSERT_TRUE(Has(NamesOf<HadesBehaviourComponent>(first), "ExplodeAttack"));
  ASSERT_TRUE(Has(NamesOf<HadesBehaviourComponent>(second), "ExplodeAttack"));
  world.SendEvent(first, "explode");
  world.Frames(3, kDt);
  EXPECT_FALSE(secondWatch) << "killed by the first blast";
  EXPECT_EQ(blasts, 1);
  EXPECT_EQ(world.GetGameObjectList().FindGameObjectByName("Hades"), nullptr);
  world.GetEntityFactory().RemoveCreationCallback(callback);
}

}  // namespace drhover_hades_test
}  // namespace vantorq
