#pragma once
// What the drawing tests share: a sink that keeps the commands a node adds,
// and a GL fixture that draws them with the batched renderer (the shipped
// default shader, from a private work folder) into a 64 x 64 target seen by a
// camera over world pixels (0, 0)-(64, 64).

#include <glad/gl.h>

#include <memory>
#include <vector>

#include "gltestenvironment.h"
#include "graphics/renderer/buffered/bufferedverticerenderer.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/visitor/renderinterface.h"
#include "logcapture.h"

namespace vantorq::test {

class RecordingRenderInterface : public rendering::RenderInterface {
 public:
  void BeginFrame() override { commands.clear(); }
  void EndFrame() override {}
  void AddCommand(const rendering::RenderCommand& command) override { commands.push_back(command); }
  void Render() override {}
  std::vector<rendering::RenderCommand> commands;
};

class DrawNodeTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    workdir = std::make_unique<TempWorkdir>();
    workdir->WriteFile("assets/common/shader/default.glsl",
                       ReadWholeFile(SourceDir() / "assets/common/shader/default.glsl"));
    camera = std::make_unique<rendering::Camera>(
        std::make_unique<rendering::DefaultCameraView>(glm::vec2(0, 0), glm::vec2(64, 64), 1.0f));
    target = std::make_unique<ReadbackTarget>(glm::ivec2(64, 64));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer = std::make_unique<rendering::BufferedVerticeRenderer>(camera.get());
  }

  void TearDown() override {
    renderer.reset();
    target.reset();
    workdir.reset();
    GlTest::TearDown();
  }

  // The node's commands drawn in one pass; they are also kept in `recorded`.
  void Draw(rendering::RenderNode& node, rendering::RenderData data = {}) {
    recorded.BeginFrame();
    node.Render(&recorded, data);
    DrawPass(recorded.commands);
  }

  // One pass of the batched renderer over the commands.
  void DrawPass(const std::vector<rendering::RenderCommand>& commands) {
    renderer->BeginFrame();
    for (const auto& command : commands) renderer->AddCommand(command);
    renderer->Render();
    renderer->EndFrame();
  }

  glm::ivec4 Pixel(int x, int y) const { return target->Pixel(x, y); }

  std::unique_ptr<TempWorkdir> workdir;
  std::unique_ptr<rendering::Camera> camera;
  std::unique_ptr<ReadbackTarget> target;
  std::unique_ptr<rendering::BufferedVerticeRenderer> renderer;
  RecordingRenderInterface recorded;
};

}  // namespace vantorq::test
