/*
 * Loads a skeleton's shared data and drives one playing instance of it. LoadSpineAnimation builds
 * the atlas, the skeleton data and the mix data in that order, since each is made from the one
 * before; an instance then creates its own skeleton, animation state and bounds from them.
 * Textures and events both find their way through untyped renderer objects: the texture list hangs
 * on the atlas and the instance on its animation state, and the callbacks cast them back.
 */
#include "graphics/systems/spine/spineanimation.h"

#include <cmath>
#include <filesystem>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "graphics/util/texturelookup.h"

namespace vantorq::rendering {

spine::AtlasHooks MakeSpineAtlasHooks() {
  spine::AtlasHooks hooks;
  hooks.createTexture = [](spine::AtlasPage& page, const std::string& path) {
    // The cast holds only for an atlas loaded with a TextureLookup as its renderer object, which
    // is what LoadSpineAnimation passes.
    const auto* textures = static_cast<const TextureLookup*>(page.atlas->RendererObject());
    const std::string id = NormalizeResourcePath(path);
    if (!textures) ThrowInvalidResourceId(id);
    // The page keeps the size the atlas text gives it.
    page.rendererObject = textures->GetTexture(id);
  };
  hooks.disposeTexture = [](spine::AtlasPage&) {};
  hooks.readFile = [](const std::string& path) { return spine::ReadWholeFile(path); };
  return hooks;
}

std::unique_ptr<SpineAnimationLoadData> LoadSpineAnimation(const std::string& skeletonPath,
                                                           const std::string& atlasPath,
                                                           const TextureLookup& textures) {
  // The struct declares the atlas first, so destruction runs the other way: the state data goes
  // before the skeleton data and atlas it was built from.
  auto data = std::make_unique<SpineAnimationLoadData>();
  const spine::AtlasHooks hooks = MakeSpineAtlasHooks();
  data->atlas = spine::Atlas::Load(atlasPath, hooks, &textures);
  data->skeletonData = spine::SkeletonData::Load(skeletonPath, *data->atlas, hooks.readFile);
  data->stateData = std::make_unique<spine::AnimationStateData>(*data->skeletonData);
  return data;
}

SpineAnimationInstanceData::SpineAnimationInstanceData(const SpineAnimationLoadData& data)
    : skeleton(std::make_unique<spine::Skeleton>(*data.skeletonData)),
      state(std::make_unique<spine::AnimationState>(*data.stateData)),
      bounds(std::make_unique<spine::SkeletonBounds>()),
      loadData(&data) {
  // The order matters: world transforms are computed from the pose, and the bounds from the world
  // transforms.
  skeleton->SetToSetupPose();
  skeleton->UpdateWorldTransform();
  bounds->Update(*skeleton, true);
  state->listener = &SpineAnimationInstanceData::OnAnimationStateEvent;
  // The state keeps this raw address, so the instance must stay where it is; the deleted copy
  // operations also rule out moves.
  state->rendererObject = this;
}

spine::TrackEntry* SpineAnimationInstanceData::SetAnimationOnTrack(std::string name,
                                                                   SpineAnimationTrack track,
                                                                   bool loop, float delay,
                                                                   bool queue, float mix,
                                                                   float timeScale) {
  const spine::Animation* animation = loadData->skeletonData->FindAnimation(name);
  if (!animation) {
    VANTORQ_LOG_WARN("unknown animation '" + name + "'");
    return nullptr;
  }
  // The delay reaches only the queued case. An entry that is queued leaves the playing one
  // current.
  spine::TrackEntry* entry = queue ? state->AddAnimation(track, animation, loop, delay)
                                   : state->SetAnimation(track, animation, loop);
  if (!entry) return nullptr;
  // The callback is asked about the track's current entry after the change:
  // after a set that is the new entry itself.
  const spine::TrackEntry* current = state->GetCurrent(track);
  // With "walk" playing, queueing "run" asks the callback for ("walk", "run"), while setting "run"
  // asks for ("run", "run"). A mix of 0 is a real value and is stored without asking.
  if (mix != -1.0f) {
    entry->mixDuration = mix;
  } else if (current != nullptr) {
    // An empty callback throws std::bad_function_call.
    entry->mixDuration = mixDurationCallback(current->animation->name.c_str(), name.c_str());
  }
  if (timeScale != 1.0f) entry->timeScale = timeScale;
  return entry;
}

// Looks in the same shared data as SetAnimationOnTrack, so true means the name will be found
// there.
bool SpineAnimationInstanceData::HasAnimation(const std::string& name) const {
  return loadData->skeletonData->FindAnimation(name) != nullptr;
}

spine::Bone* SpineAnimationInstanceData::FindBone(const std::string& name) const {
  return skeleton->FindBone(name);
}

// Reads the world matrix as last computed. A pose changed since then shows only after the
// skeleton's UpdateWorldTransform has run.
SpineAnimationBoneTransform SpineAnimationInstanceData::GetBoneTransform(
    const std::string& name, bool flipCorrection) const {
  const spine::Bone* bone = FindBone(name);
  if (!bone) {
    VANTORQ_LOG_WARN("invalid bone name for transform update [bone: '" + name + "']");
    return {};
  }
  return BoneTransformOf(*bone, flipCorrection);
}

// Takes the scales from the 2x2 matrix as its singular values: q + r is the larger, q - r the
// smaller, and their product is the determinant ad - bc. The second is therefore negative exactly
// when the bone is mirrored: a = 2, d = -1, b = c = 0 gives q = 0.5 and r = 1.5, so the scales are
// 2 and -1.
SpineAnimationBoneTransform BoneTransformOf(const spine::Bone& bone, bool flipCorrection) {
  const float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
  const float q = std::sqrt(((c - b) / 2) * ((c - b) / 2) + ((a + d) / 2) * ((a + d) / 2));
  const float r = std::sqrt(((b + c) / 2) * ((b + c) / 2) + ((a - d) / 2) * ((a - d) / 2));
  SpineAnimationBoneTransform transform;
  transform.x = bone.worldX;
  transform.y = bone.worldY;
  transform.scaleX = q + r;
  transform.scaleY = q - r;
  // Degrees to radians: 90 becomes about 1.5708. The correction below does not wrap the angle, so
  // the result may exceed pi.
  transform.rotation = bone.WorldRotationX() * 0.017453292f;
  if (flipCorrection && transform.scaleY < 0) transform.rotation += 3.1415927f;
  return transform;
}

void SpineAnimationInstanceData::OnAnimationStateEvent(spine::AnimationState* state,
                                                       spine::EventType type,
                                                       spine::TrackEntry* entry,
                                                       spine::Event* event) {
  // A static function has no instance of its own, so it is recovered from the pointer the
  // constructor stored. Events that arrive while no callback is set are dropped.
  auto* instance = static_cast<SpineAnimationInstanceData*>(state->rendererObject);
  if (instance && instance->eventCallback) instance->eventCallback(state, type, entry, event);
}

}  // namespace vantorq::rendering
