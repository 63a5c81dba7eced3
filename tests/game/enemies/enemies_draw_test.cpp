// The shipped enemies meet the robot in a room built by hand on the running
// core, drawn by its render pipeline and read back: the brawler, drhover and
// hades notice the robot, chase it, the drhover shoots, the hades goes off at
// its "explode" event (played by the skeleton itself), and the robot's hits
// show as numbers over the brawler; the hercules charges and dashes with a
// streak behind it while the odin hovers over its shadow and fires bolts
// with trails and muzzle flashes; the guardian wakes in its arena, fights
// with its own skeleton's events and dies; the quarrow flies over the robot
// spitting while the league boss fires across the room, and the dead quarrow
// falls; the voice boss teleports about its hall, circles itself with its
// shield orbs and sweeps the floor with its orbital lasers. Bodies are also
// shown by the physics debug drawing. With VANTORQ_SCREENSHOT=<file.ppm> (and
// <file>-2.ppm ... <file>-6.ppm for the other rooms) the pictures are
// written there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "config/gamedata.h"
#include "core/core.h"
#include "coretestfixture.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/graphics/shadowcomponent.h"
#include "game/enemies/brawler/brawlerbehaviourcomponent.h"
#include "game/enemies/drhover/drhoverbehaviourcomponent.h"
#include "game/enemies/guardian/guardianbehaviourcomponent.h"
#include "game/enemies/hades/hadesbehaviourcomponent.h"
#include "game/enemies/hercules/herculesbehaviourcomponent.h"
#include "game/enemies/league/leaguebehaviourcomponent.h"
#include "game/enemies/odin/odinbehaviourcomponent.h"
#include "game/enemies/quarrow/quarrowbehaviourcomponent.h"
#include "game/enemies/voiceboss/voicebehaviourcomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/fightevents.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"
#include "graphics/systems/box2ddebug/box2ddebugrenderer.h"
#include "graphics/systems/particle/magicparticlesstore.h"
#include "physics/bodybuilders.h"
#include "physics/collisionlayers.h"
#include "physics/physicsworld.h"
#include "resources/batchloader.h"
#include "resources/core/resourcelist.h"
#include "shapedrawing.h"
#include "shippedskeleton.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

[[maybe_unused]] auto* const glEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

constexpr glm::ivec2 kSize{640, 360};
constexpr glm::vec2 kViewOrigin{0.0f, -40.0f};
constexpr float kFrameTime = 1.0f / 60.0f;

class EnemiesDraw : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    std::filesystem::copy_file(test::SourceDir() / "assets/config/collisiontable.csv",
                               "assets/config/collisiontable.csv",
                               std::filesystem::copy_options::overwrite_existing);
    CollisionFilters::ResetForTests();
    config::globalGamedata.ambientLight = glm::vec3(1.0f);
    mainLoop_->window.size = kSize;
    target_ = std::make_unique<test::ReadbackTarget>(kSize);
    StartCore();
    test::ShippedSkeletonLoad load(
        GetCore().GetResourceLists(),
        {"robot", "brawler", "drhover", "hades", "hercules", "odin", "enemyfx", "guardian",
         "quarrow", "league", "voice", "voiceorb", "voicelaser"});
    ASSERT_TRUE(RunUntil([&] { return load.Finished(); }));
    ASSERT_TRUE(load.Succeeded()) << ::testing::PrintToString(load.Errors());
    // The effects' images and particle effects under their groups' ids.
    BatchLoader effects(GetCore().GetResourceLists());
    std::optional<bool> loaded;
    effects.SetFinishedCallback([&](bool success) { loaded = success; });
    effects.Add(std::make_unique<LoadItem<TextureAtlas>>(
        "fx_atlas", PathList(test::SourceDir() / "assets/textures/atlantes/effects.atlas")));
    effects.Add(std::make_unique<LoadItem<rendering::MagicParticlesStore>>(
        "particles", PathList(test::SourceDir() / "assets/particles/effects.ptc")));
    effects.Start();
    ASSERT_TRUE(RunUntil([&] { return loaded.has_value(); }));
    ASSERT_TRUE(*loaded);
    rendering::CameraView& view = GetCore().GetCamera().GetView();
    view.SetPosition(kViewOrigin + (view.GetPosition() - view.GetScaledOrigin()));
    GetCore().GetCamera().UpdateViewMatrix();
  }
  void TearDown() override {
    GlobalObjectRegistry::Get().player.Reset();
    core_.reset();
    target_.reset();
    config::globalGamedata.ambientLight = glm::vec3(0.0f);
    CollisionFilters::ResetForTests();
    test::CoreTest::TearDown();
  }

  GameObject* Create(const std::string& type, glm::vec2 at, const std::string& name = "") {
    EntityCreationData data;
    data.core = &GetCore();
    data.type = type;
    data.position = at;
    data.name = name;
    return GetCore().GetEntityFactory().CreateAndAddGameObject(data);
  }
  void AddWall(glm::vec2 at, glm::vec2 size) {
    physics::PhysicsBodySetupData data;
    data.position = at;
    data.shapeData = {{0.0f, 0.0f}, {0.0f, size.y}, {size.x, size.y}, {size.x, 0.0f}};
    data.fixture = FixtureID::WALL;
    data.collisionLayer = CollisionLayers::Wall;
    b2Body* body = nullptr;
    physics::detail::BuildPolygonBody(GetCore().GetPhysicsWorld(), &body, data);
  }
  void Step() {
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    GetCore().GetPhysicsWorld().Step(kFrameTime, 8, 3);
    GetCore().GetGameObjectList().Update(kFrameTime);
  }
  static bool Has(GameObject* enemy, const std::string& action) {
    auto names = [&](auto* behaviour) { return enemy::ActionNames(behaviour->GetActionList()); };
    std::vector<std::string> list;
    if (auto* b = enemy->GetComponent<BrawlerBehaviourComponent>()) list = names(b);
    if (auto* d = enemy->GetComponent<DrHoverBehaviourComponent>()) list = names(d);
    if (auto* h = enemy->GetComponent<HadesBehaviourComponent>()) list = names(h);
    if (auto* h = enemy->GetComponent<HerculesBehaviourComponent>()) list = names(h);
    if (auto* o = enemy->GetComponent<OdinBehaviourComponent>()) list = names(o);
    if (auto* g = enemy->GetComponent<GuardianBehaviourComponent>()) list = names(g);
    if (auto* q = enemy->GetComponent<QuarrowBehaviourComponent>()) list = names(q);
    if (auto* l = enemy->GetComponent<LeagueBehaviourComponent>()) list = names(l);
    if (auto* v = enemy->GetComponent<VoiceBehaviourComponent>()) list = names(v);
    return std::find(list.begin(), list.end(), action) != list.end();
  }

  std::size_t CountOf(const std::string& type) {
    std::size_t count = 0;
    for (const auto& object : GetCore().GetGameObjectList().GetObjects())
      count += object->GetType() == type ? 1 : 0;
    return count;
  }
  std::vector<std::uint8_t> Picture(rendering::Box2dDebugRenderer* debug, const char* suffix) {
    debug->DrawWorld(GetCore().GetPhysicsWorld().GetWorld(), true);
    GetCore().Render();
    if (const char* path = std::getenv("VANTORQ_SCREENSHOT")) {
      std::string file = path;
      if (*suffix != 0) file.insert(file.rfind('.'), suffix);
      target_->WritePpm(file);
    }
    return target_->Pixels();
  }

  std::unique_ptr<test::ReadbackTarget> target_;
};

TEST_F(EnemiesDraw, TheRobotMeetsABrawlerADrHoverAndAHades) {
  AddWall({-200.0f, -100.0f}, {1200.0f, 100.0f});
  AddWall({-40.0f, 0.0f}, {40.0f, 400.0f});
  GameObject* robot = Create("PlayerRobot", {60.0f, 0.0f});
  ASSERT_NE(robot, nullptr);
  GlobalObjectRegistry::Get().player.Watch(robot);
  GameObject* brawler = Create("Brawler", {420.0f, 0.0f});
  GameObject* drhover = Create("DrHover", {520.0f, 0.0f});
  GameObject* hades = Create("Hades", {600.0f, 0.0f});
  ASSERT_NE(brawler, nullptr);
  ASSERT_NE(drhover, nullptr);
  ASSERT_NE(hades, nullptr);
  SafeGameObjectPtr brawlerWatch(brawler);
  SafeGameObjectPtr hadesWatch(hades);

  rendering::Box2dDebugRenderer* debug = test::AddShapeDrawing(GetCore());

  // They notice the robot within half a second of waiting and chase it; the
  // robot's shots hit the brawler twice a second.
  bool chased = false;
  bool shot = false;
  bool exploded = false;
  std::vector<std::uint8_t> picture;
  for (int frame = 0; frame < 300 && !exploded; ++frame) {
    if (frame % 30 == 0 && brawlerWatch) {
      RequestAttackEvent hit;
      hit.target = brawlerWatch.Get();
      hit.damage = 7.0f;
      robot->PostEvent(hit);
    }
    Step();
    chased = chased || (brawlerWatch && Has(brawlerWatch.Get(), "Move"));
    for (const auto& object : GetCore().GetGameObjectList().GetObjects()) {
      shot = shot || object->GetType() == "BulletDrHover";
      exploded = exploded || object->GetType() == "HadesExplosion";
    }
    // The picture: the hades about to go off next to the robot.
    if (picture.empty() && hadesWatch && Has(hades, "ExplodeAttack")) picture = Picture(debug, "");
  }
  EXPECT_TRUE(chased) << "the brawler chases the robot";
  EXPECT_TRUE(shot) << "the drhover fires at the robot";

  EXPECT_TRUE(exploded) << "the hades went off at its animation's event";
  for (int i = 0; i < 8; ++i) Step();
  EXPECT_FALSE(hadesWatch) << "the hades is gone with its blast";

  ASSERT_FALSE(picture.empty());
  // The brawler's damage numbers: the bot theme's white.
  EXPECT_GT(test::CountColour(picture, {255, 255, 255}, 8), 20u);
}

// The odin keeps its shadow on the floor below it, also while it blinks when
// hit; the hercules winds up and dashes at the robot; the odin's shots leave
// muzzle flashes and fly with trails. The picture is taken half-way through the dash.
TEST_F(EnemiesDraw, AHerculesDashesAndAnOdinFiresFromTheAir) {
  AddWall({-200.0f, -100.0f}, {1200.0f, 100.0f});
  AddWall({-40.0f, 0.0f}, {40.0f, 400.0f});
  GameObject* robot = Create("PlayerRobot", {60.0f, 0.0f});
  ASSERT_NE(robot, nullptr);
  GlobalObjectRegistry::Get().player.Watch(robot);
  GameObject* hercules = Create("Hercules", {420.0f, 0.0f});
  GameObject* odin = Create("Odin", {300.0f, 150.0f});
  ASSERT_NE(hercules, nullptr);
  ASSERT_NE(odin, nullptr);
  SafeGameObjectPtr herculesWatch(hercules), odinWatch(odin);
  rendering::Box2dDebugRenderer* debug = test::AddShapeDrawing(GetCore());

  bool charged = false, dashed = false, streak = false, bolt = false, flash = false;
  bool blinked = false;
  std::vector<std::uint8_t> picture;
  int dashFrames = 0;
  for (int frame = 0; frame < 600 && !(bolt && !picture.empty()); ++frame) {
    Step();
    if (herculesWatch) {
      charged = charged || Has(hercules, "Charge");
      dashed = dashed || Has(hercules, "Dash");
    }
    streak = streak || CountOf("HerculesDashStreak") > 0;
    bolt = bolt || CountOf("BulletOdin") > 0;
    flash = flash || CountOf("MuzzleSmall") > 0;
    if (odinWatch && frame > 0) {  // placed at its first update
      const auto* shadow = odin->GetComponent<ShadowComponent>();
      ASSERT_NE(shadow, nullptr);
      const float height = odin->GetTransform()->GetWorldPosition().y;
      // Within reach of the floor (its top at 0) the shadow lies on it.
      if (height < 190.0f) {
        EXPECT_TRUE(shadow->GetNode()->visible) << frame;
        EXPECT_NEAR(shadow->GetShadowTransform()->GetWorldPosition().y, 0.0f, 1.0f) << frame;
      }
      // Hit once over the floor: its skeleton blinks, its shadow does not.
      if (frame >= 10 && height < 190.0f && !blinked) {
        blinked = true;
        HitpointsChangeEvent hit;
        hit.hp = 40.0f;
        hit.oldHp = 45.0f;
        hit.maxHp = 45.0f;
        odin->PostEvent(hit);
        std::vector<rendering::RenderCommand> commands;
        rendering::RenderCommandGatherVisitor gather(&commands);
        gather.Visit(*odin->GetObjectNode());
        std::size_t blinking = 0, shadows = 0;
        for (const rendering::RenderCommand& command : commands) {
          if (command.texture == shadow->GetNode()->command.texture) {
            ++shadows;
            EXPECT_EQ(command.colorOverlay, glm::vec4(0.0f)) << "the shadow keeps its colour";
            EXPECT_EQ(command.lightInfluence, 1.0f);
          } else {
            blinking += command.colorOverlay == glm::vec4(1.0f, 1.0f, 1.0f, 200.0f / 255.0f) &&
                        command.lightInfluence == 0.0f;
          }
        }
        EXPECT_EQ(shadows, 1u);
        EXPECT_GT(blinking, 0u) << "the skeleton blinks";
      }
    }
    // Half-way through the dash (its streak shows while it lasts).
    if (picture.empty() && CountOf("HerculesDashStreak") > 0 && ++dashFrames == 12)
      picture = Picture(debug, "-2");
  }
  EXPECT_TRUE(charged) << "the hercules winds up";
  EXPECT_TRUE(dashed) << "and dashes";
  EXPECT_TRUE(streak) << "with a streak behind it";
  EXPECT_TRUE(bolt) << "the odin fires";
  EXPECT_TRUE(flash) << "with a muzzle flash";
  EXPECT_TRUE(blinked) << "the odin was hit over the floor";
  ASSERT_FALSE(picture.empty());
  // The streak's warm white, brightest along the floor behind the hercules.
  EXPECT_GT(test::CountColour(picture, {200, 188, 157}, 45), 100u);
}

// The guardian sleeps in its arena until "wakeup"; its own skeleton's events
// then end the intro and start the fight, whose attacks its weapons and
// spawns carry out. The picture is taken while an attack runs. Its death
// leaves only the death action.
TEST_F(EnemiesDraw, TheGuardianWakesFightsInItsArenaAndDies) {
  AddWall({-200.0f, -100.0f}, {1400.0f, 100.0f});
  AddWall({-40.0f, 0.0f}, {40.0f, 2400.0f});
  AddWall({1000.0f, 0.0f}, {40.0f, 2400.0f});
  GameObject* robot = Create("PlayerRobot", {120.0f, 0.0f});
  ASSERT_NE(robot, nullptr);
  GlobalObjectRegistry::Get().player.Watch(robot);
  ASSERT_NE(Create("ArenaBound", {40.0f, 0.0f}, "arena_bound_left"), nullptr);
  ASSERT_NE(Create("ArenaBound", {960.0f, 0.0f}, "arena_bound_right"), nullptr);
  GameObject* guardian = Create("Guardian", {460.0f, 0.0f}, "guardian");
  ASSERT_NE(guardian, nullptr);
  GetCore().GetGameObjectList().HandleObjectChanges();
  guardian->OnWorldBuildComplete();
  rendering::Box2dDebugRenderer* debug = test::AddShapeDrawing(GetCore());

  for (int i = 0; i < 30; ++i) Step();
  EXPECT_TRUE(Has(guardian, "Frozen"));
  guardian->PostEvent(CustomUserEvent("wakeup", ""));
  bool fighting = false;
  std::set<std::string> attacks;
  std::vector<std::uint8_t> picture;
  const std::set<std::string> names = {"PlasmaAttack", "RocketAttack", "SwortAttack",
                                       "JumpAttack",   "MoveStep",     "SpawnerAttack"};
  int attackFrames = 0;
  bool shot = false;
  random::GetThreadEngine().seed(50);
  for (int frame = 0; frame < 60 * 30 && (attacks.size() < 3 || picture.empty() || !shot);
       ++frame) {
    Step();
    shot = shot || CountOf("BulletGuardianPlasma") + CountOf("HomingMissile") > 0;
    fighting = fighting || Has(guardian, "AttackCoordinator");
    for (const std::string& name : names)
      if (Has(guardian, name)) attacks.insert(name);
    // Well into a plasma or rocket attack, with its shots in the air.
    const bool firing = Has(guardian, "PlasmaAttack") || Has(guardian, "RocketAttack");
    attackFrames = firing ? attackFrames + 1 : 0;
    if (picture.empty() && attackFrames >= 50) picture = Picture(debug, "-3");
  }
  EXPECT_TRUE(fighting) << "the wake-up animation's end starts the fight";
  EXPECT_GE(attacks.size(), 2u) << ::testing::PrintToString(attacks);
  RequestAttackEvent hit;
  hit.target = guardian;
  hit.damage = 100000.0f;
  robot->PostEvent(hit);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_TRUE(Has(guardian, "Death"));
  EXPECT_FALSE(Has(guardian, "AttackCoordinator"));
  ASSERT_FALSE(picture.empty()) << "no plasma or rocket attack";
  EXPECT_TRUE(shot) << "its cannon or launcher fires";
}

// The quarrow and the league boss wake in one room: the quarrow flies over
// the robot between its bounds and spits at it, the league boss fires across
// the room, each from its own skeleton's events. The picture is taken while
// both attack; a second one after the quarrow's death, its body falling and
// spinning, the league boss dead too.
TEST_F(EnemiesDraw, TheQuarrowAndTheLeagueBossFightAndDie) {
  AddWall({-200.0f, -100.0f}, {1400.0f, 100.0f});
  AddWall({-40.0f, 0.0f}, {40.0f, 2400.0f});
  AddWall({640.0f, 0.0f}, {40.0f, 2400.0f});
  // A robot that outlasts two bosses' fire.
  EntityCreationData hero;
  hero.core = &GetCore();
  hero.type = "PlayerRobot";
  hero.position = {160.0f, 0.0f};
  hero.propertyOverwrites["@EntityStatsComponent"]["hp"] = "1000000";
  GameObject* robot = GetCore().GetEntityFactory().CreateAndAddGameObject(hero);
  ASSERT_NE(robot, nullptr);
  GlobalObjectRegistry::Get().player.Watch(robot);
  ASSERT_NE(Create("ArenaBound", {60.0f, 0.0f}, "quarrow_bound_left"), nullptr);
  ASSERT_NE(Create("ArenaBound", {440.0f, 0.0f}, "quarrow_bound_right"), nullptr);
  EntityCreationData data;
  data.core = &GetCore();
  data.type = "Quarrow";
  data.name = "quarrow";
  data.position = {400.0f, 240.0f};
  data.propertyOverwrites["@QuarrowBehaviourComponent"]["followOffset"] = "(0, 230)";
  GameObject* quarrow = GetCore().GetEntityFactory().CreateAndAddGameObject(data);
  ASSERT_NE(quarrow, nullptr);
  GameObject* league = Create("League", {540.0f, 0.0f}, "league");
  ASSERT_NE(league, nullptr);
  GetCore().GetGameObjectList().HandleObjectChanges();
  quarrow->OnWorldBuildComplete();
  league->OnWorldBuildComplete();
  SafeGameObjectPtr quarrowWatch(quarrow);
  rendering::Box2dDebugRenderer* debug = test::AddShapeDrawing(GetCore());

  for (int i = 0; i < 30; ++i) Step();
  EXPECT_TRUE(Has(quarrow, "Frozen"));
  EXPECT_TRUE(Has(league, "Frozen"));
  quarrow->PostEvent(CustomUserEvent("wakeup", ""));
  league->PostEvent(CustomUserEvent("wakeup", ""));
  random::GetThreadEngine().seed(51);
  bool tracked = false, quarrowAttacked = false, leagueAttacked = false, shot = false;
  int bothFrames = 0;
  std::vector<std::uint8_t> picture;
  for (int frame = 0; frame < 60 * 30 && picture.empty(); ++frame) {
    Step();
    tracked = tracked || Has(quarrow, "TrackActor");
    quarrowAttacked = quarrowAttacked || Has(quarrow, "Attack");
    leagueAttacked = leagueAttacked || Has(league, "Attack");
    shot = shot || CountOf("BulletGuardianPlasma") + CountOf("HomingMissile") > 0;
    bothFrames = Has(quarrow, "Attack") && Has(league, "Attack") ? bothFrames + 1 : 0;
    if (shot && bothFrames >= 40) picture = Picture(debug, "-4");
  }
  EXPECT_TRUE(tracked) << "the quarrow's wake-up animation ends and it tracks the robot";
  EXPECT_TRUE(quarrowAttacked);
  EXPECT_TRUE(leagueAttacked);
  EXPECT_TRUE(shot) << "their weapons fire";
  ASSERT_FALSE(picture.empty()) << "the two never attacked at once";
  // The quarrow stays between its bounds.
  const float x = quarrow->GetTransform()->GetWorldPosition().x;
  EXPECT_GE(x, 59.0f);
  EXPECT_LE(x, 441.0f);

  for (GameObject* boss : {quarrow, league}) {
    RequestAttackEvent hit;
    hit.target = boss;
    hit.damage = 100000.0f;
    robot->PostEvent(hit);
  }
  const float height = quarrow->GetTransform()->GetWorldPosition().y;
  for (int i = 0; i < 24; ++i) Step();
  EXPECT_TRUE(Has(league, "Death"));
  ASSERT_TRUE(quarrowWatch) << "the quarrow stays until its death animation has played";
  EXPECT_TRUE(Has(quarrow, "Death"));
  EXPECT_LT(quarrow->GetTransform()->GetWorldPosition().y, height - 10.0f) << "it falls";
  EXPECT_NE(quarrow->GetTransform()->GetWorldAngle(), 0.0f) << "spinning";
  Picture(debug, "-5");
  // Its death animation's end removes it.
  for (int i = 0; i < 60 * 4 && quarrowWatch; ++i) Step();
  EXPECT_FALSE(quarrowWatch);
}

// The voice boss wakes in its hall and fights with its own skeleton's
// events; the picture is taken while its orbital lasers sweep the floor,
// with its shield ring turning if one is up. It teleports only to its spots.
TEST_F(EnemiesDraw, TheVoiceBossTeleportsShieldsAndSweepsWithLasers) {
  // The lasers look for the floor between the boss and the world's line y = 0:
  // this hall's floor lies above it, and the boss hovers over the floor.
  AddWall({-200.0f, 60.0f}, {1400.0f, 100.0f});
  AddWall({-40.0f, 160.0f}, {40.0f, 1200.0f});
  AddWall({1000.0f, 160.0f}, {40.0f, 1200.0f});
  GameObject* robot = Create("PlayerRobot", {120.0f, 160.0f});
  ASSERT_NE(robot, nullptr);
  GlobalObjectRegistry::Get().player.Watch(robot);
  // The robot outlasts the fight: the test watches the boss, not the robot.
  auto* stats = robot->GetComponent<EntityStatsComponent>();
  ASSERT_NE(stats, nullptr);
  stats->hp = stats->maxHp = 1.0e7f;
  const std::vector<glm::vec2> spots = {{300.0f, 200.0f}, {620.0f, 200.0f}, {460.0f, 330.0f}};
  for (glm::vec2 spot : spots) ASSERT_NE(Create("VoiceSpot", spot, "voice_spot"), nullptr);
  GameObject* voice = Create("Voice", {620.0f, 200.0f}, "voice");
  ASSERT_NE(voice, nullptr);
  GetCore().GetGameObjectList().HandleObjectChanges();
  voice->OnWorldBuildComplete();
  rendering::Box2dDebugRenderer* debug = test::AddShapeDrawing(GetCore());
  rendering::CameraView& view = GetCore().GetCamera().GetView();
  view.SetPosition(view.GetPosition() + glm::vec2{0.0f, 140.0f});
  GetCore().GetCamera().UpdateViewMatrix();

  for (int i = 0; i < 30; ++i) Step();
  EXPECT_TRUE(Has(voice, "Frozen"));
  voice->PostEvent(CustomUserEvent("wakeup", ""));
  random::GetThreadEngine().seed(51);
  std::set<std::string> attacks;
  std::vector<std::uint8_t> picture;
  int laserFrames = 0;
  bool strayed = false;
  for (int frame = 0; frame < 60 * 60 && (picture.empty() || attacks.size() < 5); ++frame) {
    Step();
    for (const char* name : {"AnimationAttack", "RocketStorm", "OrbitalLaser", "Shield", "Heal"})
      if (Has(voice, name)) attacks.insert(name);
    if (!Has(voice, "Teleport") && !Has(voice, "Frozen")) {
      // Between teleports the boss stands on a spot (or on the robot, stealthily).
      const glm::vec2 at = voice->GetTransform()->GetWorldPosition();
      bool onSpot = std::abs(at.x - robot->GetTransform()->GetWorldPosition().x) < 200.0f;
      for (glm::vec2 spot : spots) onSpot = onSpot || glm::length(at - spot) < 2.0f;
      if (!onSpot && !strayed)
        ADD_FAILURE() << "frame " << frame << " at " << at.x << "," << at.y << " "
                      << ::testing::PrintToString(enemy::ActionNames(
                             voice->GetComponent<VoiceBehaviourComponent>()->GetActionList()));
      strayed = strayed || !onSpot;
    }
    laserFrames = CountOf("VoiceOrbitalLaser") >= 2 ? laserFrames + 1 : 0;
    if (picture.empty() && laserFrames >= 40) picture = Picture(debug, "-6");
  }
  EXPECT_FALSE(strayed) << "the boss stood somewhere it never teleports to";
  EXPECT_GE(attacks.size(), 4u) << ::testing::PrintToString(attacks);
  ASSERT_FALSE(picture.empty()) << "no orbital lasers";
  // The lasers' pink beams.
  EXPECT_GT(test::CountColour(picture, {255, 80, 200}, 60), 200u);
  RequestAttackEvent hit;
  hit.target = voice;
  hit.damage = 100000.0f;
  robot->PostEvent(hit);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_TRUE(Has(voice, "Death"));
  EXPECT_EQ(CountOf("VoiceShieldOrb") + CountOf("VoiceOrbitalLaser"), 0u);
}

}  // namespace
}  // namespace vantorq
