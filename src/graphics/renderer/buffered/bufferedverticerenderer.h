#pragma once
// Draws a pass of render commands: all their vertices go into one vertex
// buffer with a single upload, then each command is one draw call, and GL
// state is changed only where a command differs from the one drawn before
// it. The shader is "assets/common/shader/default.glsl", reloaded when the
// file changes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "common/filesystem/filewatcher.h"
#include "graphics/opengl/glow.h"
#include "graphics/renderer/common/rendercommand.h"
#include "graphics/renderer/common/vertice.h"
#include "graphics/scenegraph/visitor/renderinterface.h"

namespace vantorq::rendering {

class Camera;

// "assets/common/shader/<name>".
std::filesystem::path GetShaderPath(const std::string& name);

class BufferedVerticeRenderer final : public RenderInterface {
 public:
  // Needs a current context; a shader that does not build is thrown.
  explicit BufferedVerticeRenderer(const Camera* camera);
  ~BufferedVerticeRenderer();
  BufferedVerticeRenderer(const BufferedVerticeRenderer&) = delete;
  BufferedVerticeRenderer& operator=(const BufferedVerticeRenderer&) = delete;

  // Reloads the shader when its file changed, then starts an empty pass.
  void BeginFrame() override;
  void EndFrame() override {}
  void AddCommand(const RenderCommand& command) override;
  // Uploads and draws the pass; an empty pass touches no GL state.
  void Render() override;

  // While set, commands' own blend states are not applied.
  void SetBlendOverride(std::optional<BlendState> blend);
  // Sampled in screen space on unit 1; null means plain white.
  void SetLightTexture(const glow::Texture* texture);

  // Draw calls issued since construction.
  std::uint64_t GetDrawCallCount() const { return drawCalls_; }
  const glow::Texture& GetDefaultTexture() const { return defaultTexture_; }

  static constexpr std::uint32_t kMaxVertices = 1'000'000;
  static constexpr std::uint32_t kBufferSize = kMaxVertices * sizeof(Vertice);

 private:
  enum Uniform {
    kDiffuseSampler,
    kLightSampler,
    kModel,
    kView,
    kProjection,
    kColorMultiply,
    kColorOverlay,
    kDepth,
    kLightInfluence,
    kColorForm,
    kUniformCount
  };

  void LoadShader();
  void FetchUniformLocations();
  void ApplyStateChange(const RenderCommand* previous, const RenderCommand& next);
  void ApplyBlend(const BlendState& blend);
  void Draw(const RenderCommand& command, std::int32_t first, std::int32_t count);

  const std::uint32_t maxVertices_ = kMaxVertices;
  const std::uint32_t bufferSize_ = kBufferSize;
  const Camera* camera_;  // not owned
  std::optional<RenderCommand> lastCommand_;
  std::vector<RenderCommand> commands_;
  std::vector<Vertice> stagingVertices_;
  glow::Program shader_;
  glow::VertexArray vertexArray_;
  glow::Buffer vertexBuffer_;
  glow::Texture defaultTexture_;
  const glow::Sampler* defaultSampler_ = nullptr;
  const glow::Sampler* lightSampler_ = nullptr;
  const glow::Texture* lightTexture_ = nullptr;  // not owned
  FileWatcher shaderWatcher_;
  std::optional<BlendState> blendOverride_;
  std::int32_t uniforms_[kUniformCount] = {};
  std::int32_t colorForm_ = -1;  // last sent to the program, -1 none
  glm::mat4 currentView_{1.0f};
  glm::mat4 currentProjection_{1.0f};
  std::uint64_t drawCalls_ = 0;
};

}  // namespace vantorq::rendering
