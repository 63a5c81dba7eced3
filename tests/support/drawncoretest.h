#pragma once
// A started core drawing into a small read-back target, its camera's lower
// left corner on the world origin at zoom 1, so that world pixel (x, y) is
// target pixel (x, y); full ambient light. Step() runs the object list as a
// frame does (the started core waits for the interface page, so Frame()
// would skip the objects); Draw() renders one frame and reads it back.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "coretestfixture.h"
#include "gltestenvironment.h"

namespace vantorq::test {

class DrawnCoreTest : public CoreTest {
 protected:
  static constexpr glm::ivec2 kSize{320, 180};
  static constexpr float kFrameTime = 1.0f / 60.0f;

  void SetUp() override;
  void TearDown() override;

  // Global events, then the object list's passes, `frames` times.
  void Step(int frames = 1, float dt = kFrameTime);
  std::vector<std::uint8_t> Draw();
  // RGB of a pixel of a read-back picture, y from the bottom.
  static glm::ivec3 At(const std::vector<std::uint8_t>& rgba, int x, int y);
  static bool Near(glm::ivec3 a, glm::ivec3 b, int tolerance);

  std::unique_ptr<ReadbackTarget> target_;
};

}  // namespace vantorq::test
