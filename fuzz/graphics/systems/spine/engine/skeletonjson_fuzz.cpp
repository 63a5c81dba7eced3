// Skeleton files ship with the game's assets and can be edited by players.
// A document that reads is also posed and played, so that what the reader
// accepts cannot break the skeleton or the animation state.
#include <cstdint>
#include <string>

#include "common/platform/runtimeerror.h"
#include "graphics/systems/spine/engine/skeletal.h"

using namespace vantorq::spine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto atlas = Atlas::Read(
      "page p.png 64 64\nregion a 0 0 16 16\nregion b 16 0 8 32 rotated\n", "p.atlas", "", {});
  std::unique_ptr<SkeletonData> skeletonData;
  try {
    skeletonData = SkeletonData::Read(std::string(reinterpret_cast<const char*>(data), size),
                                      "f.json", *atlas);
  } catch (const vantorq::RuntimeError&) {
    // The reader documents RuntimeError alone; anything else is a finding.
    return 0;
  }
  Skeleton skeleton(*skeletonData);
  AnimationStateData stateData(*skeletonData);
  stateData.defaultMix = 0.1f;
  AnimationState state(stateData);
  // A listener makes the state build and deliver its events.
  state.listener = [](AnimationState*, EventType, TrackEntry*, Event*) {};
  SkeletonBounds bounds;
  // Every skin in turn (the first over no skin, the others over the one
  // before), with the setup pose it gives.
  for (const auto& skin : skeletonData->skins) {
    if (!skeleton.SetSkinByName(skin->name)) __builtin_trap();
    skeleton.SetSlotsToSetupPose();
  }
  for (const auto& animation : skeletonData->animations) {
    state.SetAnimation(0, animation.get(), true);
    state.AddAnimation(1, animation.get(), false, 0);
    for (float dt : {0.0f, 0.05f, 0.3f, 2.0f, 1e30f}) {
      state.Update(dt);
      state.Apply(skeleton);
      skeleton.UpdateWorldTransform();
      bounds.Update(skeleton, true);
    }
  }
  for (const Slot* slot : skeleton.drawOrder) {
    if (slot->attachment && slot->attachment->type == AttachmentType::kRegion) {
      float world[8];
      ComputeWorldVertices(static_cast<const RegionAttachment&>(*slot->attachment), *slot->bone,
                           world);
    }
  }
  return 0;
}
