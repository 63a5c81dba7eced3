#include "game/components/movement/actormovementcomponent.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../physics/recorder.h"
#include "common/platform/runtimeerror.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/effects/gameeffects.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/entitydiedevent.h"
#include "game/events/globalstats.h"
#include "game/events/soundevents.h"
#include "game/events/statrecords.h"
#include "game/gameobject/componentfactory.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "graphics/systems/spine/spineanimation.h"
#include "input/mapping/gameactions.h"
#include "logcapture.h"
#include "movementtest.h"
#include "physics/collisionlayers.h"
#include "shippedskeleton.h"

namespace vantorq {
namespace {

using GA = GameAction;

class RobotTest : public ::testing::Test {
 protected:
  RobotTest() {
    core.AddWall({{-2000.0f, -100.0f}, {2000.0f, 0.0f}});
    robot = core.Spawn("robot", test::RobotComponents(skeleton.Id()), {0.0f, 0.0f});
    movement = robot->GetComponent<ActorMovementComponent>();
    core.Frames(10);
  }
  void Act(GA action) { robot->PostEvent(GameActionEvent(action)); }
  std::string MoveState() { return movement->GetMoveContext()->GetMoveStateName(); }
  std::string JumpState() { return movement->GetMoveContext()->GetJumpStateName(); }

  test::RecordedSound sound;
  test::TestCore core;
  test::fixtures::SkeletonFixture skeleton{core};
  GameObject* robot = nullptr;
  ActorMovementComponent* movement = nullptr;
};

struct PressOrder {
  std::string name;
  std::vector<GA> actions;
  int direction;  // pushed at the end
};

void PrintTo(const PressOrder& row, std::ostream* os) { *os << row.name; }

class PressOrderRows : public RobotTest, public ::testing::WithParamInterface<PressOrder> {};

// The last pressed direction wins; releasing one of two held directions
// switches to the other only when the released one was pressed last.
TEST_P(PressOrderRows, PushedDirection) {
  for (GA action : GetParam().actions) Act(action);
  EXPECT_EQ(movement->GetData().inputDirection, GetParam().direction);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PressOrderRows,
    ::testing::Values(PressOrder{"left_alone", {GA::MOVE_LEFT_START}, -1},
                      PressOrder{"left_released", {GA::MOVE_LEFT_START, GA::MOVE_LEFT_STOP}, 0},
                      PressOrder{"right_over_left", {GA::MOVE_LEFT_START, GA::MOVE_RIGHT_START}, 1},
                      PressOrder{"right_released_back_to_left",
                                 {GA::MOVE_LEFT_START, GA::MOVE_RIGHT_START, GA::MOVE_RIGHT_STOP},
                                 -1},
                      PressOrder{"left_released_under_right",
                                 {GA::MOVE_LEFT_START, GA::MOVE_RIGHT_START, GA::MOVE_LEFT_STOP},
                                 1},
                      PressOrder{"left_over_right_released",
                                 {GA::MOVE_RIGHT_START, GA::MOVE_LEFT_START, GA::MOVE_LEFT_STOP},
                                 1},
                      PressOrder{"both_released",
                                 {GA::MOVE_RIGHT_START, GA::MOVE_LEFT_START, GA::MOVE_LEFT_STOP,
                                  GA::MOVE_RIGHT_STOP},
                                 0}),
    [](const ::testing::TestParamInfo<PressOrder>& info) { return info.param.name; });

// Stat changes are computed from the base values and never pile up.
TEST_F(RobotTest, StatChangesStartFromTheBaseValues) {
  robot->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::Movement,
                                           statsystem::CommonMovementStats{1.5f}));
  robot->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::Movement,
                                           statsystem::CommonMovementStats{1.5f}));
  EXPECT_EQ(movement->GetData().current.moveSpeed, 9.0f);
  robot->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::Movement,
                                           statsystem::CommonMovementStats{1.0f}));
  EXPECT_EQ(movement->GetData().current.moveSpeed, 6.0f);

  statsystem::GlobalProgressUpgradeStats upgrade;
  upgrade.dashDistance = 64.0f;
  upgrade.dashCooldown = 0.5f;
  eventsystem::QueueGlobalEvent(
      StatsChangedEvent::Make(statsystem::StatsKind::ProgressUpgrade, upgrade));
  eventsystem::QueueGlobalEvent(
      StatsChangedEvent::Make(statsystem::StatsKind::ProgressUpgrade, upgrade));
  core.DispatchGlobalEvents();
  EXPECT_EQ(movement->GetData().current.dashDistance, 384.0f);
  EXPECT_EQ(movement->GetData().current.dashCooldown, 0.5f);
  EXPECT_EQ(movement->GetData().base.dashCooldown, 1.0f);
}

// A dead robot stays dead: no run, jump or dash brings it back.
TEST_F(RobotTest, DeathEndsEveryMove) {
  ASSERT_EQ(MoveState(), "idle");
  robot->PostEvent(EntityDiedEvent{});
  EXPECT_EQ(MoveState(), "dead");
  EXPECT_EQ(JumpState(), "jump_disabled");
  for (GA action : {GA::MOVE_RIGHT_START, GA::JUMP, GA::DASH}) Act(action);
  core.Frames(10);
  EXPECT_EQ(MoveState(), "dead");
  EXPECT_EQ(JumpState(), "jump_disabled");
}

// A wall jump launches as high as a jump (here: standing, no wall touched,
// so straight up). Under gravity that pulls upwards (a negative gravity
// scale) there is no launch speed: the body stops instead of taking the
// square root of a negative number.
TEST_F(RobotTest, AWallJumpUnderGravityThatPullsUpStopsTheBody) {
  b2Body* body = robot->GetComponent<PhysicsBodyComponent>()->body;
  movement->GetMoveContext()->WallJump();
  EXPECT_NEAR(body->GetLinearVelocity().y, std::sqrt(2.0f * 43.0f * 3.0f), 1e-3f);
  body->SetGravityScale(-1.0f);
  body->SetLinearVelocity(b2Vec2(2.0f, 1.0f));
  movement->GetMoveContext()->WallJump();
  EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
}

TEST(ActorMovementComponent, WithoutASoundObjectThePlayerIsNotBuilt) {
  test::RecordedSound sound;
  test::TestCore core;
  test::fixtures::SkeletonFixture skeleton{core};
  std::vector<test::ComponentSpec> components = test::RobotComponents(skeleton.Id());
  std::erase_if(components, [](const test::ComponentSpec& spec) {
    return spec.first == "@SoundObjectComponent";
  });
  try {
    core.Spawn("robot", components);
    FAIL() << "built without a sound object";
  } catch (const RuntimeError& error) {
    EXPECT_NE(
        std::string(error.what())
            .find("'vantorq::ActorMovementComponent::OnComponentsCreated' requests component "
                  "'SoundObjectComponent', either missing or components specified in wrong order"),
        std::string::npos)
        << error.what();
  }
}

// Actions that reach the player before all its components are made (its
// move machines come with the last of them) are dropped: the machines start
// where a robot that heard nothing starts.
TEST(ActorMovementComponent, ActionsBeforeItsComponentsAreAllMadeAreDropped) {
  test::RecordedSound sound;
  test::TestCore core;
  test::fixtures::SkeletonFixture skeleton{core};
  const std::vector<test::ComponentSpec> components = test::RobotComponents(skeleton.Id());
  GameObject* quiet = core.Spawn("quiet", components);
  ActorMovementComponent* expected = quiet->GetComponent<ActorMovementComponent>();

  GameObjectCreationInfo info;
  info.core = &core;
  info.updateGroup = GameObjectUpdateGroup::Always;
  auto robot = std::make_unique<GameObject>("robot", "robot", info, 0);
  const ObjectShape shape;
  for (const auto& [key, properties] : components) {
    ComponentCreationData data = robot->MakeComponentCreationData();
    data.properties = &properties;
    data.componentName = &key;
    data.shape = &shape;
    robot->AddComponent(ComponentFactory::CreateComponent_(data));
  }
  for (GA action : {GA::MOVE_RIGHT_START, GA::JUMP, GA::DASH, GA::DOWN}) {
    robot->PostEvent(GameActionEvent(action));
  }
  robot->OnComponentsCreated();
  ActorMovementComponent* movement = robot->GetComponent<ActorMovementComponent>();
  EXPECT_EQ(movement->GetMoveContext()->GetMoveStateName(),
            expected->GetMoveContext()->GetMoveStateName());
  EXPECT_EQ(movement->GetMoveContext()->GetJumpStateName(),
            expected->GetMoveContext()->GetJumpStateName());
}

// The robot as the game ships it builds without a warning and runs.
TEST(ShippedRobot, BuildsAndRuns) {
  test::RecordedSound sound;
  test::TestCore core;
  test::LogCapture log;
  const test::ShippedSkeleton skeleton{core};
  core.AddWall({{-2000.0f, -100.0f}, {2000.0f, 0.0f}});
  core.LoadDefinitions(
      test::ReadWholeFile(test::SourceDir() / "assets/config/entity/actors/robot.vscm"));
  // The robot holds the shipped pistol and its bought upgrades.
  for (const char* table : {"assets/config/weapons.toml", "assets/config/effects.toml",
                            "assets/config/progress.toml"}) {
    core.Workdir().CopyFromSource(table);
  }
  auto& effects = effectsystem::EffectFactory::Instance();
  effects.ResetForTests();
  effectsystem::RegisterGameEffects(effects);
  GlobalWeapons::ResetForTests();
  EntityCreationData data;
  data.core = &core;
  data.type = "PlayerRobot";
  GameObject* robot = core.GetEntityFactory().CreateAndAddGameObject(data);
  ASSERT_NE(robot, nullptr);
  core.Frames(10);
  auto* movement = robot->GetComponent<ActorMovementComponent>();
  ASSERT_NE(movement, nullptr);
  EXPECT_EQ(robot->GetComponent<BaseMovementComponent>(), movement);
  EXPECT_EQ(movement->GetMoveContext()->GetMoveStateName(), "idle");
  SystemEvent press(SystemEventType::GameActionInput);
  press.code = static_cast<std::int32_t>(GA::MOVE_RIGHT_START);
  core.GetSystemEventQueue().PostSystemEvent(press);
  core.Frames(30);
  EXPECT_EQ(movement->GetMoveContext()->GetMoveStateName(), "move_right");
  for (const auto& record : log.Records()) {
    EXPECT_LT(record.level, logging::kWarn) << record.message;
  }
  GlobalWeapons::ResetForTests();
  effects.ResetForTests();
}

struct GroundCase {
  std::string name;
  std::string fixture;
  std::string layer;
  bool asSensor;
  int landings;  // land sounds: each start of the bottom sensor's touch
  bool restsOn;  // the robot's body stands on it, else falls past it
};
void PrintTo(const GroundCase& row, std::ostream* os) { *os << row.name; }

class GroundRows : public ::testing::TestWithParam<GroundCase> {};

// The robot falls onto a body 20 px below it. Whatever its bottom sensor
// starts to touch, of any role, is a landing: the land sound plays and the
// jumps come back; the robot is on the floor until the sensor leaves it (it
// falls through sensors). What the sensor does not meet (bullets) is none,
// even when the body stands on it.
TEST_P(GroundRows, LandsOnWhateverTheBottomSensorTouches) {
  const GroundCase& row = GetParam();
  test::RecordedSound sound;
  test::TestCore core;
  test::fixtures::SkeletonFixture skeleton{core};
  PropertyMap body =
      test::fixtures::Body("PolygonBody", "b2_staticBody",
                           "<(0, 0), (0, 100), (600, 100), (600, 0)>", row.fixture, row.layer);
  body["asSensor"] = row.asSensor ? "true" : "false";
  core.Spawn("ground", {{"@PhysicsBodyComponent", body}}, {-300.0f, -100.0f});
  GameObject* robot = core.Spawn("robot", test::RobotComponents(skeleton.Id()), {0.0f, 20.0f});
  auto* movement = robot->GetComponent<ActorMovementComponent>();
  b2Body* robotBody = robot->GetComponent<PhysicsBodyComponent>()->body;
  test::EventRecorder<WWisePlayEvent> sounds(robot);
  core.Frames(40);
  const auto landings =
      std::count_if(sounds.events.begin(), sounds.events.end(),
                    [](const auto& e) { return e.eventId == actor::sound::kLand; });
  EXPECT_EQ(landings, row.landings);
  const bool resting = robotBody->GetPosition().y > -0.5f;
  EXPECT_EQ(resting, row.restsOn);
  EXPECT_EQ(movement->IsOnFloor(), row.landings > 0 && row.restsOn);
  // Fallen through what it touched: off the floor again, one jump used.
  EXPECT_EQ(movement->GetMoveContext()->GetJumpStateName(),
            row.landings > 0 && !row.restsOn ? "jump_1" : "default");
}

INSTANTIATE_TEST_SUITE_P(
    Roles, GroundRows,
    ::testing::Values(GroundCase{"wall", "WALL", "Wall", false, 1, true},
                      GroundCase{"solidObject", "OBJECT", "Object", false, 1, true},
                      GroundCase{"chest", "CHEST", "Object", false, 1, true},
                      GroundCase{"platform", "JUMPER", "Object", false, 1, true},
                      GroundCase{"crate", "DESTROYABLE_OBJECT", "Object", false, 1, true},
                      GroundCase{"enemy", "NPC", "Npc", false, 1, true},
                      GroundCase{"pickup", "ITEM", "Object", false, 1, true},
                      GroundCase{"money", "MONEY", "Object", false, 1, true},
                      GroundCase{"bullet", "NPC_BULLET", "NpcBullet", false, 0, true},
                      GroundCase{"objectSensor", "OBJECT", "Object", true, 1, false},
                      GroundCase{"wallSensor", "WALL", "Wall", true, 1, false}),
    [](const ::testing::TestParamInfo<GroundCase>& info) { return info.param.name; });

// Landing comes from the wall sensor's events: the sensor may come before
// the movement or after it.
TEST(ActorMovementComponent, LandingDoesNotDependOnTheComponentOrder) {
  for (const char* order : {"sensor first", "sensor last"}) {
    SCOPED_TRACE(order);
    test::RecordedSound sound;
    test::TestCore core;
    test::fixtures::SkeletonFixture skeleton{core};
    core.AddWall({{-2000.0f, -100.0f}, {2000.0f, 0.0f}});
    std::vector<test::ComponentSpec> components = test::RobotComponents(skeleton.Id());
    const auto sensor = std::find_if(components.begin(), components.end(), [](const auto& c) {
      return c.first == "@WallSensorEventComponent";
    });
    ASSERT_NE(sensor, components.end());
    const test::ComponentSpec kept = *sensor;
    components.erase(sensor);
    if (std::string(order) == "sensor last") {
      components.push_back(kept);
    } else {
      components.insert(components.begin() + 2, kept);
    }
    GameObject* robot = core.Spawn("robot", components, {0.0f, 20.0f});
    auto* movement = robot->GetComponent<ActorMovementComponent>();
    core.Frames(40);
    EXPECT_TRUE(movement->IsOnFloor());
    EXPECT_EQ(movement->GetMoveContext()->GetJumpStateName(), "default");
  }
}

// The player is updated wherever it is, whatever group it was made with.
TEST(ActorMovementComponent, PutsItsObjectInTheAlwaysUpdateGroup) {
  test::RecordedSound sound;
  test::TestCore core;
  test::fixtures::SkeletonFixture skeleton{core};
  GameObject* robot = core.Spawn("robot", test::RobotComponents(skeleton.Id()), {0.0f, 0.0f}, 0.0f,
                                 GameObjectUpdateGroup::Visible);
  EXPECT_EQ(robot->GetUpdateGroup(), GameObjectUpdateGroup::Always);
}

// The end of a dash sets the bits of enemies, their sensors and their
// bullets in every fixture's mask, whatever the fixture had before the dash
// and also for a fixture made during it.
TEST_F(RobotTest, AfterADashEveryFixtureMeetsEnemiesTheirSensorsAndBullets) {
  constexpr std::uint16_t kDashBits =
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(CollisionLayers::Npc) |
                                 static_cast<std::uint32_t>(CollisionLayers::NpcBullet) |
                                 static_cast<std::uint32_t>(CollisionLayers::NpcSensor));
  b2Body* body = robot->GetComponent<PhysicsBodyComponent>()->body;
  std::vector<std::pair<b2Fixture*, std::uint16_t>> before;
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    before.emplace_back(f, f->GetFilterData().maskBits);
  }
  Act(GA::MOVE_RIGHT_START);
  Act(GA::DASH);
  core.Frames(2);
  ASSERT_EQ(MoveState(), "dash_right");
  for (const auto& [fixture, mask] : before) {
    EXPECT_EQ(fixture->GetFilterData().maskBits, mask & ~kDashBits);
  }
  b2PolygonShape box;
  box.SetAsBox(0.1f, 0.1f);
  b2FixtureDef def;
  def.shape = &box;
  def.isSensor = true;
  def.filter.maskBits = 0x1001;
  b2Fixture* added = body->CreateFixture(&def);
  core.Frames(60);
  ASSERT_EQ(MoveState().rfind("dash", 0), std::string::npos) << MoveState();
  for (const auto& [fixture, mask] : before) {
    EXPECT_EQ(fixture->GetFilterData().maskBits, mask | kDashBits);
  }
  EXPECT_EQ(added->GetFilterData().maskBits, 0x1001 | kDashBits);
  body->DestroyFixture(added);
  // The dash's cooldown report must not reach a later test.
  core.DispatchGlobalEvents();
}

}  // namespace
}  // namespace vantorq
