#pragma once
// An object drawn as a skeletal animation: owns the skeleton instance,
// advances it every frame, plays animations asked for by events, mirrors it,
// reports the animation state's events as SpineTimelineEvent on the object's
// queue, and hands out transforms that follow named bones.
//
// Sibling components reach the skeleton through GetAnimationInstance().
// Skeleton data is found by resource id in the skeleton registry below.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "game/components/graphics/spineevents.h"
#include "game/gameobject/component.h"
#include "graphics/systems/spine/spineanimation.h"

namespace vantorq {

namespace rendering {
class Transform;
}

// Loaded skeleton data by resource id, for the graphics components. Whoever
// loads a skeleton registers it and keeps it alive while objects use it.
// Main thread only.
namespace spineanimations {
void Register(const std::string& id, const rendering::SpineAnimationLoadData* data);
void Unregister(const std::string& id);
// Throws RuntimeError "requesting invalid ressource [id: '<id>']" for an unknown id.
const rendering::SpineAnimationLoadData& Get(const std::string& id);
}  // namespace spineanimations

class SpineGraphicsComponent : public GameComponent<SpineGraphicsComponent> {
 public:
  explicit SpineGraphicsComponent(const ComponentCreationData& data);
  ~SpineGraphicsComponent() override;

  void Update(float dt) override;

  rendering::SpineAnimationInstanceData& GetAnimationInstance() { return *instance; }

  // A transform under the object's transform that follows the bone; null for
  // an unknown bone. Each call must be matched by one release.
  rendering::Transform* AcquireBoneTransformObject(const std::string& bone, bool mirrorAngle,
                                                   rendering::Transform* reference);
  void ReleaseBoneTransformObject(rendering::Transform* transform);

  void HandleAnimationFlip(const SetAnimationFlipEvent& event);
  void HandleAnimationChange(const SetAnimationEvent& event);
  void HandleClearAnimationTrack(const ClearAnimationTrackEvent& event);
  void HandleObjectDirection(const SetObjectDirectionEvent& event);
  void HandleAnimationStateEvent(spine::AnimationState* state, spine::EventType type,
                                 spine::TrackEntry* entry, spine::Event* event);

  struct BoneTransformKey {
    std::string boneName;
    bool mirrorAngle = false;
    const rendering::Transform* reference = nullptr;
    bool operator==(const BoneTransformKey&) const = default;
  };
  struct BoneTransformKeyHash {
    std::size_t operator()(const BoneTransformKey& key) const;
  };
  struct BoneTransformObject {
    rendering::Transform* transform = nullptr;
    std::int32_t references = 0;
  };

  std::unique_ptr<rendering::SpineAnimationInstanceData> instance;
  std::unordered_map<BoneTransformKey, BoneTransformObject, BoneTransformKeyHash> boneTransforms;
  std::string resourceId;
  std::string animation;
  float defaultMix = 0.0f;
  std::unordered_set<spine::TrackEntry*> clearWhenComplete;
};

}  // namespace vantorq
