#pragma once
// Draws the scene through the camera, layer by layer, into render targets of
// the window's size, and presents the result.

#include <glm/vec2.hpp>

#include "input/systemeventqueue.h"

namespace vantorq {
class CoreInterface;
}

namespace vantorq::rendering {

class RenderPipeline : public SystemEventHandler {
 public:
  explicit RenderPipeline(CoreInterface* core);
  ~RenderPipeline() override;

  // One frame. Nothing of the scene is drawn yet: the scene graph has no
  // nodes until the world and its objects are built.
  void Render();

  // Follows the framebuffer size.
  void OnSystemEvent(SystemEvent& event) override;

  glm::ivec2 GetTargetSize() const { return targetSize_; }
  std::uint64_t GetFrameCount() const { return frames_; }

 private:
  CoreInterface* core_;  // not owned
  glm::ivec2 targetSize_{0, 0};
  std::uint64_t frames_ = 0;
};

}  // namespace vantorq::rendering
