/*
 * Checks how a camera turns a view's position, size and zoom into a visible rectangle, a view
 * matrix and two projections. The view supplies the corner and the zoomed size, and the camera
 * adds its own offset and keeps the matrices. Those are stored, not computed on reading, so a
 * change to the view or the offset shows only after the matching update.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/vec4.hpp>

#include "graphics/scenegraph/camera.h"

namespace vantorq::rendering {
namespace {

struct ViewCase {
  const char* name;
  std::function<std::unique_ptr<CameraView>()> make;
  glm::vec2 offset;
  glm::vec2 origin;
  glm::vec2 scaledOrigin;
  glm::vec2 scaledSize;
  glm::vec4 viewRect;
  glm::vec2 screenToWorld64x32;
};

TEST(Camera, TheThreeViewsPlaceTheirRectangle) {
  const ViewCase cases[] = {
      {"default",
       [] {
         return std::make_unique<DefaultCameraView>(glm::vec2(100, 50), glm::vec2(1280, 720), 2.0f);
       },
       {0, 0},
       {100, 50},
       {100, 50},
       {640, 360},
       {100, 50, 640, 360},
       {132, 66}},
      {"centred",
       [] {
         // Half the size is taken off the position, unzoomed for the origin (100 - 640 = -540) and
         // zoomed for the scaled one (100 - 320 = -220). The offset 10 then gives the rectangle's
         // x, -210.
         return std::make_unique<CenteredCameraView>(glm::vec2(100, 50), glm::vec2(1280, 720),
                                                     2.0f);
       },
       {10, 0},
       {-540, -310},
       {-220, -130},
       {640, 360},
       {-210, -130, 640, 360},
       {-188, -114}},
      {"pixel perfect, truncated toward zero",
       [] {
         // 100.6 - 640 = -539.4 becomes -539; rounding down would give -540.
         return std::make_unique<PixelPerfectCenteredCameraView>(glm::vec2(100.6f, 50),
                                                                 glm::vec2(1280, 720), 1.0f);
       },
       {0, 0},
       {-539, -310},
       {-539, -310},
       {1280, 720},
       {-539, -310, 1280, 720},
       {-475, -278}},
      {"pixel perfect, positive side",
       [] {
         return std::make_unique<PixelPerfectCenteredCameraView>(glm::vec2(700.7f, 400),
                                                                 glm::vec2(1280, 720), 1.0f);
       },
       {0, 0},
       {60, 40},
       {60, 40},
       {1280, 720},
       {60, 40, 1280, 720},
       {124, 72}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Camera camera(c.make());
    camera.offset = c.offset;
    camera.UpdateViewMatrix();
    const CameraView& view = camera.GetView();
    EXPECT_EQ(view.GetOrigin(), c.origin);
    EXPECT_EQ(view.GetScaledOrigin(), c.scaledOrigin);
    EXPECT_EQ(view.GetScaledSize(), c.scaledSize);
    EXPECT_EQ(camera.GetViewRect(), c.viewRect);
    // The offset plays no part in the screen conversions.
    EXPECT_EQ(view.ScreenToWorld({64, 32}), c.screenToWorld64x32);
    // The view offset subtracts the scaled origin where ScreenToWorld adds it, so adding it twice
    // gets from one to the other. The 2 is not the zoom. Centred case, x: 32 + 220 = 252, and 252
    // - 440 = -188.
    EXPECT_EQ(view.ScreenToViewOffset({64, 32}) + view.GetScaledOrigin() * 2.0f,
              c.screenToWorld64x32);
    // The view matrix moves the rectangle's corner to the origin.
    const glm::vec4 corner = camera.viewMatrix * glm::vec4(c.viewRect.x, c.viewRect.y, 0, 1);
    EXPECT_EQ(glm::vec2(corner), glm::vec2(0, 0));
  }
}

// Corners a 32-bit integer cannot hold are kept as they are instead of
// overflowing the conversion.
TEST(Camera, PixelPerfectViewKeepsCornersBeyondThe32BitRange) {
  PixelPerfectCenteredCameraView view(glm::vec2(1e10f, -1e10f), glm::vec2(1280, 720), 1.0f);
  // Floats near 1e10 lie 1024 apart, so x rounds to 1e10 - 1024 and y stays -1e10. The expected
  // value is written as the same sums to round alike.
  EXPECT_EQ(view.GetScaledOrigin(), glm::vec2(1e10f - 640.0f, -1e10f - 360.0f));
}

TEST(Camera, ProjectionsMapTheScaledAndUnscaledSizeToClipSpace) {
  Camera camera(std::make_unique<DefaultCameraView>(glm::vec2(0, 0), glm::vec2(1280, 720), 2.0f));
  // Zoom 2 halves the visible world to 640 x 360, while the screen projection keeps the full 1280
  // x 720.
  const glm::vec4 far = camera.projection * glm::vec4(640, 360, 0, 1);
  EXPECT_EQ(glm::vec2(far), glm::vec2(1, 1));
  const glm::vec4 screenFar = camera.screenProjection * glm::vec4(1280, 720, 0, 1);
  EXPECT_EQ(glm::vec2(screenFar), glm::vec2(1, 1));
  const glm::vec4 near = camera.projection * glm::vec4(0, 0, 0, 1);
  EXPECT_EQ(glm::vec2(near), glm::vec2(-1, -1));
}

TEST(Camera, MoveFollowsWithTheViewMatrixOnly) {
  Camera camera(std::make_unique<DefaultCameraView>(glm::vec2(0, 0), glm::vec2(800, 600), 1.0f));
  const glm::mat4 projection = camera.projection;
  const glm::mat4 screenProjection = camera.screenProjection;
  camera.GetView().SetZoom(2.0f);  // not applied until UpdateProjection
  camera.Move({5, 0});
  EXPECT_EQ(camera.GetView().GetPosition(), glm::vec2(5, 0));
  EXPECT_EQ(camera.projection, projection);
  EXPECT_EQ(camera.screenProjection, screenProjection);
  // A default view's corner is its position at any zoom, so the pending zoom does not disturb this
  // check.
  EXPECT_EQ(camera.viewMatrix * glm::vec4(5, 0, 0, 1), glm::vec4(0, 0, 0, 1));
}

TEST(Camera, SetViewReplacesAndUpdatesButIgnoresItsOwnView) {
  Camera camera(std::make_unique<DefaultCameraView>(glm::vec2(0, 0), glm::vec2(800, 600), 1.0f));
  camera.SetView(std::make_unique<CenteredCameraView>(glm::vec2(0, 0), glm::vec2(800, 600), 1.0f));
  EXPECT_EQ(camera.GetViewRect(), glm::vec4(-400, -300, 800, 600));
  EXPECT_EQ(camera.viewMatrix * glm::vec4(-400, -300, 0, 1), glm::vec4(0, 0, 0, 1));
  CameraView* own = camera.view.get();
  // Two unique_ptrs now hold the same view. SetView must give up the second without deleting it,
  // or camera.view would dangle in the reads below.
  camera.SetView(std::unique_ptr<CameraView>(own));
  EXPECT_EQ(camera.view.get(), own);
  EXPECT_EQ(camera.GetViewRect(), glm::vec4(-400, -300, 800, 600));
}

}  // namespace
}  // namespace vantorq::rendering
