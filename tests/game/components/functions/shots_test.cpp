// Shots end: a hundred shotgun blasts of the shipped robot, with their lines,
// muzzle flashes and shells, and the shipped explosions, blasts, flashes and
// bullets, leave no object behind a few seconds later. The shipped particle
// effects and effects atlas are loaded, as a level loads them, for the
// flashes, blasts and the beams of pellets and rays.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <box2d/b2_body.h>

#include <cstdint>

#include <cmath>

#include "game/components/fight/damagerouter.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/gameobject/gameobjectlist.h"
#include "gameplaytest.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/systems/particle/magicparticlesstore.h"
#include "input/mapping/gameactions.h"
#include "resources/core/resourcelist.h"

namespace vantorq {
namespace {

class Shots : public test::Gameplay {
 protected:
  Shots() {
    core.GetResourceLists().Get<rendering::MagicParticlesStore>().Add(
        "particles", std::make_unique<rendering::MagicParticlesStore>(
                         test::SourceDir() / "assets/particles/effects.ptc"));
    for (const char* file : {"effects.atlas", "effects.png"}) {
      core.Workdir().CopyFromSource(std::string("assets/textures/atlantes/") + file);
    }
    core.LoadAtlas("fx_atlas", "assets/textures/atlantes/effects.atlas");
  }
  // How many objects of each type the list holds now.
  // Objects the effects make take the effect's layer: Mobs here.
  GameObject* Make(const std::string& type, glm::vec2 at, float angle = 0.0f) {
    EntityCreationData data;
    data.core = &core;
    data.type = type;
    data.position = at;
    data.angle = angle;
    data.drawLayer = rendering::DrawLayer::Mobs;
    return core.GetEntityFactory().CreateAndAddGameObject(data);
  }
  std::map<std::string, std::size_t> Census() {
    std::map<std::string, std::size_t> census;
    for (const auto& object : core.GetGameObjectList().GetObjects()) ++census[object->GetType()];
    return census;
  }
  static constexpr float kStep = 0.05f;  // the longest frame the game lets through
};

TEST_F(Shots, AHundredShotgunBlastsLeaveNothingBehind) {
  GameObject* robot = Robot({0.0f, 0.0f});
  ASSERT_NE(robot, nullptr);
  // Something to hit in front of the muzzle, and something far off.
  for (const float x : {150.0f, 260.0f}) ASSERT_NE(Create("TargetDummy", {x, 0.0f}), nullptr);
  auto* weapons = robot->GetComponent<SpineWeaponComponent>();
  weapons->EnableWeaponLevel("shotgun", 0, false, false);
  weapons->SetWeapon("shotgun", 0);
  core.Frames(10, kStep);
  const std::map<std::string, std::size_t> before = Census();

  test::CreationRecorder made(core.GetEntityFactory());
  auto blasts = [&] {
    std::size_t n = 0;
    for (const auto& entry : made.created) n += entry.type == "BulletShotgun";
    return n;
  };
  weapons->PullTrigger();
  std::size_t mostAlive = 0;
  for (int frame = 0; frame < 4000 && blasts() < 100; ++frame) {
    weapons->SetAmmoGroupCount("shells", 24);
    core.Frame(kStep);
    mostAlive = std::max(mostAlive, core.GetGameObjectList().GetObjects().size());
  }
  weapons->ReleaseTrigger();
  ASSERT_EQ(blasts(), 100u);
  std::map<std::string, std::size_t> kinds;
  for (const auto& entry : made.created) ++kinds[entry.type];
  // Each blast: its seven lines, a muzzle flash and a shell.
  EXPECT_EQ(kinds["SHOTGUN_LINE"], 700u);
  EXPECT_EQ(kinds["MuzzleLarge"], 100u);
  EXPECT_EQ(kinds["ShellLarge"], 100u);
  // While firing, only the last few seconds' shells and the blast of the
  // moment are in the list.
  EXPECT_LT(mostAlive, before.size() + 30u);

  core.Frames(static_cast<int>(4.0f / kStep), kStep);
  EXPECT_EQ(Census(), before);
}

// The other shipped objects that are made per hit or per effect end too;
// flashes and shakes at their first update, explosions and blasts after
// going off, bullets at what they hit or in the air.
TEST_F(Shots, ExplosionsBlastsFlashesAndBulletsEndOnTheirOwn) {
  core.Frames(2, kStep);
  const std::map<std::string, std::size_t> before = Census();
  for (int i = 0; i < 20; ++i) {
    const float x = 100.0f * static_cast<float>(i);
    for (const char* type : {"Explosion", "JudgmentBlast", "HitFlash", "HealFlash", "SmallShake",
                             "BigShake", "ShotgunBlast", "PiercingRay", "CloverCoin"}) {
      ASSERT_NE(Make(type, {x, 50.0f}), nullptr) << type;
    }
    // Bullets fired into the floor and into the air.
    for (const char* type : {"Bullet", "BulletPistol", "Rocket"}) {
      for (const float angle : {-1.5707964f, 1.5707964f}) {
        ASSERT_NE(Make(type, {x, 200.0f}, angle), nullptr) << type;
      }
    }
  }
  core.Frame(kStep);
  EXPECT_GT(core.GetGameObjectList().GetObjects().size(), before.size());
  core.Frames(static_cast<int>(5.0f / kStep), kStep);
  EXPECT_EQ(Census(), before);
}

// The pistol's bullets fly where the mouse points whether the robot stands,
// walks or jumps: its moves swing its limbs, never the arm the aim turns.
TEST_F(Shots, BulletsFlyAtTheCursorStandingWalkingAndInTheAir) {
  core.AddWall({{-2000.0f, -64.0f}, {4000.0f, 0.0f}});
  const glm::vec2 aim{500.0f, 70.0f};  // ahead of the robot, a little above its shoulder
  const struct {
    const char* name;
    GameAction start, stop;
  } moves[] = {{"standing", GameAction::INVALID, GameAction::INVALID},
               {"walking", GameAction::MOVE_RIGHT_START, GameAction::MOVE_RIGHT_STOP},
               {"jumping", GameAction::JUMP, GameAction::JUMP_STOP}};
  // By the factory's object ids, never reused: a new bullet can take the
  // address of an object freed before it.
  std::set<std::int32_t> seen;
  for (const auto& move : moves) {
    SCOPED_TRACE(move.name);
    GameObject* robot = Robot({0.0f, 0.0f});
    ASSERT_NE(robot, nullptr);
    core.Frames(10, kStep);
    for (const auto& object : core.GetGameObjectList().GetObjects()) {
      seen.insert(object->GetObjectId());
    }
    if (move.start != GameAction::INVALID) Action(move.start);
    std::vector<float> errors;
    for (int frame = 0; frame < 40; ++frame) {
      AimAt(robot->GetTransform()->GetPosition() + aim);
      if (frame == 4) Action(GameAction::FIRE_PRIMARY_START);
      core.Frame(1.0f / 60.0f);
      // Each new bullet's flight against the line from where it starts to the target.
      for (const auto& object : core.GetGameObjectList().GetObjects()) {
        if (object->GetType() != "BulletPistol" || !seen.insert(object->GetObjectId()).second) {
          continue;
        }
        const b2Vec2 v =
            object->GetComponent<PhysicsBodyComponent>()->GetBody()->GetLinearVelocity();
        const glm::vec2 to = robot->GetTransform()->GetPosition() + aim;
        const glm::vec2 from = object->GetTransform()->GetPosition();
        errors.push_back(std::fabs(std::remainder(
            std::atan2(v.y, v.x) - std::atan2(to.y - from.y, to.x - from.x), 6.2831853f)));
      }
    }
    Action(GameAction::FIRE_PRIMARY_STOP);
    if (move.stop != GameAction::INVALID) Action(move.stop);
    ASSERT_GE(errors.size(), 2u);
    for (const float error : errors) EXPECT_LT(error, 0.1f) << "radians off the cursor";
    core.Remove(robot);
    core.Frames(2, kStep);
  }
}

// The robot's weapon sits at its muzzle bone: an enemy standing in the robot,
// behind the muzzle, is not hit by the shots (they leave from inside it, where
// a ray meets no shape); one in front of the muzzle is.
TEST_F(Shots, TheRobotShootsFromItsMuzzleBone) {
  core.AddWall({{-2000.0f, -64.0f}, {4000.0f, 0.0f}});
  const struct {
    const char* name;
    float dummy;  // left edge of the 48 px dummy; the robot's muzzle is 38 px right of it
    bool hit;
  } cases[] = {{"in the robot, round the muzzle", -20.0f, false},
               {"against the robot, before the muzzle", 30.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* robot = Robot({0.0f, 0.0f});
    GameObject* dummy = Create("TargetDummy", {c.dummy, 0.0f});
    ASSERT_NE(robot, nullptr);
    ASSERT_NE(dummy, nullptr);
    core.Frames(10, kStep);
    auto* holder = robot->GetComponent<SpineWeaponComponent>();
    ASSERT_NE(holder, nullptr);
    const float before = dummy->GetComponent<EntityStatsComponent>()->hp;
    for (int frame = 0; frame < 40; ++frame) {
      // Level, to the right, where the dummy is.
      AimAt(robot->GetTransform()->GetPosition() + glm::vec2(400.0f, 75.0f));
      if (frame == 2) Action(GameAction::FIRE_PRIMARY_START);
      core.Frame(1.0f / 60.0f);
      ASSERT_NE(holder->GetCurrentWeapon(), nullptr);
      const glm::vec2 muzzle = holder->GetMuzzleBoneNode()->GetWorldPosition();
      EXPECT_FLOAT_EQ(holder->GetCurrentWeapon()->GetPosition().x, muzzle.x) << frame;
      EXPECT_FLOAT_EQ(holder->GetCurrentWeapon()->GetPosition().y, muzzle.y) << frame;
    }
    Action(GameAction::FIRE_PRIMARY_STOP);
    const float after = dummy->GetComponent<EntityStatsComponent>()->hp;
    if (c.hit) {
      EXPECT_LT(after, before);
    } else {
      EXPECT_EQ(after, before);
    }
    core.Remove(robot);
    core.Remove(dummy);
    core.Frames(2, kStep);
  }
}

}  // namespace
}  // namespace vantorq
