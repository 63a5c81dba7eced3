#pragma once
// Tests against the real browser: the library started once per program
// (register BrowserEnvironment), the message loop pumped as the frame loop
// pumps it, and the web processes it started.
//
//   static auto* const browserEnvironment =
//       ::testing::AddGlobalTestEnvironment(new vantorq::test::BrowserEnvironment);

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/cefgui/browserinstance.h"
#include "logcapture.h"

namespace vantorq::test {

// The program runs in a folder of its own: the browser starts each run with
// a fresh log in the current folder, and test programs run side by side.
class BrowserEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::unique_ptr<TempWorkdir> workdir_;
};

// Message-loop passes, about one a millisecond, until the condition holds;
// false when it still does not after the limit.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(30));
// Passes for the given time.
void PumpFor(std::chrono::milliseconds time);

// Process ids of this process's children with that command name.
std::vector<int> ChildProcesses(const std::string& name);
// Proportional set size in KiB (0 when unreadable).
std::size_t ProcessPssKiB(int pid);

// B, G, R, A bytes of a pixel of an image (y from the top).
struct Bgra {
  std::uint8_t b, g, r, a;
  bool operator==(const Bgra&) const = default;
};
Bgra PixelAt(const std::vector<std::uint32_t>& image, int width, int x, int y);
void PrintTo(const Bgra& p, std::ostream* os);
// The page's image (premultiplied BGRA, as the browser paints it) over a dark
// backdrop, as a binary PPM file: to look at what a test drew.
void WriteBgraPpm(const std::vector<std::uint32_t>& image, int width, int height,
                  const std::string& path);

// Records the page's queries; takes every one.
class RecordingHandler : public PageMessageHandler {
 public:
  explicit RecordingHandler(std::vector<std::string>* requests) : requests_(requests) {}
  bool OnQuery(std::int64_t, const std::string& request) override {
    requests_->push_back(request);
    return true;
  }

 private:
  std::vector<std::string>* requests_;
};

// Records what the browser tells its paint listener.
class RecordingPaintListener : public GuiTextureUpdateHandler {
 public:
  void AddDirtyRect(const BufferRect& rect, const std::vector<std::uint32_t>&) override {
    rects.push_back(rect);
    events.push_back("rect " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                     std::to_string(rect.w) + "x" + std::to_string(rect.h));
  }
  void Resize(std::int32_t width, std::int32_t height) override {
    events.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  }
  std::vector<BufferRect> rects;
  std::vector<std::string> events;
};

}  // namespace vantorq::test
