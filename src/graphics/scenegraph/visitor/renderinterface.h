#pragma once
// The sink into which drawing nodes put their render commands.

#include "graphics/renderer/common/rendercommand.h"

namespace vantorq::rendering {

class RenderInterface {
 public:
  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;
  virtual void AddCommand(const RenderCommand& command) = 0;
  virtual void Render() = 0;

 protected:
  ~RenderInterface() = default;
};

}  // namespace vantorq::rendering
