// The road of one hit on the headless game: damage components, router,
// entity stats and death, with real bodies, contacts and ray casts.

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "common/platform/runtimeerror.h"
#include "config/gamedata.h"
#include "fightfixtures.h"
#include "game/components/fight/applyeffectcomponent.h"
#include "game/components/fight/damagecomponents.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/soundevents.h"
#include "game/world/worldinfo.h"
#include "logcapture.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::TestCore;
namespace fixtures = test::fixtures;

// --- objects ------------------------------------------------------------------------

using test::fight::Body;

PropertyMap Router(bool byPosition = false, float factor = 1.0f) {
  return test::fight::RouterProperties(byPosition, factor);
}

PropertyMap Stats(float hp, bool isActor = false, bool allowKill = false) {
  return test::fight::StatsProperties(std::to_string(hp), "0", isActor, allowKill);
}

PropertyMap Damage(float damage, PropertyMap more) {
  return test::fight::DamageProperties(damage, more);
}

const PropertyMap kNoEffects = {{"applyOnContact", "<>"}, {"applyOnDealDamage", "<>"}};

// A target that can be hit: body of the role, contact handler, stats.
GameObject* Target(TestCore& core, const std::string& name, glm::vec2 at, glm::vec2 size, float hp,
                   const std::string& role = "NPC", const std::string& layer = "Npc",
                   bool isActor = false) {
  return core.Spawn(name,
                    {{"@PhysicsBodyComponent", Body(size, role, layer)},
                     {"@PhysicsContactHandler", {}},
                     {"@DamageRouterComponent", Router()},
                     {"@EntityStatsComponent", Stats(hp, isActor, true)}},
                    at);
}

float Hp(GameObject* object) { return object->GetComponent<EntityStatsComponent>()->hp; }

GameObject* Explosion(TestCore& core, glm::vec2 at, float damage, float radius,
                      const std::string& group, PropertyMap router = Router()) {
  return core.Spawn(
      "explosion",
      {{"@DamageRouterComponent", std::move(router)},
       {"@ExplodeDamageComponent", Damage(damage, {{"aoeRadius", std::to_string(radius)},
                                                   {"delayedExecution", "true"},
                                                   {"hitFixtureGroup", group},
                                                   {"resetVelocity", "false"}})}},
      at);
}

GameObject* HitRay(TestCore& core, glm::vec2 at, float damage, int maxHits,
                   PropertyMap router = Router()) {
  return core.Spawn(
      "ray",
      {{"@DamageRouterComponent", std::move(router)},
       {"@ApplyEffectComponent", kNoEffects},
       {"@HitRayDamageComponent", Damage(damage, {{"length", "1000"},
                                                  {"maxHits", std::to_string(maxHits)},
                                                  {"visualRayObject", "[RayVisual]"},
                                                  {"hitFixtureGroup", "takesDamage"}})}},
      at);
}

// A small projectile of the ActorBullet layer that overlaps what is at `at`.
GameObject* Bullet(TestCore& core, glm::vec2 at, float damage, const std::string& aoeRadius,
                   const PropertyMap& effects = kNoEffects) {
  return core.Spawn("bullet",
                    {{"@PhysicsBodyComponent", Body({8, 8}, "BULLET", "ActorBullet")},
                     {"@PhysicsContactHandler", {}},
                     {"@ApplyEffectComponent", effects},
                     {"@DamageRouterComponent", Router()},
                     {"@BulletDamageComponent", Damage(damage, {{"aoeRadius", aoeRadius},
                                                                {"maxHits", "1"},
                                                                {"disableBodyAfterHit", "true"},
                                                                {"hitFixtureGroup", "takesDamage"},
                                                                {"resetVelocity", "false"}})}},
                    at);
}

void Fire(GameObject* shot, GameObject* shooter) {
  SetAttackResultReceiverObject receiver;
  receiver.object = shooter;
  shot->PostEvent(receiver);
}

// --- recording ------------------------------------------------------------------------

// Names of the events of the watched types, in the order they reached any
// of the watched objects.
class OrderLog {
 public:
  template <typename E>
  void Watch(GameObject* object, const std::string& name) {
    watchers_.push_back(std::make_unique<Watcher<E>>(object, name, &entries));
  }
  std::vector<std::string> entries;

 private:
  struct WatcherBase {
    virtual ~WatcherBase() = default;
  };
  template <typename E>
  struct Watcher : WatcherBase {
    Watcher(GameObject* object, std::string name, std::vector<std::string>* log)
        : name(std::move(name)),
          log(log),
          connection(object->GetEventQueue().Connect(this, &Watcher::On)) {}
    void On(const E&) { log->push_back(name); }
    std::string name;
    std::vector<std::string>* log;
    eventsystem::ScopedConnection connection;
  };
  std::vector<std::unique_ptr<WatcherBase>> watchers_;
};

template <typename E>
using Recorder = test::EventRecorder<E>;

using GuiRecorder = test::GlobalEventRecorder<GuiHitpointsChanged>;

// Keeps its object in the world when it dies.
class KeepAlive {
 public:
  explicit KeepAlive(GameObject* object)
      : connection_(object->GetEventQueue().Connect(this, &KeepAlive::On)) {}
  void On(const EntityDiedEvent& event) { *event.keepAlive = true; }

 private:
  eventsystem::ScopedConnection connection_;
};

// What a bullet's body looks like when its object starts to shut down.
class SpentBullet {
 public:
  explicit SpentBullet(GameObject* bullet)
      : body_(bullet->GetComponent<PhysicsBodyComponent>()),
        connection_(bullet->GetEventQueue().Connect(this, &SpentBullet::On)) {}
  void On(const StartGameObjectShutdown&) {
    masks.push_back(body_->body->GetFixtureList()->GetFilterData().maskBits);
    contactsDisabled = body_->userData.contactsDisabled;
  }
  std::vector<int> masks;
  bool contactsDisabled = false;

 private:
  PhysicsBodyComponent* body_;
  eventsystem::ScopedConnection connection_;
};

// --- scenarios ------------------------------------------------------------------------

void BulletHitsDummy(TestCore& core) {
  GameObject* shooter = core.Spawn("shooter", {{"@DamageRouterComponent", Router()}}, {-500, 0});
  GameObject* dummy = Target(core, "dummy", {100, 0}, {40, 40}, 10.0f);
  // The bullet overlaps the dummy: the first step reports the contact.
  GameObject* bullet = Bullet(core, {96, 16}, 15.0f, "0",
                              {{"applyOnContact", "<>"}, {"applyOnDealDamage", "<Burn>"}});
  // The weapon hands the shooter's stats over, then names the shooter.
  statsystem::AttackStats shooterStats;
  shooterStats.armorPenetration = 3.0f;
  bullet->PostEvent(
      SetBaseStatsEvent::Make(statsystem::StatsKind::Attack, shooterStats, /*replace=*/false));
  Fire(bullet, shooter);

  OrderLog order;
  order.Watch<WWiseSetRTPC>(dummy, "rtpc");
  order.Watch<WWisePlayEvent>(dummy, "sound");
  order.Watch<HitpointsChangeEvent>(dummy, "hitpoints");
  order.Watch<ReceivedDamageEvent>(dummy, "damage");
  order.Watch<AddEffectEvent>(dummy, "effect");
  order.Watch<EntityDiedEvent>(dummy, "died");
  order.Watch<BulletDeltDamageTo>(shooter, "shooter:delt");
  order.Watch<AttackResultMessage>(shooter, "shooter:result");
  order.Watch<EntityKilled>(shooter, "shooter:killed");
  order.Watch<BulletMissed>(shooter, "shooter:missed");
  Recorder<AttackResultMessage> results(shooter);
  Recorder<AttackMessage> attacks(dummy);
  SafeGameObjectPtr dummyWatch(dummy);
  SafeGameObjectPtr bulletWatch(bullet);
  SpentBullet spent(bullet);
  core.Frame();

  EXPECT_EQ(order.entries, (std::vector<std::string>{"shooter:delt", "effect", "rtpc", "rtpc",
                                                     "sound", "hitpoints", "damage",
                                                     "shooter:result", "died", "shooter:killed"}));
  ASSERT_EQ(attacks.events.size(), 1u);
  EXPECT_EQ(attacks.events[0].receiver, shooter);
  EXPECT_FLOAT_EQ(attacks.events[0].attack.armorPenetration, 3.0f);
  ASSERT_EQ(results.events.size(), 1u);
  EXPECT_EQ(results.events[0].target, dummy);
  EXPECT_FLOAT_EQ(results.events[0].damage, 15.0f);
  EXPECT_FLOAT_EQ(results.events[0].dealt, 10.0f);
  EXPECT_FLOAT_EQ(results.events[0].hp, 0.0f);
  EXPECT_TRUE(results.events[0].killed);
  EXPECT_EQ(results.events[0].attackKind, AttackKind::Bullet);
  // The spent bullet collided with nothing and reported no more contacts
  // when it started its shutdown.
  ASSERT_EQ(spent.masks.size(), 1u);
  EXPECT_EQ(spent.masks[0], 0);
  EXPECT_TRUE(spent.contactsDisabled);
  core.Frames(2);
  EXPECT_FALSE(dummyWatch) << "the dead dummy leaves the world";
  EXPECT_FALSE(bulletWatch) << "the spent bullet shuts down";
  EXPECT_EQ(std::count(order.entries.begin(), order.entries.end(), "shooter:missed"), 0);
}

void BulletIntoWallIsMissed(TestCore& core) {
  core.AddWall({{90, -100}, {110, 100}});
  GameObject* shooter = core.Spawn("shooter", {{"@DamageRouterComponent", Router()}}, {-500, 0});
  GameObject* bullet = Bullet(core, {96, 16}, 15.0f, "0");
  Fire(bullet, shooter);
  Recorder<BulletMissed> missed(shooter);
  core.Frames(3);
  EXPECT_EQ(missed.events.size(), 1u) << "a wall contact ends the bullet without a hit";
}

void KillKeptByListener(TestCore& core) {
  GameObject* shooter = core.Spawn("shooter", {{"@DamageRouterComponent", Router()}}, {-500, 0});
  GameObject* player = Target(core, "player", {200, 80}, {40, 40}, 5.0f, "NPC", "Npc", true);
  KeepAlive keep(player);
  core.DispatchGlobalEvents();  // what earlier tests of the process left queued
  GuiRecorder gui;
  Recorder<EntityKilled> kills(shooter);
  Fire(HitRay(core, {0, 100}, 8.0f, 1), shooter);
  core.DispatchGlobalEvents();
  EXPECT_EQ(Hp(player), 0.0f);
  EXPECT_TRUE(player->GetComponent<EntityStatsComponent>()->dead);
  EXPECT_EQ(kills.events.size(), 1u);
  ASSERT_EQ(gui.events.size(), 1u) << "the player's hit points go to the interface";
  EXPECT_FLOAT_EQ(gui.events[0].previousHitpoints, 5.0f);
  EXPECT_FLOAT_EQ(gui.events[0].hitpoints, 0.0f);

  // Dead: a second hit changes nothing and posts nothing, a kill request says "not removed".
  Recorder<HitpointsChangeEvent> changes(player);
  Fire(HitRay(core, {0, 100}, 8.0f, 1), shooter);
  EXPECT_TRUE(changes.events.empty());
  bool removed = true;
  RequestKillEntity kill;
  kill.removed = &removed;
  player->PostEvent(kill);
  EXPECT_FALSE(removed);
  SafeGameObjectPtr watch(player);
  core.Frames(2);
  EXPECT_TRUE(watch) << "kept alive by the listener";
}

void ExplosionWallAndLargeBody(TestCore& core) {
  // Centre (0, 0), radius 100.
  GameObject* shooter = Target(core, "shooter", {30, 30}, {20, 20}, 100.0f);
  GameObject* near = Target(core, "near", {10, -10}, {20, 20}, 100.0f);
  core.AddWall({{-40, -100}, {-30, 50}});
  GameObject* shadowed = Target(core, "shadowed", {-80, -10}, {20, 20}, 100.0f);
  // A long body whose nearest edge is 60 px away while every vertex is beyond 200 px.
  GameObject* large = Target(core, "large", {-200, 60}, {400, 20}, 100.0f);
  GameObject* blast = Explosion(core, {0, 0}, 10.0f, 100.0f, "takesDamage");
  Fire(blast, shooter);  // the receiver is known; a delayed explosion waits
  Recorder<RequestAttackEvent> requests(blast);
  EXPECT_TRUE(requests.events.empty());
  blast->PostEvent(UseObjectEvent());

  EXPECT_FLOAT_EQ(Hp(near), 90.0f) << "an edge within 20 px: full damage";
  EXPECT_FLOAT_EQ(Hp(shadowed), 100.0f) << "every vertex in reach is behind the wall";
  const float falloff = 1.0f / (20.0f * 0.4f * 0.4f * 0.4f + 1.0f);
  EXPECT_NEAR(Hp(large), 100.0f - 10.0f * falloff, 1e-3f) << "in reach by its edge";
  EXPECT_FLOAT_EQ(Hp(shooter), 100.0f) << "the shooter is spared";
  ASSERT_EQ(requests.events.size(), 2u);
  for (const auto& request : requests.events) EXPECT_EQ(request.attackKind, AttackKind::Explosion);

  // Every use explodes again.
  blast->PostEvent(UseObjectEvent());
  EXPECT_FLOAT_EQ(Hp(near), 80.0f);
}

// A victim with a vertex in reach is judged by its vertices alone: every
// vertex in reach behind a wall, nothing and no kick, even when another part
// of its outline is in sight. Centre (0, 0), radius 100.
void ExplosionJudgesByTheVerticesInReach(TestCore& core) {
  // A tall post whose top-left corner (30, 90) is the only vertex in reach,
  // hidden by a pillar, while its left side at (30, 0) is in plain sight.
  GameObject* post = Target(core, "post", {30, -200}, {20, 290}, 100.0f);
  core.AddWall({{10, 25}, {20, 60}});
  Recorder<ApplyPhysicsKickEvent> kicks(post);
  GameObject* blast =
      core.Spawn("explosion",
                 {{"@DamageRouterComponent", Router()},
                  {"@ExplodeDamageComponent", Damage(10.0f, {{"throwBack", "2"},
                                                             {"aoeRadius", "100"},
                                                             {"delayedExecution", "true"},
                                                             {"hitFixtureGroup", "takesDamage"},
                                                             {"resetVelocity", "false"}})}},
                 {0, 0});
  blast->PostEvent(UseObjectEvent());
  EXPECT_FLOAT_EQ(Hp(post), 100.0f);
  EXPECT_TRUE(kicks.events.empty());
  // Without the pillar the corner is seen: full damage, and a kick.
  GameObject* open = Target(core, "open", {-50, -200}, {20, 290}, 100.0f);
  Recorder<ApplyPhysicsKickEvent> openKicks(open);
  blast->PostEvent(UseObjectEvent());
  EXPECT_LT(Hp(open), 100.0f);
  EXPECT_EQ(openKicks.events.size(), 1u);
  EXPECT_FLOAT_EQ(Hp(post), 100.0f);
}

// A radius below 0 is reported and reaches nothing; so does a radius of 0,
// even from inside a body (its falloff would be 0 / 0).
void ExplosionsWithoutReach(TestCore& core) {
  GameObject* target = Target(core, "target", {-20, -20}, {40, 40}, 100.0f);
  for (const char* radius : {"-5", "0"}) {
    SCOPED_TRACE(radius);
    test::LogCapture log;
    core.Spawn("explosion",
               {{"@DamageRouterComponent", Router()},
                {"@ExplodeDamageComponent", Damage(10.0f, {{"aoeRadius", radius},
                                                           {"delayedExecution", "true"},
                                                           {"hitFixtureGroup", "takesDamage"},
                                                           {"resetVelocity", "false"}})}},
               {0, 0})
        ->PostEvent(UseObjectEvent());
    EXPECT_FLOAT_EQ(Hp(target), 100.0f);
    EXPECT_EQ(log.Contains("invalid aoe radius"), radius[0] == '-');
  }
}

void HitRayThroughSeveral(TestCore& core) {
  GameObject* shooter = core.Spawn("shooter", {{"@DamageRouterComponent", Router()}}, {-500, 0});
  GameObject* a = Target(core, "a", {200, 80}, {40, 40}, 100.0f);
  GameObject* b = Target(core, "b", {400, 80}, {40, 40}, 100.0f);
  GameObject* c = Target(core, "c", {600, 80}, {40, 40}, 100.0f);
  GameObject* ray = HitRay(core, {0, 100}, 7.0f, 2);
  Recorder<RayContact> contacts(ray);
  Recorder<BulletMissed> missed(shooter);
  Fire(ray, shooter);
  EXPECT_FLOAT_EQ(Hp(a), 93.0f);
  EXPECT_FLOAT_EQ(Hp(b), 93.0f);
  EXPECT_FLOAT_EQ(Hp(c), 100.0f) << "the ray stops after maxHits objects";
  ASSERT_EQ(contacts.events.size(), 2u);
  EXPECT_EQ(contacts.events[0].object, a);
  EXPECT_NEAR(contacts.events[1].point.x, 400.0f, 0.5f);
  EXPECT_TRUE(missed.events.empty());

  // A second receiver event fires a second shot.
  Fire(ray, shooter);
  EXPECT_FLOAT_EQ(Hp(a), 86.0f);

  // A wall first: no damage, one wall contact, a miss.
  core.AddWall({{100, 0}, {120, 200}});
  contacts.events.clear();
  Fire(ray, shooter);
  EXPECT_FLOAT_EQ(Hp(a), 86.0f);
  ASSERT_EQ(contacts.events.size(), 1u);
  EXPECT_EQ(contacts.events[0].object, nullptr);
  EXPECT_EQ(contacts.events[0].role, FixtureID::WALL);
  EXPECT_EQ(missed.events.size(), 1u);
}

void HitScanFan(TestCore& core) {
  GameObject* shooter = core.Spawn("shooter", {{"@DamageRouterComponent", Router()}}, {-500, 0});
  // Two bodies one behind the other, tall enough for every ray of the fan.
  GameObject* front = Target(core, "front", {300, -100}, {20, 400}, 1000.0f);
  GameObject* back = Target(core, "back", {400, -100}, {20, 400}, 1000.0f);
  GameObject* fan = core.Spawn(
      "fan",
      {{"@DamageRouterComponent", Router()},
       {"@ApplyEffectComponent", kNoEffects},
       {"@HitScanDamageComponent",
        Damage(
            50.0f,
            {{"length", "1000"}, {"rayCount", "5"}, {"spread", "0.4"}, {"penetration", "1000"}})}},
      {0, 100});
  Recorder<RequestAttackEvent> requests(fan);
  Recorder<PolygonContact> clusters(fan);
  Fire(fan, shooter);

  // Each ray adds (1/5) d / (H/D + 1) with H its distance to the face.
  auto expected = [](float x) {
    float sum = 0.0f;
    for (int i = 0; i < 5; ++i) {
      const float alpha = 0.2f - 0.4f / 5.0f * static_cast<float>(i);
      const float h = x / std::cos(alpha);
      sum += 0.2f * 50.0f / (h / 1032.0f + 1.0f);
    }
    return sum;
  };
  ASSERT_EQ(requests.events.size(), 2u) << "one attack per struck object";
  EXPECT_NEAR(1000.0f - Hp(front), expected(300.0f), 0.05f);
  EXPECT_NEAR(1000.0f - Hp(back), expected(400.0f), 0.05f);
  // First impacts about 24 px apart along the face: each joins the cluster
  // of its neighbour, so one cluster at their mean.
  ASSERT_EQ(clusters.events.size(), 1u);
  EXPECT_NEAR(clusters.events[0].point.x, 300.0f, 0.5f);
  // The fan is not centred on the aim: rays at +0.2 ... -0.12.
  float meanY = 0.0f;
  for (int i = 0; i < 5; ++i)
    meanY += 300.0f * std::tan(0.2f - 0.08f * static_cast<float>(i)) / 5.0f;
  EXPECT_NEAR(clusters.events[0].point.y, 100.0f + meanY, 0.5f);

  // Penetration 0 strikes nothing.
  GameObject* blunt = core.Spawn(
      "blunt",
      {{"@DamageRouterComponent", Router()},
       {"@ApplyEffectComponent", kNoEffects},
       {"@HitScanDamageComponent",
        Damage(50.0f,
               {{"length", "1000"}, {"rayCount", "5"}, {"spread", "0.4"}, {"penetration", "0"}})}},
      {0, 100});
  Recorder<BulletMissed> missed(shooter);
  const float before = Hp(front);
  Fire(blunt, shooter);
  EXPECT_FLOAT_EQ(Hp(front), before);
  EXPECT_EQ(missed.events.size(), 1u);
}

void FriendlyFireExcluded(TestCore& core) {
  GameObject* shooter = core.Spawn("shooter", {{"@DamageRouterComponent", Router()}}, {-500, 0});
  GameObject* player = Target(core, "player", {10, -10}, {20, 20}, 100.0f, "ACTOR", "Actor");
  GameObject* enemy = Target(core, "enemy", {-30, -10}, {20, 20}, 100.0f);
  GameObject* blast = Explosion(core, {0, 0}, 10.0f, 100.0f, "takesDamageNotActor");
  Fire(blast, shooter);
  blast->PostEvent(UseObjectEvent());
  EXPECT_FLOAT_EQ(Hp(player), 100.0f) << "the player's robot is not in the group";
  EXPECT_FLOAT_EQ(Hp(enemy), 90.0f);
  // Instant shots never strike the ACTOR role: the ray passes the player.
  GameObject* ahead = Target(core, "ahead", {300, -10}, {20, 20}, 100.0f);
  Fire(HitRay(core, {-100, 0}, 5.0f, 0), shooter);
  EXPECT_FLOAT_EQ(Hp(player), 100.0f);
  EXPECT_FLOAT_EQ(Hp(ahead), 95.0f);
}

void DifficultyScalesDamage(TestCore& core) {
  // The core has read the run's difficulty, as the game does before it builds
  // anything: the default level scales enemy damage from 1 at the level's
  // start to 2 at its end.
  ASSERT_EQ(config::globalGamedata.damage.levelRange, glm::vec2(1.0f, 2.0f));
  WorldInfo info;
  info.levelLength = 500;
  core.SetWorldInfo(info);
  GameObject* dummy = Target(core, "dummy", {600, 80}, {40, 40}, 100.0f);
  // The shot starts at the level's end.
  Fire(HitRay(core, {500, 100}, 4.0f, 1, Router(true)), dummy);
  EXPECT_FLOAT_EQ(Hp(dummy), 92.0f);
  const config::DifficultyFactor saved = config::globalGamedata.damage;
  config::globalGamedata.damage.curve = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  config::globalGamedata.damage.levelRange = {1.0f, 3.0f};
  info.levelLength = 1000;
  core.SetWorldInfo(info);
  // Half-way through the level: scale (1 - 0.5) x 1 + 0.5 x 3 = 2.
  Fire(HitRay(core, {500, 100}, 4.0f, 1, Router(true)), dummy);
  EXPECT_FLOAT_EQ(Hp(dummy), 84.0f);
  // A fixed factor when the position does not count.
  Fire(HitRay(core, {500, 100}, 4.0f, 1, Router(false, 1.5f)), dummy);
  EXPECT_FLOAT_EQ(Hp(dummy), 78.0f);
  // A world without length: the position divided by 0 is an infinity that the
  // curve clamps, the end's scale 3 beyond the start, the start's 1 before it.
  info.levelLength = 0;
  core.SetWorldInfo(info);
  Fire(HitRay(core, {500, 100}, 4.0f, 1, Router(true)), dummy);
  EXPECT_FLOAT_EQ(Hp(dummy), 66.0f);
  Fire(HitRay(core, {-100, 100}, 4.0f, 1, Router(true)), dummy);
  EXPECT_FLOAT_EQ(Hp(dummy), 62.0f);
  config::globalGamedata.damage = saved;
}

// Releases every other victim at once when its object dies, as a death that
// takes its neighbours with it would.
class ReleaseOthers {
 public:
  ReleaseOthers(TestCore& core, GameObject* own, std::vector<SafeGameObjectPtr>* all)
      : core_(core),
        own_(own),
        all_(all),
        connection_(own->GetEventQueue().Connect(this, &ReleaseOthers::On)) {}
  void On(const EntityDiedEvent& event) {
    *event.keepAlive = true;
    for (SafeGameObjectPtr& other : *all_) {
      if (!other || other.Get() == own_) continue;
      std::unique_ptr<GameObject> gone = core_.GetGameObjectList().ReleaseGameObject(other.Get());
      gone.reset();
    }
  }

 private:
  TestCore& core_;
  GameObject* own_;
  std::vector<SafeGameObjectPtr>* all_;
  eventsystem::ScopedConnection connection_;
};

void VictimsDestroyedMidHit(TestCore& core) {
  std::vector<SafeGameObjectPtr> victims;
  std::vector<std::unique_ptr<ReleaseOthers>> listeners;
  for (int i = 0; i < 3; ++i) {
    GameObject* v = Target(core, "v" + std::to_string(i), {10.0f + 25.0f * i, -10}, {20, 20}, 5.0f);
    victims.emplace_back(v);
  }
  for (auto& v : victims)
    listeners.push_back(std::make_unique<ReleaseOthers>(core, v.Get(), &victims));
  GameObject* blast = Explosion(core, {0, 0}, 50.0f, 200.0f, "takesDamage");
  blast->PostEvent(UseObjectEvent());
  int alive = 0;
  for (auto& v : victims) alive += v ? 1 : 0;
  EXPECT_EQ(alive, 1) << "the first to die took the others along; none was touched after";

  // The same on a ray through a row.
  victims.clear();
  listeners.clear();
  for (int i = 0; i < 3; ++i) {
    victims.emplace_back(
        Target(core, "r" + std::to_string(i), {200.0f + 100.0f * i, 280}, {40, 40}, 5.0f));
  }
  for (auto& v : victims)
    listeners.push_back(std::make_unique<ReleaseOthers>(core, v.Get(), &victims));
  Fire(HitRay(core, {0, 300}, 50.0f, 0), nullptr);
  alive = 0;
  for (auto& v : victims) alive += v ? 1 : 0;
  EXPECT_EQ(alive, 1);

  // A victim whose death takes its shooter along: the shooter hears of the
  // hit, and of the kill no more.
  victims.clear();
  listeners.clear();
  GameObject* shooter = Target(core, "taken", {-500, 900}, {20, 20}, 100.0f);
  GameObject* prey = Target(core, "prey", {300, 580}, {40, 40}, 5.0f);
  victims.emplace_back(shooter);
  victims.emplace_back(prey);
  listeners.push_back(std::make_unique<ReleaseOthers>(core, prey, &victims));
  Fire(HitRay(core, {0, 600}, 50.0f, 0), shooter);
  EXPECT_FALSE(victims[0]);
  EXPECT_TRUE(victims[1]);
  EXPECT_TRUE(prey->GetComponent<EntityStatsComponent>()->dead);
}

// A rocket explodes over an area when it touches a wall: the dummies in
// reach are hit and the shooter is told of each; the shooter is spared.
void RocketAreaHitOnContact(TestCore& core) {
  core.AddWall({{100, -100}, {120, 100}});
  GameObject* shooter = Target(core, "shooter", {60, -60}, {20, 20}, 100.0f);
  GameObject* above = Target(core, "above", {70, 40}, {20, 20}, 100.0f);
  GameObject* far = Target(core, "far", {-300, 0}, {20, 20}, 100.0f);
  GameObject* rocket = Bullet(core, {96, 0}, 30.0f, "80");
  Fire(rocket, shooter);
  Recorder<BulletDeltDamageTo> delt(shooter);
  Recorder<BulletMissed> missed(shooter);
  core.Frame();
  EXPECT_LT(Hp(above), 100.0f);
  EXPECT_FLOAT_EQ(Hp(far), 100.0f);
  EXPECT_FLOAT_EQ(Hp(shooter), 100.0f);
  ASSERT_EQ(delt.events.size(), 1u);
  EXPECT_EQ(delt.events[0].target, above);
  core.Frames(2);
  EXPECT_TRUE(missed.events.empty());
}

// Area damage measures polygons only: a round victim is skipped with a warning.
void ExplosionSkipsCircles(TestCore& core) {
  PropertyMap round = fixtures::Body("CircleBody", "b2_dynamicBody", "<>", "NPC", "Npc");
  round["gravityScale"] = "0";
  GameObject* ball = core.Spawn("ball",
                                {{"@PhysicsBodyComponent", round},
                                 {"@PhysicsContactHandler", {}},
                                 {"@DamageRouterComponent", Router()},
                                 {"@EntityStatsComponent", Stats(100.0f)}},
                                {30, 0});
  test::LogCapture log;
  Explosion(core, {0, 0}, 10.0f, 100.0f, "takesDamage")->PostEvent(UseObjectEvent());
  EXPECT_FLOAT_EQ(Hp(ball), 100.0f);
  EXPECT_TRUE(log.Contains("fixture has invalid shape (0) for aoe damage, skipping"));
}

// The shipped demo objects: a piercing ray through two dummies, a bullet into a third.
void ShippedDemoObjects(TestCore& core) {
  core.LoadDefinitions(
      test::ReadWholeFile(test::SourceDir() / "assets/config/entity/combat/damage.vscm"));
  GameObject* shooter = core.Spawn("shooter", {{"@DamageRouterComponent", Router()}}, {-500, 0});
  GameObject* first = core.Create("TargetDummy", {200, 0});
  GameObject* second = core.Create("TargetDummy", {400, 0});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Fire(core.Create("PiercingRay", {0, 40}), shooter);
  EXPECT_FLOAT_EQ(Hp(first), 85.0f);
  EXPECT_FLOAT_EQ(Hp(second), 85.0f);
  GameObject* third = core.Create("TargetDummy", {-200, 200});
  Recorder<AttackResultMessage> results(shooter);
  Fire(core.Create("Bullet", {-300, 240}), shooter);  // flies right, into the third dummy
  core.Frames(30);
  ASSERT_EQ(results.events.size(), 1u);
  EXPECT_EQ(results.events[0].target, third);
  EXPECT_GE(results.events[0].damage, 8.0f);
  EXPECT_LE(results.events[0].damage, 12.0f);
}

struct Scenario {
  const char* name;
  std::function<void(TestCore&)> run;
};

void PrintTo(const Scenario& value, std::ostream* os) { *os << value.name; }

class DamageChain : public ::testing::TestWithParam<Scenario> {};

TEST_P(DamageChain, Scenario) {
  TestCore core;
  GetParam().run(core);
}

INSTANTIATE_TEST_SUITE_P(
    Headless, DamageChain,
    ::testing::Values(Scenario{"BulletHitsDummy", BulletHitsDummy},
                      Scenario{"BulletIntoWallIsMissed", BulletIntoWallIsMissed},
                      Scenario{"KillKeptByListener", KillKeptByListener},
                      Scenario{"ExplosionWallAndLargeBody", ExplosionWallAndLargeBody},
                      Scenario{"ExplosionJudgesByTheVerticesInReach",
                               ExplosionJudgesByTheVerticesInReach},
                      Scenario{"ExplosionsWithoutReach", ExplosionsWithoutReach},
                      Scenario{"HitRayThroughSeveral", HitRayThroughSeveral},
                      Scenario{"HitScanFan", HitScanFan},
                      Scenario{"FriendlyFireExcluded", FriendlyFireExcluded},
                      Scenario{"DifficultyScalesDamage", DifficultyScalesDamage},
                      Scenario{"VictimsDestroyedMidHit", VictimsDestroyedMidHit},
                      Scenario{"RocketAreaHitOnContact", RocketAreaHitOnContact},
                      Scenario{"ExplosionSkipsCircles", ExplosionSkipsCircles},
                      Scenario{"ShippedDemoObjects", ShippedDemoObjects}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantorq
