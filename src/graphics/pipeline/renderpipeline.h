#pragma once
// Draws one frame of the world: finds the objects the camera sees, gathers
// the render commands of their node trees, sorts them by draw layer and draws
// them in passes: the lights into a floating-point light texture (cleared to
// the ambient light), then the world lit by it, then the overlays unlit.
// Without a GL context (a stand-in window) it gathers and sorts but draws
// nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "common/math/geometry.h"
#include "graphics/renderer/common/rendercommand.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"
#include "input/systemeventqueue.h"

namespace vantorq {
class CoreInterface;
}  // namespace vantorq

namespace vantorq::glow {
class Framebuffer;
}

namespace vantorq::rendering {

class BaseNode;
class BufferedVerticeRenderer;

class RenderPipeline : public SystemEventHandler {
 public:
  static constexpr int kPassCount = 7;
  static constexpr int kLightPass = 0;
  static constexpr int kOverlayPass = 1;
  static constexpr int kForegroundPass = 2;
  static constexpr int kScenePass = 3;
  static constexpr int kBackgroundPass = 4;

  // Fills in the node trees to draw in the camera's view box, in drawing
  // order; a null entry stands for an object without a tree. The owner sets
  // it (the core: it knows the game objects); unset, nothing is drawn.
  using NodeQuery = std::function<void(const AABB& view, std::vector<BaseNode*>& nodes)>;

  explicit RenderPipeline(CoreInterface* core);
  ~RenderPipeline() override;

  void SetNodeQuery(NodeQuery query) { nodeQuery_ = std::move(query); }

  // One frame into the framebuffer bound when it is called.
  void Render();

  // Follows the framebuffer size.
  void OnSystemEvent(SystemEvent& event) override;

  glm::ivec2 GetTargetSize() const { return targetSize_; }
  std::uint64_t GetFrameCount() const { return frames_; }
  // Objects whose node trees the last frame walked.
  std::size_t GetNodesChecked() const { return visibleNodes_.size(); }
  // Commands the last frame gathered, sorted by layer, and those of one pass.
  const std::vector<RenderCommand>& GetCommands() const { return commands_; }
  std::size_t GetPassCommandCount(int pass) const;
  // Null without a GL context.
  const glow::Texture* GetLightTexture() const { return lightTexture_.get(); }
  BufferedVerticeRenderer* GetRenderer() const { return renderer_.get(); }

 private:
  void QueryObjects();
  void GatherRenderCommands();
  void BuildLayerDrawLists();
  void RenderLayer(int pass);
  void RenderLights();
  void ResizeLightTexture();

  CoreInterface* core_;  // not owned
  std::unique_ptr<glow::Texture> lightTexture_;
  std::unique_ptr<glow::Framebuffer> lightFramebuffer_;
  bool lightFramebufferComplete_ = false;
  std::map<int, std::pair<DrawLayer, DrawLayer>> passTable_;
  NodeQuery nodeQuery_;
  std::vector<BaseNode*> visibleNodes_;
  std::vector<RenderCommand> commands_;
  RenderCommandGatherVisitor gatherVisitor_;
  std::array<std::pair<std::size_t, std::size_t>, kPassCount> passRanges_{};
  std::unique_ptr<BufferedVerticeRenderer> renderer_;
  glm::ivec2 targetSize_{0, 0};
  std::uint64_t frames_ = 0;
};

}  // namespace vantorq::rendering
