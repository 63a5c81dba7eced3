/*
 * Turns queued render commands into GL draw calls. The order for a pass is BeginFrame, AddCommand
 * for its commands, then Render. Render copies the vertices through a staging array into the
 * vertex buffer, then ApplyStateChange compares a command with its predecessor and Draw issues the
 * call. lastCommand_ outlives the pass, so the next one continues from the GL state left behind.
 * State set here is also noted in the current sgl::StateFrame, from which SetLightTexture restores
 * the program and the active unit.
 */
#include "graphics/renderer/buffered/bufferedverticerenderer.h"

#include <glad/gl.h>

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "common/log/log.h"
#include "common/platform/assert.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"
#include "graphics/opengl/glsl.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/opengl/sgl.h"
#include "graphics/opengl/statestack.h"
#include "graphics/scenegraph/camera.h"

namespace vantorq::rendering {

std::filesystem::path GetShaderPath(const std::string& name) {
  return config::GetCommonAssetPath() / "shader" / name;
}

namespace {

// Indexed by the Uniform enum: a name must stand at the position of its enumerator, or values go
// to the wrong uniform.
const char* const kUniformNames[] = {"diffuse_sampler", "light_sampler", "model",        "view",
                                     "projection",      "colorMultiply", "colorOverlay", "depth",
                                     "lightInfluence",  "colorForm"};

// The form of colour the shader writes, so that the blend's source factor
// gets what it expects: premultiplied for GL_ONE, straight for GL_SRC_ALPHA
// (the blend applies the alpha), and faded towards white by the alpha for
// GL_DST_COLOR (a transparent texel multiplies by one).
std::int32_t ColorFormOf(const BlendState& blend) {
  if (!blend.enabled) return 0;
  if (blend.sourceFactor == GL_SRC_ALPHA) return 1;
  if (blend.sourceFactor == GL_DST_COLOR) return 2;
  return 0;
}

// This helper and the two below pair the GL call with the frame's record of it; a bare GL call
// would leave the record stale, and SetLightTexture would then restore the wrong value.
void SetActiveTexture(sgl::StateFrame& frame, std::uint32_t unit) {
  glActiveTexture(unit);
  frame.activeTexture = unit;
}

void UseProgram(sgl::StateFrame& frame, std::uint32_t program) {
  glUseProgram(program);
  frame.program = program;
}

void BindVertexArray(sgl::StateFrame& frame, std::uint32_t vertexArray) {
  glBindVertexArray(vertexArray);
  frame.vertexArray = vertexArray;
}

}  // namespace

BufferedVerticeRenderer::BufferedVerticeRenderer(const Camera* camera) : camera_(camera) {
  shaderWatcher_.AddFile(GetShaderPath("default.glsl"));
  shaderWatcher_.Run();

  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  frame.BindBuffer(vertexBuffer_.Handle());
  // Storage is allocated once, 1,000,000 vertices of 20 bytes or 20,000,000 bytes, and Render only
  // overwrites its start.
  glBufferData(GL_ARRAY_BUFFER, bufferSize_, nullptr, GL_STREAM_DRAW);
  BindVertexArray(frame, vertexArray_.Handle());
  for (const GLuint attribute : {0u, 1u, 2u}) {
    glEnableVertexAttribArray(attribute);
    glVertexAttribDivisor(attribute, 0);
  }
  // The vertex array remembers the buffer bound at this call, so the vertex buffer has to be bound
  // before the attributes are described.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertice),
                        reinterpret_cast<const void*>(offsetof(Vertice, position)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertice),
                        reinterpret_cast<const void*>(offsetof(Vertice, uv)));
  // Normalized: the shader receives a byte of 255 as 1.0 and 128 as about 0.502.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertice),
                        reinterpret_cast<const void*>(offsetof(Vertice, color)));
  BindVertexArray(frame, 0);
  frame.BindBuffer(0);

  // Uniform locations can be looked up only once the program exists, and SetLightTexture below
  // needs the program, the locations, the default texture and the light sampler.
  LoadShader();
  stagingVertices_.resize(maxVertices_);
  sgl::FillTexture(defaultTexture_, {2, 2}, 0xFFFFFFFFu);
  defaultSampler_ = GetSampler(GL_NEAREST);
  lightSampler_ = GetSampler(GL_NEAREST);
  FetchUniformLocations();
  // Unit 1 must hold a texture before the first light texture is set: the
  // light pass of the first frame samples it.
  SetLightTexture(nullptr);
}

BufferedVerticeRenderer::~BufferedVerticeRenderer() = default;

// A failed load throws before the assignment, so shader_ keeps the program it had.
void BufferedVerticeRenderer::LoadShader() {
  shader_ = sgl::LoadProgramFromGLSLFile(GetShaderPath("default.glsl"));
}

void BufferedVerticeRenderer::FetchUniformLocations() {
  for (int i = 0; i < kUniformCount; ++i) {
    // A uniform the program does not use yields -1, and GL silently ignores values sent to that
    // location.
    uniforms_[i] = glGetUniformLocation(shader_.Handle(), kUniformNames[i]);
  }
  colorForm_ = -1;  // a new program starts with its own value
}

void BufferedVerticeRenderer::BeginFrame() {
  FileChange change;
  while (shaderWatcher_.PopChange(change)) {
    try {
      LoadShader();
      FetchUniformLocations();
      // The new program has none of the uniform values sent so far. Forgetting the last command
      // makes the next one send its full state instead of only the differences.
      lastCommand_.reset();
      // The new program's samplers start at unit 0: point the light sampler
      // at unit 1 again, or this pass would be lit by the diffuse texture.
      SetLightTexture(lightTexture_);
    } catch (const RuntimeError& error) {
      // The previous shader keeps drawing.
      VANTORQ_LOG_DEBUG(error.GetMessage());
    }
  }
  commands_.clear();
}

// The copy holds only a view of the vertices, so their owner must keep them alive and unchanged
// until Render has copied them.
void BufferedVerticeRenderer::AddCommand(const RenderCommand& command) {
  commands_.push_back(command);
}

void BufferedVerticeRenderer::Render() {
  if (commands_.empty()) return;
  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  UseProgram(frame, shader_.Handle());
  frame.BindBuffer(vertexBuffer_.Handle());

  std::size_t copied = 0;
  std::size_t vertexCount = 0;
  for (const RenderCommand& command : commands_) {
    const std::size_t count = command.vertexData.size();
    // The staging array has the same capacity as the buffer, so this check bounds the memcpy too.
    // With 999,999 vertices stored, a triangle would need 20,000,040 bytes and is refused. The
    // pass ends there, even if a later, smaller command would fit.
    if ((vertexCount + count) * sizeof(Vertice) > bufferSize_) {
      VANTORQ_LOG_WARN("too many vertices supplied, ignoring further commands");
      break;
    }
    // An empty view holds null pointers, which memcpy must not be given even for zero bytes.
    if (count > 0) {
      std::memcpy(stagingVertices_.data() + vertexCount, command.vertexData.begin(),
                  count * sizeof(Vertice));
    }
    vertexCount += count;
    ++copied;
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexCount * sizeof(Vertice)),
                  stagingVertices_.data());
  BindVertexArray(frame, vertexArray_.Handle());

  // Starts from the last command of an earlier pass, whose state GL still holds. Code that changes
  // that state between passes breaks the comparison.
  const RenderCommand* previous = lastCommand_ ? &*lastCommand_ : nullptr;
  std::int32_t first = 0;
  for (std::size_t i = 0; i < copied; ++i) {
    const RenderCommand& command = commands_[i];
    const auto count = static_cast<std::int32_t>(command.vertexData.size());
    ApplyStateChange(previous, command);
    Draw(command, first, count);
    // Commands lie back to back in the buffer: sizes 6, 3 and 12 start at vertices 0, 6 and 9.
    first += count;
    previous = &command;
  }
  // Kept by value, because BeginFrame clears the list that previous points into.
  if (copied > 0) lastCommand_ = commands_[copied - 1];

  BindVertexArray(frame, 0);
  frame.BindBuffer(0);
  UseProgram(frame, 0);
}

void BufferedVerticeRenderer::Draw(const RenderCommand& command, std::int32_t first,
                                   std::int32_t count) {
  glUniformMatrix4fv(uniforms_[kModel], 1, GL_FALSE, glm::value_ptr(command.model));
  glUniform1f(uniforms_[kDepth], 0.0f);
  glUniform4fv(uniforms_[kColorMultiply], 1, glm::value_ptr(command.colorMultiply));
  glUniform4fv(uniforms_[kColorOverlay], 1, glm::value_ptr(command.colorOverlay));
  // The form follows the blend in effect, not the command's own. Under an override of
  // kAdditiveBlend, a command with the default GL_ONE blend is drawn with form 1 instead of 0.
  const std::int32_t form = ColorFormOf(blendOverride_ ? *blendOverride_ : command.blend);
  if (form != colorForm_) {
    glUniform1i(uniforms_[kColorForm], form);
    colorForm_ = form;
  }
  glDrawArrays(command.primitive, first, count);
  ++drawCalls_;
}

void BufferedVerticeRenderer::ApplyStateChange(const RenderCommand* previous,
                                               const RenderCommand& next) {
  VANTORQ_ASSERT((next.texture == nullptr) == (next.sampler == nullptr),
                 "either use texture AND sampler or none at all");
  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  const RenderCommand* prev = previous;

  // Without a predecessor every state below is sent, since nothing is known about what GL holds.
  if (!prev || prev->texture != next.texture) {
    SetActiveTexture(frame, GL_TEXTURE0);
    frame.BindTexture(next.texture ? next.texture->Handle() : defaultTexture_.Handle());
  }
  if (!prev || prev->sampler != next.sampler) {
    frame.BindSampler(0, next.sampler ? next.sampler->Handle() : defaultSampler_->Handle());
    glUniform1i(uniforms_[kDiffuseSampler], 0);
  }
  if (!prev || !(prev->lightInfluence == next.lightInfluence)) {
    glUniform1f(uniforms_[kLightInfluence], next.lightInfluence);
  }
  // Comparing with the matrices last sent for World catches a camera that moved between two
  // commands of the same space.
  if (!prev || prev->space != next.space || camera_->GetViewMatrix() != currentView_ ||
      camera_->GetProjection() != currentProjection_) {
    // Only World keeps the camera's matrices as sent.
    std::optional<std::pair<glm::mat4, glm::mat4>> matrices;  // view, projection
    // With a view size of 800x600 at zoom 2, Screen spans 400x300 units and so scales with the
    // zoom, while ScreenDirect spans 800x600 at any zoom. Neither follows the camera's position.
    switch (next.space) {
      case VerticeSpace::World:
        currentView_ = camera_->GetViewMatrix();
        currentProjection_ = camera_->GetProjection();
        matrices.emplace(currentView_, currentProjection_);
        break;
      case VerticeSpace::Screen:
        matrices.emplace(glm::mat4(1.0f), camera_->GetProjection());
        break;
      case VerticeSpace::ScreenDirect:
        matrices.emplace(glm::mat4(1.0f), camera_->GetScreenProjection());
        break;
      case VerticeSpace::NDC:
        matrices.emplace(glm::mat4(1.0f), glm::mat4(1.0f));
        break;
    }
    if (matrices) {
      glUniformMatrix4fv(uniforms_[kProjection], 1, GL_FALSE, glm::value_ptr(matrices->second));
      glUniformMatrix4fv(uniforms_[kView], 1, GL_FALSE, glm::value_ptr(matrices->first));
    }
  }
  const DepthState& depth = next.depth;
  // Function and write mask count only while the test is enabled, so two disabled states are equal
  // whatever else they hold. Scissor and blend below follow the same rule.
  if (!prev || prev->depth.enabled != depth.enabled ||
      (depth.enabled &&
       (prev->depth.function != depth.function || prev->depth.writeMask != depth.writeMask))) {
    if (depth.enabled) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(depth.function);
      glDepthMask(depth.writeMask ? GL_TRUE : GL_FALSE);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    frame.depth = depth;
  }
  const ScissorState& scissor = next.scissor;
  if (!prev || prev->scissor.enabled != scissor.enabled ||
      (scissor.enabled && !(prev->scissor == scissor))) {
    if (scissor.enabled) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(scissor.x, scissor.y, scissor.width, scissor.height);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    frame.scissor = scissor;
  }
  // Skipping this keeps the override in GL for the whole time it is set.
  if (!blendOverride_) {
    const BlendState& blend = next.blend;
    if (!prev || prev->blend.enabled != blend.enabled ||
        (blend.enabled && !(prev->blend == blend))) {
      ApplyBlend(blend);
    }
  }
  if (!prev || prev->polygonMode != next.polygonMode) {
    glPolygonMode(GL_FRONT_AND_BACK, next.polygonMode);
    frame.polygonMode = next.polygonMode;
  }
}

void BufferedVerticeRenderer::ApplyBlend(const BlendState& blend) {
  if (blend.enabled) {
    glEnable(GL_BLEND);
    glBlendEquation(blend.equation);
    glBlendFunc(blend.sourceFactor, blend.destinationFactor);
  } else {
    glDisable(GL_BLEND);
  }
  sgl::CurrentStateFrame().blend = blend;
}

void BufferedVerticeRenderer::SetBlendOverride(std::optional<BlendState> blend) {
  blendOverride_ = blend;
  if (blend) {
    ApplyBlend(*blend);
  } else if (lastCommand_) {
    ApplyBlend(lastCommand_->blend);
  }
}

void BufferedVerticeRenderer::SetLightTexture(const glow::Texture* texture) {
  lightTexture_ = texture;
  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  // Remembered so that the call can be made at any point without disturbing the caller's program
  // or active unit.
  const std::uint32_t program = frame.program;
  const std::uint32_t activeTexture = frame.activeTexture;
  // glUniform1i writes to the program in use, and BindTexture acts on the active unit, so both are
  // switched first.
  UseProgram(frame, shader_.Handle());
  SetActiveTexture(frame, GL_TEXTURE1);
  frame.BindTexture(texture ? texture->Handle() : defaultTexture_.Handle());
  frame.BindSampler(1, lightSampler_->Handle());
  glUniform1i(uniforms_[kLightSampler], 1);
  SetActiveTexture(frame, activeTexture);
  UseProgram(frame, program);
}

}  // namespace vantorq::rendering
