#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/vec4.hpp>

#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq::rendering {
namespace {

TEST(Camera, ViewMovesTheWorldByTheViewPositionAndOffset) {
  Camera camera(std::make_unique<DefaultCameraView>(glm::vec2(1280.0f, 720.0f)));
  camera.GetView().SetPosition({100.0f, 50.0f});
  camera.SetOffset({10.0f, -5.0f});
  camera.UpdateViewMatrix();
  const glm::vec4 seen = camera.GetViewMatrix() * glm::vec4(110.0f, 45.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(seen.x, 0.0f);
  EXPECT_FLOAT_EQ(seen.y, 0.0f);

  // The view's far corner lands on the far corner of clip space.
  const glm::vec4 corner = camera.GetProjection() * glm::vec4(1280.0f, 720.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(corner.x, 1.0f);
  EXPECT_FLOAT_EQ(corner.y, 1.0f);
  camera.GetView().SetZoom(2.0f);
  camera.UpdateProjection();
  const glm::vec4 zoomed = camera.GetProjection() * glm::vec4(640.0f, 360.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(zoomed.x, 1.0f);
  EXPECT_FLOAT_EQ(zoomed.y, 1.0f);
}

TEST(Transform, WorldDataCombinesTheParentAndTheChild) {
  Transform parent;
  parent.SetPosition({100.0f, 0.0f});
  parent.SetAngle(glm::half_pi<float>());
  parent.SetScale({2.0f, 2.0f});
  parent.SetFlip(true, false);
  Transform child;
  child.SetParent(&parent);
  child.SetPosition({10.0f, 0.0f});
  child.SetAngle(0.25f);
  child.SetFlip(true, true);

  child.UpdateWorldTransform();
  EXPECT_FALSE(child.IsDirty());
  EXPECT_FALSE(parent.IsDirty());
  // (10, 0) flipped in x, scaled by 2, turned a quarter: (0, -20), then moved.
  EXPECT_NEAR(child.GetWorldPosition().x, 100.0f, 1e-4f);
  EXPECT_NEAR(child.GetWorldPosition().y, -20.0f, 1e-4f);
  EXPECT_FLOAT_EQ(child.GetWorldAngle(), glm::half_pi<float>() + 0.25f);
  EXPECT_EQ(child.GetWorldScale(), glm::vec2(2.0f, 2.0f));
  EXPECT_FALSE(child.GetWorldFlipX());
  EXPECT_TRUE(child.GetWorldFlipY());

  // A clean transform keeps its cached data.
  parent.SetPosition({0.0f, 0.0f});
  child.UpdateWorldTransform();
  EXPECT_NEAR(child.GetWorldPosition().x, 100.0f, 1e-4f);
  child.MarkDirty();
  child.UpdateWorldTransform();
  EXPECT_NEAR(child.GetWorldPosition().x, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace vantorq::rendering
