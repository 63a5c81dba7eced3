// The interface image reaches the draw node's texture: the real browser
// paints the test page, the queued rectangles are uploaded and read back.

#include <glad/gl.h>
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <deque>

#include "browsertestsupport.h"
#include "fakecore.h"
#include "game/components/system/gameguicomponent.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/nodes/cefguidrawnode.h"
#include "gui/cefgui/cefgui.h"
#include "logcapture.h"

namespace vantorq {
namespace {

static auto* const glEnvironment = ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);
static auto* const browserEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::BrowserEnvironment);

// Queues what the browser paints, as the component does.
class Queue : public GuiTextureUpdateHandler {
 public:
  void AddDirtyRect(const BufferRect& rect, const std::vector<std::uint32_t>&) override {
    rects.push_back(rect);
  }
  void Resize(std::int32_t, std::int32_t) override {}
  std::deque<BufferRect> rects;
};

class GuiUpload : public test::GlTest {
 protected:
  glm::vec4 Texel(int x, int y) {
    return test::ReadTexturePixel(node_->uiTexture.Handle(), node_->size, x, y);
  }
  void Upload() {
    UploadGuiRects(queue_.rects, gui_.GetBrowserInstance().pixelBuffer, gui_.GetSize(), *node_);
  }

  test::FakeCore core_{{64, 48}};
  CefGui gui_{&core_, std::make_unique<DefaultMessageRouter>()};
  Queue queue_;
  std::unique_ptr<rendering::CefGuiDrawNode> node_ =
      std::make_unique<rendering::CefGuiDrawNode>(gui_);
};

TEST_F(GuiUpload, PaintedPixelsReachTheTextureAndResizesNeverReadOutside) {
  gui_.SetPaintListener(&queue_);
  int loads = 0;
  gui_.SetInterfaceFolder(test::SourceDir() / "tests/gui/cefgui/pages");
  gui_.Load((test::SourceDir() / "tests/gui/cefgui/pages/paint.html").string(), [&] { ++loads; });
  ASSERT_TRUE(test::PumpUntil([&] {
    return loads > 0 && test::PixelAt(gui_.GetBrowserInstance().pixelBuffer, 64, 15, 15).a == 255;
  }));
  ASSERT_FALSE(queue_.rects.empty());
  Upload();
  EXPECT_TRUE(queue_.rects.empty());
  // Texture rows are the image's rows, top first; B, G, R, A becomes RGBA.
  const glm::vec4 red = Texel(15, 15);
  EXPECT_NEAR(red.r, 1.0f, 0.01f);
  EXPECT_NEAR(red.g, 0.0f, 0.01f);
  EXPECT_NEAR(red.b, 0.0f, 0.01f);
  EXPECT_NEAR(red.a, 1.0f, 0.01f);
  EXPECT_NEAR(Texel(40, 5).a, 0.0f, 0.01f);

  // The window shrinks: the image becomes smaller than the texture (which
  // keeps its size for a 0 x 0 window) while a whole-view rectangle waits.
  test::LogCapture log;
  gui_.Resize(32, 24);
  queue_.rects.push_back({0, 0, 64, 48});
  Upload();
  gui_.Resize(0, 0);
  queue_.rects.push_back({0, 0, 64, 48});
  Upload();
  EXPECT_TRUE(queue_.rects.empty());
  EXPECT_TRUE(log.AtLevel(log4cplus::ERROR_LOG_LEVEL).empty());
}

}  // namespace
}  // namespace vantorq
