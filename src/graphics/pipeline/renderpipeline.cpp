/*
 * Turns the visible scene nodes into draw commands and draws them pass by pass. Each Render
 * queries the nodes in the camera's view, gathers their commands into commands_, then sorts that
 * list by layer and notes in passRanges_ which slice belongs to which pass. The drawing steps read
 * those slices, so they must come after the sort. Lights go first, into a separate float texture
 * that the scene pass then uses; the other passes draw without it. Without a GL context there is
 * no renderer, and a frame ends after the gathering.
 */
#include "graphics/pipeline/renderpipeline.h"

#include <glad/gl.h>

#include <algorithm>

#include "common/math/geometry.h"
#include "common/profiler/framesteps.h"
#include "common/profiler/profiler.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "graphics/opengl/glow.h"
#include "graphics/opengl/sgl.h"
#include "graphics/opengl/statestack.h"
#include "graphics/renderer/buffered/bufferedverticerenderer.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/scenegraph.h"

namespace vantorq::rendering {

namespace {

constexpr std::uint32_t kOtherBlockColor = 0xFFFFC107;

// The pass a layer belongs to; -1 for none (LAST and values out of range).
int PassOf(DrawLayer layer) {
  const int value = static_cast<int>(layer);
  if (value == static_cast<int>(DrawLayer::Light)) return RenderPipeline::kLightPass;
  if (value >= static_cast<int>(DrawLayer::DebugOverlay) &&
      value <= static_cast<int>(DrawLayer::SceneOverlay)) {
    return RenderPipeline::kOverlayPass;
  }
  if (value >= static_cast<int>(DrawLayer::FgParalax) &&
      value <= static_cast<int>(DrawLayer::AFTER_BgImage)) {
    return RenderPipeline::kScenePass;
  }
  // These two layers have passes of their own, so their commands survive the erase in
  // BuildLayerDrawLists and get a range that GetPassCommandCount can report.
  if (value == static_cast<int>(DrawLayer::Invisible)) return 5;
  if (value == static_cast<int>(DrawLayer::INVALID)) return 6;
  return -1;
}

// A GL context is current: the stand-in window of headless runs has none.
bool HasGLContext() { return glad_glGetString != nullptr && glGetString(GL_VERSION) != nullptr; }

}  // namespace

// core must not be null and must outlive the pipeline, which asks it for the camera again in
// QueryObjects. The visitor is given the address of commands_, the list that each frame clears and
// refills.
RenderPipeline::RenderPipeline(CoreInterface* core)
    : SystemEventHandler(core->GetSystemEventQueue(), 0),
      core_(core),
      gatherVisitor_(&commands_),
      targetSize_(core->GetWindowSize()) {
  // Asked once. Later code goes by the pointers this decides: Render tests renderer_, and
  // ResizeLightTexture tests lightTexture_.
  const bool gl = HasGLContext();
  if (gl) {
    lightTexture_ = std::make_unique<glow::Texture>();
    lightFramebuffer_ = std::make_unique<glow::Framebuffer>();
  }
  // Each entry gives the lowest and highest layer of a pass, both included. The ranges must agree
  // with PassOf, which decides what stays in the list, and they are filled before the headless
  // return because gathering needs them too.
  passTable_ = {
      {0, {DrawLayer::Light, DrawLayer::Light}},
      {1, {DrawLayer::DebugOverlay, DrawLayer::SceneOverlay}},
      {3, {DrawLayer::FgParalax, DrawLayer::AFTER_BgImage}},
      {5, {DrawLayer::Invisible, DrawLayer::Invisible}},
      {6, {DrawLayer::INVALID, DrawLayer::INVALID}},
  };
  // Without a context (headless runs) frames are gathered but not drawn.
  if (!gl) return;
  // The float format does not clamp at 1, so overlapping lights can add up beyond it.
  sgl::SetTextureImage(*lightTexture_, targetSize_, nullptr, GL_RGBA16F);
  sgl::AttachColorTexture(*lightFramebuffer_, *lightTexture_);
  lightFramebufferComplete_ = sgl::CheckFramebufferComplete(*lightFramebuffer_, "light");
  // The storage was made without data and its contents are undefined until cleared.
  if (lightFramebufferComplete_)
    sgl::ClearFramebuffer(*lightFramebuffer_, {0.0f, 0.0f, 0.0f, 0.0f});
  renderer_ = std::make_unique<BufferedVerticeRenderer>(&core->GetCamera());
}

RenderPipeline::~RenderPipeline() {
  // The renderer goes first, then the framebuffer, whose colorAttachment points at the texture
  // released last.
  renderer_.reset();
  lightFramebuffer_.reset();
  lightTexture_.reset();
}

std::size_t RenderPipeline::GetPassCommandCount(int pass) const {
  // Guards the array access; a pass without commands also answers 0, since its range is empty.
  if (pass < 0 || pass >= kPassCount) return 0;
  return passRanges_[pass].second - passRanges_[pass].first;
}

void RenderPipeline::Render() {
  VANTORQ_PROFILE_BLOCK("vantorq::rendering::RenderPipeline::Render", 0xFF3E2723);
  ++frames_;
  // Read once, so that the push and the pop of the frame's debug group depend on the same answer.
  const bool draw = renderer_ != nullptr;
  if (draw) sgl::PushDebugGroup("create frame");

  {
    // The inner block ends this step before drawing starts, so the time measured covers gathering
    // alone.
    profiler::ScopedFrameStep step(profiler::FrameStep::RenderGathering);
    QueryObjects();
    GatherRenderCommands();
    BuildLayerDrawLists();
  }

  if (draw) {
    // Nobody else follows the framebuffer size, and the light texture is
    // looked up by fragment position: both must cover the same pixels.
    glViewport(0, 0, targetSize_.x, targetSize_.y);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    {
      VANTORQ_PROFILE_BLOCK("light", kOtherBlockColor);
      sgl::ScopedDebugGroup group("render light objects");
      RenderLights();
    }
    {
      VANTORQ_PROFILE_BLOCK("background", kOtherBlockColor);
      sgl::ScopedDebugGroup group("render background objects");
      RenderLayer(kBackgroundPass);
    }
    {
      VANTORQ_PROFILE_BLOCK("scene objects", kOtherBlockColor);
      sgl::ScopedDebugGroup group("render scene objects");
      // An incomplete light target holds nothing: the scene is drawn unlit.
      renderer_->SetLightTexture(lightFramebufferComplete_ ? lightTexture_.get() : nullptr);
      RenderLayer(kScenePass);
      // Taken away again so that the foreground and overlay passes are not lit.
      renderer_->SetLightTexture(nullptr);
    }
    {
      VANTORQ_PROFILE_BLOCK("foreground", kOtherBlockColor);
      sgl::ScopedDebugGroup group("render foreground");
      RenderLayer(kForegroundPass);
    }
    {
      VANTORQ_PROFILE_BLOCK("overlays", kOtherBlockColor);
      sgl::ScopedDebugGroup group("render overlays");
      RenderLayer(kOverlayPass);
    }
    {
      VANTORQ_PROFILE_BLOCK("post processing", kOtherBlockColor);
      sgl::ScopedDebugGroup group("post processing");
    }
    sgl::PopDebugGroup();
  }
}

void RenderPipeline::QueryObjects() {
  VANTORQ_PROFILE_BLOCK("query objects", kOtherBlockColor);
  visibleNodes_.clear();
  // Without a query the list stays empty, and the passes run with no commands.
  if (!nodeQuery_) return;
  const glm::vec4 rect = core_->GetCamera().GetViewRect();
  // The view rectangle is x, y, width, height, and the box wants two corners: (10, 20, 320, 180)
  // becomes (10, 20) to (330, 200).
  const AABB box{{rect.x, rect.y}, {rect.x + rect.z, rect.y + rect.w}};
  nodeQuery_(box, visibleNodes_);
}

void RenderPipeline::GatherRenderCommands() {
  VANTORQ_PROFILE_BLOCK("vantorq::rendering::RenderPipeline::GatherRenderCommands", 0xFFBF360C);
  commands_.clear();
  for (BaseNode* node : visibleNodes_) {
    if (node) gatherVisitor_.Visit(*node);
  }
}

void RenderPipeline::BuildLayerDrawLists() {
  VANTORQ_PROFILE_BLOCK("vantorq::rendering::RenderPipeline::BuildLayerDrawLists", 0xFF607D8B);
  // Layers of no pass are dropped first, so they cannot split a pass's run.
  commands_.erase(std::remove_if(commands_.begin(), commands_.end(),
                                 [](const RenderCommand& c) { return PassOf(c.layer) < 0; }),
                  commands_.end());
  // Higher layer values come first and are drawn first, so lower ones land on top. The stable sort
  // keeps the gathering order within a layer: layers 3, 7, 3 become 7, 3, 3 with the two 3s in
  // their old order.
  std::stable_sort(commands_.begin(), commands_.end(),
                   [](const RenderCommand& a, const RenderCommand& b) {
                     return static_cast<int>(a.layer) > static_cast<int>(b.layer);
                   });
  // Clears last frame's ranges; a pass with no entry in passTable_ keeps {0, 0} and draws nothing.
  passRanges_.fill({0, 0});
  for (const auto& [pass, layers] : passTable_) {
    const auto inPass = [&layers = layers](const RenderCommand& c) {
      return static_cast<int>(c.layer) >= static_cast<int>(layers.first) &&
             static_cast<int>(c.layer) <= static_cast<int>(layers.second);
    };
    const auto first = std::find_if(commands_.begin(), commands_.end(), inPass);
    // The sort has put a pass's commands side by side, so the first mismatch ends its run. Matches
    // at indices 2, 3 and 4 give {2, 5}, a count of 3; with no match both iterators are end() and
    // the range is empty.
    const auto last = std::find_if_not(first, commands_.end(), inPass);
    passRanges_[pass] = {static_cast<std::size_t>(first - commands_.begin()),
                         static_cast<std::size_t>(last - commands_.begin())};
  }
}

void RenderPipeline::RenderLights() {
  if (!lightFramebufferComplete_) {
    // Nothing can be drawn into it; the pass still runs empty.
    renderer_->BeginFrame();
    renderer_->Render();
    renderer_->EndFrame();
    return;
  }
  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  const std::uint32_t previous = frame.GetBoundFramebuffer();
  frame.BindFramebuffer(lightFramebuffer_->Handle());
  const glm::vec3 ambient = config::globalGamedata.ambientLight;
  // The ambient colour is the base to which the lights are added, so a spot no light reaches keeps
  // exactly this value. It is read anew each frame, and a change shows in the next one.
  glClearColor(ambient.r, ambient.g, ambient.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  renderer_->SetBlendOverride(kAdditiveBlend);
  RenderLayer(kLightPass);
  // The override would otherwise carry over into the passes drawn after the lights.
  renderer_->SetBlendOverride(std::nullopt);
  frame.BindFramebuffer(previous);
}

void RenderPipeline::RenderLayer(int pass) {
  renderer_->BeginFrame();
  const auto [first, last] = passRanges_[pass];
  // Commands are handed over in sorted order, which the layering depends on.
  for (std::size_t i = first; i < last; ++i) renderer_->AddCommand(commands_[i]);
  renderer_->Render();
  renderer_->EndFrame();
}

void RenderPipeline::ResizeLightTexture() {
  // Null in headless runs, where there is nothing to resize.
  if (!lightTexture_) return;
  sgl::SetTextureImage(*lightTexture_, targetSize_, nullptr, GL_RGBA16F);
  // The attachment survives because the texture keeps its name, but completeness may change with
  // the new size, so it is checked again. The new contents are undefined until RenderLights clears
  // them in the next frame.
  lightFramebufferComplete_ = sgl::CheckFramebufferComplete(*lightFramebuffer_, "light");
}

void RenderPipeline::OnSystemEvent(SystemEvent& event) {
  if (!event.Is(SystemEventType::FramebufferSize)) return;
  // Stored without a context too; the next Render takes its viewport from it.
  targetSize_ = {event.x, event.y};
  ResizeLightTexture();
}

}  // namespace vantorq::rendering
