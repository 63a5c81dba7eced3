/*
 * Runs the voice boss's fight as a list of actions in which the back runs first. FrozenAction
 * holds the boss until its wake-up animation ends and then pushes AttackSelectorAction, which
 * draws an attack on each activation and pushes it with a teleport behind it. When the target is
 * gone the selector finishes, which leaves WinAction at the front; DeathAction empties the list
 * from its constructor. The actions share one ContextData, which must have passed CheckSettings,
 * since the random ranges and the heal loop rely on it.
 */
#include "game/enemies/voiceboss/voiceboss.h"

#include <box2d/b2_body.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include <glm/geometric.hpp>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/fight/damagerouter.h"
#include "game/enemies/common/bosstoolkit.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/soundevents.h"
#include "game/events/targetevents.h"
#include "game/events/triggerevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq::enemy::voice {

namespace {
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kFullTurn = 6.2831855f;

bool HasTarget(const ContextData& context) { return static_cast<bool>(context.target); }

// The animation once on track 0, at once.
EntityCreationData Creation(const ContextData& context, const std::string& type, glm::vec2 at,
                            float angle) {
  EntityCreationData data;
  data.core = context.core;
  data.type = type;
  data.drawLayer = context.gameObject->GetDrawLayer();
  data.position = at;
  data.angle = angle;
  return data;
}

// Creates the object and hands it to the list; null when it cannot be made.
GameObject* CreateAndAdd(const ContextData& context, const EntityCreationData& data) {
  // The raw pointer is taken before the move, because the list owns the object afterwards.
  std::unique_ptr<GameObject> object = context.core->GetEntityFactory().CreateGameObject(data);
  GameObject* raw = object.get();
  if (raw != nullptr) context.gameObjectList->AddGameObject(std::move(object));
  return raw;
}

// The comparison is negated on purpose: a NaN at either end makes it false and is refused as well.
// Equal ends pass and give a fixed value.
template <typename T>
void CheckBounds(const Bounds<T>& bounds, const char* name) {
  if (!(bounds.min <= bounds.max))
    VANTORQ_THROW("invalid '" << name << "' [minimum: " << bounds.min << ", maximum: " << bounds.max
                              << "]: minimum above maximum");
}

void CheckNotNegative(float value, const char* name) {
  if (!(value >= 0.0f)) VANTORQ_THROW("invalid '" << name << "' [" << value << "]: negative");
}
}  // namespace

// Guards what the actions take for granted: an attack animation to draw from, a tick rate that
// lets the heal loop end, widths and a variance that give ranges with the lower end first, and a
// laser speed that can be divided by. Throws at the first setting that fails.
void CheckSettings(const ContextData& c) {
  if (c.attackAnimations.empty()) VANTORQ_THROW("invalid 'attackAnimations': empty list");
  if (!(c.healTickRate > 0.0f))
    VANTORQ_THROW("invalid 'healTickRate' [" << c.healTickRate << "]: must be above 0");
  CheckNotNegative(c.rocketStormWidth, "rocketStormWidth");
  CheckNotNegative(c.rocketStormDirectionVariance, "rocketStormDirectionVariance");
  CheckNotNegative(c.oribtalLaserWidth, "oribtalLaserWidth");
  CheckBounds(c.oribtalLaserAmount, "oribtalLaserAmount");
  CheckBounds(c.oribtalLaserCreateDelay, "oribtalLaserCreateDelay");
  CheckBounds(c.oribtalLaserSpeed, "oribtalLaserSpeed");
  CheckBounds(c.oribtalLaserDuration, "oribtalLaserDuration");
  if (!(c.oribtalLaserSpeed.min > 0.0f))
    VANTORQ_THROW("invalid 'oribtalLaserSpeed' [minimum: " << c.oribtalLaserSpeed.min
                                                           << "]: must be above 0");
}

// Draws an index other than `last`, each of the others being equally likely. With count 6 and last
// 2, a drawn 2 is thrown away and drawn again. A count of 0 returns 0 early, as count - 1 would
// wrap around; a count of 1 returns 0 even when that was the last one. A `last` outside the range
// excludes nothing.
std::size_t DrawOtherIndex(std::size_t count, std::size_t last, random::Engine& engine) {
  if (count == 0) return 0;
  std::uniform_int_distribution<std::size_t> draw(0, count - 1);
  std::size_t index = draw(engine);
  while (index == last && count > 1) index = draw(engine);
  return index;
}

// Draws a spot that differs from the last one where possible; `targets` must not be empty. With
// spots A, A and B and last A, it draws until it gets B. Comparing floats exactly works here,
// because `last` is a copy of an earlier entry.
glm::vec2 DrawTeleportTarget(const std::vector<glm::vec2>& targets, glm::vec2 last,
                             random::Engine& engine) {
  glm::vec2 drawn = targets[random::RandomIndex(targets, engine)];
  // Redrawn only while another spot exists: targets that all stand on the
  // last spot would otherwise be redrawn for ever.
  const bool elsewhere =
      std::any_of(targets.begin(), targets.end(), [&](glm::vec2 t) { return t != last; });
  while (drawn == last && targets.size() > 1 && elsewhere)
    drawn = targets[random::RandomIndex(targets, engine)];
  return drawn;
}

// --- wake-up, death and win ----------------------------------------------------------

FrozenAction::FrozenAction(List* list, ContextData* context) : Action(list, context, "Frozen") {
  boss::MakeBulletProof(context->body);
  Subscribe(this, &FrozenAction::HandleTimelineEvent);
  Subscribe(this, &FrozenAction::HandleUserEvent);
}

void FrozenAction::HandleUserEvent(const CustomUserEvent& event) {
  ContextData& context = Ctx();
  boss::WakeWithoutIntro(context, woken, event.name,
                         "vantorq::enemy::voice::FrozenAction::HandleUserEvent",
                         context.wakeupAnimation, Sounds::kWakeup, context.activateOnWakeupObjects);
}

// The events arrive through the subscription, so an action that is not activated or has already
// finished has to ignore them itself. The selector is pushed before this action finishes, so that
// the list has a successor above WinAction.
void FrozenAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!IsActivated() || IsFinished()) return;
  ContextData& context = Ctx();
  if (!boss::IsAnimationComplete(event, context.wakeupAnimation)) return;
  GetOwner()->PushBack(std::make_unique<AttackSelectorAction>(GetOwner(), &context));
  boss::MakeHittable(context.body);
  b2Body* body = context.body;
  // Position and angle stay as they are; the call makes Box2D synchronize the body's fixtures with
  // its broad phase again. Box2D does not allow it while the world is stepping, so this handler
  // must not be reached from a contact callback.
  body->SetTransform(body->GetPosition(), body->GetAngle());
  SetFinished();
}

// The death starts at construction, before the action is in the list. `dead` is set first, so that
// a teleport still waiting for its removal no longer moves the boss. RemoveAll has to come before
// the caller pushes this action, or it would remove the death as well.
DeathAction::DeathAction(List* list, ContextData* context) : Action(list, context, "Death") {
  context->dead = true;
  boss::BeginDeath(*context, context->deathAnimation, Sounds::kDeath,
                   context->activateOnWakeupObjects);
  list->RemoveAll();
  Subscribe(this, &DeathAction::HandleTimelineEvent);
}

// The sound state changes only when the death animation has ended, not at the moment the boss
// dies.
void DeathAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (boss::IsAnimationComplete(event, Ctx().deathAnimation))
    eventsystem::QueueGlobalEvent(WWiseSetState(Sounds::kStateGroup, Sounds::kDeathState));
}

void WinAction::OnActivated() { boss::PlayOnce(Ctx(), Ctx().winAnimation, true); }

// --- choosing and teleporting --------------------------------------------------------

AttackSelectorAction::AttackSelectorAction(List* list, ContextData* context)
    : Action(list, context, "AttackSelector", 255, 255) {
  // Each attack first, its teleport behind it: the teleport runs first.
  auto with = [list, context](auto makeAttack, bool stealth) {
    // Builds nothing yet: the returned function makes a new attack and a new teleport each time it
    // is called. The list and the context are captured as plain pointers, so they must outlive the
    // selector.
    return [list, context, makeAttack, stealth] {
      list->PushBack(makeAttack());
      list->PushBack(std::make_unique<TeleportAction>(list, context, stealth));
    };
  };
  attacks[0] = with(
      [list, context]() -> std::unique_ptr<VoiceActionBase> {
        // The name is drawn when the attack starts, so each animation attack can show a different
        // one. CheckSettings has refused an empty list.
        const auto& names = context->attackAnimations;
        return std::make_unique<AnimationAttackAction>(
            list, context, names[random::RandomIndex(names, random::GetThreadEngine())]);
      },
      false);
  attacks[1] = with(
      [list, context]() -> std::unique_ptr<VoiceActionBase> {
        return std::make_unique<RocketStormAction>(list, context);
      },
      false);
  attacks[2] = with(
      [list, context]() -> std::unique_ptr<VoiceActionBase> {
        return std::make_unique<OrbitalLaserAction>(list, context);
      },
      false);
  attacks[3] = with(
      [list, context]() -> std::unique_ptr<VoiceActionBase> {
        return std::make_unique<ShieldAction>(list, context);
      },
      false);
  attacks[4] = with(
      [list, context]() -> std::unique_ptr<VoiceActionBase> {
        return std::make_unique<HealAction>(list, context);
      },
      false);
  // The only attack with the stealth teleport, which puts the boss on the target instead of on one
  // of the level's spots.
  attacks[5] = with(
      [list, context]() -> std::unique_ptr<VoiceActionBase> {
        return std::make_unique<AnimationAttackAction>(list, context,
                                                       context->stealthAttackAnimation);
      },
      true);
  for (const auto& [id, start] : attacks) ids.push_back(id);
  // One past the last index, a value no draw can give, so the first attack is chosen from all of
  // them.
  lastIndex = ids.size();
}

// The selector stays in the list beneath the two actions it pushes, and draws again when it is
// next activated. As lastIndex is kept, the same attack does not come twice in a row.
void AttackSelectorAction::OnActivated() {
  lastIndex = DrawOtherIndex(ids.size(), lastIndex, random::GetThreadEngine());
  attacks[ids[lastIndex]]();
}

// Without a target no further attack is wanted; finishing clears the way to WinAction.
void AttackSelectorAction::Update(float) {
  if (!HasTarget(Ctx())) SetFinished();
}

TeleportAction::TeleportAction(List* list, ContextData* context, bool stealth)
    : Action(list, context, "Teleport"),
      stealth(stealth),
      animation(stealth ? context->stealthAttackTeleportAnimation : context->teleportAnimation) {
  Subscribe(this, &TeleportAction::HandleTimelineEvent);
}

void TeleportAction::OnActivated() { boss::PlayOnce(Ctx(), animation); }

void TeleportAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  ContextData& context = Ctx();
  // The boss stays where it is if the target has gone or the boss has died while the animation was
  // playing.
  if (!HasTarget(context) || context.dead || IsFinished()) return;
  if (!boss::IsAnimationComplete(event, animation)) return;
  SetObjecPositionEvent move;
  // A stealth teleport takes the target's position at the end of the animation, not the one it had
  // when the teleport began.
  if (stealth) {
    move.position = WorldPosition(context.target.Get());
    context.Send(move);
    SendSound(context, Sounds::kStealthTeleport);
  } else {
    if (context.teleportTargets.empty()) {
      // Refused when the world is built; a boss made later stays in place.
      VANTORQ_LOG_WARN("voice boss '" << context.gameObject->GetName()
                                      << "' has no teleport targets, staying in place");
    } else {
      // The last spot is kept in the context and not in this action, because every teleport is a
      // new object and would forget it.
      context.lastTeleportPosition = DrawTeleportTarget(
          context.teleportTargets, context.lastTeleportPosition, random::GetThreadEngine());
      move.position = context.lastTeleportPosition;
      context.Send(move);
    }
    SendSound(context, Sounds::kTeleport);
  }
  SetFinished();
}

// --- animation attack and heal -------------------------------------------------------

AnimationAttackAction::AnimationAttackAction(List* list, ContextData* context,
                                             std::string animation)
    : Action(list, context, "AnimationAttack", 255, 255), animation(std::move(animation)) {
  Subscribe(this, &AnimationAttackAction::HandleTimelineEvent);
}

void AnimationAttackAction::OnActivated() { boss::PlayOnce(Ctx(), animation); }
// Whether the attack is blocked or removed, the weapon triggers are released, so that none stays
// held after it.
void AnimationAttackAction::OnBlocked() { Ctx().Send(ReleaseMultiWeaponTriggers{}); }
void AnimationAttackAction::OnRemoved() { Ctx().Send(ReleaseMultiWeaponTriggers{}); }

void AnimationAttackAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (boss::IsAnimationComplete(event, animation)) SetFinished();
}

HealAction::HealAction(List* list, ContextData* context) : Action(list, context, "Heal") {
  Subscribe(this, &HealAction::HandleTimelineEvent);
}

void HealAction::OnActivated() {
  // Looked up on activation and null when the object has no such component; the animation then
  // plays without healing.
  stats = Ctx().gameObject->GetComponent<EntityStatsComponent>();
  boss::PlayOnce(Ctx(), Ctx().healAnimation);
  SendSound(Ctx(), Sounds::kHealStart);
}

// Heals once for every full tick rate that has passed and carries the rest over. With a rate of
// 0.5 and a step of 1.2 it heals twice and keeps 0.2, so the total does not depend on the frame
// rate. The loop ends only because CheckSettings demands a rate above 0.
void HealAction::Update(float dt) {
  const float rate = Ctx().healTickRate;
  healTimer += dt;
  while (healTimer >= rate) {
    if (stats != nullptr) stats->Heal(0.0f, Ctx().healAmount);
    healTimer -= rate;
  }
}

// Sent on removal rather than at the end of the animation, so that the heal sound is also ended
// when the action is cut short.
void HealAction::OnRemoved() { SendSound(Ctx(), Sounds::kHealEnd); }

void HealAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (boss::IsAnimationComplete(event, Ctx().healAnimation)) SetFinished();
}

// --- rocket storm --------------------------------------------------------------------

RocketStormAction::RocketStormAction(List* list, ContextData* context)
    : Action(list, context, "RocketStorm") {
  Subscribe(this, &RocketStormAction::HandleTimelineEvent);
}

void RocketStormAction::OnActivated() {
  boss::PlayOnce(Ctx(), Ctx().rocketStormAnimation);
  SendSound(Ctx(), Sounds::kRocketStorm);
}

// Drops rockets until the count is reached or the animation ends, whichever comes first, and stops
// at once when the target is gone.
void RocketStormAction::Update(float dt) {
  ContextData& context = Ctx();
  if (!HasTarget(context)) {
    SetFinished();
    return;
  }
  stormTime += dt;
  // At most one rocket per update, however long the step was. rocketStormSpawnSpeed is the wait
  // between two rockets: with 0.2 and the last rocket at 0.3, a storm time of 0.45 is too early
  // and 0.6 spawns. The count is a float, so 2.5 gives three rockets.
  if (context.rocketStormRocketCount > static_cast<float>(rocketsSpawned) &&
      stormTime > context.rocketStormSpawnSpeed + lastSpawnTime) {
    random::Engine& engine = random::GetThreadEngine();
    const float variance = context.rocketStormDirectionVariance;
    // A quarter turn below zero points straight down; a variance of 0.2 spreads the angles between
    // about -1.77 and -1.37 radians.
    const float angle = random::Range<float>(-variance, variance)(engine) - kQuarterTurn;
    const float bx = WorldPosition(context.gameObject).x;
    const float half = context.rocketStormWidth / 2.0f;
    // The strip is centred on the boss's present x, while the height below is a fixed world y that
    // does not follow the boss.
    const float x = random::Range<float>(bx - half, bx + half)(engine);
    EntityCreationData data =
        Creation(context, context.rocketStormObject, {x, context.rocketStormHeigth}, angle);
    if (GameObject* rocket = context.core->GetEntityFactory().CreateAndAddGameObject(data)) {
      SetAttackResultReceiverObject receiver;
      receiver.object = context.gameObject;
      rocket->PostEvent(receiver);
    }
    rocketsSpawned += 1;
    lastSpawnTime = stormTime;
  }
}

void RocketStormAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (boss::IsAnimationComplete(event, Ctx().rocketStormAnimation)) SetFinished();
}

// --- shield --------------------------------------------------------------------------

ShieldAction::ShieldAction(List* list, ContextData* context) : Action(list, context, "Shield") {
  Subscribe(this, &ShieldAction::HandleTimelineEvent);
}

// Covers an action destroyed without OnRemoved: the destroy listeners hold `this` and must not
// outlive it. After OnRemoved, Release finds nothing left to do.
ShieldAction::~ShieldAction() { Release(); }

void ShieldAction::OnActivated() {
  // One ring per shield, also when the action runs again after a block.
  if (pivot != nullptr) return;
  ContextData& context = Ctx();
  rendering::Transform* boss = context.gameObject->GetTransform();
  // The ring hangs below the boss's transform: a pivot at the circle's centre, a turned spoke per
  // object, and a seat at the spoke's end. The objects follow the boss and the turning pivot
  // without being moved one by one.
  pivot = boss->CreateChild();
  pivot->SetPosition(pivot->GetPosition() + context.shieldCircleOffset);
  pivot->MarkDirty();
  boss::PlayOnce(context, context.shieldAnimation);
  SendSound(context, Sounds::kShield);
  const float amount = context.shieldObjectAmount;
  // With an amount of 4 and a circle size of 50, the spokes stand at 0, 90, 180 and 270 degrees
  // and each seat lies 50 from the pivot. An amount of 0 skips the loop, division included, and
  // the next Update finishes the action.
  for (int i = 0; static_cast<float>(i) < amount; ++i) {
    rendering::Transform* spoke = pivot->CreateChild();
    spoke->SetAngle(spoke->GetAngle() + kFullTurn / amount * static_cast<float>(i));
    spoke->MarkDirty();
    rendering::Transform* seat = spoke->CreateChild();
    seat->SetPosition(seat->GetPosition() + glm::vec2{context.shieldCircleSize, 0.0f});
    seat->MarkDirty();
    // The object sits at zero, since its parent seat already carries the place in the ring.
    EntityCreationData data = Creation(context, context.shieldObject, {0.0f, 0.0f}, 0.0f);
    data.name = context.shieldObject;
    data.parent = seat;
    GameObject* object = CreateAndAdd(context, data);
    // An object that cannot be made leaves a gap; the others keep their angles.
    if (object == nullptr) continue;
    // Takes a destroyed object out of the list, which is how Update learns that the shield is used
    // up. The id is kept so that Release can remove the listener.
    const std::uint64_t id = object->AddDestroyListener([this](GameObject* gone) {
      std::erase_if(shieldObjects, [gone](const Entry& e) { return e.object == gone; });
    });
    shieldObjects.push_back({object, id});
  }
}

void ShieldAction::Update(float dt) {
  if (pivot != nullptr) {
    pivot->SetAngle(pivot->GetAngle() + dt * Ctx().shieldRotationSpeed);
    pivot->MarkDirty();
  }
  if (shieldObjects.empty()) SetFinished();
}

// The end of the animation does not end the shield. Clearing both lane masks lets the other
// actions go on beside it, while Update keeps turning the ring until its last object is gone.
void ShieldAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (!boss::IsAnimationComplete(event, Ctx().shieldAnimation)) return;
  SetBlockingLanes(0);
  SetLanes(0);
}

std::vector<GameObject*> ShieldAction::GetShieldObjects() const {
  std::vector<GameObject*> objects;
  for (const Entry& entry : shieldObjects) objects.push_back(entry.object);
  return objects;
}

void ShieldAction::OnRemoved() { Release(); }

void ShieldAction::Release() {
  // Taken out first: a shutdown that destroys an object at once must not
  // reach this list through its listener.
  std::vector<Entry> entries = std::exchange(shieldObjects, {});
  for (const Entry& entry : entries) {
    // The listener goes first because the shutdown is posted and may run after this action is
    // gone. Detaching comes before the pivot is removed below, since the object's seat hangs under
    // that pivot.
    entry.object->RemoveDestroyListener(entry.listener);
    entry.object->DetachFromParent();
    entry.object->PostEvent(StartGameObjectShutdown{});
  }
  if (pivot != nullptr) {
    if (rendering::Transform* parent = pivot->GetParent()) parent->RemoveChild(pivot);
    pivot = nullptr;
  }
}

// --- orbital laser -------------------------------------------------------------------

LaserTween MakeLaserLeg(glm::vec2 from, glm::vec2 to, float speed, TweenEquation easing) {
  // Distance over speed: 300 pixels at 150 per second take 2 seconds, whatever the easing.
  // CheckSettings keeps the speed above 0.
  const float seconds = glm::length(to - from) / speed;
  return LaserTween::Create(from, to, seconds, GetEasingFunction<glm::vec2>(easing));
}

OrbitalLaserAction::OrbitalLaserAction(List* list, ContextData* context)
    : Action(list, context, "OrbitalLaser"),
      floorQuery(context->core->GetPhysicsWorld(), {FixtureID::WALL},
                 physics::RaycastMode::ClosestHit) {
  Subscribe(this, &OrbitalLaserAction::HandleTimelineEvent);
}

glm::vec2 OrbitalLaserAction::RandomLaserPoint() {
  const float bx = WorldPosition(Ctx().gameObject).x;
  const float half = Ctx().oribtalLaserWidth / 2.0f;
  return {random::Range<float>(bx - half, bx + half)(random::GetThreadEngine()), groundY};
}

void OrbitalLaserAction::OnActivated() {
  ContextData& context = Ctx();
  boss::PlayOnce(context, context.orbitalLaserAnimation);
  SendSound(context, Sounds::kOrbitalLaser);
  const glm::vec2 p = WorldPosition(context.gameObject);
  // Old hits are cleared so that front() belongs to this cast. The ray runs from the boss towards
  // y 0 at the same x and looks for walls only; without a floor there is no height for the lasers,
  // and the action finishes.
  floorQuery.hits.clear();
  floorQuery.Cast(p, {p.x, 0.0f});
  if (floorQuery.hits.empty()) {
    SetFinished();
    return;
  }
  groundY = floorQuery.hits.front().point.y;
  random::Engine& engine = random::GetThreadEngine();
  // One less than drawn, because the first laser is spawned right below. A drawn 3 means one now
  // and two more from Update; a drawn 0 still gives the first.
  extraLasers = random::Range<std::int32_t>(context.oribtalLaserAmount.min,
                                            context.oribtalLaserAmount.max)(engine) -
                1;
  createDelay = random::Range<float>(context.oribtalLaserCreateDelay.min,
                                     context.oribtalLaserCreateDelay.max)(engine);
  SpawnLaser();
}

// Needs groundY, so it may run only after the floor was found. Both ends of the first leg are
// random points at that height around the boss. When the object cannot be made, no path is stored.
void OrbitalLaserAction::SpawnLaser() {
  ContextData& context = Ctx();
  const glm::vec2 start = RandomLaserPoint();
  const glm::vec2 end = RandomLaserPoint();
  random::Engine& engine = random::GetThreadEngine();
  const float lifetime = random::Range<float>(context.oribtalLaserDuration.min,
                                              context.oribtalLaserDuration.max)(engine);
  const float speed =
      random::Range<float>(context.oribtalLaserSpeed.min, context.oribtalLaserSpeed.max)(engine);
  GameObject* object =
      CreateAndAdd(context, Creation(context, context.orbitaLaserObject, start, 0.0f));
  if (object == nullptr) return;
  LaserPath path;
  // Watched and not held as a plain pointer, as the laser may be destroyed by others while its
  // path is still in the list.
  path.laser.Watch(object);
  path.path = MakeLaserLeg(start, end, speed, TweenEquation::linear);
  path.destination = end;
  path.speed = speed;
  path.lifetime = lifetime;
  path.createdAt = laserTime;
  lasers.push_back(std::move(path));
}

void OrbitalLaserAction::Update(float dt) {
  if (!HasTarget(Ctx())) {
    SetFinished();
    return;
  }
  laserTime += dt;
  // At most one further laser per update, with the same delay between all of them. This comes
  // before the loop below, as a push into `lasers` would invalidate its iteration.
  if (createDelay < laserTime - lastCreateTime && lasersCreated < extraLasers) {
    SpawnLaser();
    lastCreateTime = laserTime;
    lasersCreated += 1;
  }
  for (LaserPath& entry : lasers) {
    GameObject* laser = entry.laser.Get();
    if (laser == nullptr) continue;
    entry.path.Advance(dt);
    const glm::vec2 position = entry.path.GetValue();
    // The position was read before the leg is replaced, so the laser is still set on the end of
    // the old one. The next leg starts from that destination at the same average speed, now with
    // easing.
    if (entry.path.GetProgress() >= 1.0f) {
      const glm::vec2 next = RandomLaserPoint();
      entry.path =
          MakeLaserLeg(entry.destination, next, entry.speed, TweenEquation::quadraticInOut);
      entry.destination = next;
    }
    rendering::Transform* transform = laser->GetTransform();
    transform->SetPosition(position);
    transform->MarkDirty();
  }
  // Besides choosing what to erase, the predicate shuts the expired lasers down; it is called once
  // for each entry. A laser made at 1.5 with a lifetime of 3 goes in the first update past 4.5.
  std::erase_if(lasers, [this](LaserPath& entry) {
    if (!(entry.lifetime < laserTime - entry.createdAt)) return false;
    if (GameObject* laser = entry.laser.Get()) laser->PostEvent(StartGameObjectShutdown{});
    return true;
  });
  if (lasers.empty()) SetFinished();
}

// The animation may end while lasers are still moving; they are shut down here, as nothing would
// steer or expire them afterwards.
void OrbitalLaserAction::OnRemoved() {
  for (LaserPath& entry : lasers)
    if (GameObject* laser = entry.laser.Get()) laser->PostEvent(StartGameObjectShutdown{});
  lasers.clear();
}

void OrbitalLaserAction::HandleTimelineEvent(const SpineTimelineEvent& event) {
  if (boss::IsAnimationComplete(event, Ctx().orbitalLaserAnimation)) SetFinished();
}

}  // namespace vantorq::enemy::voice
