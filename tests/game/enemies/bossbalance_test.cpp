// The bosses as a new player meets them, with the shipped definitions, tables,
// configuration and skeletons: how long each boss takes to fall to the
// starting weapon's steady fire and how long the robot lasts under the boss's
// steady fire, at every difficulty; and the first game's guardian fought from
// a fresh start (no upgrades, the pistol, the lowest difficulty) by a simple
// scripted player on real Box2D with the real skeletons driving the attacks,
// whose wreck then lies on the floor, as it does when it dies in the air; and
// the same fight played slower: late to see, off in its aim.

#include <gtest/gtest.h>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "../components/functions/gameplaytest.h"
#include "config/configloader.h"
#include "config/gamedata.h"
#include "game/components/fight/damagecomponents.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/enemies/common/bosstoolkit.h"
#include "game/events/fightevents.h"
#include "game/events/triggerevents.h"
#include "game/events/useevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "game/world/worldinfo.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/particle/magicparticlesstore.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "graphics/systems/spine/spineanimationrenderer.h"
#include "graphics/util/textureatlas/textureatlas.h"
#include "input/mapping/gameactions.h"
#include "physics/bodyuserdata.h"
#include "physics/physicsworld.h"
#include "resources/core/resourcelist.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

// The shipped game with its own configuration file read, at a chosen
// difficulty; the configuration the other tests of the program see comes
// back afterwards.
class ShippedBosses : public test::Gameplay {
 protected:
  ShippedBosses() : saved_(config::LiveConfig) {
    core.Workdir().CopyFromSource("assets/config/config.json");
    config::LoadGameConfig();
    // The bolts' trails read their frame from the effects atlas; its
    // texture is never drawn here.
    core.GetResourceLists().Get<rendering::TextureAtlas>().Add(
        "fx_atlas", std::make_unique<rendering::TextureAtlas>(
                        textures_, test::SourceDir() / "assets/textures/atlantes/effects.atlas"));
    // The hades's blast shows a particle effect.
    core.GetResourceLists().Get<rendering::MagicParticlesStore>().Add(
        "particles", std::make_unique<rendering::MagicParticlesStore>(
                         test::SourceDir() / "assets/particles/effects.ptc"));
    Difficulty(0);
  }
  ~ShippedBosses() override {
    config::LiveConfig = saved_;
    config::detail::UpdateDifficulty(config::globalGamedata);
  }

  static void Difficulty(int level) {
    config::GetValue("game.cvar.difficulty.level.current") = DataValue(level);
    config::detail::UpdateDifficulty(config::globalGamedata);
  }
  void Frame(float dt) {
    core.Frame(dt);
    core.DispatchGlobalEvents();
  }

  // A weapon's steady fire: shots a second times bullets a shot times the
  // mean damage of a bullet as its own router scales it where it is made.
  float SteadyDamagePerSecond(const std::string& weapon, glm::vec2 at) {
    const WeaponLevelDefinition& level = GlobalWeapons::Instance().weapons.at(weapon).levels.at(0);
    GameObject* shot = Create(level.ammoType, at);
    EXPECT_NE(shot, nullptr) << level.ammoType;
    if (shot == nullptr) return 0.0f;
    const auto* damage = shot->GetComponent<BaseDamageComponent>();
    const auto* router = shot->GetComponent<DamageRouterComponent>();
    const float perBullet = 0.5f * (damage->minDamage + damage->maxDamage) * router->scale;
    // A pattern has one entry per bullet of a shot.
    int bullets = 1;
    if (const auto pattern = level.properties.find("pattern"); pattern != level.properties.end())
      bullets = static_cast<int>(std::count(pattern->second.begin(), pattern->second.end(), '{'));
    core.Remove(shot);
    return level.fireRate * static_cast<float>(bullets) * perBullet;
  }

  // Wakes the boss, lets it fight for `awake` seconds and has the robot kill
  // it with one shot, there or at `at`, where it is put just before.
  void WakeAndKill(GameObject* boss, GameObject* robot, float awake,
                   const glm::vec2* at = nullptr) {
    Frame(1.0f / 30.0f);
    boss->PostEvent(CustomUserEvent("wakeup", ""));
    for (float t = 0.0f; t < awake; t += 1.0f / 30.0f) Frame(1.0f / 30.0f);
    if (at != nullptr) {
      SetObjecPositionEvent move;
      move.position = *at;
      boss->PostEvent(move);
    }
    RequestAttackEvent shot;
    shot.target = boss;
    shot.damage = 100000.0f;
    robot->PostEvent(shot);
    Frame(1.0f / 30.0f);
  }
  // The object's first track plays the animation and has played it out.
  static void ExpectPlayedOut(GameObject* object, const std::string& animation) {
    const spine::TrackEntry* playing =
        object->GetComponent<SpineGraphicsComponent>()->GetAnimationInstance().state->GetCurrent(0);
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->animation->name, animation);
    EXPECT_GE(playing->trackTime, playing->animation->duration) << animation << " played out";
  }

  test::ShippedSkeletons bossSkeletons{
      core,
      {"guardian", "enemyfx", "hades", "quarrow", "league", "voice", "voiceorb", "voicelaser",
       "brawler", "drhover", "hercules", "odin", "tower"}};

 private:
  // Any texture id names the same never-drawn texture.
  struct AnyTexture : rendering::TextureLookup {
    const glow::Texture* GetTexture(const std::string&) const override {
      return reinterpret_cast<const glow::Texture*>(&slot);
    }
    alignas(16) char slot[16]{};
  };
  DataStore saved_;
  AnyTexture textures_;
};

// --- steady fire ---------------------------------------------------------------------

// Per boss and difficulty: the boss's time to die under the pistol's steady
// fire and the robot's under the boss's main gun's. A new player wins at the
// lowest level, and each level up makes every boss last longer and hit harder.
TEST_F(ShippedBosses, TimesToDieUnderSteadyFireFavourTheRobotAtTheLowestLevelAndTurnWithEachLevel) {
  const struct {
    const char* boss;
    const char* gun;
  } bosses[] = {{"Guardian", "guardian_plasma"},
                {"Quarrow", "quarrow_spit"},
                {"League", "league_gun"},
                {"Voice", "voice_orb_gun"}};
  // Bosses stand at the end of their world.
  WorldInfo info;
  info.levelLength = 2000;
  core.SetWorldInfo(info);
  const glm::vec2 bossPlace{2000.0f, 0.0f};
  GameObject* robot = Robot({0.0f, 0.0f});
  ASSERT_NE(robot, nullptr);
  const float robotHp = robot->GetComponent<EntityStatsComponent>()->maxHp;
  const float pistol = SteadyDamagePerSecond("pistol", {0.0f, 0.0f});
  ASSERT_GT(pistol, 0.0f);
  const int levels = config::detail::GetMaxDifficultyLevel() + 1;
  std::printf("robot %.0f hp; pistol %.1f damage/s\n", robotHp, pistol);
  std::printf("%-9s %5s %8s %10s %9s\n", "boss", "level", "boss hp", "boss dies", "robot dies");
  for (const auto& b : bosses) {
    std::vector<float> bossDies, robotDies;
    for (int level = 0; level < levels; ++level) {
      Difficulty(level);
      GameObject* boss = Create(b.boss, bossPlace);
      ASSERT_NE(boss, nullptr) << b.boss;
      const float hp = boss->GetComponent<EntityStatsComponent>()->maxHp;
      core.Remove(boss);
      const float gun = SteadyDamagePerSecond(b.gun, bossPlace);
      ASSERT_GT(gun, 0.0f) << b.gun;
      bossDies.push_back(hp / pistol);
      robotDies.push_back(robotHp / gun);
      std::printf("%-9s %5d %8.0f %9.1fs %9.1fs\n", b.boss, level, hp, bossDies.back(),
                  robotDies.back());
      core.Frame();
    }
    EXPECT_LE(bossDies[0], 25.0f) << b.boss << " at the lowest level";
    EXPECT_GE(robotDies[0], 8.0f) << b.boss << " at the lowest level";
    for (int level = 1; level < levels; ++level) {
      EXPECT_GT(bossDies[level], bossDies[level - 1]) << b.boss << " at level " << level;
      EXPECT_LT(robotDies[level], robotDies[level - 1]) << b.boss << " at level " << level;
    }
  }
  std::fflush(stdout);
}

// Every ordinary enemy and what it hurts with follow the selected difficulty:
// at the lowest level they hit softer and fall sooner than at the default, at
// each level up they last longer and hit harder.
TEST_F(ShippedBosses, OrdinaryEnemiesAndTheirShotsTurnHarderWithEachLevel) {
  const char* const enemies[] = {"Brawler", "DrHover",        "Hades",         "Hercules",
                                 "Odin",    "Spawn_Champion", "GuardianDrone", "Tower"};
  const char* const shots[] = {"BulletDrHover", "BulletOdin", "HomingMissile", "HadesExplosion"};
  WorldInfo info;
  info.levelLength = 2000;
  core.SetWorldInfo(info);
  const glm::vec2 place{1000.0f, 0.0f};
  const int levels = config::detail::GetMaxDifficultyLevel() + 1;
  const auto scales = [&](const char* name) {
    std::vector<std::pair<float, float>> byLevel;  // (hit points, damage scale)
    for (int level = 0; level < levels; ++level) {
      Difficulty(level);
      GameObject* object = Create(name, place);
      EXPECT_NE(object, nullptr) << name;
      if (object == nullptr) return byLevel;
      const auto* stats = object->GetComponent<EntityStatsComponent>();
      const auto* router = object->GetComponent<DamageRouterComponent>();
      EXPECT_NE(router, nullptr) << name;
      byLevel.emplace_back(stats != nullptr ? stats->maxHp : 0.0f,
                           router != nullptr ? router->scale : 0.0f);
      core.Remove(object);
      core.Frame();
    }
    return byLevel;
  };
  for (const char* enemy : enemies) {
    const auto byLevel = scales(enemy);
    ASSERT_EQ(byLevel.size(), static_cast<std::size_t>(levels)) << enemy;
    EXPECT_LT(byLevel[0].first, byLevel[1].first) << enemy << " hit points at the lowest level";
    EXPECT_LE(byLevel[0].second, 0.5f) << enemy << " damage at the lowest level";
    for (int level = 1; level < levels; ++level) {
      EXPECT_GT(byLevel[level].first, byLevel[level - 1].first) << enemy << " at " << level;
      EXPECT_GT(byLevel[level].second, byLevel[level - 1].second) << enemy << " at " << level;
    }
  }
  for (const char* shot : shots) {
    const auto byLevel = scales(shot);
    ASSERT_EQ(byLevel.size(), static_cast<std::size_t>(levels)) << shot;
    EXPECT_LE(byLevel[0].second, 0.5f) << shot << " at the lowest level";
    for (int level = 1; level < levels; ++level)
      EXPECT_GT(byLevel[level].second, byLevel[level - 1].second) << shot << " at " << level;
  }
}

using test::DrawnBox;

// The league boss's wreck lies together: once its death has played out, its
// turret has tipped onto its hull (its lowest corner at or below the hull's
// top, not sunk through it) and the wreck stands on the floor.
TEST_F(ShippedBosses, TheLeagueBossWreckLiesTogetherOnTheFloor) {
  GameObject* robot = Robot({300.0f, 0.0f});
  ASSERT_NE(robot, nullptr);
  GameObject* league = Create("League", {900.0f, 0.0f}, "league");
  ASSERT_NE(league, nullptr);
  WakeAndKill(league, robot, 3.0f);
  ASSERT_TRUE(league->GetComponent<EntityStatsComponent>()->dead);
  for (float t = 0.0f; t < 4.0f; t += 1.0f / 30.0f) Frame(1.0f / 30.0f);
  ExpectPlayedOut(league, "death");
  const AABB hull = DrawnBox(league, "hull");
  const AABB turret = DrawnBox(league, "turret");
  std::printf("league wreck: hull %.1f to %.1f, turret %.1f to %.1f\n", hull.min.y, hull.max.y,
              turret.min.y, turret.max.y);
  std::fflush(stdout);
  EXPECT_LE(turret.min.y, hull.max.y + 1.0f) << "the turret floats over the hull";
  EXPECT_GT(turret.max.y, hull.max.y) << "the turret sank into the hull";
  EXPECT_NEAR(DrawnBox(league).min.y, 0.0f, 2.0f) << "the wreck stands on the floor";
}

// The boss's body outline (its NPC polygons, or every polygon of a wreck),
// world pixels.
std::vector<glm::vec2> BodyOutline(GameObject* boss, bool npcOnly = true) {
  std::vector<glm::vec2> outline;
  const b2Body* body = boss->GetComponent<PhysicsBodyComponent>()->GetBody();
  for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    if ((npcOnly && physics::GetFixtureRole(f) != FixtureID::NPC) ||
        f->GetType() != b2Shape::e_polygon) {
      continue;
    }
    const auto* polygon = static_cast<const b2PolygonShape*>(f->GetShape());
    for (int i = 0; i < polygon->m_count; ++i) {
      const b2Vec2 p = body->GetWorldPoint(polygon->m_vertices[i]);
      outline.emplace_back(p.x * physics::kPixelsPerMetre, p.y * physics::kPixelsPerMetre);
    }
  }
  return outline;
}

// The quarrow dies where it flies, 320 px over its hall's floor, at any
// moment of its fight, and falls spinning either way. Its wreck (the
// skeleton's hitboxes kept as its shape) lands on the floor and lies there
// until its death animation ends and removes it: in no frame is any part of
// its picture drawn into the floor.
TEST_F(ShippedBosses, TheQuarrowWreckLiesOnTheFloorNotInIt) {
  GameObject* robot = Robot({600.0f, 0.0f});
  ASSERT_NE(robot, nullptr);
  auto* stats = robot->GetComponent<EntityStatsComponent>();
  stats->hp = stats->maxHp = 1.0e7f;  // the test watches the boss, not the robot
  const char* const slots[] = {"body",  "head", "beak",       "eye",
                               "gland", "claw", "wing_front", "wing_back"};
  const struct {
    unsigned seed;
    float awake;  // seconds from the wake-up to the kill: while it tracks, claws, spits
  } cases[] = {{51, 2.2f}, {52, 2.9f}, {53, 3.4f}, {54, 4.1f}, {55, 4.6f}, {56, 5.3f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", killed after " << c.awake << " s");
    random::GetThreadEngine().seed(c.seed);
    EntityCreationData data;
    data.core = &core;
    data.type = "Quarrow";
    data.name = "quarrow";
    data.position = {900.0f, 320.0f};
    data.propertyOverwrites["@QuarrowBehaviourComponent"]["followOffset"] = "(0, 320)";
    GameObject* quarrow = core.GetEntityFactory().CreateAndAddGameObject(data);
    ASSERT_NE(quarrow, nullptr);
    core.GetGameObjectList().HandleObjectChanges();
    quarrow->OnWorldBuildComplete();
    WakeAndKill(quarrow, robot, c.awake);
    ASSERT_TRUE(quarrow->GetComponent<EntityStatsComponent>()->dead);
    SafeGameObjectPtr wreck(quarrow);
    float lowest = std::numeric_limits<float>::max(), floating = 0.0f, onFloor = 0.0f;
    std::string deepest;
    for (float t = 0.0f; t < 4.0f && wreck; t += 1.0f / 30.0f) {
      const AABB drawn = DrawnBox(quarrow);
      if (drawn.min.y < lowest) {
        lowest = drawn.min.y;
        for (const char* slot : slots)
          if (DrawnBox(quarrow, slot).min.y <= lowest + 0.01f) deepest = slot;
      }
      // Where its shape rests on the floor, its picture does too.
      float shape = std::numeric_limits<float>::max();
      for (glm::vec2 v : BodyOutline(quarrow, false)) shape = std::min(shape, v.y);
      if (shape < 2.0f) {
        onFloor += 1.0f / 30.0f;
        floating = std::max(floating, drawn.min.y - shape);
      }
      Frame(1.0f / 30.0f);
    }
    std::printf(
        "quarrow wreck, seed %u: lowest %.1f (%s), %.1f s on the floor, drawn up to %.1f "
        "over it\n",
        c.seed, lowest, deepest.c_str(), onFloor, floating);
    std::fflush(stdout);
    EXPECT_FALSE(wreck) << "its death animation's end removes it";
    EXPECT_GE(lowest, -1.0f) << "its " << deepest << " is drawn in the floor";
    EXPECT_GE(onFloor, 0.5f) << "the wreck never lay on the floor";
    EXPECT_LE(floating, 2.0f) << "the wreck is drawn floating over where it lies";
    if (wreck) core.Remove(quarrow);
    Frame(1.0f / 30.0f);
  }
}

// The voice boss hovers, and dies wherever it is hit last: over the floor at
// a low spot, high up at an upper one, on the robot at the top of its double
// jump, over the edge of something standing on the floor, or on the robot
// pressed against it. Its own picture goes at once, and its wreck falls from
// there, topples without sinking into what it lands on and lies flat on it,
// nowhere inside the thing beside it.
TEST_F(ShippedBosses, TheVoiceBossWreckFallsAndLiesFlatOnWhatIsUnderIt) {
  GameObject* robot = Robot({-600.0f, 0.0f});
  ASSERT_NE(robot, nullptr);
  const AABB block{{1400.0f, 0.0f}, {1560.0f, 200.0f}};
  core.AddWall(block);
  const struct {
    const char* where;
    glm::vec2 at;   // where the boss dies
    float surface;  // the top of what its wreck comes to lie on
  } cases[] = {{"over the floor", {600.0f, 32.0f}, 0.0f},
               {"high in the air", {600.0f, 224.0f}, 0.0f},
               {"on the robot's double jump", {600.0f, 384.0f}, 0.0f},
               {"half over the block's edge", {1560.0f, 232.0f}, 200.0f},
               {"against the block's side", {1376.0f, 0.0f}, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    GameObject* voice = Create("Voice", {900.0f, 32.0f}, "voice");
    ASSERT_NE(voice, nullptr);
    WakeAndKill(voice, robot, 2.5f, &c.at);
    ASSERT_TRUE(voice->GetComponent<EntityStatsComponent>()->dead);
    GameObject* wreck = nullptr;
    for (const auto& object : core.GetGameObjectList().GetObjects())
      if (object->GetType() == "VoiceWreck") wreck = object.get();
    ASSERT_NE(wreck, nullptr) << "no wreck";
    EXPECT_LT(glm::length(wreck->GetTransform()->GetWorldPosition() - c.at), 1.0f)
        << "made where the boss died";
    float lowest = std::numeric_limits<float>::max();
    for (float t = 0.0f; t < 4.0f; t += 1.0f / 30.0f) {
      Frame(1.0f / 30.0f);
      EXPECT_TRUE(DrawnBox(voice).IsEmpty()) << "the dead boss is still drawn at " << t << " s";
      lowest = std::min(lowest, DrawnBox(wreck).min.y);
    }
    ExpectPlayedOut(wreck, "wreck");
    const AABB drawn = DrawnBox(wreck);
    const AABB column = DrawnBox(wreck, "column");
    std::printf("voice wreck %s: lowest %.1f (while falling %.1f) over %.1f, column %.1f x %.1f\n",
                c.where, drawn.min.y, lowest, c.surface, column.max.x - column.min.x,
                column.max.y - column.min.y);
    std::fflush(stdout);
    EXPECT_GE(lowest, c.surface - 1.0f) << "the wreck sank into what it fell on";
    EXPECT_LE(drawn.min.y, c.surface + 2.0f) << "the wreck floats";
    // The column (96 x 160) on its flank: as wide as it was high.
    EXPECT_NEAR(column.max.y - column.min.y, 96.0f, 1.0f) << "the column lies tilted";
    EXPECT_NEAR(column.max.x - column.min.x, 160.0f, 1.0f) << "the column lies tilted";
    EXPECT_NEAR(column.min.y, c.surface, 2.0f) << "the column lies on its flank";
    EXPECT_TRUE(drawn.min.y >= block.max.y - 1.0f || drawn.max.x <= block.min.x + 1.0f ||
                drawn.min.x >= block.max.x - 1.0f)
        << "the wreck lies in the block: " << drawn.min.x << " to " << drawn.max.x;
    core.Remove(wreck);
    core.Remove(voice);
    Frame(1.0f / 30.0f);
  }
}

// The voice boss's sound orbs, fired as its gun fires them (at its bullet
// speed, along the shot's angle), burst where they strike the floor: at no
// angle is an orb's picture drawn reaching into the floor before it goes.
TEST_F(ShippedBosses, TheVoiceBossSoundOrbsAreNeverDrawnInTheFloorTheyStrike) {
  const WeaponLevelDefinition& gun =
      GlobalWeapons::Instance().weapons.at("voice_orb_gun").levels.at(0);
  const float speed = std::stof(gun.properties.at("bulletSpeed"));
  for (const float degrees : {-90.0f, -60.0f, -35.0f, -15.0f, -5.0f}) {
    SCOPED_TRACE(degrees);
    const float angle = degrees * 0.017453292f;
    EntityCreationData data;
    data.core = &core;
    data.type = gun.ammoType;
    data.position = {0.0f, 150.0f};
    data.angle = angle;
    GameObject* orb = core.GetEntityFactory().CreateAndAddGameObject(data);
    ASSERT_NE(orb, nullptr);
    SetLinearVelocityEvent fire;
    fire.velocity = {speed * std::cos(angle), speed * std::sin(angle)};
    orb->PostEvent(fire);
    SafeGameObjectPtr flying(orb);
    float lowest = std::numeric_limits<float>::max();
    int frames = 0;
    for (; frames < 240 && flying; ++frames) {
      lowest = std::min(lowest, DrawnBox(orb).min.y);
      Frame(1.0f / 60.0f);
    }
    EXPECT_FALSE(flying) << "the orb never burst";
    std::printf("voice sound orb at %.0f degrees: lowest drawn %.1f over the floor\n", degrees,
                lowest);
    std::fflush(stdout);
    EXPECT_GE(lowest, -2.0f) << "drawn in the floor";
  }
}

// --- blasts on bosses ---------------------------------------------------------------

// The shipped rocket and explosion reach less far than a boss is wide or
// high: a rocket that bursts on the middle of a boss's flank, or one of the
// membership card's explosions that marches into a boss, has no vertex of the
// boss within its reach. It strikes the boss all the same.
TEST_F(ShippedBosses, ARocketOnABossFlankAndAnExplosionInsideItStrikeTheBoss) {
  const auto farFromEveryVertex = [](const std::vector<glm::vec2>& outline, glm::vec2 at,
                                     float reach) {
    return std::all_of(outline.begin(), outline.end(),
                       [&](glm::vec2 v) { return glm::length(v - at) > reach; });
  };
  for (const char* name : {"Guardian", "League", "Voice"}) {
    SCOPED_TRACE(name);
    GameObject* boss = Create(name, {1000.0f, 0.0f});
    ASSERT_NE(boss, nullptr);
    // Awake, as in its fight: a sleeping boss is bullet-proof.
    enemy::boss::MakeHittable(boss->GetComponent<PhysicsBodyComponent>()->GetBody());
    auto* stats = boss->GetComponent<EntityStatsComponent>();
    const std::vector<glm::vec2> outline = BodyOutline(boss);
    ASSERT_FALSE(outline.empty());
    glm::vec2 lo = outline.front(), hi = outline.front();
    for (glm::vec2 v : outline) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    const float middle = 0.5f * (lo.y + hi.y);

    // The rocket (24 x 10 px, flying right) touches the flank's middle with its nose.
    GameObject* rocket = Create("Rocket", {lo.x - 24.0f, middle - 5.0f});
    ASSERT_NE(rocket, nullptr);
    auto* burst = rocket->GetComponent<BulletDamageComponent>();
    ASSERT_TRUE(farFromEveryVertex(outline, {lo.x - 24.0f, middle - 5.0f}, burst->aoeRadius));
    float before = stats->hp;
    burst->Execute(boss);
    EXPECT_LT(stats->hp, before) << "a rocket on the flank";
    EXPECT_TRUE(burst->hit);

    // An explosion in the middle of the boss.
    const glm::vec2 centre{0.5f * (lo.x + hi.x), middle};
    GameObject* explosion = Create("Explosion", centre);
    ASSERT_NE(explosion, nullptr);
    ASSERT_TRUE(farFromEveryVertex(outline, centre,
                                   explosion->GetComponent<ExplodeDamageComponent>()->aoeRadius));
    test::EventRecorder<ApplyPhysicsKickEvent> kicks(boss);
    before = stats->hp;
    explosion->PostEvent(UseObjectEvent());
    EXPECT_LT(stats->hp, before) << "an explosion inside the boss";
    EXPECT_EQ(kicks.events.size(), 1u);

    for (GameObject* object : {boss, rocket, explosion}) core.Remove(object);
    core.Frame();
  }
}

// --- the first game's boss fight ------------------------------------------------------

// The guardian's hall of the first game: 22 tiles wide, walls two tiles thick,
// the bounds inside them, the doors in them, the guardian on the floor at
// tile 15; the robot comes in at the left, past the wake-up trigger at tile 6.
class FirstBossFight : public ShippedBosses {
 protected:
  static constexpr float kDt = 1.0f / 30.0f;
  static constexpr float kLeftWall = 128.0f, kRightWall = 1280.0f;

  void SetUp() override {
    random::GetThreadEngine().seed(20240601);
    core.AddWall({{kLeftWall - 128.0f, 256.0f}, {kLeftWall, 2400.0f}});
    core.AddWall({{kRightWall, 256.0f}, {kRightWall + 128.0f, 2400.0f}});
    // The doors shut at the wake-up: walls from the floor up.
    core.AddWall({{kLeftWall - 64.0f, 0.0f}, {kLeftWall, 256.0f}});
    core.AddWall({{kRightWall, 0.0f}, {kRightWall + 64.0f, 256.0f}});
    for (const auto& [name, x] : {std::pair{"arena_bound_left", kLeftWall},
                                  std::pair{"arena_bound_right", kRightWall - 16.0f}})
      ASSERT_NE(Create("ArenaBound", {x, 0.0f}, name), nullptr);
    for (const float x : {kLeftWall - 64.0f, kRightWall})
      ASSERT_NE(Create("ArenaBound", {x, 0.0f}, "arena_door"), nullptr);
    robot = Robot({448.0f, 0.0f});
    ASSERT_NE(robot, nullptr);
    guardian = Create("Guardian", {15.0f * 64.0f, 0.0f}, "guardian");
    ASSERT_NE(guardian, nullptr);
    Frame(kDt);  // all in the list
    for (const auto& object : core.GetGameObjectList().GetObjects()) object->OnWorldBuildComplete();
  }

  void Press(GameAction action) { Action(action); }
  // Moves towards -1 (left), +1 (right) or stands (0).
  void Move(int direction) {
    if (direction == moving) return;
    if (moving < 0) Press(GameAction::MOVE_LEFT_STOP);
    if (moving > 0) Press(GameAction::MOVE_RIGHT_STOP);
    if (direction < 0) Press(GameAction::MOVE_LEFT_START);
    if (direction > 0) Press(GameAction::MOVE_RIGHT_START);
    moving = direction;
  }
  static glm::vec2 At(const GameObject* object) { return object->GetTransform()->GetPosition(); }
  static glm::vec2 Velocity(const GameObject* object) {
    const auto* body = object->GetComponent<PhysicsBodyComponent>();
    if (body == nullptr || body->GetBody() == nullptr) return {0.0f, 0.0f};
    const b2Vec2 v = body->GetBody()->GetLinearVelocity();
    return {v.x, v.y};
  }

  // The lowest corner of the guardian's drawn skeleton, in the world.
  float LowestDrawnPoint() { return DrawnBox(guardian).min.y; }
  // Once the dead guardian has fallen and its death animation has played to
  // its end: its body rests on the floor (its hitbox's bottom is at its
  // place) and its wreck lies on the floor's surface, nowhere in it.
  void ExpectWreckOnTheFloor() {
    for (float t = 0.0f; t < 4.0f; t += kDt) Frame(kDt);
    const spine::TrackEntry* playing =
        guardian->GetComponent<SpineGraphicsComponent>()->GetAnimationInstance().state->GetCurrent(
            0);
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->animation->name, "death");
    EXPECT_GE(playing->trackTime, playing->animation->duration) << "the death has played out";
    EXPECT_NEAR(At(guardian).y, kFloor, 1.0f) << "the body rests on the floor";
    const float lowest = LowestDrawnPoint();
    std::printf("guardian wreck: lowest point %.1f, floor %.1f\n", lowest, kFloor);
    std::fflush(stdout);
    EXPECT_GE(lowest, kFloor - 1.0f) << "the wreck stands in the floor";
    EXPECT_LE(lowest, kFloor + 6.0f) << "the wreck floats over the floor";
  }

  // How the scripted player plays: it sees the fight `reaction` seconds late
  // and aims each shot off by an angle drawn in [-aimError, aimError]
  // (radians) from its own engine, seeded with `seed`.
  struct Player {
    float reaction = 0.0f;
    float aimError = 0.0f;
    std::uint32_t seed = 0;
  };
  struct Outcome {
    float time = 0.0f;
    bool robotAlive = false, bossDead = false;
    float robotHp = 0.0f, robotMaxHp = 0.0f, lowestHp = 0.0f, bossHp = 0.0f;
  };
  static constexpr float kDegree = 0.017453292f;

  // What the player goes by in a frame.
  struct Sight {
    glm::vec2 me{0.0f, 0.0f}, boss{0.0f, 0.0f};
    bool threat = false;       // a shot flying at it, low enough to jump
    bool landingNear = false;  // a marker of the guardian's landing near it
    float landing = 0.0f;
    bool standing = false;
  };
  Sight Look() {
    static const std::set<std::string> shots = {"BulletGuardianPlasma", "HomingMissile",
                                                "GuardianStormRocket"};
    Sight sight;
    sight.me = At(robot);
    sight.boss = At(guardian);
    sight.standing = std::fabs(Velocity(robot).y) < 0.05f;
    for (const auto& object : core.GetGameObjectList().GetObjects()) {
      const std::string& type = object->GetType();
      const glm::vec2 p = At(object.get());
      if (shots.count(type) != 0) {
        const glm::vec2 v = Velocity(object.get());
        const bool coming = (sight.me.x - p.x) * v.x > 0.0f || std::fabs(sight.me.x - p.x) < 48.0f;
        if (coming && std::fabs(sight.me.x - p.x) < 260.0f && p.y > sight.me.y - 16.0f &&
            p.y < sight.me.y + 150.0f)
          sight.threat = true;
      } else if (type == "GuardianJumpMarker" && std::fabs(p.x - sight.me.x) < 360.0f) {
        sight.landingNear = true;
        sight.landing = p.x;
      }
    }
    return sight;
  }

  // The guardian woken and fought to the end (its death, the robot's, or
  // three minutes): the player keeps its distance, jumps what it sees flying
  // at it, runs from where the guardian will land, slips past it when
  // cornered and fires all the time.
  Outcome Fight(const Player& player) {
    SafeGameObjectPtr hero(robot);
    auto* bossStats = guardian->GetComponent<EntityStatsComponent>();
    auto* robotStats = robot->GetComponent<EntityStatsComponent>();
    const float bossHp = bossStats->maxHp;
    EXPECT_FLOAT_EQ(robotStats->maxHp, 100.0f) << "no upgrades";
    random::Engine aimEngine(player.seed);
    const random::Range<float> aimDraw(-player.aimError, player.aimError);
    float aimAngle = 0.0f;
    const auto delay = static_cast<std::size_t>(std::lround(player.reaction / kDt));
    std::deque<Sight> seen;
    // The robot walks into the hall: the trigger at tile 6 wakes the guardian.
    guardian->PostEvent(CustomUserEvent("wakeup", ""));
    float time = 0.0f;
    int jumpFrames = 0;
    int jumps = 0;
    float lowestHp = robotStats->hp;
    for (; time < 180.0f && hero && !bossStats->dead; time += kDt) {
      const auto frame = static_cast<int>(time / kDt);
      seen.push_back(Look());
      if (seen.size() > delay + 1) seen.pop_front();
      const Sight& sight = seen.front();
      const glm::vec2 me = sight.me;
      const glm::vec2 boss = sight.boss;
      // A shot a quarter of a second (the pistol's interval) goes off by its
      // own angle, turned about the robot.
      if (player.aimError > 0.0f && frame % 8 == 0) aimAngle = aimDraw(aimEngine);
      glm::vec2 aim = boss + glm::vec2(0.0f, 115.0f);
      if (aimAngle != 0.0f) {
        const glm::vec2 d = aim - me;
        const float c = std::cos(aimAngle), s = std::sin(aimAngle);
        aim = me + glm::vec2(c * d.x - s * d.y, s * d.x + c * d.y);
      }
      AimAt(aim);
      // Fire all the time (a press made while the intro holds the controls is
      // lost: press again now and then).
      if (frame % 15 == 0) Press(GameAction::FIRE_PRIMARY_START);

      bool threat = sight.threat;
      const float away = me.x >= boss.x ? 1.0f : -1.0f;
      const float distance = std::fabs(me.x - boss.x);
      const bool cornered =
          (away < 0.0f && me.x < kLeftWall + 220.0f) || (away > 0.0f && me.x > kRightWall - 220.0f);
      int direction = 0;
      if (sight.landingNear) {
        direction = me.x >= sight.landing ? 1 : -1;
        if ((direction < 0 && me.x < kLeftWall + 120.0f) ||
            (direction > 0 && me.x > kRightWall - 120.0f))
          direction = -direction;
      } else if (distance < 450.0f) {
        direction = cornered ? -static_cast<int>(away) : static_cast<int>(away);
        threat = threat || (cornered && distance < 350.0f);  // over it
      } else if (distance > 900.0f) {
        direction = -static_cast<int>(away);
      }
      Move(direction);
      if (jumpFrames > 0 && --jumpFrames == 0) Press(GameAction::JUMP_STOP);
      if (threat && sight.standing && jumpFrames == 0) {
        Press(GameAction::JUMP);
        jumpFrames = 9;
        ++jumps;
      }
      Frame(kDt);
      if (hero) lowestHp = std::min(lowestHp, robotStats->hp);
    }
    Outcome outcome;
    outcome.time = time;
    outcome.robotAlive = hero && !robotStats->dead;
    outcome.bossDead = bossStats->dead;
    outcome.robotHp = hero ? robotStats->hp : 0.0f;
    outcome.robotMaxHp = hero ? robotStats->maxHp : 100.0f;
    outcome.lowestHp = hero ? lowestHp : 0.0f;
    outcome.bossHp = bossStats->hp;
    std::printf(
        "guardian fight (reaction %.1f s, aim error %.0f deg, seed %u): %.1f s, boss %.0f of %.0f "
        "hp left, robot %.0f hp left (lowest %.0f), %d jumps\n",
        player.reaction, player.aimError / kDegree, player.seed, time, bossStats->hp, bossHp,
        outcome.robotHp, outcome.lowestHp, jumps);
    std::fflush(stdout);
    if (hero) {
      Move(0);
      Press(GameAction::FIRE_PRIMARY_STOP);
    }
    return outcome;
  }

  static constexpr float kFloor = 0.0f;  // the top of the gameplay floor
  GameObject* robot = nullptr;
  GameObject* guardian = nullptr;
  int moving = 0;
};

// The scripted player without delay or aim error wins with hit points to
// spare.
TEST_F(FirstBossFight, TheGuardianFallsToAFreshStartAtTheLowestDifficulty) {
  const Outcome outcome = Fight(Player{});
  ASSERT_TRUE(outcome.robotAlive) << "the robot died";
  ASSERT_TRUE(outcome.bossDead) << outcome.bossHp << " hp left after " << outcome.time << " s";
  ExpectWreckOnTheFloor();
}

// A slower player: it sees the fight 300 ms late (it moves, jumps and aims by
// what was where then) and each of its shots goes off by up to 15 degrees.
// Whatever the seed of its errors and of the guardian's draws, the robot wins
// with at least a third of its health left.
class SlowerPlayer : public FirstBossFight, public ::testing::WithParamInterface<std::uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Seeds, SlowerPlayer, ::testing::Values(1u, 2u, 3u, 4u, 5u));

TEST_P(SlowerPlayer, WinsAFreshStartAtTheLowestDifficultyWithAThirdOfItsHealthLeft) {
  random::GetThreadEngine().seed(GetParam());
  const Outcome outcome = Fight(Player{0.3f, 15.0f * kDegree, GetParam()});
  ASSERT_TRUE(outcome.robotAlive) << "the robot died after " << outcome.time << " s";
  EXPECT_TRUE(outcome.bossDead) << outcome.bossHp << " hp left after " << outcome.time << " s";
  EXPECT_GE(outcome.robotHp, outcome.robotMaxHp / 3.0f);
}

// A guardian killed in the air (over its jump's landing point) falls, and its
// wreck lies on the floor as after a death on the ground.
TEST_F(FirstBossFight, AGuardianKilledInTheAirFallsAndItsWreckLiesOnTheFloor) {
  guardian->PostEvent(CustomUserEvent("wakeup", ""));
  for (float t = 0.0f; t < 3.0f; t += kDt) Frame(kDt);
  b2Body* body = guardian->GetComponent<PhysicsBodyComponent>()->GetBody();
  body->SetTransform(body->GetPosition() + b2Vec2(0.0f, 400.0f / physics::kPixelsPerMetre), 0.0f);
  body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
  body->SetGravityScale(0.0f);  // hovering, as over the landing point
  RequestAttackEvent shot;
  shot.target = guardian;
  shot.damage = 100000.0f;
  robot->PostEvent(shot);
  Frame(kDt);
  ASSERT_TRUE(guardian->GetComponent<EntityStatsComponent>()->dead);
  EXPECT_GT(At(guardian).y, kFloor + 300.0f) << "it dies in the air";
  ExpectWreckOnTheFloor();
}

}  // namespace
}  // namespace vantorq
