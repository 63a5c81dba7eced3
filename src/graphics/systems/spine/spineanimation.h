#pragma once
// The game's side of the skeletal-animation layer: one skeleton's loaded data
// (atlas with page textures from the texture list, skeleton data, mixes) and
// the per-object instance that plays animations and answers bone queries.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/systems/spine/engine/skeletal.h"

namespace vantorq::rendering {

class TextureLookup;

// A skeleton's shared data; it outlives every instance made from it.
struct SpineAnimationLoadData {
  std::unique_ptr<spine::Atlas> atlas;
  std::unique_ptr<spine::SkeletonData> skeletonData;
  std::unique_ptr<spine::AnimationStateData> stateData;
};

// The host hooks: a page's texture is the texture list's texture under the
// page's path; releasing does nothing, the list owns its textures; files are
// read whole.
spine::AtlasHooks MakeSpineAtlasHooks();

// Reads the atlas (its pages must be in the texture list, which becomes the
// atlas's renderer object) and then the skeleton. Throws RuntimeError naming
// the file for bad data, "requesting invalid ressource" for a missing texture.
std::unique_ptr<SpineAnimationLoadData> LoadSpineAnimation(const std::string& skeletonPath,
                                                           const std::string& atlasPath,
                                                           const TextureLookup& textures);

// The track an animation plays on.
using SpineAnimationTrack = std::int32_t;

struct SpineAnimationBoneTransform {
  float x = 0;
  float y = 0;
  float rotation = 0;  // radians
  float scaleX = 0;
  float scaleY = 0;
};

// World position, rotation and scale from the bone's world matrix; with
// flipCorrection a mirrored bone's rotation is turned by pi.
SpineAnimationBoneTransform BoneTransformOf(const spine::Bone& bone, bool flipCorrection);

class SpineAnimationInstanceData {
 public:
  using EventCallback = std::function<void(spine::AnimationState*, spine::EventType,
                                           spine::TrackEntry*, spine::Event*)>;
  using MixDurationCallback = std::function<float(const char* from, const char* to)>;

  // Skeleton in its setup pose with world transforms and bounds updated; the
  // instance listens to its animation state.
  explicit SpineAnimationInstanceData(const SpineAnimationLoadData& loadData);
  SpineAnimationInstanceData(const SpineAnimationInstanceData&) = delete;
  SpineAnimationInstanceData& operator=(const SpineAnimationInstanceData&) = delete;

  void SetEventCallback(EventCallback callback) { eventCallback = std::move(callback); }
  void SetMixCallback(MixDurationCallback callback) { mixDurationCallback = std::move(callback); }

  // Sets (queue false; the delay is ignored) or queues the animation. A mix
  // other than -1 becomes the entry's mix duration; -1 asks the mix-duration
  // callback for (the animation current on the track after the change, this
  // one), and keeps the runtime's mix when the track has no current entry;
  // an empty callback then throws std::bad_function_call. Null and a warning
  // for an unknown name.
  spine::TrackEntry* SetAnimationOnTrack(std::string name, SpineAnimationTrack track, bool loop,
                                         float delay, bool queue, float mix, float timeScale);
  bool HasAnimation(const std::string& name) const;
  spine::Bone* FindBone(const std::string& name) const;
  // BoneTransformOf the named bone; all zero and a warning for an unknown bone.
  SpineAnimationBoneTransform GetBoneTransform(const std::string& name, bool flipCorrection) const;

  // The animation state's listener; the instance is the state's renderer object.
  static void OnAnimationStateEvent(spine::AnimationState* state, spine::EventType type,
                                    spine::TrackEntry* entry, spine::Event* event);

  std::unique_ptr<spine::Skeleton> skeleton;
  std::unique_ptr<spine::AnimationState> state;
  std::unique_ptr<spine::SkeletonBounds> bounds;
  EventCallback eventCallback;
  MixDurationCallback mixDurationCallback;
  const SpineAnimationLoadData* loadData;  // not owned
  // The mirroring last asked for (non-zero: mirrored); the skeleton's own
  // flip flags are what is drawn.
  std::int32_t flipX = 0;
  std::int32_t flipY = 0;
};

}  // namespace vantorq::rendering
