#pragma once
// The voice boss. It sleeps (FrozenAction), bullet-proof, until the level
// sends it "wakeup"; once its wake-up animation has ended the attack selector
// picks one of six attacks at random, never the same one twice in a row, and
// pushes the attack with a teleport behind it: the teleport runs first and
// takes the boss to one of the level's teleport targets (the stealth attack:
// onto the player), then the attack runs. When the attack leaves the list
// the selector picks the next one. The shield outlives its own attack: after
// its animation it holds no lane and circles the boss until every shield
// object is destroyed. Its death (DeathAction) opens the doors and clears the
// list. Once the player is gone the selector ends; WinAction, at the front
// from the start, plays when nothing behind it holds lane 1 any more (a
// teleport pushed for a player already gone waits for good).
//
// Positions are world pixels. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "common/tween/tween.h"
#include "game/enemies/common/enemyframe.h"
#include "physics/physicsqueries.h"
#include "util/random/easyrandom.h"

namespace vantorq {

class EntityStatsComponent;
struct CustomUserEvent;

namespace rendering {
class Transform;
}

namespace enemy::voice {

class VoiceActionBase : public ActionBase {};

// A (minimum, maximum) pair of the definition.
template <typename T>
struct Bounds {
  T min{};
  T max{};
};

struct ContextData : BaseContext {
  std::vector<std::string> attackAnimations;  // never empty
  std::string winAnimation;
  std::string deathAnimation;
  std::string wakeupAnimation;
  std::string healAnimation;
  float healAmount = 0.0f;    // share of the maximum hit points per tick
  float healTickRate = 1.0f;  // seconds between ticks, above 0
  std::string rocketStormAnimation;
  float rocketStormHeigth = 0.0f;
  float rocketStormWidth = 0.0f;  // not negative
  float rocketStormRocketCount = 0.0f;
  float rocketStormDirectionVariance = 0.0f;  // radians, not negative
  float rocketStormSpawnSpeed = 0.0f;
  std::string rocketStormObject;
  std::string shieldAnimation;
  std::string shieldObject;
  float shieldObjectAmount = 0.0f;
  float shieldCircleSize = 0.0f;
  glm::vec2 shieldCircleOffset{0.0f, 0.0f};
  float shieldRotationSpeed = 0.0f;  // radians per second
  std::string orbitalLaserAnimation;
  std::string orbitaLaserObject;
  float oribtalLaserWidth = 0.0f;  // not negative
  Bounds<std::int32_t> oribtalLaserAmount;
  Bounds<float> oribtalLaserCreateDelay;
  Bounds<float> oribtalLaserSpeed;  // above 0
  Bounds<float> oribtalLaserDuration;
  std::string stealthAttackAnimation;
  std::string stealthAttackTeleportAnimation;
  std::string teleportAnimation;
  std::vector<glm::vec2> teleportTargets;  // collected once the world is built
  glm::vec2 lastTeleportPosition{0.0f, 0.0f};
  std::vector<std::string> activateOnWakeupObjects;
  bool dead = false;  // set by the death: a pending teleport moves nothing then
};

// Refuses settings the attacks cannot work with (an empty animation list, a
// heal tick rate of 0 or less, a range whose minimum lies above its maximum,
// a negative width or variance, a laser speed of 0 or less); the message
// names the setting.
void CheckSettings(const ContextData& context);

struct Sounds {
  static constexpr std::uint32_t kWakeup = 0x5175b603u;
  static constexpr std::uint32_t kDeath = 0xc789ecc1u;
  static constexpr std::uint32_t kStateGroup = 0xdd830edbu;
  static constexpr std::uint32_t kDeathState = 0xeaf84ba7u;
  static constexpr std::uint32_t kStealthTeleport = 0x1080277eu;
  static constexpr std::uint32_t kTeleport = 0x32fe6995u;
  static constexpr std::uint32_t kHealStart = 0xd3fd57dau;
  static constexpr std::uint32_t kHealEnd = 0xdeeb59ebu;
  static constexpr std::uint32_t kRocketStorm = 0x7b4bd457u;
  static constexpr std::uint32_t kShield = 0xe3d2e09fu;
  static constexpr std::uint32_t kOrbitalLaser = 0x345b533bu;
};

// An index in [0, count) other than `last` while there is another one to
// take; every other index is equally likely. `last` at or past `count`
// excludes nothing.
std::size_t DrawOtherIndex(std::size_t count, std::size_t last, random::Engine& engine);
// A target whose position differs from `last`, each such target equally
// likely; when every target stands at `last`, one of them. The targets must
// not be empty.
glm::vec2 DrawTeleportTarget(const std::vector<glm::vec2>& targets, glm::vec2 last,
                             random::Engine& engine);

using List = actionlist::ActionListActionInterface<VoiceActionBase>;

template <typename X>
class Action : public DefaultEnemyAction<VoiceActionBase, ContextData, X> {
 public:
  Action(List* list, ContextData* context, std::string name, int lanes = 1, int blocking = 1)
      : DefaultEnemyAction<VoiceActionBase, ContextData, X>(list, context, std::move(name), lanes,
                                                            blocking) {}
};

class FrozenAction : public Action<FrozenAction> {
 public:
  FrozenAction(List* list, ContextData* context);
  void HandleTimelineEvent(const SpineTimelineEvent& event);
  void HandleUserEvent(const CustomUserEvent& event);

  bool IsWoken() const { return woken; }

 private:
  bool woken = false;
};

// The whole death happens in the constructor; it never finishes.
class DeathAction : public Action<DeathAction> {
 public:
  DeathAction(List* list, ContextData* context);
  void HandleTimelineEvent(const SpineTimelineEvent& event);
};

class WinAction : public Action<WinAction> {
 public:
  WinAction(List* list, ContextData* context) : Action(list, context, "Win") {}
  void OnActivated() override;
};

// The six attacks by id: 0 plain, 1 rocket storm, 2 orbital laser, 3 shield,
// 4 heal, 5 stealth.
class AttackSelectorAction : public Action<AttackSelectorAction> {
 public:
  static constexpr int kAttackCount = 6;

  AttackSelectorAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override;

  std::size_t GetLastIndex() const { return lastIndex; }
  // The id of the attack started last; -1 before the first.
  int GetLastAttack() const { return lastIndex < ids.size() ? ids[lastIndex] : -1; }

 private:
  std::map<int, std::function<void()>> attacks;
  std::vector<int> ids;
  std::size_t lastIndex = kAttackCount;
};

class TeleportAction : public Action<TeleportAction> {
 public:
  TeleportAction(List* list, ContextData* context, bool stealth);
  void OnActivated() override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  bool IsStealth() const { return stealth; }

 private:
  bool stealth;
  std::string animation;
};

// One animation whose events fire the boss's weapons.
class AnimationAttackAction : public Action<AnimationAttackAction> {
 public:
  AnimationAttackAction(List* list, ContextData* context, std::string animation);
  void OnActivated() override;
  void OnBlocked() override;
  void OnRemoved() override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  const std::string& GetAnimation() const { return animation; }

 private:
  std::string animation;
};

class HealAction : public Action<HealAction> {
 public:
  HealAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override;
  void OnRemoved() override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);

 private:
  float healTimer = 0.0f;
  EntityStatsComponent* stats = nullptr;  // null: nothing to heal
};

class RocketStormAction : public Action<RocketStormAction> {
 public:
  RocketStormAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  int GetRocketsSpawned() const { return rocketsSpawned; }

 private:
  float stormTime = 0.0f;
  int rocketsSpawned = 0;
  float lastSpawnTime = 0.0f;
};

class ShieldAction : public Action<ShieldAction> {
 public:
  ShieldAction(List* list, ContextData* context);
  ~ShieldAction() override;
  void OnActivated() override;
  void Update(float dt) override;
  void OnRemoved() override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  std::vector<GameObject*> GetShieldObjects() const;
  rendering::Transform* GetPivot() const { return pivot; }

 private:
  struct Entry {
    GameObject* object;
    std::uint64_t listener;
  };
  void Release();

  std::vector<Entry> shieldObjects;
  rendering::Transform* pivot = nullptr;  // owned by the boss's transform
};

// One leg of a laser's glide, in ticks of 1/10000 s.
using LaserTween = Tween<glm::vec2>;
// A leg from `from` to `to` at the speed (pixels per second, above 0).
LaserTween MakeLaserLeg(glm::vec2 from, glm::vec2 to, float speed, TweenEquation easing);

struct LaserPath {
  SafeGameObjectPtr laser;
  LaserTween path;
  glm::vec2 destination{0.0f, 0.0f};
  float speed = 0.0f;
  float lifetime = 0.0f;
  float createdAt = 0.0f;
};

class OrbitalLaserAction : public Action<OrbitalLaserAction> {
 public:
  OrbitalLaserAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override;
  void OnRemoved() override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  const std::vector<LaserPath>& GetLasers() const { return lasers; }
  float GetGroundY() const { return groundY; }
  float GetCreateDelay() const { return createDelay; }
  int GetExtraLasers() const { return extraLasers; }
  int GetLasersCreated() const { return lasersCreated; }

 private:
  glm::vec2 RandomLaserPoint();
  void SpawnLaser();

  physics::RaycastQuery floorQuery;
  float laserTime = 0.0f;
  float lastCreateTime = 0.0f;
  float groundY = 0.0f;
  float createDelay = 0.0f;
  int lasersCreated = 0;
  int extraLasers = 0;
  std::vector<LaserPath> lasers;
};

}  // namespace enemy::voice
}  // namespace vantorq
