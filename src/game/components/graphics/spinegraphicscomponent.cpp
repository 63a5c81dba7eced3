/*
 * Plays a skeleton animation for an object and keeps its drawing, its tracks and the transforms
 * attached to its bones in step. Events of the object's queue change tracks and flips on the
 * instance, and each Update advances the skeleton, refreshes the node's vertices and then moves
 * the bone transforms to the new pose. Callbacks from the animation state come back into the
 * component, which posts them to the object and clears tracks marked for it. The node draws from
 * the instance by pointer, so it has to be removed before the instance goes.
 */
#include "game/components/graphics/spinegraphicscomponent.h"

#include <functional>
#include <vector>

#include <glm/vec4.hpp>

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/spine/spineanimationrenderer.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

// Mixes all three parts of the key, so the same bone asked for with another mirror setting or
// reference is a separate entry. The reference counts by its address, not by its contents.
std::size_t SpineGraphicsComponent::BoneTransformKeyHash::operator()(
    const BoneTransformKey& key) const {
  std::size_t hash = std::hash<std::string>()(key.boneName);
  hash ^= std::hash<bool>()(key.mirrorAngle) + 0x9e3779b9u + (hash << 6) + (hash >> 2);
  hash ^= std::hash<const void*>()(key.reference) + 0x9e3779b9u + (hash << 6) + (hash >> 2);
  return hash;
}

SpineGraphicsComponent::SpineGraphicsComponent(const ComponentCreationData& data)
    : GameComponent<SpineGraphicsComponent>(data) {
  const std::string skin = PropertyGet::as<std::string>(data, "skin");
  animation = PropertyGet::as<std::string>(data, "animation");
  resourceId = PropertyGet::as<std::string>(data, "resourceId");
  const bool loop = PropertyGet::as<bool>(data, "loop");
  const glm::vec4 color = PropertyGet::as<glm::vec4>(data, "color");
  const float lightInfluence = PropertyGet::as<float>(data, "lightInfluence");
  const bool drawBones = PropertyGet::as<bool>(data, "drawBones");
  const auto skipMixList = PropertyGet::as<std::vector<std::string>>(data, "skipMixList");
  const float defaultMix = PropertyGet::as<float>(data, "defaultMix");
  // Has to be filled before the mix callback is set, because that callback reads it without a
  // check.
  mixSkipList.emplace(skipMixList, defaultMix);

  const rendering::SpineAnimationLoadData& loadData =
      core->GetResourceLists().spineAnimations.GetId(resourceId);
  instance = std::make_unique<rendering::SpineAnimationInstanceData>(loadData);
  const spine::SkeletonBounds& bounds = *instance->bounds;
  // A minimum above the maximum means that the box encloses nothing. This is only logged, and the
  // component is still built.
  if (bounds.minX > bounds.maxX) {
    VANTORQ_LOG_WARN("invalid animation bounding box for object of type '"
                     << gameObject->GetType() << "' with name '" << gameObject->GetName() << "'");
  }

  renderer = data.objectNode->AddChild<rendering::SpineAnimationRenderer>(
      data.transform, instance.get(), data.drawLayer);
  try {
    SetUpRendererAndAnimation(skin, loop, color, lightInfluence, drawBones);
  } catch (...) {
    // No destructor runs: the node must not outlive the instance it draws.
    renderer->parent->RemoveChild(renderer);
    renderer = nullptr;
    throw;
  }
}

void SpineGraphicsComponent::SetUpRendererAndAnimation(const std::string& skin, bool loop,
                                                       const glm::vec4& color, float lightInfluence,
                                                       bool drawBones) {
  if (drawBones) {
    const spine::Skeleton& skeleton = *instance->skeleton;
    // Reserves six vertices for each bone and slot: 20 bones and 15 slots make 210.
    renderer->vertices.reserve(6 * (skeleton.bones.size() + skeleton.slots.size()));
    renderer->showBones = true;
  }
  // Colours are 0..255; an alpha out of that range in a definition is held
  // at its end rather than tripping the render state's check every frame.
  const float alpha = color.a / 255.0f;
  renderer->color = {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f};
  // Written so that a value that is not a number fails both comparisons and ends as 0.
  renderer->alpha = alpha > 1.0f ? 1.0f : (alpha >= 0.0f ? alpha : 0.0f);
  renderer->lightInfluence = lightInfluence;

  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &SpineGraphicsComponent::HandleAnimationFlip));
  connections.push_back(queue.Connect(this, &SpineGraphicsComponent::HandleAnimationChange));
  connections.push_back(queue.Connect(this, &SpineGraphicsComponent::HandleAnimationPush));
  connections.push_back(queue.Connect(this, &SpineGraphicsComponent::HandleClearAnimationTrack));
  connections.push_back(queue.Connect(this, &SpineGraphicsComponent::HandleObjectDirection));

  // Both callbacks are in place before the first animation is set, so its events are passed on and
  // its mix time comes from the skip list.
  instance->SetEventCallback(
      [this](spine::AnimationState* state, spine::EventType type, spine::TrackEntry* entry,
             spine::Event* event) { HandleAnimationStateEvent(state, type, entry, event); });
  instance->SetMixCallback(
      [this](const char* from, const char* to) { return mixSkipList->GetMixDuration(from, to); });

  // An unknown start animation is no error: the track stays empty and the skeleton is posed
  // without it.
  if (instance->HasAnimation(animation)) {
    instance->SetAnimationOnTrack(animation, 0, loop, 0.0f, false, -1.0f, 1.0f);
  } else {
    VANTORQ_LOG_WARN("unable to set animation to '" << animation << "' at gameobject '"
                                                    << gameObject->GetType() << "'");
  }
  instance->skeleton->SetSkinByName(skin);
  // Follows the choice of skin, because the slots take their setup attachments from the skin in
  // use.
  instance->skeleton->SetSlotsToSetupPose();
  AdvanceSkeleton(0.0f);
  // The node shows the skin and the first pose before the first frame's update.
  renderer->UpdateVertices();
}

SpineGraphicsComponent::~SpineGraphicsComponent() {
  // The node draws from the instance: it goes first.
  if (renderer != nullptr && renderer->parent != nullptr) renderer->parent->RemoveChild(renderer);
  renderer = nullptr;
  // The animation state may still report disposals: nobody listens any more.
  instance->SetEventCallback(nullptr);
}

// The order matters: the state writes the bones' local pose, the world transforms are computed
// from that pose, and the bounds are measured from the world transforms. A dt of 0 poses the
// skeleton without moving time on.
void SpineGraphicsComponent::AdvanceSkeleton(float dt) {
  instance->skeleton->Update(dt);
  instance->state->Update(dt);
  instance->state->Apply(*instance->skeleton);
  instance->skeleton->UpdateWorldTransform();
  instance->bounds->Update(*instance->skeleton, true);
}

void SpineGraphicsComponent::Update(float dt) {
  AdvanceSkeleton(dt);
  renderer->UpdateVertices();
  UpdateBoneTransformObjects();
}

void SpineGraphicsComponent::UpdateBoneTransformObjects() {
  for (auto& [key, object] : boneTransforms) {
    const rendering::SpineAnimationBoneTransform bone =
        instance->GetBoneTransform(key.boneName, key.mirrorAngle);
    object.transform->SetPosition({bone.x, bone.y});
    object.transform->SetAngle(bone.rotation);
  }
}

// Returns a child of the object's transform that follows the bone, shared and counted between
// callers with the same key. The result is null for an unknown bone, so callers must check it.
// Every transform obtained needs one release.
rendering::Transform* SpineGraphicsComponent::AcquireBoneTransformObject(
    const std::string& bone, bool mirrorAngle, rendering::Transform* reference) {
  const BoneTransformKey key{bone, mirrorAngle, reference};
  const auto it = boneTransforms.find(key);
  if (it != boneTransforms.end()) {
    ++it->second.references;
    return it->second.transform;
  }
  if (instance->loadData->skeletonData->FindBone(bone) == nullptr) return nullptr;
  // The child is created at the bone's present pose, so it is usable before the next Update.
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
    // After two acquisitions of one key the first release only lowers the count from 2 to 1; the
    // second removes the child and the entry. The pointer must not be used after that.
    if (--it->second.references <= 0) {
      if (rendering::Transform* parent = transform->GetParent()) parent->RemoveChild(transform);
      boneTransforms.erase(it);
    }
    return;
  }
  VANTORQ_LOG_WARN("double release, transform already freed");
}

bool SpineGraphicsComponent::KnowsAnimation(const std::string& name) const {
  if (instance->HasAnimation(name)) return true;
  VANTORQ_LOG_WARN("invalid animation name '" << name << "' at gameobject '"
                                              << gameObject->GetType() << "'");
  return false;
}

void SpineGraphicsComponent::HandleAnimationFlip(const SetAnimationFlipEvent& event) {
  instance->flipX = event.flipX;
  instance->flipY = event.flipY;
  // The flip is kept twice, as numbers in the instance and as flags in the skeleton, and both must
  // agree.
  instance->skeleton->flipX = event.flipX != 0;
  instance->skeleton->flipY = event.flipY != 0;
}

void SpineGraphicsComponent::HandleAnimationChange(const SetAnimationEvent& event) {
  // Checked first, so a wrong name leaves the track playing as it was even when the event asks to
  // clear it.
  if (!KnowsAnimation(event.animation)) return;
  if (event.clearTrack) instance->state->ClearTrack(event.track);
  spine::TrackEntry* entry = instance->SetAnimationOnTrack(
      event.animation, event.track, event.loop, 0.0f, event.queue, event.mix, event.timeScale);
  // The entry is remembered by address and looked up again when its completion is reported.
  if (entry != nullptr && event.clearWhenComplete) clearWhenComplete.insert(entry);
}

void SpineGraphicsComponent::HandleAnimationPush(const PushAnimationEvent& event) {
  if (!KnowsAnimation(event.animation)) return;
  // Copied: setting the pushed animation may dispose of the current entry.
  std::optional<std::pair<std::string, bool>> previous;
  // The pushed animation plays once and the one it interrupts is queued behind it. With a looping
  // "idle" on the track, pushing "hit" gives one run of "hit" and then "idle" looping again. On an
  // empty track nothing is queued.
  if (const spine::TrackEntry* current = instance->state->GetCurrent(event.track)) {
    previous.emplace(current->animation->name, current->loop);
  }
  instance->SetAnimationOnTrack(event.animation, event.track, false, 0.0f, false, event.mix,
                                event.timeScale);
  if (previous) {
    instance->SetAnimationOnTrack(previous->first, event.track, previous->second, 0.0f, true,
                                  event.mix, event.timeScale);
  }
}

void SpineGraphicsComponent::HandleClearAnimationTrack(const ClearAnimationTrackEvent& event) {
  instance->state->ClearTrack(event.track);
}

void SpineGraphicsComponent::HandleObjectDirection(const SetObjectDirectionEvent& event) {
  // Any direction other than Left shows the skeleton unflipped; the vertical flip is not touched.
  const bool left = event.direction == ObjectDirection::Left;
  instance->flipX = left ? 1 : 0;
  instance->skeleton->flipX = left;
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
  // Dropped before the track is cleared, since clearing can report the entry's disposal and come
  // back into this handler.
  clearWhenComplete.erase(it);
  // The runtime hands a queued successor over (and unlinks it) in the update
  // that completes the entry, before the completion is delivered: an entry
  // that is no longer its track's current one was followed.
  const bool followed = entry->next != nullptr || state->GetCurrent(entry->trackIndex) != entry;
  // A looping entry completes on each pass and goes on playing. With a successor, clearing would
  // throw away the animation that follows: when "idle" is queued behind a marked "attack", the
  // track is left to "idle".
  if (!entry->loop && !followed) state->ClearTrack(entry->trackIndex);
}

}  // namespace vantorq
