/*
 * Runs a tower that wakes for the player and fires in timed bursts, and turns skeleton bones
 * towards a target. TowerComponent is a state machine: distance, user events or a sighting call
 * Enable and Disable, finished animations complete the change, and Update plays the attack pattern
 * while the state is Active. It does not touch the bones itself but posts events for target,
 * aiming and trigger on its game object. BoneAimComponent listens for the target and aiming events
 * and rewrites the bone rotations on each update.
 */
#include "game/components/behaviour/towercomponents.h"

#include <cmath>
#include <sstream>

#include <glm/geometric.hpp>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/gameobject/requirecomponent.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "input/mapping/gameactions.h"
#include "util/text/stringhelper.h"

namespace vantorq {

namespace {
constexpr float kDegreesPerRadian = 57.295776f;
}  // namespace

// --- TowerComponent --------------------------------------------------------------------

TowerComponent::TowerComponent(const ComponentCreationData& data)
    : GameComponent<TowerComponent>(data) {
  idleAnimation = PropertyGet::as<std::string>(data, "idleAnimation");
  activeAnimation = PropertyGet::as<std::string>(data, "activeAnimation");
  activateAnimation = PropertyGet::as<std::string>(data, "activateAnimation");
  deactivateAnimation = PropertyGet::as<std::string>(data, "deactivateAnimation");
  activateDistance = PropertyGet::as<float>(data, "activateDistance");
  attackPattern = PropertyGet::as<std::vector<glm::vec2>>(data, "attackPattern");
  // Advance_ and Update index the pattern without a check, so an empty one has to be refused here.
  ValidatePattern(attackPattern);
  if (GameObject* registered = GlobalObjectRegistry::Get().player.Get()) player.Watch(registered);
  // Has to follow the reads above: Enable uses the animation names and posts the player.
  if (PropertyGet::as<bool>(data, "enabled")) Enable();
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  // The two triggers exclude each other. A tower that waits for a sighting does not react to
  // "tower_enable" or "tower_disable"; distance or the loss of the player can still switch it off.
  if (PropertyGet::as<bool>(data, "enableOnTargetSeen")) {
    connections.push_back(queue.Connect(this, &TowerComponent::OnTargetSeen));
  } else {
    connections.push_back(queue.Connect(this, &TowerComponent::OnCustomUserEvent));
  }
  connections.push_back(queue.Connect(this, &TowerComponent::OnTimeline));
}

void TowerComponent::ValidatePattern(const std::vector<glm::vec2>& pattern) {
  // An active tower reads its current range; with none it would read nothing.
  if (pattern.empty()) {
    VANTORQ_THROW("attackPattern is empty, a tower needs at least one time range");
  }
  for (const glm::vec2& range : pattern) {
    // Equal ends are allowed and mean a pause without a shot.
    if (range.x > range.y) {
      std::ostringstream text;
      text << range;
      VANTORQ_THROW("time range can only either do nothing or go forward. range:" << text.str());
    }
  }
}

void TowerComponent::Animate_(const std::string& oneShot, const std::string& looped) {
  gameObject->PostEvent(SetAnimationEvent(oneShot, false));
  if (looped.empty()) return;
  SetAnimationEvent loop(looped, true);
  // Queued, so that the loop follows the one-shot animation instead of replacing it.
  loop.queue = true;
  gameObject->PostEvent(loop);
}

// triggerPulled mirrors the last event posted, which lets Update post a start or stop only when
// something changes.
void TowerComponent::Fire_(bool pull) {
  triggerPulled = pull;
  gameObject->PostEvent(
      GameActionEvent(pull ? GameAction::FIRE_PRIMARY_START : GameAction::FIRE_PRIMARY_STOP));
}

// Reached directly from Disable, or from OnTimeline once the deactivate animation is complete.
// Resetting the pattern makes the next activation begin with the first range.
void TowerComponent::BecomeIdle_() {
  gameObject->PostEvent(EnableAimingEvent(false));
  Fire_(false);
  state = State::Idle;
  patternTime = 0.0f;
  patternIndex = 0;
}

void TowerComponent::Enable() {
  // Does nothing while the tower is on or waking up, so Update may call it on every frame. Coming
  // from Deactivating it skips BecomeIdle_, and the pattern goes on from where it stood.
  if (state != State::Idle && state != State::Deactivating) return;
  // Sent once per component and ahead of the event that switches aiming on.
  if (!aimTargetSent) {
    gameObject->PostEvent(AimAtTargetEvent(player.Get()));
    aimTargetSent = true;
  }
  if (!activateAnimation.empty()) {
    Animate_(activateAnimation, activeAnimation);
    // Aiming and the attack wait for OnTimeline to see this animation complete; without an
    // animation the tower is active at once.
    state = State::Activating;
  } else {
    gameObject->PostEvent(EnableAimingEvent(true));
    state = State::Active;
  }
}

void TowerComponent::Disable() {
  // Harmless to repeat: an idle or deactivating tower is left alone, which Update relies on while
  // there is no player.
  if (state != State::Activating && state != State::Active) return;
  if (!deactivateAnimation.empty()) {
    Animate_(deactivateAnimation, idleAnimation);
    state = State::Deactivating;
  } else {
    BecomeIdle_();
  }
}

void TowerComponent::OnCustomUserEvent(const CustomUserEvent& event) {
  if (!player) return;
  if (event.name == "tower_enable") {
    Enable();
  } else if (event.name == "tower_disable") {
    Disable();
  }
}

void TowerComponent::OnTargetSeen(const TargetSeenEvent&) {
  if (player) Enable();
}

void TowerComponent::OnTimeline(const SpineTimelineEvent& event) {
  // An empty name means there is no animation to wait for; Enable or Disable has then already made
  // the whole change.
  if (!activateAnimation.empty() && event.IsAnimationComplete(activateAnimation)) {
    state = State::Active;
    gameObject->PostEvent(EnableAimingEvent(true));
  } else if (!deactivateAnimation.empty() && event.IsAnimationComplete(deactivateAnimation)) {
    BecomeIdle_();
  }
}

// The times of a range count from its own start, not from the start of the pattern. Time beyond
// the end of a range is dropped, not carried over.
void TowerComponent::Advance_() {
  patternIndex = (patternIndex + 1) % attackPattern.size();
  patternTime = 0.0f;
}

void TowerComponent::Update(float dt) {
  GameObject* target = player.Get();
  if (target == nullptr) {
    Disable();
    return;
  }
  // Zero switches the distance check off. Otherwise it runs on each update and overrides the
  // events: a tower disabled by event within the distance is enabled again. At exactly the
  // distance nothing changes.
  if (activateDistance != 0.0f) {
    const float d = glm::distance(gameObject->GetTransform()->GetWorldPosition(),
                                  target->GetTransform()->GetWorldPosition());
    if (d < activateDistance) {
      Enable();
    } else if (d > activateDistance) {
      Disable();
    }
  }
  // Pattern time stands still in the other states, so the wake-up animation does not use up the
  // first range.
  if (state != State::Active) return;
  patternTime += dt;
  const glm::vec2 range = attackPattern[patternIndex];
  // A range of {0.5, 2} pulls the trigger on the first update at or after 0.5 and releases it on
  // the first one past 2; {1.5, 1.5} only waits. One branch runs per update, so even a long frame
  // that jumps past both ends fires until the next update.
  if (range.x == range.y) {
    if (patternTime > range.x) Advance_();
  } else if (patternTime >= range.x && !triggerPulled) {
    Fire_(true);
  } else if (patternTime > range.y && triggerPulled) {
    Fire_(false);
    Advance_();
  }
}

// --- BoneAimComponent ------------------------------------------------------------------

BoneAimComponent::BoneAimComponent(const ComponentCreationData& data)
    : GameComponent<BoneAimComponent>(data),
      graphics(RequireComponent<SpineGraphicsComponent>(
          gameObject, "vantorq::BoneAimComponent::BoneAimComponent", "SpineGraphicsComponent")) {
  aimOffset = PropertyGet::as<glm::vec2>(data, "aimOffset");
  enabled = PropertyGet::as<bool>(data, "enabled");
  for (const std::string& name : PropertyGet::as<std::vector<std::string>>(data, "shoulderBones")) {
    // Looked up once and kept as plain pointers, which are valid only as long as the graphics
    // component keeps this skeleton. An unknown name is logged and skipped; the other bones still
    // aim.
    spine::Bone* bone = graphics->GetAnimationInstance().FindBone(name);
    if (bone == nullptr) {
      VANTORQ_LOG_WARN("invalid bone name '" << name << "'");
      continue;
    }
    bones.push_back(bone);
  }
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &BoneAimComponent::OnAimAtTarget));
  connections.push_back(queue.Connect(this, &BoneAimComponent::OnEnableAiming));
}

void BoneAimComponent::OnAimAtTarget(const AimAtTargetEvent& event) {
  // Resetting first lets an event with a null target clear the old one, after which Update leaves
  // the bones alone.
  target.Reset();
  if (event.target != nullptr) target.Watch(event.target);
}

void BoneAimComponent::OnEnableAiming(const EnableAimingEvent& event) { enabled = event.enabled; }

void BoneAimComponent::Update(float) {
  GameObject* aimed = target.Get();
  if (aimed == nullptr || !enabled) return;
  const glm::vec2 origin = gameObject->GetTransform()->GetWorldPosition();
  const glm::vec2 aimPoint = aimed->GetTransform()->GetWorldPosition() + aimOffset;
  for (spine::Bone* bone : bones) {
    const glm::vec2 d = aimPoint - (origin + glm::vec2(bone->worldX, bone->worldY));
    const float length = glm::length(d);
    // A target right on the bone gives no direction; the bone keeps its pose.
    if (!(length > 0.0f)) continue;
    float parentRotation = 0.0f;
    bool mirrored = false;
    if (const spine::Bone* parent = bone->parent) {
      // The parent's world x axis is (a, c), so this is its rotation in the world.
      parentRotation = std::atan2(parent->c, parent->a) * kDegreesPerRadian;
      // u squared minus v squared equals a*d - b*c, so u < v means a negative determinant, a
      // parent that flips its children. With a = -1, d = 1 and b = c = 0, u is 0 and v is 1:
      // mirrored.
      const float u = std::sqrt(std::pow((parent->c - parent->b) * 0.5f, 2.0f) +
                                std::pow((parent->a + parent->d) * 0.5f, 2.0f));
      const float v = std::sqrt(std::pow((parent->a - parent->d) * 0.5f, 2.0f) +
                                std::pow((parent->b + parent->c) * 0.5f, 2.0f));
      mirrored = u < v;
    }
    // Converts the world direction into the parent's space. For a target straight up the direction
    // is 90 degrees; a parent turned by 30 leaves 60. A parent flipped in x has rotation 180,
    // which gives -90, and the change of sign makes it 90.
    float angle = std::atan2(d.y / length, d.x / length) * kDegreesPerRadian - parentRotation;
    if (mirrored) angle = -angle;
    // Sets the local rotation only; the world matrices read in this loop change with
    // UpdateWorldTransform below.
    bone->rotation = angle;
  }
  rendering::SpineAnimationInstanceData& instance = graphics->GetAnimationInstance();
  // The order matters: the bounds are computed from the world transforms, so these must already
  // contain the new rotations.
  instance.skeleton->UpdateWorldTransform();
  instance.bounds->Update(*instance.skeleton, true);
  // What follows a bone (a weapon's muzzle) follows the aimed pose.
  graphics->UpdateBoneTransformObjects();
}

}  // namespace vantorq
