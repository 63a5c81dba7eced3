#pragma once
// An object drawn as a skeletal animation: owns the skeleton instance and its
// render node (under the object's node), advances both every frame, plays
// animations asked for by events (set, push, clear), mirrors the skeleton,
// reports the animation state's events as SpineTimelineEvent on the object's
// queue, and hands out transforms that follow named bones.
//
// The skeleton data is the core's loaded skeleton resource of the component's
// resourceId. Sibling components reach the skeleton through
// GetAnimationInstance().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <glm/vec4.hpp>

#include "game/components/componentdata/mixskiplist.h"
#include "game/events/spineevents.h"
#include "game/gameobject/component.h"
#include "graphics/systems/spine/spineanimation.h"

namespace vantorq {

namespace rendering {
class SpineAnimationRenderer;
class Transform;
}  // namespace rendering

class SpineGraphicsComponent : public GameComponent<SpineGraphicsComponent> {
 public:
  // Throws RuntimeError for a missing property and "requesting invalid
  // ressource [id: '<id>']" when no skeleton is loaded under resourceId.
  explicit SpineGraphicsComponent(const ComponentCreationData& data);
  ~SpineGraphicsComponent() override;

  void Update(float dt) override;

  rendering::SpineAnimationInstanceData& GetAnimationInstance() { return *instance; }

  // A transform under the object's transform that follows the bone; null for
  // an unknown bone. Each call must be matched by one release.
  rendering::Transform* AcquireBoneTransformObject(const std::string& bone, bool mirrorAngle,
                                                   rendering::Transform* reference);
  void ReleaseBoneTransformObject(rendering::Transform* transform);
  // Moves the handed-out bone transforms to their bones' present world pose;
  // components that pose bones after the animations call it once they are done.
  void UpdateBoneTransformObjects();

  void HandleAnimationFlip(const SetAnimationFlipEvent& event);
  void HandleAnimationChange(const SetAnimationEvent& event);
  void HandleAnimationPush(const PushAnimationEvent& event);
  void HandleClearAnimationTrack(const ClearAnimationTrackEvent& event);
  void HandleObjectDirection(const SetObjectDirectionEvent& event);
  void HandleAnimationStateEvent(spine::AnimationState* state, spine::EventType type,
                                 spine::TrackEntry* entry, spine::Event* event);

  struct BoneTransformKey {
    std::string boneName;
    bool mirrorAngle = false;
    const rendering::Transform* reference = nullptr;  // identity only, never used
    bool operator==(const BoneTransformKey&) const = default;
  };
  struct BoneTransformKeyHash {
    std::size_t operator()(const BoneTransformKey& key) const;
  };
  struct BoneTransformObject {
    rendering::Transform* transform = nullptr;  // owned by the object's transform
    std::int32_t references = 0;
  };

  rendering::SpineAnimationRenderer* renderer = nullptr;  // owned by the object's node
  std::unique_ptr<rendering::SpineAnimationInstanceData> instance;
  std::unordered_map<BoneTransformKey, BoneTransformObject, BoneTransformKeyHash> boneTransforms;
  std::string resourceId;
  std::string animation;
  std::optional<MixSkipList> mixSkipList;  // set during construction
  // Entries whose track is cleared once they complete; an entry leaves at its
  // first completion or when the runtime disposes of it.
  std::unordered_set<spine::TrackEntry*> clearWhenComplete;

 private:
  // Construction from the render node on: bones, colour, handlers, callbacks,
  // the first animation, the skin and the first pose.
  void SetUpRendererAndAnimation(const std::string& skin, bool loop, const glm::vec4& color,
                                 float lightInfluence, bool drawBones);
  // Warns and answers false for a name the skeleton has no animation of.
  bool KnowsAnimation(const std::string& name) const;
  // The runtime's step of dt: animation state, pose, world transforms, bounds.
  void AdvanceSkeleton(float dt);
};

}  // namespace vantorq
