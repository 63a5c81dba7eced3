#include "game/components/graphics/spinegraphicscomponent.h"

#include <functional>
#include <vector>

#include <glm/vec4.hpp>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

namespace spineanimations {
namespace {
std::unordered_map<std::string, const rendering::SpineAnimationLoadData*>& Registry() {
  static std::unordered_map<std::string, const rendering::SpineAnimationLoadData*> registry;
  return registry;
}
}  // namespace

void Register(const std::string& id, const rendering::SpineAnimationLoadData* data) {
  Registry()[id] = data;
}

void Unregister(const std::string& id) { Registry().erase(id); }

const rendering::SpineAnimationLoadData& Get(const std::string& id) {
  const auto it = Registry().find(id);
  if (it == Registry().end() || it->second == nullptr) {
    VANTORQ_THROW("requesting invalid ressource [id: '" << id << "']");
  }
  return *it->second;
}
}  // namespace spineanimations

std::size_t SpineGraphicsComponent::BoneTransformKeyHash::operator()(
    const BoneTransformKey& key) const {
  std::size_t hash = std::hash<std::string>()(key.boneName);
  hash ^= std::hash<bool>()(key.mirrorAngle) + 0x9e3779b9u + (hash << 6) + (hash >> 2);
  hash ^= std::hash<const void*>()(key.reference) + 0x9e3779b9u + (hash << 6) + (hash >> 2);
  return hash;
}

SpineGraphicsComponent::SpineGraphicsComponent(const ComponentCreationData& data)
    : GameComponent<SpineGraphicsComponent>(data) {
  PropertyGet::as<std::string>(data, "skin");
  animation = PropertyGet::as<std::string>(data, "animation");
  resourceId = PropertyGet::as<std::string>(data, "resourceId");
  const bool loop = PropertyGet::as<bool>(data, "loop");
  PropertyGet::as<glm::vec4>(data, "color");
  PropertyGet::as<float>(data, "lightInfluence");
  PropertyGet::as<bool>(data, "drawBones");
  PropertyGet::as<std::vector<std::string>>(data, "skipMixList");
  defaultMix = PropertyGet::as<float>(data, "defaultMix");

  instance =
      std::make_unique<rendering::SpineAnimationInstanceData>(spineanimations::Get(resourceId));
  const spine::SkeletonBounds& bounds = *instance->bounds;
  if (bounds.minX > bounds.maxX) {
    VANTORQ_LOG_WARN("invalid animation bounding box for object of type '"
                     << gameObject->GetType() << "' with name '" << gameObject->GetName() << "'");
  }

  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &SpineGraphicsComponent::HandleAnimationFlip));
  connections.push_back(queue.Connect(this, &SpineGraphicsComponent::HandleAnimationChange));
  connections.push_back(queue.Connect(this, &SpineGraphicsComponent::HandleClearAnimationTrack));
  connections.push_back(queue.Connect(this, &SpineGraphicsComponent::HandleObjectDirection));

  instance->SetEventCallback(
      [this](spine::AnimationState* state, spine::EventType type, spine::TrackEntry* entry,
             spine::Event* event) { HandleAnimationStateEvent(state, type, entry, event); });
  instance->mixDurationCallback = [this](const char*, const char*) { return defaultMix; };

  if (instance->HasAnimation(animation)) {
    instance->SetAnimationOnTrack(animation, 0, loop, 0.0f, false, -1.0f, 1.0f);
  } else {
    VANTORQ_LOG_WARN("unable to set animation to '" << animation << "' at gameobject '"
                                                    << gameObject->GetType() << "'");
  }
  instance->skeleton->SetSlotsToSetupPose();
  Update(0.0f);
}

SpineGraphicsComponent::~SpineGraphicsComponent() {
  // The animation state may still report disposals: nobody listens any more.
  instance->SetEventCallback(nullptr);
}

void SpineGraphicsComponent::Update(float dt) {
  instance->state->Update(dt);
  instance->state->Apply(*instance->skeleton);
  instance->skeleton->UpdateWorldTransform();
  instance->bounds->Update(*instance->skeleton, true);
  for (auto& [key, object] : boneTransforms) {
    const rendering::SpineAnimationBoneTransform bone =
        instance->GetBoneTransform(key.boneName, key.mirrorAngle);
    object.transform->SetPosition({bone.x, bone.y});
    object.transform->SetAngle(bone.rotation);
  }
}

rendering::Transform* SpineGraphicsComponent::AcquireBoneTransformObject(
    const std::string& bone, bool mirrorAngle, rendering::Transform* reference) {
  const BoneTransformKey key{bone, mirrorAngle, reference};
  const auto it = boneTransforms.find(key);
  if (it != boneTransforms.end()) {
    ++it->second.references;
    return it->second.transform;
  }
  if (instance->loadData->skeletonData->FindBone(bone) == nullptr) return nullptr;
  const rendering::SpineAnimationBoneTransform transform =
      instance->GetBoneTransform(bone, mirrorAngle);
  rendering::Transform* child =
      gameObject->GetTransform()->CreateChild({transform.x, transform.y}, transform.rotation);
  boneTransforms.emplace(key, BoneTransformObject{child, 1});
  return child;
}

void SpineGraphicsComponent::ReleaseBoneTransformObject(rendering::Transform* transform) {
  for (auto it = boneTransforms.begin(); it != boneTransforms.end(); ++it) {
    if (it->second.transform != transform) continue;
    if (--it->second.references <= 0) {
      if (rendering::Transform* parent = transform->GetParent()) parent->RemoveChild(transform);
      boneTransforms.erase(it);
    }
    return;
  }
  VANTORQ_LOG_WARN("double release, transform already freed");
}

void SpineGraphicsComponent::HandleAnimationFlip(const SetAnimationFlipEvent& event) {
  instance->skeleton->flipX = event.flipX != 0;
  instance->skeleton->flipY = event.flipY != 0;
}

void SpineGraphicsComponent::HandleAnimationChange(const SetAnimationEvent& event) {
  if (!instance->HasAnimation(event.animation)) {
    VANTORQ_LOG_WARN("invalid animation name '" << event.animation << "' at gameobject '"
                                                << gameObject->GetType() << "'");
    return;
  }
  if (event.clearTrack) instance->state->ClearTrack(event.track);
  spine::TrackEntry* entry = instance->SetAnimationOnTrack(
      event.animation, event.track, event.loop, 0.0f, event.queue, event.mix, event.timeScale);
  if (entry != nullptr && event.clearWhenComplete) clearWhenComplete.insert(entry);
}

void SpineGraphicsComponent::HandleClearAnimationTrack(const ClearAnimationTrackEvent& event) {
  instance->state->ClearTrack(event.track);
}

void SpineGraphicsComponent::HandleObjectDirection(const SetObjectDirectionEvent& event) {
  instance->skeleton->flipX = event.direction == ObjectDirection::Left;
}

void SpineGraphicsComponent::HandleAnimationStateEvent(spine::AnimationState* state,
                                                       spine::EventType type,
                                                       spine::TrackEntry* entry,
                                                       spine::Event* event) {
  SpineTimelineEvent timeline;
  timeline.state = state;
  timeline.type = type;
  timeline.entry = entry;
  timeline.event = event;
  gameObject->PostEvent(timeline);
  // A disposed entry's address may come back for a new one.
  if (type == spine::EventType::kDispose) clearWhenComplete.erase(entry);
  if (type != spine::EventType::kComplete) return;
  const auto it = clearWhenComplete.find(entry);
  if (it == clearWhenComplete.end()) return;
  clearWhenComplete.erase(it);
  if (!entry->loop && entry->next == nullptr) state->ClearTrack(entry->trackIndex);
}

}  // namespace vantorq
