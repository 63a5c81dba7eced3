#pragma once
// The guardian, the boss of the arena. It sleeps (FrozenAction), bullet-proof,
// until the level sends it "wakeup"; then its intro plays and, once the
// wake-up animation has ended, the attack coordinator (PhaseHandlerAction)
// chooses one attack after another from the table of the fight's phase. The
// phase follows the share of hit points lost. Each attack is a short run of
// actions pushed behind the coordinator; every action runs on lane 1 and
// blocks it, so only the one pushed last runs. Its death (DeathAction) opens
// the arena's doors and clears the list; WinAction, at the front from the
// start, plays only once the player is gone.
//
// Positions are world pixels; the body works in units of 64 pixels.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "game/enemies/common/enemyframe.h"

namespace vantorq {

class CoreInterface;
class SpineGraphicsComponent;
struct HitpointsChangeEvent;
struct CustomUserEvent;
struct SensorTouchWall;

namespace enemy::guardian {

class GuardianActionBase : public ActionBase {};

struct ContextData : BaseContext {
  std::string wakeupAnimation;
  std::string moveAnimation;
  std::string plasmaAttackAnimation;
  std::string rocketAttackAnimation;
  std::string jumpAnimation;
  std::string fallAnimation;
  float indicatorInterval = 0.0f;
  float indicatorDuration = 0.0f;
  float floatHeight = 0.0f;  // kept; the rise ends at a fixed height
  float floatTime = 0.0f;
  std::string stompAnimation;
  std::string jumpTargetObject;
  std::string jumpDmgObject;
  std::string swordSlashAnimation;
  std::string spawnerAnimation;
  std::string spawnerEvent;
  std::string spawnerObject;
  std::string spawnerIndicatorObject;
  std::string swordSpawnerAnimation;
  std::string swordSpawnerEvent;
  std::string swordSpawnerObject;
  std::string swordSpawnerSpawnBone;
  std::string rocketStormAnimation;
  std::string rocketStormEvent;
  float rocketStormSpawnDelay = 0.0f;
  float rocketStormHeigth = 0.0f;
  float rocketStormWidth = 0.0f;  // kept; the storm spreads between the bounds
  std::int32_t rocketStormRocketCount = 0;
  float rocketStormDirectionVariance = 0.0f;
  std::string rocketStormObject;
  float rocketStormSpawnSpeed = 0.0f;
  std::string winAnimation;
  std::string deathAnimation;
  std::string phaseChangeAnimation;
  std::string boundaryDoorObjectName;
  glm::vec2 leftBound{0.0f, 0.0f};   // its y is the arena's floor line
  glm::vec2 rightBound{0.0f, 0.0f};  // never left of leftBound
  std::vector<std::string> killObjectList;
  float introZoom = 1.0f;
  float introZoomDuration = 0.0f;
  float intoCameraTargetSpeed = 1.0f;
  std::vector<float> phaseBorders{0.0f};  // lost-hit-point fractions, 0 first
};

struct Sounds {
  static constexpr std::uint32_t kWakeup = 0xef16db5au;
  static constexpr std::uint32_t kDeath = 0xc789ecc1u;
  static constexpr std::uint32_t kJump = 0xb47a5309u;
  static constexpr std::uint32_t kStateGroup = 0xdd830edbu;
  static constexpr std::uint32_t kDeathState = 0xeaf84ba7u;
  static constexpr std::uint32_t kPhaseStates[3] = {0x52ec39e7u, 0x52ec39e4u, 0x52ec39e5u};
};

using List = actionlist::ActionListActionInterface<GuardianActionBase>;

// Every guardian action runs on lane 1 and blocks it.
template <typename X>
class Action : public DefaultEnemyAction<GuardianActionBase, ContextData, X> {
 public:
  Action(List* list, ContextData* context, std::string name)
      : DefaultEnemyAction<GuardianActionBase, ContextData, X>(list, context, std::move(name), 1,
                                                               1) {}
};

// The conventions the actions share.
void FaceTarget(const ContextData& context);
void SlowDown(const ContextData& context, float dt);
// Creates the entity at the position (pixels) on the layer (the boss's when
// INVALID); null when it cannot be made.
GameObject* Spawn(const ContextData& context, const std::string& type, glm::vec2 at,
                  float angle = 0.0f, int layer = -1);

// The phase for the share of hit points lost: the index of the last border
// below it (strictly), 0 at full health. `borders` begins with 0.
std::int32_t PhaseFromLost(const std::vector<float>& borders, float lost);

// One row of a phase's attack table.
struct AttackEntry {
  std::string name;
  float cooldown = 0.0f;  // seconds of game time after being chosen
  std::int32_t weight = 0;
  std::int32_t maxCount = 0;  // 0: unlimited
};

// Chooses the attacks of one phase: a weighted draw over the table where an
// attack on cooldown or at its count limit weighs nothing.
class PhaseHandler {
 public:
  PhaseHandler(CoreInterface* core, std::vector<AttackEntry> attacks);
  virtual ~PhaseHandler() = default;

  // An attack taken without a draw; empty: none.
  virtual std::string GetForcedAttack(glm::vec2 boss, glm::vec2 target);
  // May change the weights (one per row) before the draw.
  virtual void AdjustWeights(glm::vec2 boss, glm::vec2 target,
                             const std::vector<AttackEntry>& attacks, std::vector<double>& weights);

  // The attack's name, recorded (count and cooldown); empty when every
  // weight is 0. Draws from the thread's engine.
  std::string ChooseAttack(glm::vec2 boss, glm::vec2 target);

  const std::vector<AttackEntry>& GetAttacks() const { return attacks; }
  std::uint32_t GetChooseCount(const std::string& name) { return chooseCount[name]; }

 protected:
  bool Allowed(const AttackEntry& entry);

  CoreInterface* core;
  std::vector<AttackEntry> attacks;
  std::map<std::string, float> nextAllowedTime;
  std::map<std::string, std::uint32_t> chooseCount;
};

// Doubles "jump" beyond 1200 px from the player and "sword" between 600 and
// 1000 px.
class Phase1 : public PhaseHandler {
 public:
  using PhaseHandler::PhaseHandler;
  void AdjustWeights(glm::vec2 boss, glm::vec2 target, const std::vector<AttackEntry>& attacks,
                     std::vector<double>& weights) override;
};

// Forces "sword_spawn" while its first row is that attack and allowed.
class Phase3 : public PhaseHandler {
 public:
  using PhaseHandler::PhaseHandler;
  std::string GetForcedAttack(glm::vec2 boss, glm::vec2 target) override;
};

// The tables of the three phases.
std::vector<AttackEntry> PhaseTable(int phase);

// The row a draw u in [0, 1) takes: the first whose running share is not
// less than u, the last when floating-point error leaves u above them all.
std::size_t RowOfDraw(const std::vector<double>& runningShares, double u);

class PhaseHandlerAction : public Action<PhaseHandlerAction> {
 public:
  PhaseHandlerAction(List* list, ContextData* context);

  void Update(float dt) override;
  void HandleHitpointsChange(const HitpointsChangeEvent& event);

  std::int32_t GetPhase() const { return phaseIndex; }
  PhaseHandler* GetHandler(std::int32_t phase) const;

 private:
  std::int32_t phaseIndex = 0;
  bool phaseChanged = false;
  std::int32_t warnedPhase = -1;
  std::map<std::string, std::vector<std::function<void()>>> sequences;
  std::map<std::int32_t, std::unique_ptr<PhaseHandler>> handlers;
};

class PhaseChangeAction : public Action<PhaseChangeAction> {
 public:
  PhaseChangeAction(List* list, ContextData* context, std::uint32_t stateId);
  void OnActivated() override;
  void Update(float dt) override { SlowDown(Ctx(), dt); }
  void HandleTimelineEvent(const SpineTimelineEvent& event);

 private:
  std::uint32_t stateId;
};

class MoveStepActionAction : public Action<MoveStepActionAction> {
 public:
  MoveStepActionAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);

 private:
  ObjectDirection direction = ObjectDirection::Neutral;
};

// The plasma, rocket and sword attacks: one animation, ended by its
// completion; the boss's weapons act on the animation's own events.
class PlasmaAttackAction : public Action<PlasmaAttackAction> {
 public:
  PlasmaAttackAction(List* list, ContextData* context);
  ~PlasmaAttackAction() override;
  void OnActivated() override;
  void Update(float dt) override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);
};

class RocketAttackAction : public Action<RocketAttackAction> {
 public:
  RocketAttackAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);
};

class SwordAttackAction : public Action<SwordAttackAction> {
 public:
  SwordAttackAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override { SlowDown(Ctx(), dt); }
  void HandleTimelineEvent(const SpineTimelineEvent& event);
};

// Drops `spawnerObject` from above at a random x of the arena, with a marker
// on the floor below it.
class SpawnerAttackAction : public Action<SpawnerAttackAction> {
 public:
  SpawnerAttackAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override { SlowDown(Ctx(), dt); }
  void HandleTimelineEvent(const SpineTimelineEvent& event);
};

// Creates a sword spawner at a bone of the boss's skeleton.
class SwordSpawnerAttackAction : public Action<SwordSpawnerAttackAction> {
 public:
  SwordSpawnerAttackAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override { SlowDown(Ctx(), dt); }
  void HandleTimelineEvent(const SpineTimelineEvent& event);

 private:
  SpineGraphicsComponent* graphics;  // may be null (no skeleton: the boss's own place)
};

// Rockets rain from `rocketStormHeigth` at random x between the bounds, one
// per update at most, starting `rocketStormSpawnDelay` after the animation's
// storm event.
class RocketStormAttackAction : public Action<RocketStormAttackAction> {
 public:
  RocketStormAttackAction(List* list, ContextData* context);
  ~RocketStormAttackAction() override;
  void OnActivated() override;
  void Update(float dt) override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  std::int32_t GetSpawnedCount() const { return spawnedCount; }

 private:
  float elapsed = 0.0f;
  float eventTime = 1000.0f;
  float lastSpawnTime = 0.0f;
  std::int32_t spawnedCount = -1;
};

// The jump attack's phases, in their order.
enum class JumpPhase : std::int32_t {
  Crouch = 0,  // the jump animation runs until its "jump" event
  Rise = 1,    // up out of the picture
  Hover = 2,   // markers follow the player on the floor
  Fall = 3,    // straight down onto the last marker
  Stomp = 4,   // on the floor; the stomp animation ends the attack
};

// Up out of the picture, hover while markers follow the player on the
// floor, straight down onto the last marker, stomp.
class JumpAttackAction : public Action<JumpAttackAction> {
 public:
  static constexpr float kRiseHeight = 2000.0f;  // pixels above the floor line
  static constexpr float kRiseSpeed = 100.0f;    // m/s
  // A ceiling can stop the rise and a missing floor the fall: neither waits
  // longer than this (seconds).
  static constexpr float kRiseTimeout = 1.0f;
  static constexpr float kFallTimeout = 3.0f;

  JumpAttackAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);
  void HandleSensorTouchWall(const SensorTouchWall& event);
  void SetState(JumpPhase next);

  JumpPhase GetState() const { return state; }
  glm::vec2 GetLandingPoint() const { return landingPoint; }

 private:
  void Finish();

  JumpPhase state = JumpPhase::Crouch;
  float elapsed = 0.0f;
  float stateStart = 0.0f;
  float hoverStart = 0.0f;
  float lastIndicatorTime = 0.0f;
  glm::vec2 landingPoint{0.0f, 0.0f};
};

class FrozenAction : public Action<FrozenAction> {
 public:
  static constexpr const char* kIntroStun = "GuardianIntroStun";

  FrozenAction(List* list, ContextData* context);
  void Update(float dt) override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);
  void HandleUserEvent(const CustomUserEvent& event);

  bool IsWoken() const { return woken; }

 private:
  bool woken = false;
};

class DeathAction : public Action<DeathAction> {
 public:
  DeathAction(List* list, ContextData* context);
  void Update(float dt) override { SlowDown(Ctx(), dt); }
};

class WinAction : public Action<WinAction> {
 public:
  WinAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override { SlowDown(Ctx(), dt); }

 private:
  bool played = false;
};

}  // namespace enemy::guardian
}  // namespace vantorq
