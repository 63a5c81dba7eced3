/*
 * Creates effect objects on request and keeps a list of the attached ones until they are gone.
 * Timeline, contact and startup effects all go through HandleVisualFeedbackEvent, which picks the
 * parent and the coordinates and leaves creation to CreateEffect. Update later removes dead
 * entries and gives back their bone nodes. The low-health effect is held apart in its own
 * reference and follows the hit points alone. Handlers that stop effects only begin the shutdown;
 * the objects go in their own time.
 */
#include "game/components/misc/gamefeedbackcomponent.h"

#include <algorithm>

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/misc/soundobjectcomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/requirecomponent.h"
#include "game/valueparsing/grammars.h"
#include "graphics/scenegraph/transform.h"
#include "sound/engine/soundengine.h"

namespace vantorq {

namespace {
constexpr const char* kSelf = "vantorq::GameFeedbackComponent::GameFeedbackComponent";

std::vector<std::string> Names(const std::vector<GameObjectName>& references) {
  std::vector<std::string> names;
  for (const GameObjectName& reference : references) names.push_back(reference.name);
  return names;
}
}  // namespace

GameFeedbackComponent::GameFeedbackComponent(const ComponentCreationData& data)
    : GameComponent<GameFeedbackComponent>(data) {
  // The sound events posted further down go to this object's own queue, hence the requirement.
  RequireExactComponent<SoundObjectComponent>(gameObject, kSelf, "SoundObjectComponent");
  // Only a skeleton built before this component is found.
  graphics = gameObject->GetComponent<SpineGraphicsComponent>();

  eventEffects = PropertyGet::as<std::map<std::string, std::pair<std::string, bool>>>(
      data, "animationEventEffectMapping");
  eventSounds =
      PropertyGet::as<std::map<std::string, std::string>>(data, "animationEventSoundMapping");
  lowHealthEffect = PropertyGet::as<GameObjectName>(data, "lowHealthEffect").name;
  lowHealthTreshold = PropertyGet::as<float>(data, "lowHealthTreshold");
  floorSound = PropertyGet::as<std::string>(data, "playSoundEventOnFloor");
  floorAnimation = PropertyGet::as<std::string>(data, "setAnimationOnFloor");
  floorAnimationLoops = PropertyGet::as<bool>(data, "loopAnimationOnFloor");
  floorEffects = Names(PropertyGet::as<std::vector<GameObjectName>>(data, "playEffectsOnFloor"));
  onFloorOnce = PropertyGet::as<bool>(data, "onFloorOnce");
  stopAllEffectsEvent = PropertyGet::as<std::string>(data, "stopAllEffectsEvent");
  const auto initialBoneEffects =
      PropertyGet::as<std::map<std::string, std::string>>(data, "initialBoneEffects");

  // Has to exist before the loop below, whose handler may choose it as a parent.
  unrotated = gameObject->GetTransform()->CreateChild();
  // The map's key order.
  for (const auto& [bone, effect] : initialBoneEffects) {
    // Called directly, because the handlers are connected only after this loop.
    HandleVisualFeedbackEvent(
        VisualFeedbackEvent(effect, {0.0f, 0.0f}, 0.0f, bone, true, false, nullptr));
  }

  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &GameFeedbackComponent::HandleVisualFeedbackEvent));
  connections.push_back(queue.Connect(this, &GameFeedbackComponent::HandleStopVisualFeedbackEvent));
  connections.push_back(queue.Connect(this, &GameFeedbackComponent::HandleSpineTimelineEvent));
  connections.push_back(queue.Connect(this, &GameFeedbackComponent::HandleBeginContactEvent));
  connections.push_back(queue.Connect(this, &GameFeedbackComponent::HandleHitpointsChangeEvent));
}

GameFeedbackComponent::~GameFeedbackComponent() {
  // Every attached effect leaves the tree before the unrotated node is removed at the end, since
  // that node may be the parent of some.
  for (ActiveEffect& entry : active) {
    if (GameObject* effect = entry.effect.Get()) DetachAndShutDown(effect);
  }
  active.clear();
  // Out of the owner's tree before it goes: the owner's transform owns it.
  if (GameObject* effect = lowHealth.Get()) {
    // Removed at once, unlike the tracked effects above, which still play their shutdown.
    effect->DetachFromParent();
    effect->Remove();
  }
  lowHealth.Reset();
  // The parent owns the node, so it is removed through the parent and not deleted here.
  if (rendering::Transform* parent = unrotated->GetParent()) parent->RemoveChild(unrotated);
}

void GameFeedbackComponent::DetachAndShutDown(GameObject* effect) {
  effect->DetachFromParent();
  effect->PostEvent(StartGameObjectShutdown{});
}

// Position and angle are relative to the parent, or in world space when the parent is null. The
// effect takes over the owner's draw layer.
GameObject* GameFeedbackComponent::CreateEffect(const std::string& type, glm::vec2 position,
                                                float angle, rendering::Transform* parent) {
  EntityCreationData creation(core, type, gameObject->GetDrawLayer(), 0, position, angle,
                              {1.0f, 1.0f}, type, parent, {}, {});
  std::unique_ptr<GameObject> created = core->GetEntityFactory().CreateGameObject(creation);
  if (created == nullptr) return nullptr;
  // The pointer is taken before the move below hands ownership to the object list.
  GameObject* effect = created.get();
  core->GetGameObjectList().AddGameObject(std::move(created));
  return effect;
}

// Two choices give four cases: at the object or at a bone, attached or once in world space.
// Attached effects get local coordinates and are tracked. World-space effects are created without
// a parent and not recorded, so a stop request cannot reach them and event.spawned is not set.
void GameFeedbackComponent::HandleVisualFeedbackEvent(const VisualFeedbackEvent& event) {
  rendering::Transform* own = gameObject->GetTransform();
  rendering::Transform* parent = event.noRotation ? unrotated : own;
  const float localAngle = event.noRotation ? 0.0f : event.angle;
  auto track = [&](GameObject* effect, rendering::Transform* bone) {
    active.push_back({SafeGameObjectPtr(effect), bone});
    if (event.spawned != nullptr) event.spawned->Watch(effect);
  };

  if (event.bone.empty()) {
    if (event.followBone) {
      if (GameObject* effect = CreateEffect(event.effect, event.offset, localAngle, parent))
        track(effect, nullptr);
      else
        VANTORQ_LOG_WARN("unable to create effect '" << event.effect << "'");
      return;
    }
    // The offset is added along the world axes and not turned with the owner: at (100, 50) an
    // offset of (10, 0) gives (110, 50) at any angle. Only the effect's own angle adds the owner's
    // rotation.
    const glm::vec2 position = own->GetWorldPosition() + event.offset;
    const float angle = event.noRotation ? 0.0f : event.angle + own->GetWorldAngle();
    CreateEffect(event.effect, position, angle, nullptr);
    return;
  }

  if (graphics == nullptr) {
    VANTORQ_LOG_WARN("unable to create effect '" << event.effect << "' at bone '" << event.bone
                                                 << "', gameobject '" << gameObject->GetType()
                                                 << "' has no SpineGraphicsComponent");
    return;
  }
  if (event.followBone) {
    // The node acquired here stays in use while the effect lives; Update releases it once the
    // tracked effect is gone.
    rendering::Transform* bone =
        graphics->AcquireBoneTransformObject(event.bone, event.noRotation, parent);
    if (bone == nullptr) {
      VANTORQ_LOG_WARN("invalid bone name '" << event.bone << "' for effect '" << event.effect
                                             << "', gameobject '" << gameObject->GetType() << "'");
      return;
    }
    if (GameObject* effect = CreateEffect(event.effect, event.offset, localAngle, bone)) {
      track(effect, bone);
    } else {
      VANTORQ_LOG_WARN("unable to create effect '" << event.effect << "'");
    }
    return;
  }
  // The bone's pose is read once, so the effect stays where the bone was at this moment.
  const rendering::SpineAnimationBoneTransform bone =
      graphics->GetAnimationInstance().GetBoneTransform(event.bone, false);
  const glm::vec2 position = own->GetWorldPosition() + event.offset + glm::vec2(bone.x, bone.y);
  const float angle = event.noRotation ? 0.0f : own->GetWorldAngle() + event.angle + bone.rotation;
  CreateEffect(event.effect, position, angle, nullptr);
}

// Finds only tracked effects; a request for another object does nothing. Without event.remove the
// effect stays attached and listed while it shuts down, and Update clears the entry afterwards.
void GameFeedbackComponent::HandleStopVisualFeedbackEvent(const StopVisualFeedbackEvent& event) {
  GameObject* target = event.effect != nullptr ? event.effect->Get() : nullptr;
  if (target == nullptr) return;
  for (auto it = active.begin(); it != active.end(); ++it) {
    if (it->effect.Get() != target) continue;
    target->PostEvent(StartGameObjectShutdown{});
    if (event.remove) {
      // A lingering effect stays where it is in the world. Its bone node is
      // kept: the skeleton holds one node per bone and reference.
      target->DetachFromParent();
      // The iterator is invalid after the erase, so the function has to return without another
      // loop step.
      active.erase(it);
    }
    return;
  }
}

// One name can trigger an effect, a sound and the stop of all effects, in this order. An attached
// effect started by the same event is therefore already in the list and is stopped with the
// others.
void GameFeedbackComponent::HandleSpineTimelineEvent(const SpineTimelineEvent& event) {
  if (event.type != spine::EventType::kEvent || event.event == nullptr ||
      event.event->data == nullptr)
    return;
  const std::string& name = event.event->data->name;
  if (const auto effect = eventEffects.find(name); effect != eventEffects.end()) {
    // The event's string value is used as the bone name; an empty one places the effect at the
    // object itself.
    HandleVisualFeedbackEvent(VisualFeedbackEvent(effect->second.first, {0.0f, 0.0f}, 0.0f,
                                                  event.event->stringValue, effect->second.second,
                                                  false, nullptr));
  }
  if (const auto sound = eventSounds.find(name); sound != eventSounds.end()) {
    gameObject->PostEvent(WWisePlayEvent(soundengine::GetIDFromString(sound->second)));
  }
  if (!stopAllEffectsEvent.empty() && stopAllEffectsEvent == name) {
    // The entries stay in the list; Update drops them when their effects are gone.
    for (ActiveEffect& entry : active) {
      if (GameObject* effect = entry.effect.Get()) DetachAndShutDown(effect);
    }
  }
}

void GameFeedbackComponent::HandleBeginContactEvent(const BeginContactEvent& event) {
  // With onFloorOnce only the first wall contact in the component's life counts; otherwise each
  // one reacts anew.
  if (event.otherFixture != FixtureID::WALL || (onFloorOnce && floorReacted)) return;
  if (!floorSound.empty())
    gameObject->PostEvent(WWisePlayEvent(soundengine::GetIDFromString(floorSound)));
  if (!floorAnimation.empty())
    gameObject->PostEvent(SetAnimationEvent(floorAnimation, floorAnimationLoops));
  for (const std::string& effect : floorEffects)
    HandleVisualFeedbackEvent(VisualFeedbackEvent(effect));
  floorReacted = true;
}

void GameFeedbackComponent::HandleHitpointsChangeEvent(const HitpointsChangeEvent& event) {
  const float ratio = event.hp / event.maxHp;
  // With a threshold of 0.25, 24 of 100 hit points start the effect and 25 of 100 end it. An
  // effect that has gone by itself also leaves the reference empty, so the next change below the
  // threshold creates a new one.
  if (!lowHealthEffect.empty() && !lowHealth && lowHealthTreshold > ratio) {
    // A failed creation leaves the reference empty (it says so); the next
    // change below the threshold tries again.
    lowHealth.Watch(CreateEffect(lowHealthEffect, {0.0f, 0.0f}, 0.0f, gameObject->GetTransform()));
    return;
  }
  if (lowHealth && ratio >= lowHealthTreshold) {
    // Out of the owner's tree: it may outlive the owner while it shuts down.
    DetachAndShutDown(lowHealth.Get());
    // Cleared right away, so that a new drop can start a fresh effect while the old one is still
    // shutting down.
    lowHealth.Reset();
  }
}

void GameFeedbackComponent::Update(float) {
  for (auto it = active.begin(); it != active.end();) {
    if (it->effect) {
      ++it;
      continue;
    }
    // Released only now, because the effect's transform hung on this node while it lived.
    if (it->bone != nullptr && graphics != nullptr) graphics->ReleaseBoneTransformObject(it->bone);
    it = active.erase(it);
  }
}

void GameFeedbackComponent::LateUpdate(float) {
  // The negative local angle cancels the owner's: at 30 the node gets -30, and its children see 0.
  // A rotation further up, above the owner's transform, is not cancelled.
  unrotated->SetAngle(-gameObject->GetTransform()->GetAngle());
  unrotated->MarkDirty();
}

}  // namespace vantorq
