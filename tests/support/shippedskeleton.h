#pragma once
// The demo robot's skeleton as the game ships it, with its own atlas but
// without textures, registered for the graphics component under "robot"
// while it lives.

#include <filesystem>

#include "logcapture.h"
#include "testcore.h"

namespace vantorq::test {

class ShippedSkeleton : public fixtures::SkeletonFixture {
 public:
  ShippedSkeleton()
      : SkeletonFixture("robot", ReadWholeFile(Folder() / "robot.anim"),
                        ReadWholeFile(Folder() / "robot.atlas"), "robot") {}

 private:
  static std::filesystem::path Folder() { return SourceDir() / "assets/animations/robot"; }
};

}  // namespace vantorq::test
