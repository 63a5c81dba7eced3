#include "graphics/pipeline/renderpipeline.h"

#include "core/coreinterface.h"

namespace vantorq::rendering {

RenderPipeline::RenderPipeline(CoreInterface* core)
    : SystemEventHandler(core->GetSystemEventQueue(), 0),
      core_(core),
      targetSize_(core->GetWindowSize()) {}

RenderPipeline::~RenderPipeline() = default;

void RenderPipeline::Render() { ++frames_; }

void RenderPipeline::OnSystemEvent(SystemEvent& event) {
  if (event.Is(SystemEventType::FramebufferSize)) targetSize_ = {event.x, event.y};
}

}  // namespace vantorq::rendering
