/*
 * Draws a started core into an off-screen target and compares its pixels. SetUp fixes light, size
 * and camera so that positions are predictable; a test then alternates Step, which moves the
 * objects on, with Draw, and checks colours through At and Near.
 */
#include "drawncoretest.h"

#include <cstdlib>

#include "config/gamedata.h"
#include "core/core.h"
#include "eventsystem/eventqueue.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/camera.h"

namespace vantorq::test {

void DrawnCoreTest::SetUp() {
  CoreTest::SetUp();
  CopyCoreAssets();
  config::globalGamedata.ambientLight = glm::vec3(1.0f);
  // StartCore already renders frames, so the window size and the target must be set before it.
  mainLoop_->window.size = kSize;
  target_ = std::make_unique<ReadbackTarget>(kSize);
  StartCore();
  rendering::CameraView& view = GetCore().GetCamera().GetView();
  view.SetPosition(view.GetPosition() - view.GetScaledOrigin());
  GetCore().GetCamera().UpdateViewMatrix();
  GetCore().GetGameObjectList().HandleObjectChanges();
}

void DrawnCoreTest::TearDown() {
  core_.reset();
  target_.reset();
  // The game data is global; full ambient light would otherwise stay on for later tests.
  config::globalGamedata = config::GlobalGamedata{};
  CoreTest::TearDown();
}

void DrawnCoreTest::Step(int frames, float dt) {
  for (int i = 0; i < frames; ++i) {
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    GetCore().GetGameObjectList().Update(dt);
  }
}

std::vector<std::uint8_t> DrawnCoreTest::Draw() {
  GetCore().Render();
  return target_->Pixels();
}

glm::ivec3 DrawnCoreTest::At(const std::vector<std::uint8_t>& rgba, int x, int y) {
  // Four bytes per pixel, row by row: pixel (2, 1) starts at (1 * 320 + 2) * 4 = 1288.
  const std::size_t i = (static_cast<std::size_t>(y) * kSize.x + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

bool DrawnCoreTest::Near(glm::ivec3 a, glm::ivec3 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

}  // namespace vantorq::test
