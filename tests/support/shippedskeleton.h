#pragma once
// The demo robot's skeleton as the game ships it, with its own atlas but
// without textures, registered for the graphics component under "robot"
// while it lives.

#include <memory>
#include <string>

#include "game/components/graphics/spinegraphicscomponent.h"
#include "graphics/systems/spine/spineanimation.h"
#include "logcapture.h"

namespace vantorq::test {

class ShippedSkeleton {
 public:
  ShippedSkeleton() {
    spine::AtlasHooks hooks;
    hooks.createTexture = [](spine::AtlasPage&, const std::string&) {};
    hooks.disposeTexture = [](spine::AtlasPage&) {};
    const auto folder = SourceDir() / "assets/animations/robot";
    data_.atlas =
        spine::Atlas::Read(ReadWholeFile(folder / "robot.atlas"), "robot.atlas", "", hooks);
    data_.skeletonData =
        spine::SkeletonData::Read(ReadWholeFile(folder / "robot.json"), "robot.json", *data_.atlas);
    data_.stateData = std::make_unique<spine::AnimationStateData>(*data_.skeletonData);
    spineanimations::Register("robot", &data_);
  }
  ~ShippedSkeleton() { spineanimations::Unregister("robot"); }
  ShippedSkeleton(const ShippedSkeleton&) = delete;
  ShippedSkeleton& operator=(const ShippedSkeleton&) = delete;

 private:
  rendering::SpineAnimationLoadData data_;
};

}  // namespace vantorq::test
