// Weapons on the headless game: shots come from the real entity factory with
// real bodies; what the weapon sends to its shots and its holder is recorded
// by a component on each of them.

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/spineevents.h"
#include "game/mechanics/fightsystem/weaponfactory.h"
#include "graphics/scenegraph/transform.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::TestCore;

// One bullet with a body of its own, one blade without; neither names a
// layer, so the weapon's layer shows.
const char* const kEntities =
    "[TestBullet] (updateGroup=Always)\n"
    "@PhysicsBodyComponent\n"
    "    shapeData = <(0, 0), (0, 6), (12, 6), (12, 0)>\n"
    "    fixture = BULLET\n"
    "    collisionLayer = ActorBullet\n"
    "    bodyType = b2_dynamicBody\n"
    "    gravityScale = 0\n"
    "    bullet = true\n"
    "[TestBlade] (updateGroup=Always)\n"
    "@TestComponent\n";

// Everything the weapon sends to one object, in arrival order.
class ShotLog : public GameComponent<ShotLog> {
 public:
  // Listens on the queue of the object it is attached to, so it sees just what is sent to that
  // object and only from this moment on. It must be attached before the weapon sends anything.
  explicit ShotLog(const ComponentCreationData& data) : GameComponent<ShotLog>(data) {
    auto& queue = data.gameObject->GetEventQueue();
    connections.push_back(queue.Connect(this, &ShotLog::OnStats));
    connections.push_back(queue.Connect(this, &ShotLog::OnFlip));
    connections.push_back(queue.Connect(this, &ShotLog::OnReceiver));
    connections.push_back(queue.Connect(this, &ShotLog::OnVelocity));
    connections.push_back(queue.Connect(this, &ShotLog::OnKick));
    connections.push_back(queue.Connect(this, &ShotLog::OnKnockback));
  }
  void OnStats(const SetBaseStatsEvent& e) {
    order.push_back("stats");
    stats.push_back(e);
  }
  void OnFlip(const SetAnimationFlipEvent& e) {
    order.push_back("flip");
    flips.push_back(e);
  }
  void OnReceiver(const SetAttackResultReceiverObject& e) {
    order.push_back("receiver");
    receivers.push_back(e.object);
  }
  void OnVelocity(const SetLinearVelocityEvent& e) {
    order.push_back("velocity");
    velocities.push_back(e.velocity);
  }
  void OnKick(const ApplyPhysicsKickEvent& e) {
    order.push_back("kick");
    kicks.push_back(e);
  }
  // Leaves order alone: knock-back goes to the holder, while order is compared in full for shots.
  void OnKnockback(const ApplyKnockbackEvent& e) { knockbacks.push_back(e.knockback); }

  // One word per event across the kinds, which shows their sequence. The lists below hold the
  // contents, each for one kind only.
  std::vector<std::string> order;
  std::vector<SetBaseStatsEvent> stats;
  std::vector<SetAnimationFlipEvent> flips;
  std::vector<GameObject*> receivers;
  std::vector<glm::vec2> velocities;
  std::vector<ApplyPhysicsKickEvent> kicks;
  std::vector<glm::vec2> knockbacks;
};

// The object must already have a ShotLog, as the result of the lookup is used without a check.
ShotLog& Log(GameObject* object) { return *object->GetComponent<ShotLog>(); }

void AttachLog(GameObject* object) {
  object->AddComponent<ShotLog>(object->MakeComponentCreationData());
}

// Counts the due shots that found no ammunition.
class CountingRifle : public weapon::Rifle {
 public:
  using Rifle::Rifle;
  // Called for a due shot that finds nothing to fire. The out-of-ammo callback of the weapon also
  // runs when the last round is spent, so the two counts differ.
  void OnOutOfAmmo() override { ++emptyShots; }
  int emptyShots = 0;
};

class Weapons : public ::testing::Test {
 protected:
  // The entity definitions are loaded before anything can ask for a shot. The callback gives each
  // entity made by the factory a log as soon as it is created, early enough for the events the
  // weapon sends next. The holder does not pass through the callback, so it gets its log by hand
  // and stays out of spawned. data points into this fixture, hence a weapon must end before the
  // fixture does.
  Weapons() {
    core.LoadDefinitions(kEntities);
    core.GetEntityFactory().AddCreationCallback([this](GameObject* object) {
      AttachLog(object);
      spawned.push_back(object);
    });
    holder = core.Spawn("holder", {});
    AttachLog(holder);
    definition.name = "w";
    data.core = &core;
    data.holder = holder;
    data.definition = &definition;
    data.level = &level;
  }

  std::unique_ptr<weapon::WeaponBase> Make(const std::string& type, const std::string& ammoType,
                                           std::unordered_map<std::string, std::string> properties,
                                           int ammo = -1) {
    // Overwrites the definition and level shared by the whole fixture, so make one weapon at a
    // time and finish with it before making the next.
    definition.weaponType = type;
    level.ammoType = ammoType;
    // 10/s gives a period of 0.1 s, far below the 1 s that Shoot lets pass.
    level.fireRate = 10.0f;
    level.properties = std::move(properties);
    data.ammo = ammo;
    return WeaponFactory::MakeWeapon(data);
  }

  // A frame long enough for any trigger's next shot, trigger held.
  void Shoot(weapon::WeaponBase& weapon) {
    // Nothing is released here, so calling Shoot twice means a trigger held down. An automatic
    // weapon fires on each call, a semi-automatic one does not. However long the frame is, one
    // Update gives one shot at most: 1 s at 10/s still makes one, not ten.
    weapon.GetTrigger().Press();
    weapon.OnTriggerPulled();
    weapon.Update(1.0f);
  }

  // Tells both sides, as Shoot does: the trigger stops asking for shots, and the weapon gets the
  // call on which the sword ends its blade.
  void Release(weapon::WeaponBase& weapon) {
    weapon.GetTrigger().Release();
    weapon.OnTriggerReleased();
  }

  // Declared first and thus destroyed last, after the members that point to its objects.
  TestCore core;
  test::LogCapture log;
  GameObject* holder = nullptr;
  // Shots in the order they were made. The pointers do not own the objects, and clearing the list
  // leaves the shots in the game.
  std::vector<GameObject*> spawned;
  WeaponDefinition definition;
  WeaponLevelDefinition level;
  WeaponCreationData data;
};

// --- firing, class by class ------------------------------------------------------------

// The aim (-0.6, 0.8) from the muzzle (100, 50); a knock-back of 2 pushes the
// holder by (1.2, -1.6).
constexpr glm::vec2 kMuzzle{100.0f, 50.0f};
// Has length 1 (0.36 + 0.64), so a speed or strength simply multiplies it: bulletSpeed 10 gives
// the velocity (-6, 8).
constexpr glm::vec2 kAim{-0.6f, 0.8f};
constexpr glm::vec2 kRecoil{1.2f, -1.6f};
// About 2.214 radians. atan2 takes y first, then x.
const float kAimAngle = std::atan2(0.8f, -0.6f);

// Turns an angle in radians and a speed into a velocity. For kAimAngle and 10 it gives (-6, 8)
// again.
glm::vec2 Along(float angle, float speed) {
  return {speed * std::cos(angle), speed * std::sin(angle)};
}

struct ExpectedShot {
  glm::vec2 at;
  float angle;
  // Without a value the weapon must send no velocity event at all, which is stricter than sending
  // a velocity of 0.
  std::optional<glm::vec2> velocity;
};

struct ClassCase {
  const char* type;
  const char* ammoType;
  std::unordered_map<std::string, std::string> properties;
  std::vector<ExpectedShot> shots;
  // Applies to every shot of the case. Without a value no kick event may arrive.
  std::optional<glm::vec2> kick;
  // What the holder receives, in order. The number depends on the shots: none for an empty
  // pattern, two for a pattern of two.
  std::vector<glm::vec2> recoils;
};

// googletest finds this function by the namespace of the type and then shows the weapon type when
// a case fails, in place of raw bytes.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.type; }

const std::unordered_map<std::string, std::string> kKnockBack = {{"knockBack", "2"}};
// A shot that appears at the muzzle, turned along the aim, and gets no velocity from the weapon.
const ExpectedShot kStill = {kMuzzle, kAimAngle, std::nullopt};

class WeaponClasses : public Weapons, public ::testing::WithParamInterface<ClassCase> {};

// One pull of the trigger, followed from the spawned objects to the events on each shot and the
// recoil of the holder. No frame of the core runs in between, so whatever is checked here must
// have happened within the Update of the weapon.
TEST_P(WeaponClasses, FireSpawnsMovesAndRecoils) {
  const ClassCase& c = GetParam();
  auto weapon = Make(c.type, c.ammoType, c.properties, 5);
  // Two fields are changed and critDamageMultiplier keeps its default of 1, so the check below
  // shows that the whole set is passed on.
  statsystem::AttackStats stats;
  stats.critChance = 0.25f;
  stats.damageMultiplier = 2.0f;
  weapon->SetAttackStats(stats);
  weapon->SetPosition(kMuzzle);
  weapon->SetDirection(kAim);
  std::vector<GameObject*> reported;
  weapon->SetShotCallback([&](const std::vector<GameObject*>& objects, bool regular) {
    EXPECT_TRUE(regular);
    reported = objects;
  });

  Shoot(*weapon);

  // One pull costs one round, however many objects it makes: plasma spends one for two shots, and
  // pulsecannon spends one although its empty pattern makes none.
  EXPECT_EQ(weapon->GetAmmo(), 4);
  // Must stop the test on failure, since the loop below uses the same index for both lists.
  ASSERT_EQ(spawned.size(), c.shots.size());
  EXPECT_EQ(reported, spawned);
  EXPECT_EQ(weapon->GetLiveObjects(), spawned);
  for (std::size_t i = 0; i < spawned.size(); ++i) {
    SCOPED_TRACE(i);
    GameObject* shot = spawned[i];
    const ExpectedShot& expected = c.shots[i];
    EXPECT_EQ(shot->GetType(), c.ammoType);
    EXPECT_EQ(shot->GetName(), c.ammoType);
    EXPECT_EQ(shot->GetDrawLayer(), rendering::DrawLayer::Effects);
    EXPECT_NEAR(shot->GetTransform()->GetPosition().x, expected.at.x, 1e-3f);
    EXPECT_NEAR(shot->GetTransform()->GetPosition().y, expected.at.y, 1e-3f);
    EXPECT_NEAR(shot->GetTransform()->GetAngle(), expected.angle, 1e-5f);
    EXPECT_EQ(shot->GetTransform()->GetScale(), glm::vec2(1.0f, 1.0f));

    // The whole sequence is compared, so an additional event fails the test just as a missing one
    // does. Velocity and kick come last, after the shot knows its stats and the receiver of its
    // attack results.
    ShotLog& events = Log(shot);
    std::vector<std::string> order = {"stats", "flip", "receiver"};
    if (expected.velocity) order.push_back("velocity");
    if (c.kick) order.push_back("kick");
    EXPECT_EQ(events.order, order);
    ASSERT_EQ(events.stats.size(), 1u);
    EXPECT_EQ(events.stats[0].kind, statsystem::StatsKind::Attack);
    EXPECT_FALSE(events.stats[0].replace);
    const auto sent = events.stats[0].As<statsystem::AttackStats>();
    EXPECT_EQ(sent.critChance, 0.25f);
    EXPECT_EQ(sent.damageMultiplier, 2.0f);
    EXPECT_EQ(sent.critDamageMultiplier, 1.0f);
    EXPECT_EQ(events.receivers, std::vector<GameObject*>{holder});
    if (expected.velocity) {
      ASSERT_EQ(events.velocities.size(), 1u);
      EXPECT_NEAR(events.velocities[0].x, expected.velocity->x, 1e-4f);
      EXPECT_NEAR(events.velocities[0].y, expected.velocity->y, 1e-4f);
      // Reads the body itself, because an event that arrived does not prove that anything moves.
      // Every case with a velocity has to use TestBullet, as TestBlade has no body.
      const b2Vec2 moving =
          shot->GetComponent<PhysicsBodyComponent>()->GetBody()->GetLinearVelocity();
      EXPECT_NEAR(moving.x, expected.velocity->x, 1e-4f);
      EXPECT_NEAR(moving.y, expected.velocity->y, 1e-4f);
    }
    if (c.kick) {
      ASSERT_EQ(events.kicks.size(), 1u);
      // The kick is the aim times impulseStrength: 5 times (-0.6, 0.8) is (-3, 4).
      EXPECT_NEAR(events.kicks[0].kick.x, c.kick->x, 1e-5f);
      EXPECT_NEAR(events.kicks[0].kick.y, c.kick->y, 1e-5f);
      EXPECT_TRUE(events.kicks[0].resetVelocity);
      EXPECT_FALSE(events.kicks[0].force);
    }
  }
  // Both plasma recoils equal the one of a single shot: they follow the aim of the weapon and not
  // the angles of the pattern.
  const auto& recoils = Log(holder).knockbacks;
  ASSERT_EQ(recoils.size(), c.recoils.size());
  for (std::size_t i = 0; i < recoils.size(); ++i) {
    EXPECT_NEAR(recoils[i].x, c.recoils[i].x, 1e-5f) << i;
    EXPECT_NEAR(recoils[i].y, c.recoils[i].y, 1e-5f) << i;
  }
}

// The type doubles as the name of the test, so it must be unique in this list and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EachClass, WeaponClasses,
    ::testing::Values(
        ClassCase{"revolver",
                  "TestBullet",
                  {{"knockBack", "2"}, {"bulletSpeed", "10"}},
                  {{kMuzzle, kAimAngle, glm::vec2(-6.0f, 8.0f)}},
                  std::nullopt,
                  {kRecoil}},
        ClassCase{"rifle", "TestBullet", kKnockBack, {kStill}, std::nullopt, {kRecoil}},
        ClassCase{"gaussrifle", "TestBullet", kKnockBack, {kStill}, std::nullopt, {kRecoil}},
        ClassCase{"shotgun", "TestBullet", kKnockBack, {kStill}, std::nullopt, {kRecoil}},
        ClassCase{"rocketlauncher", "TestBullet", kKnockBack, {kStill}, std::nullopt, {kRecoil}},
        ClassCase{"bunsenbrenner", "TestBullet", kKnockBack, {kStill}, std::nullopt, {kRecoil}},
        ClassCase{"grenadelauncher",
                  "TestBullet",
                  {{"knockBack", "2"}, {"impulseStrength", "5"}},
                  {kStill},
                  glm::vec2(-3.0f, 4.0f),
                  {kRecoil}},
        // Without spread a shot leaves exactly along the aim.
        ClassCase{
            "gatling",
            "TestBullet",
            {{"startUpTime", "0"}, {"bulletSpeed", "10"}, {"maxSpread", "0"}, {"knockBack", "2"}},
            {{kMuzzle, kAimAngle, glm::vec2(-6.0f, 8.0f)}},
            std::nullopt,
            {kRecoil}},
        // Offsets turn with the aim: (10, 0) becomes (-6, 8), (0, 5) becomes (-4, -3).
        ClassCase{
            "plasma",
            "TestBullet",
            {{"bulletSpeed", "10"},
             {"knockBack", "2"},
             {"pattern", R"p(<{"(10, 0)", 0.1}, {"(0, 5)", -0.2}>)p"}},
            {{kMuzzle + glm::vec2(-6.0f, 8.0f), kAimAngle + 0.1f, Along(kAimAngle + 0.1f, 10)},
             {kMuzzle + glm::vec2(-4.0f, -3.0f), kAimAngle - 0.2f, Along(kAimAngle - 0.2f, 10)}},
            std::nullopt,
            {kRecoil, kRecoil}},
        ClassCase{"pulsecannon",
                  "TestBullet",
                  {{"bulletSpeed", "10"}, {"knockBack", "2"}, {"pattern", "<>"}},
                  {},
                  std::nullopt,
                  {}},
        ClassCase{"sword", "TestBlade", {}, {kStill}, std::nullopt, {}}),
    [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.type); });

// Spread is written in degrees: every shot stays within 10 degrees of the aim,
// flies along its own angle and pushes the holder back along it.
TEST_F(Weapons, GatlingSpreadsShotsWithinItsDegrees) {
  // With a start-up time of 0 the first call already fires, and ammunition is unlimited by
  // default, so 60 calls make 60 shots.
  auto weapon =
      Make("gatling", "TestBullet",
           {{"startUpTime", "0"}, {"bulletSpeed", "10"}, {"maxSpread", "10"}, {"knockBack", "1"}});
  weapon->SetAngle(1.0f);
  // 10 degrees in radians, about 0.1745.
  const float spread = 10.0f * 3.14159265f / 180.0f;
  // Both start at the aim, so the difference at the end is the width of the range that was really
  // used.
  float lowest = 1.0f;
  float highest = 1.0f;
  for (int i = 0; i < 60; ++i) Shoot(*weapon);
  ASSERT_EQ(spawned.size(), 60u);
  const auto& recoils = Log(holder).knockbacks;
  ASSERT_EQ(recoils.size(), 60u);
  for (std::size_t i = 0; i < spawned.size(); ++i) {
    const float angle = spawned[i]->GetTransform()->GetAngle();
    EXPECT_LE(std::fabs(angle - 1.0f), spread + 1e-5f) << i;
    const glm::vec2 velocity = Log(spawned[i]).velocities.at(0);
    // The angles lie between about 0.83 and 1.17, far from the jump of atan2 at half a turn, so
    // they can be compared directly.
    EXPECT_NEAR(std::atan2(velocity.y, velocity.x), angle, 1e-5f) << i;
    // The recoil points against the flight, hence the minus signs. Here it follows the angle of
    // the single shot, unlike the recoil of plasma.
    EXPECT_NEAR(std::atan2(-recoils[i].y, -recoils[i].x), angle, 1e-5f) << i;
    lowest = std::min(lowest, angle);
    highest = std::max(highest, angle);
  }
  // Shots that all left along the aim would pass the limit above. A width of more than about 0.044
  // radians shows that they do spread.
  EXPECT_GT(highest - lowest, spread / 4.0f);
}

// --- aim and flip ------------------------------------------------------------------------

TEST_F(Weapons, ShotsAimedLeftAreMirroredUpright) {
  // Any aim with x below 0 flips, even -0.001, while straight up and straight down do not. The
  // directions need not have length 1.
  const std::pair<glm::vec2, int> table[] = {{{-1.0f, 0.2f}, 1},
                                             {{-0.001f, -1.0f}, 1},
                                             {{0.0f, 1.0f}, 0},
                                             {{0.0f, -1.0f}, 0},
                                             {{1.0f, 0.0f}, 0}};
  // The second shot is turned by 1 radian to show that the aim of the weapon decides and not the
  // way the shot faces. Aiming straight up, it leans to the left and still is not flipped.
  auto weapon = Make("plasma", "TestBullet",
                     {{"bulletSpeed", "1"},
                      {"knockBack", "0"},
                      {"pattern", R"p(<{"(0, 0)", 0}, {"(0, 0)", 1}>)p"}});
  for (const auto& [direction, flip] : table) {
    // Earlier shots stay in the game. Only the list starts again, so that it holds the two of this
    // direction.
    spawned.clear();
    weapon->SetDirection(direction);
    Shoot(*weapon);
    ASSERT_EQ(spawned.size(), 2u);
    for (GameObject* shot : spawned) {
      ASSERT_EQ(Log(shot).flips.size(), 1u);
      // The shot is already turned along the aim, so a shot to the left would lie upside down.
      // Mirroring its y axis corrects that, and x stays as it is.
      EXPECT_EQ(Log(shot).flips[0].flipX, 0);
      EXPECT_EQ(Log(shot).flips[0].flipY, flip) << direction.x << ", " << direction.y;
    }
  }
}

// --- ammunition --------------------------------------------------------------------------

struct AmmoCase {
  // -1 means unlimited. -2 does not: it fires nothing, like 0, and keeps its value.
  int ammo;
  // This list and the three below have one entry per Shoot call and must be equally long.
  std::vector<int> spawnsPerShot;
  std::vector<int> ammoAfter;
  std::vector<int> outOfAmmoCalls;  // running totals
  std::vector<int> emptyShots;      // running totals
};

TEST_F(Weapons, DueShotsSpendAmmunitionAndReportTheEmptyMagazine) {
  // With 1 round the first pull fires and already reports the empty magazine, as that round was
  // the last. The second pull fires nothing and reports again, and only now does OnOutOfAmmo run,
  // so the totals are 2 and 1.
  const AmmoCase table[] = {
      {1, {1, 0, 0}, {0, 0, 0}, {1, 2, 3}, {0, 1, 2}},
      {2, {1, 1, 0}, {1, 0, 0}, {0, 1, 2}, {0, 0, 1}},
      {-1, {1, 1, 1}, {-1, -1, -1}, {0, 0, 0}, {0, 0, 0}},
      {-2, {0, 0, 0}, {-2, -2, -2}, {1, 2, 3}, {1, 2, 3}},
      {0, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
  };
  // CountingRifle is not known to the factory, so it is built directly and the level is filled
  // here instead of in Make.
  level.ammoType = "TestBullet";
  level.fireRate = 10.0f;
  level.properties = kKnockBack;
  for (const AmmoCase& c : table) {
    SCOPED_TRACE(c.ammo);
    data.ammo = c.ammo;
    CountingRifle weapon(data);
    int outOfAmmo = 0;
    int regularShots = 0;
    weapon.SetOutOfAmmoCallback([&] { ++outOfAmmo; });
    weapon.SetShotCallback([&](const std::vector<GameObject*>&, bool) { ++regularShots; });
    int fired = 0;
    for (std::size_t i = 0; i < c.spawnsPerShot.size(); ++i) {
      spawned.clear();
      Shoot(weapon);
      fired += c.spawnsPerShot[i];
      EXPECT_EQ(static_cast<int>(spawned.size()), c.spawnsPerShot[i]) << i;
      EXPECT_EQ(weapon.GetAmmo(), c.ammoAfter[i]) << i;
      EXPECT_EQ(outOfAmmo, c.outOfAmmoCalls[i]) << i;
      EXPECT_EQ(weapon.emptyShots, c.emptyShots[i]) << i;
      // The shot callback must stay silent for a pull that finds no ammunition, so its count
      // follows the shots fired.
      EXPECT_EQ(regularShots, fired) << i;
    }
    // A frame without a due shot changes nothing.
    weapon.GetTrigger().Release();
    // 1 s is far more than the period, so it is the released trigger alone that keeps this shot
    // from being due.
    weapon.Update(1.0f);
    EXPECT_EQ(outOfAmmo, c.outOfAmmoCalls.back());
  }
}

// A shot the factory refuses still spends its ammunition and recoils.
TEST_F(Weapons, RefusedSpawnsStillSpendAndRecoil) {
  // The empty type leaves two messages in the log. Each has a row of its own, so both are checked
  // by a full run.
  const std::pair<const char*, const char*> table[] = {
      {"NoSuchShot", "unknown entity [type: 'NoSuchShot']"},
      {"", "Assertion 'ammoType.empty() == false' failed in "},
      {"", "ammo type needs to be set"},
  };
  for (const auto& [ammoType, message] : table) {
    log.Clear();
    // The holder lives through all rows, so its record has to be emptied for the count of 1 below.
    Log(holder).knockbacks.clear();
    auto weapon = Make("revolver", ammoType, {{"knockBack", "2"}, {"bulletSpeed", "10"}}, 3);
    weapon->SetDirection(kAim);
    // Filled beforehand, so finding it empty afterwards proves that the callback ran and was given
    // an empty list.
    std::vector<GameObject*> reported = {holder};
    weapon->SetShotCallback(
        [&](const std::vector<GameObject*>& objects, bool) { reported = objects; });
    Shoot(*weapon);
    EXPECT_TRUE(log.Contains(message)) << message;
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(weapon->GetAmmo(), 2);
    ASSERT_EQ(Log(holder).knockbacks.size(), 1u);
    EXPECT_NEAR(Log(holder).knockbacks[0].x, kRecoil.x, 1e-5f);
  }
}

// --- the sword ---------------------------------------------------------------------------

TEST_F(Weapons, SwordCutsOncePerPressFollowsTheMuzzleAndGoesOnRelease) {
  // The sword has a semi-automatic trigger: although the second call below lets another second
  // pass, a held press cuts only once.
  auto sword = Make("sword", "TestBlade", {});
  sword->SetPosition({10.0f, 20.0f});
  Shoot(*sword);
  Shoot(*sword);  // still held: no second cut
  ASSERT_EQ(spawned.size(), 1u);
  GameObject* blade = spawned[0];
  EXPECT_EQ(sword->GetLiveObjects(), spawned);

  sword->SetPosition({300.0f, 40.0f});
  sword->SetAngle(1.0f);
  // Moving the weapon alone is not enough: its Update passes the muzzle on to the blade. The world
  // position is read after a frame of the core.
  sword->Update(0.01f);
  core.Frame();
  rendering::Transform* transform = blade->GetTransform();
  EXPECT_EQ(transform->GetWorldPosition(), glm::vec2(300.0f, 40.0f));
  EXPECT_FLOAT_EQ(transform->GetWorldAngle(), 1.0f);

  // Released and pressed again before the blade is gone: no second blade.
  Release(*sword);
  // The blade is marked to end but still exists until the next frame, and the sword still counts
  // it as live. That is why the press that follows makes no second blade.
  EXPECT_TRUE(blade->IsShuttingDown());
  Shoot(*sword);
  EXPECT_EQ(spawned.size(), 1u);
  core.Frame();
  EXPECT_TRUE(sword->GetLiveObjects().empty());

  // The press before this one is still held, so a release is needed before the sword can cut
  // again.
  Release(*sword);
  Shoot(*sword);
  ASSERT_EQ(spawned.size(), 2u);
  GameObject* second = spawned[1];
  EXPECT_EQ(sword->GetLiveObjects(), std::vector<GameObject*>{second});
  // A dropped sword takes its blade along.
  sword.reset();
  // Destroying the sword ends its blade, but the object remains until the next frame, so the
  // pointer may still be read here.
  EXPECT_TRUE(second->IsShuttingDown());
  core.Frame();
  EXPECT_EQ(core.GetGameObjectList().FindGameObjectByName("TestBlade"), nullptr);
}

// --- lifetimes ---------------------------------------------------------------------------

// Shots outlive their weapon and the weapon outlives shots; neither side is
// reached after it is gone (the sanitizer sees a stale listener).
TEST_F(Weapons, ShotsAndWeaponMayEndInEitherOrder) {
  // Ends the two sides in both orders: first shots go while the weapon lives, then the weapon goes
  // while shots live.
  auto weapon = Make("rifle", "TestBullet", kKnockBack);
  for (int i = 0; i < 3; ++i) Shoot(*weapon);
  ASSERT_EQ(spawned.size(), 3u);
  core.Frame();
  core.Remove(spawned[0]);
  core.Remove(spawned[2]);
  core.Frame();
  // The weapon has dropped the two removed shots by itself. From here on spawned[0] and spawned[2]
  // point to objects that are gone and must not be used.
  EXPECT_EQ(weapon->GetLiveObjects(), std::vector<GameObject*>{spawned[1]});

  Shoot(*weapon);
  // Leaves two shots alive, spawned[1] and the new spawned[3]. Their removal below must not reach
  // back to the destroyed weapon.
  weapon.reset();
  core.Frame();
  core.Remove(spawned[1]);
  core.Remove(spawned[3]);
  core.Frame();
  EXPECT_EQ(core.GetGameObjectList().FindGameObjectByName("TestBullet"), nullptr);
}

}  // namespace
}  // namespace vantorq
