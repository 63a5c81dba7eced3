/*
 * Runs a boss fight as actions on one list. FrozenAction waits for a user event, plays the wake-up
 * and then pushes PhaseHandlerAction, which draws attacks by weight and pushes their actions
 * behind itself. Attack actions start an animation and finish on its timeline events. Hit point
 * changes pick the phase, and a new phase puts a PhaseChangeAction before the next choice. Body,
 * target, animation names and settings are shared through ContextData, and most actions finish
 * early once the target is gone. DeathAction clears the list.
 */
#include "game/enemies/guardian/guardian.h"

#include <box2d/b2_body.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <type_traits>

#include <glm/geometric.hpp>

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/enemies/common/bosstoolkit.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/soundevents.h"
#include "game/events/targetevents.h"
#include "game/events/triggerevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/actor/velocityhelpers.h"
#include "graphics/scenegraph/transform.h"
#include "util/random/easyrandom.h"

namespace vantorq::enemy::guardian {

namespace {
constexpr float kUnit = 64.0f;  // pixels per physics unit
constexpr float kMaxSpeed = 5.0f;
constexpr float kRampTime = 0.1f;
constexpr float kQuarterTurn = 1.5707964f;
// The world height the spawner attack drops its object from.
constexpr float kDropHeight = 1500.0f;

bool HasTarget(const ContextData& context) { return static_cast<bool>(context.target); }

void SetGlobalState(std::uint32_t state) {
  eventsystem::QueueGlobalEvent(WWiseSetState(Sounds::kStateGroup, state));
}

// Pushes a new action of the class behind everything in the list.
template <typename A>
void PushNew(List* list, ContextData* context) {
  list->PushBack(std::make_unique<A>(list, context));
}
}  // namespace

// --- conventions ---------------------------------------------------------------------

void FaceTarget(const ContextData& context) {
  // Without a target dx stays 0, so the direction sent is whatever SignWithDeadZone makes of zero.
  GameObject* target = context.target.Get();
  const float dx =
      target != nullptr ? WorldPosition(target).x - WorldPosition(context.gameObject).x : 0.0f;
  SendDirection(context, SignWithDeadZone(dx));
}

void SlowDown(const ContextData& context, float dt) {
  physics::DecelerateHorizontally(context.body, kRampTime, kMaxSpeed, dt);
}

// A negative layer means the boss's own draw layer; the jump passes Effects instead for its damage
// object. Callers that use the result test it for null first.
GameObject* Spawn(const ContextData& context, const std::string& type, glm::vec2 at, float angle,
                  int layer) {
  EntityCreationData data;
  data.core = context.core;
  data.type = type;
  data.drawLayer =
      layer < 0 ? context.gameObject->GetDrawLayer() : static_cast<rendering::DrawLayer>(layer);
  data.position = at;
  data.angle = angle;
  return context.core->GetEntityFactory().CreateAndAddGameObject(data);
}

// Gives the index of the last border that the lost share has passed. With borders 0, 0.3 and 0.6,
// a loss of 0.5 gives phase 1, and a loss of exactly 0.3 is still phase 0. The borders must
// ascend, as the loop stops at the first one not passed. The first border never changes the
// result, and an empty list gives 0.
std::int32_t PhaseFromLost(const std::vector<float>& borders, float lost) {
  std::int32_t phase = 0;
  for (std::size_t i = 0; i < borders.size(); ++i) {
    if (borders[i] >= lost) break;
    phase = static_cast<std::int32_t>(i);
  }
  return phase;
}

// --- choosing attacks ----------------------------------------------------------------

PhaseHandler::PhaseHandler(CoreInterface* core, std::vector<AttackEntry> attacks)
    : core(core), attacks(std::move(attacks)) {}

// An empty name means nothing is forced, and ChooseAttack goes on to the weighted draw.
std::string PhaseHandler::GetForcedAttack(glm::vec2, glm::vec2) { return ""; }

void PhaseHandler::AdjustWeights(glm::vec2, glm::vec2, const std::vector<AttackEntry>&,
                                 std::vector<double>&) {}

// A maxCount of 0 means no limit; with 1 the attack passes until it has been chosen once. The
// lookup creates a zero count for a name not seen before.
bool PhaseHandler::Allowed(const AttackEntry& entry) {
  return entry.maxCount == 0 ||
         chooseCount[entry.name] < static_cast<std::uint32_t>(entry.maxCount);
}

// Picks the next attack's name, or "" when none is available, in which case the coordinator asks
// again in its next update. A forced name skips the weights but is counted and cooled down like a
// drawn one. Weights 2, 2, 0, 2 become running shares 1/3, 2/3, 2/3, 1: a draw of 0.5 takes row 1
// and 0.7 takes row 3, as row 2 adds no share.
std::string PhaseHandler::ChooseAttack(glm::vec2 boss, glm::vec2 target) {
  const float now = core->GetGameTime();
  std::string name = GetForcedAttack(boss, target);
  if (name.empty()) {
    std::vector<double> weights;
    double sum = 0.0;
    for (const AttackEntry& entry : attacks) {
      const bool ready = now >= nextAllowedTime[entry.name] && Allowed(entry);
      weights.push_back(ready ? std::max(0, entry.weight) : 0.0);
      sum += weights.back();
    }
    // Nothing is ready, so the hook is not asked at all.
    if (sum <= 0.0) return "";
    AdjustWeights(boss, target, attacks, weights);
    sum = 0.0;
    // The hook may have changed the total or pushed a weight below zero, so the weights are
    // clamped and summed afresh. The second test on the sum then keeps the division below from
    // dividing by zero.
    for (double& w : weights) sum += w = std::max(0.0, w);
    if (sum <= 0.0) return "";
    std::vector<double> running;
    double total = 0.0;
    for (double w : weights) running.push_back(total += w / sum);
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random::GetThreadEngine());
    name = attacks[RowOfDraw(running, u)].name;
  }
  // A forced name need not be in the table; without a row it is dropped before anything is
  // counted.
  const auto row = std::find_if(attacks.begin(), attacks.end(),
                                [&name](const AttackEntry& e) { return e.name == name; });
  if (row == attacks.end()) return "";
  // Count and cooldown start when the attack is chosen, not when its actions end. Both are kept by
  // name, so rows sharing a name would share them.
  chooseCount[name] += 1;
  nextAllowedTime[name] = now + row->cooldown;
  return name;
}

// Favours attacks that suit the distance in world pixels: at 1300 the jump's weight doubles, at
// 800 the sword's, and between 1000 and 1200 neither changes. Multiplying keeps a row that is not
// ready at 0, where adding would bring it back into the draw.
void Phase1::AdjustWeights(glm::vec2 boss, glm::vec2 target, const std::vector<AttackEntry>& rows,
                           std::vector<double>& weights) {
  const float d = glm::length(target - boss);
  for (std::size_t i = 0; i < rows.size() && i < weights.size(); ++i) {
    if (rows[i].name == "jump" && d > 1200.0f) weights[i] *= 2.0;
    if (rows[i].name == "sword" && d >= 600.0f && d <= 1000.0f) weights[i] *= 2.0;
  }
}

// Only the first row is looked at, so sword_spawn has to stay at the head of its table to be
// forced. Cooldown and count are tested here because ChooseAttack does not test them for a forced
// name. Once they fail, the weighted draw takes over under the same two tests.
std::string Phase3::GetForcedAttack(glm::vec2, glm::vec2) {
  if (attacks.empty() || attacks.front().name != "sword_spawn") return "";
  if (core->GetGameTime() < nextAllowedTime["sword_spawn"]) return "";
  return Allowed(attacks.front()) ? "sword_spawn" : "";
}

// Finds the first row whose running share reaches u: with 0.25, 0.75, 1.0 a draw of 0.5 gives row
// 1, and exactly 0.25 gives row 0. Rounding can leave the last share just below 1, so a draw
// beyond it falls to the last row. The shares must not be empty; ChooseAttack ensures this by its
// test on the sum.
std::size_t RowOfDraw(const std::vector<double>& runningShares, double u) {
  const auto at = std::lower_bound(runningShares.begin(), runningShares.end(), u);
  if (at == runningShares.end()) return runningShares.size() - 1;
  return static_cast<std::size_t>(at - runningShares.begin());
}

// The names tie several places together: each needs a sequence in PhaseHandlerAction, Phase1 looks
// for "jump" and "sword", and Phase3 expects "sword_spawn" first. An unknown phase gives an empty
// table, from which nothing can be drawn.
std::vector<AttackEntry> PhaseTable(int phase) {
  switch (phase) {
    case 0:
      return {{"rocket", 0, 2, 0}, {"plasma", 0, 2, 0}, {"jump", 0, 1, 0}, {"sword", 15, 2, 0}};
    case 1:
      return {{"rocket", 10, 2, 0},
              {"plasma", 10, 2, 0},
              {"jump", 0, 1, 0},
              {"sword", 15, 2, 0},
              {"spawn", 0, 4, 0}};
    case 2:
      return {{"sword_spawn", 0, 1, 1}, {"rocket_storm", 0, 1, 0}};
    default:
      return {};
  }
}

// --- the coordinator -----------------------------------------------------------------

PhaseHandlerAction::PhaseHandlerAction(List* list, ContextData* context)
    : Action(list, context, "AttackCoordinator") {
  // The tag only carries a type. The result is a creator that builds a fresh action at each call,
  // since the list takes ownership of what it is given. It holds the raw list and context
  // pointers, so both must outlive it.
  auto push = [list, context](auto tag) {
    using A = typename decltype(tag)::type;
    return [list, context] { PushNew<A>(list, context); };
  };
  using Move = std::type_identity<MoveStepActionAction>;
  using Jump = std::type_identity<JumpAttackAction>;
  // Pushed in this order: the last one runs first.
  sequences["rocket"] = {push(Move{}), push(std::type_identity<RocketAttackAction>{})};
  sequences["plasma"] = {push(Move{}), push(std::type_identity<PlasmaAttackAction>{})};
  sequences["jump"] = {push(Jump{})};
  sequences["sword"] = {push(std::type_identity<SwordAttackAction>{})};
  sequences["spawn"] = {push(std::type_identity<SpawnerAttackAction>{})};
  sequences["sword_spawn"] = {push(std::type_identity<SwordSpawnerAttackAction>{})};
  // The jump is pushed last, so the boss leaps first and storms after landing.
  sequences["rocket_storm"] = {push(std::type_identity<RocketStormAttackAction>{}), push(Jump{})};
  // Phases 0 and 1 share a class but not an object, so each has its own counts and cooldowns. They
  // survive a phase change: returning to a phase resumes its old counts.
  handlers[0] = std::make_unique<Phase1>(context->core, PhaseTable(0));
  handlers[1] = std::make_unique<Phase1>(context->core, PhaseTable(1));
  handlers[2] = std::make_unique<Phase3>(context->core, PhaseTable(2));
  Subscribe(this, &PhaseHandlerAction::HandleHitpointsChange);
  // The first phase's state is set here; later ones are set by PhaseChangeAction.
  SetGlobalState(Sounds::kPhaseStates[0]);
}

PhaseHandler* PhaseHandlerAction::GetHandler(std::int32_t phase) const {
  const auto found = handlers.find(phase);
  return found != handlers.end() ? found->second.get() : nullptr;
}

// With 30 of 100 hit points the ratio is 0.3 and the lost share 0.7. The event's own ratio is used
// when maxHp is not positive, which avoids a division by zero. Only a flag is raised here: several
// changes before the next Update lead to one PhaseChangeAction for the latest phase. Regained hit
// points can lower the phase again.
void PhaseHandlerAction::HandleHitpointsChange(const HitpointsChangeEvent& event) {
  const float ratio = event.maxHp > 0.0f ? event.hp / event.maxHp : event.ratio;
  const std::int32_t phase = PhaseFromLost(Ctx().phaseBorders, 1.0f - ratio);
  if (phase != phaseIndex) phaseChanged = true;
  phaseIndex = phase;
}

// The order matters: a lost target ends the coordinator, a pending phase change comes before any
// attack and uses up this update, and only then is an attack chosen. The target's position may be
// read below only because of the first test.
void PhaseHandlerAction::Update(float) {
  ContextData& context = Ctx();
  if (!HasTarget(context)) {
    SetFinished();
    return;
  }
  if (phaseChanged) {
    // More borders than three can give a higher index, which must not reach into kPhaseStates.
    const bool known = phaseIndex >= 0 && phaseIndex < 3;
    GetOwner()->PushBack(std::make_unique<PhaseChangeAction>(
        GetOwner(), &context, known ? Sounds::kPhaseStates[phaseIndex] : 0u));
    phaseChanged = false;
    return;
  }
  const glm::vec2 boss = WorldPosition(context.gameObject);
  const glm::vec2 target = WorldPosition(context.target.Get());
  PhaseHandler* handler = GetHandler(phaseIndex);
  if (handler == nullptr) {
    // More borders than phases: nothing is chosen in such a phase. Said once
    // per phase, not in every update, so the log stays bounded.
    if (warnedPhase != phaseIndex) VANTORQ_LOG_WARN("invalid phase " << phaseIndex);
    warnedPhase = phaseIndex;
    return;
  }
  const std::string name = handler->ChooseAttack(boss, target);
  if (name.empty()) return;
  // A name without a sequence would get an empty one from operator[] and push nothing, although
  // the handler has already counted it as chosen.
  for (const auto& create : sequences[name]) create();
}

PhaseChangeAction::PhaseChangeAction(List* list, ContextData* context, std::uint32_t stateId)
    : Action(list, context, "PhaseChange"), stateId(stateId) {
  Subscribe(this, &PhaseChangeAction::HandleTimelineEvent);
}

// The state is set when the animation starts, not when the action is queued. If the target has
// gone by then, the action finishes without setting it.
void PhaseChangeAction::OnActivated() {
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  boss::PlayOnce(Ctx(), Ctx().phaseChangeAnimation);
  FaceTarget(Ctx());
  SetGlobalState(stateId);
}

// With the target gone, the next timeline event of any kind finishes the action; otherwise it
// takes the end of the phase change animation.
void PhaseChangeAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!IsActivated()) return;
  if (!HasTarget(Ctx()) || boss::IsAnimationComplete(event, Ctx().phaseChangeAnimation))
    SetFinished();
}

// --- ground attacks ------------------------------------------------------------------

MoveStepActionAction::MoveStepActionAction(List* list, ContextData* context)
    : Action(list, context, "MoveStep") {
  Subscribe(this, &MoveStepActionAction::HandleTimelineEvent);
}

void MoveStepActionAction::OnActivated() {
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  // The direction is taken once for the whole step: Update keeps accelerating that way even if the
  // player gets behind the boss.
  direction = SignWithDeadZone(GetDirectionToTarget(Ctx()).x);
  SendDirection(Ctx(), direction);
  boss::PlayOnce(Ctx(), Ctx().moveAnimation);
}

void MoveStepActionAction::Update(float dt) {
  physics::AccelerateHorizontally(Ctx().body, static_cast<int>(direction), kRampTime, kMaxSpeed,
                                  dt);
}

// The target is not tested here, so a step once begun runs to the end of its animation.
void MoveStepActionAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (IsActivated() && boss::IsAnimationComplete(event, Ctx().moveAnimation)) SetFinished();
}

PlasmaAttackAction::PlasmaAttackAction(List* list, ContextData* context)
    : Action(list, context, "PlasmaAttack") {
  Subscribe(this, &PlasmaAttackAction::HandleTimelineEvent);
}

// Aiming stays on from the start of the attack until the action is gone.
PlasmaAttackAction::~PlasmaAttackAction() { Ctx().Send(EnableAimingEvent(false)); }

// This action fires nothing itself; it plays the animation and switches aiming on, then names the
// target to aim at. The destructor switches aiming off, so that also happens when the action is
// removed before its animation ends.
void PlasmaAttackAction::OnActivated() {
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  boss::PlayOnce(Ctx(), Ctx().plasmaAttackAnimation);
  Ctx().Send(EnableAimingEvent(true));
  Ctx().Send(AimAtTargetEvent(Ctx().target.Get()));
}

void PlasmaAttackAction::Update(float dt) {
  FaceTarget(Ctx());
  SlowDown(Ctx(), dt);
}

void PlasmaAttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (IsActivated() && boss::IsAnimationComplete(event, Ctx().plasmaAttackAnimation)) SetFinished();
}

RocketAttackAction::RocketAttackAction(List* list, ContextData* context)
    : Action(list, context, "RocketAttack") {
  Subscribe(this, &RocketAttackAction::HandleTimelineEvent);
}

void RocketAttackAction::OnActivated() {
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  boss::PlayOnce(Ctx(), Ctx().rocketAttackAnimation);
  FaceTarget(Ctx());
}

// Turning in each update keeps the boss facing a player who runs past during the attack, while
// SlowDown takes away the speed left from the step before it.
void RocketAttackAction::Update(float dt) {
  FaceTarget(Ctx());
  SlowDown(Ctx(), dt);
}

void RocketAttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (IsActivated() && boss::IsAnimationComplete(event, Ctx().rocketAttackAnimation)) SetFinished();
}

SwordAttackAction::SwordAttackAction(List* list, ContextData* context)
    : Action(list, context, "SwortAttack") {
  Subscribe(this, &SwordAttackAction::HandleTimelineEvent);
}

void SwordAttackAction::OnActivated() {
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  boss::PlayOnce(Ctx(), Ctx().swordSlashAnimation);
  // The boss turns only here, so a player can get behind it during the slash; the plasma and
  // rocket attacks keep turning.
  FaceTarget(Ctx());
}

void SwordAttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (IsActivated() && boss::IsAnimationComplete(event, Ctx().swordSlashAnimation)) SetFinished();
}

// --- summoning -----------------------------------------------------------------------

SpawnerAttackAction::SpawnerAttackAction(List* list, ContextData* context)
    : Action(list, context, "SpawnerAttack") {
  Subscribe(this, &SpawnerAttackAction::HandleTimelineEvent);
}

void SpawnerAttackAction::OnActivated() {
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  boss::PlayOnce(Ctx(), Ctx().spawnerAnimation);
  FaceTarget(Ctx());
}

// The animation's spawner event decides the moment of spawning: each such event drops one object,
// and an animation without it drops none.
void SpawnerAttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!IsActivated()) return;
  ContextData& context = Ctx();
  if (!HasTarget(context)) {
    SetFinished();
    return;
  }
  if (boss::IsTimelineEvent(event, context.spawnerEvent)) {
    // One x serves both objects, so the indicator on the floor marks the spot below the falling
    // object. The left bound's y is taken as the floor height for the whole arena, as in the jump.
    const float x =
        random::Range<float>(context.leftBound.x, context.rightBound.x)(random::GetThreadEngine());
    const float floor = context.leftBound.y;
    Spawn(context, context.spawnerIndicatorObject, {x, floor});
    Spawn(context, context.spawnerObject, {x, kDropHeight});
  }
  if (boss::IsAnimationComplete(event, context.spawnerAnimation)) SetFinished();
}

SwordSpawnerAttackAction::SwordSpawnerAttackAction(List* list, ContextData* context)
    : Action(list, context, "SwortSpawnerAttack"),
      graphics(context->gameObject->GetComponent<SpineGraphicsComponent>()) {
  Subscribe(this, &SwordSpawnerAttackAction::HandleTimelineEvent);
}

void SwordSpawnerAttackAction::OnActivated() {
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  boss::PlayOnce(Ctx(), Ctx().swordSpawnerAnimation);
  FaceTarget(Ctx());
}

void SwordSpawnerAttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!IsActivated()) return;
  ContextData& context = Ctx();
  if (!HasTarget(context)) {
    SetFinished();
    return;
  }
  if (boss::IsTimelineEvent(event, context.swordSpawnerEvent)) {
    // The object appears at the bone, whose x and y are added to the boss's world position, and
    // its rotation adds to the boss's angle: 0.5 and 0.25 give 0.75. Without graphics the bone
    // keeps its default values.
    rendering::SpineAnimationBoneTransform bone;
    if (graphics != nullptr)
      bone =
          graphics->GetAnimationInstance().GetBoneTransform(context.swordSpawnerSpawnBone, false);
    rendering::Transform* transform = context.gameObject->GetTransform();
    const float angle = transform != nullptr ? transform->GetWorldAngle() : 0.0f;
    Spawn(context, context.swordSpawnerObject,
          WorldPosition(context.gameObject) + glm::vec2{bone.x, bone.y}, angle + bone.rotation);
  }
  if (boss::IsAnimationComplete(event, context.swordSpawnerAnimation)) SetFinished();
}

// --- rocket storm --------------------------------------------------------------------

RocketStormAttackAction::RocketStormAttackAction(List* list, ContextData* context)
    : Action(list, context, "RocketStormAttack") {
  Subscribe(this, &RocketStormAttackAction::HandleTimelineEvent);
}

// A spawnedCount of -1 means spawning never began. The check runs at every end of the action, so a
// storm cut short by a lost target is reported as well.
RocketStormAttackAction::~RocketStormAttackAction() {
  if (spawnedCount != Ctx().rocketStormRocketCount)
    VANTORQ_LOG_WARN("not all rockets were spawned, rocket storm animation too short");
}

void RocketStormAttackAction::OnActivated() {
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  boss::PlayOnce(Ctx(), Ctx().rocketStormAnimation);
  FaceTarget(Ctx());
}

// Spawning passes two gates. The storm event plus a delay turns spawnedCount from -1 to 0, and
// then rockets follow one at a time. With the event at 1.0, a delay of 0.5 and a spawn speed of
// 0.2, the count opens once elapsed passes 1.5, and the rockets come more than 0.2 apart. The
// spawn speed is thus an interval, and at most one rocket appears per update, so long frames
// stretch the storm.
void RocketStormAttackAction::Update(float dt) {
  ContextData& context = Ctx();
  if (!HasTarget(context)) {
    SetFinished();
    return;
  }
  elapsed += dt;
  if (elapsed > eventTime + context.rocketStormSpawnDelay && spawnedCount == -1) spawnedCount = 0;
  if (spawnedCount != -1 && spawnedCount < context.rocketStormRocketCount &&
      elapsed > context.rocketStormSpawnSpeed + lastSpawnTime) {
    random::Engine& engine = random::GetThreadEngine();
    // A negative variance would turn the range round.
    const float variance = std::fabs(context.rocketStormDirectionVariance);
    // The angle is spread around minus a quarter turn: a variance of 0.2 gives about -1.77 to
    // -1.37.
    const float angle = random::Range<float>(-variance, variance)(engine) - kQuarterTurn;
    const float x = random::Range<float>(context.leftBound.x, context.rightBound.x)(engine);
    if (GameObject* rocket =
            Spawn(context, context.rocketStormObject, {x, context.rocketStormHeigth}, angle)) {
      // Tells the rocket to report its attack results to the boss.
      SetAttackResultReceiverObject receiver;
      receiver.object = context.gameObject;
      rocket->PostEvent(receiver);
    }
    // A failed spawn counts too, so the storm makes a fixed number of tries.
    spawnedCount += 1;
    lastSpawnTime = elapsed;
  }
  SlowDown(context, dt);
}

void RocketStormAttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!IsActivated()) return;
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  // The time is kept on the action's own clock, which Update compares against. A repeated event
  // moves it, but that has no effect once spawning has begun.
  if (boss::IsTimelineEvent(event, Ctx().rocketStormEvent)) eventTime = elapsed;
  if (boss::IsAnimationComplete(event, Ctx().rocketStormAnimation)) SetFinished();
}

// --- jump ----------------------------------------------------------------------------

JumpAttackAction::JumpAttackAction(List* list, ContextData* context)
    : Action(list, context, "JumpAttack") {
  Subscribe(this, &JumpAttackAction::HandleTimelineEvent);
  Subscribe(this, &JumpAttackAction::HandleSensorTouchWall);
}

// Crouch has not yet switched gravity off and Stomp has already restored it, so only the three
// phases between them need it put back.
void JumpAttackAction::Finish() {
  // Ended in the air (the player is gone): the boss falls again.
  if (state == JumpPhase::Rise || state == JumpPhase::Hover || state == JumpPhase::Fall) {
    Ctx().body->SetGravityScale(1.0f);
  }
  SetFinished();
}

void JumpAttackAction::OnActivated() {
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  // The boss stays on the ground until the animation's "jump" event starts the rise.
  state = JumpPhase::Crouch;
  boss::PlayOnce(Ctx(), Ctx().jumpAnimation);
  FaceTarget(Ctx());
}

// Does the work that belongs to a step from one phase to the next; a pair not listed here only
// changes the state. A static body is given no velocity, though the phases still advance.
void JumpAttackAction::SetState(JumpPhase next) {
  ContextData& context = Ctx();
  b2Body* body = context.body;
  const bool moves = body->GetType() != b2_staticBody;
  if (state == JumpPhase::Crouch && next == JumpPhase::Rise) {
    // Without gravity the rise keeps its speed and the hover stays in place; Stomp or Finish must
    // set it back to 1.
    body->SetGravityScale(0.0f);
    if (moves) {
      body->SetAwake(true);
      body->SetLinearVelocity({0.0f, kRiseSpeed});
    }
    SendSound(context, Sounds::kJump);
  } else if (state == JumpPhase::Rise && next == JumpPhase::Hover) {
    if (moves) body->SetLinearVelocity({0.0f, 0.0f});
  } else if (state == JumpPhase::Hover && next == JumpPhase::Fall) {
    // Moves the boss sideways in one jump while it is in the air, keeping its height, so it comes
    // down on the landing point. A point at 640 pixels is 10 physics units.
    body->SetTransform({landingPoint.x / kUnit, body->GetPosition().y}, 0.0f);
    if (moves) {
      body->SetAwake(true);
      body->SetLinearVelocity({0.0f, -kRiseSpeed});
    }
    boss::PlayOnce(context, context.fallAnimation);
  } else if (state == JumpPhase::Fall && next == JumpPhase::Stomp) {
    Spawn(context, context.jumpDmgObject, WorldPosition(context.gameObject), 0.0f,
          static_cast<int>(rendering::DrawLayer::Effects));
    if (moves) body->SetLinearVelocity({0.0f, 0.0f});
    body->SetGravityScale(1.0f);
    boss::PlayOnce(context, context.stompAnimation);
  }
  // The start time moves only on a real change, so the timeouts for rise and fall count from
  // entering the phase.
  if (next != state) stateStart = elapsed;
  state = next;
}

void JumpAttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!IsActivated()) return;
  if (!HasTarget(Ctx())) {
    Finish();
    return;
  }
  if (boss::IsTimelineEvent(event, "jump")) {
    if (state == JumpPhase::Crouch) SetState(JumpPhase::Rise);
    state = JumpPhase::Rise;
  } else if (state == JumpPhase::Stomp && event.type == spine::EventType::kComplete) {
    // Gravity is already back in this phase, so Finish is not needed.
    SetFinished();
  }
}

void JumpAttackAction::HandleSensorTouchWall(const SensorTouchWall& event) {
  // Only a fall may end in a stomp: the floor is also touched before take-off, and that contact
  // must not count.
  if (event.side == BoxBodySensorSides::Bottom && state == JumpPhase::Fall)
    SetState(JumpPhase::Stomp);
}

void JumpAttackAction::Update(float dt) {
  ContextData& context = Ctx();
  if (!HasTarget(context)) {
    Finish();
    return;
  }
  elapsed += dt;
  switch (state) {
    case JumpPhase::Crouch:
      SlowDown(context, dt);
      break;
    case JumpPhase::Rise: {
      const float height = std::fabs(WorldPosition(context.gameObject).y - context.leftBound.y);
      // A ceiling lower than the hover height ends the rise where it stops it.
      if (height > kRiseHeight || elapsed - stateStart >= kRiseTimeout) {
        // The landing point starts at the player's position, as a fallback in case the hover ends
        // before any indicator is placed. Setting both times alike makes the first indicator wait
        // a full interval.
        hoverStart = lastIndicatorTime = elapsed;
        landingPoint = WorldPosition(context.target.Get());
        SetState(JumpPhase::Hover);
      }
      break;
    }
    case JumpPhase::Hover:
      // Indicators follow the player for part of the hover, and the last one fixes where the boss
      // lands. With a duration of 2, an interval of 0.5 and a float time of 2.5, they appear near
      // 0.5, 1.0 and 1.5, and the fall begins at 2.5, leaving the player time to get away.
      if (elapsed < hoverStart + context.indicatorDuration &&
          elapsed >= lastIndicatorTime + context.indicatorInterval) {
        // Keeps the mark inside the arena; std::clamp requires the left bound not to exceed the
        // right one.
        const float x = std::clamp(WorldPosition(context.target.Get()).x, context.leftBound.x,
                                   context.rightBound.x);
        const glm::vec2 p{x, context.leftBound.y};
        Spawn(context, context.jumpTargetObject, p);
        lastIndicatorTime = elapsed;
        landingPoint = p;
      }
      if (elapsed >= hoverStart + context.floatTime) SetState(JumpPhase::Fall);
      break;
    case JumpPhase::Fall:
      // Without a floor sensor's word the boss would fall for ever.
      if (elapsed - stateStart >= kFallTimeout) SetState(JumpPhase::Stomp);
      break;
    case JumpPhase::Stomp:
      break;
  }
}

// --- wake-up, death and win ----------------------------------------------------------

FrozenAction::FrozenAction(List* list, ContextData* context) : Action(list, context, "Frozen") {
  // The boss cannot be hurt from creation until the end of the wake-up animation, where
  // MakeHittable undoes this.
  boss::MakeBulletProof(context->body);
  Subscribe(this, &FrozenAction::HandleTimelineEvent);
  Subscribe(this, &FrozenAction::HandleUserEvent);
}

void FrozenAction::Update(float dt) {
  if (IsActivated()) SlowDown(Ctx(), dt);
}

void FrozenAction::HandleUserEvent(const CustomUserEvent& event) {
  ContextData& context = Ctx();
  GameObject* player = boss::TryWake(context, woken, event.name,
                                     "vantorq::enemy::guardian::FrozenAction::HandleUserEvent");
  // Null means this event does not wake the boss, and the whole intro is left out.
  if (player == nullptr) return;
  boss::PlayOnce(context, context.wakeupAnimation);
  boss::IntroSettings intro;
  intro.zoom = context.introZoom;
  intro.zoomDuration = context.introZoomDuration;
  intro.cameraSpeed = context.intoCameraTargetSpeed;
  intro.sound = Sounds::kWakeup;
  boss::StartIntro(context.gameObject, player, intro);
  context.Send(TargetSeenEvent(player));
  context.Send(ObjectActivatedEvent{});
  // Shuts the arena before the fight: the door closes, the listed objects are killed, and everyone
  // but the player is stunned for the intro.
  boss::SendUserEventToAll(*context.gameObjectList, context.boundaryDoorObjectName, "close_door");
  boss::KillAllNamed(*context.gameObjectList, context.killObjectList);
  boss::StunAllButPlayer(*context.gameObjectList, kIntroStun);
}

void FrozenAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!IsActivated() || !woken || IsFinished()) return;
  ContextData& context = Ctx();
  // Only the wake-up animation's end starts the fight: an idle animation
  // that ends while the boss sleeps must not.
  if (boss::IsAnimationComplete(event, context.wakeupAnimation)) {
    // The coordinator joins the list before this action finishes, so the fight follows on
    // directly. Its first Update needs a target, or it finishes at once.
    GetOwner()->PushBack(std::make_unique<PhaseHandlerAction>(GetOwner(), &context));
    boss::MakeHittable(context.body);
    SetFinished();
  } else if (boss::IsTimelineEvent(event, "wakeup_complete")) {
    // The intro ends on its own event, apart from the animation's end. The player is looked up
    // again, since it may have gone since the waking.
    if (GameObject* player = GlobalObjectRegistry::Get().player.Get()) boss::EndIntro(player);
  }
}

// All of this happens on construction, without waiting for activation. RemoveAll comes last and
// runs before the new object can be handed to the list, so it clears the earlier actions and not
// this one.
DeathAction::DeathAction(List* list, ContextData* context) : Action(list, context, "Death") {
  boss::PlayOnce(*context, "empty");
  boss::PlayOnce(*context, context->deathAnimation, true);
  context->Send(ReleaseMultiWeaponTriggers{});
  SendSound(*context, Sounds::kDeath);
  SetGlobalState(Sounds::kDeathState);
  boss::MakeBulletProof(context->body);
  context->gameObject->SetUpdateGroup(GameObjectUpdateGroup::InUpdateRange);
  // Death can come in the middle of a jump with gravity switched off; without this the body would
  // stay in the air.
  context->body->SetGravityScale(1.0f);
  boss::SendUserEventToAll(*context->gameObjectList, context->boundaryDoorObjectName, "open_door");
  // The sword spawners live on after the attack that created them, so they have to be told to
  // stop.
  boss::SendUserEventToAll(*context->gameObjectList, context->swordSpawnerObject, "spawn_stop");
  list->RemoveAll();
}

WinAction::WinAction(List* list, ContextData* context) : Action(list, context, "Win") {}

void WinAction::OnActivated() {
  // A second activation must not start the animation over.
  if (played) return;
  played = true;
  boss::PlayOnce(Ctx(), Ctx().winAnimation);
}

}  // namespace vantorq::enemy::guardian
