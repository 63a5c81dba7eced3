// The browser GUI's own logic without a browser: the rectangle copy, paint
// handling, console levels, the query router, hit tests, resizes, loads,
// input translation and halting.

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>

#include "browsertestsupport.h"
#include "eventsystem/eventqueue.h"
#include "fakecore.h"
#include "gui/cef/cef.h"
#include "gui/cefgui/cefgui.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// ---------------------------------------------------------------- BlitBuffer

struct BlitFailure {
  // Becomes the test name through the lambda at the end of the table, so it may hold only letters
  // and digits and must differ from the other rows.
  const char* name;
  // Both rectangles are written as x, y, width, height, in pixels of their own 4 x 4 image.
  BufferRect src;
  BufferRect dst;
  // Compared in full, including the position inside gui/buffercopy, so moving the checks there
  // means updating this table as well.
  const char* message;
};

class BlitChecks : public ::testing::TestWithParam<BlitFailure> {};

// A refused blit must log one error and leave the target alone. The source is non-zero throughout
// and the target zero, so even one copied pixel would show.
TEST_P(BlitChecks, LogTheFirstFailedCheckAndCopyNothing) {
  const BlitFailure c = GetParam();
  std::vector<std::uint32_t> from(16, 0xAABBCCDDu), to(16, 0u);
  test::LogCapture log;
  BlitBuffer(BufferView::Of(from.data(), 4, 4), c.src, BufferView::Of(to.data(), 4, 4), c.dst);
  const auto errors = log.AtLevel(log4cplus::ERROR_LOG_LEVEL);
  // ASSERT rather than EXPECT, because errors[0] is read next. Exactly one record also shows that
  // the checks after the first failed one stay silent.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, c.message);
  EXPECT_EQ(to, std::vector<std::uint32_t>(16, 0u));
}

// Several rows break more than one check, and the expected message is that of the earliest.
// DstEmptyWidth also has unequal widths (1 and 0), but the range check comes before the width
// comparison. SrcRight fails because 1 + 4 = 5 exceeds 4, while its target, 0 + 4, just fits. In
// HugeWidthDoesNotWrap, 1 + 0x7FFFFFFF would turn negative in 32-bit signed arithmetic and slip
// under the limit of 4, so the sum has to be formed without wrapping.
INSTANTIATE_TEST_SUITE_P(
    InOrder, BlitChecks,
    ::testing::Values(
        BlitFailure{"SrcRight",
                    {1, 0, 4, 1},
                    {0, 0, 4, 1},
                    "Assertion 'srcRect.x + srcRect.w <= src.width' failed in gui/buffercopy line "
                    "38: src rect out of bounds"},
        BlitFailure{"SrcBottom",
                    {0, 2, 1, 3},
                    {0, 0, 1, 3},
                    "Assertion 'srcRect.y + srcRect.h <= src.height' failed in gui/buffercopy "
                    "line 39: src rect out of bounds"},
        BlitFailure{"DstRight",
                    {0, 0, 2, 1},
                    {3, 0, 2, 1},
                    "Assertion 'dstRect.x + dstRect.w <= dst.width' failed in gui/buffercopy line "
                    "40: dst rect out of bounds"},
        BlitFailure{"DstBottom",
                    {0, 0, 1, 2},
                    {0, 3, 1, 2},
                    "Assertion 'dstRect.y + dstRect.h <= dst.height' failed in gui/buffercopy "
                    "line 41: dst rect out of bounds"},
        BlitFailure{"SrcNegativeX",
                    {-1, 0, 1, 1},
                    {0, 0, 1, 1},
                    "Assertion 'srcRect.x >= 0 && srcRect.w > 0' failed in gui/buffercopy line "
                    "42: src rect must be in range"},
        BlitFailure{"SrcEmptyHeight",
                    {0, 0, 1, 0},
                    {0, 0, 1, 1},
                    "Assertion 'srcRect.y >= 0 && srcRect.h > 0' failed in gui/buffercopy line "
                    "43: src rect must be in range"},
        BlitFailure{"DstEmptyWidth",
                    {0, 0, 1, 1},
                    {0, 0, 0, 1},
                    "Assertion 'dstRect.x >= 0 && dstRect.w > 0' failed in gui/buffercopy line "
                    "44: dst rect must be in range"},
        BlitFailure{"DstNegativeY",
                    {0, 0, 1, 1},
                    {0, -1, 1, 1},
                    "Assertion 'dstRect.y >= 0 && dstRect.h > 0' failed in gui/buffercopy line "
                    "45: dst rect must be in range"},
        BlitFailure{"Widths",
                    {0, 0, 2, 1},
                    {0, 0, 1, 1},
                    "Assertion 'srcRect.w == dstRect.w' failed in gui/buffercopy line 46: blit "
                    "does not support resizing"},
        BlitFailure{"Heights",
                    {0, 0, 1, 2},
                    {0, 0, 1, 1},
                    "Assertion 'srcRect.h == dstRect.h' failed in gui/buffercopy line 47: blit "
                    "does not support resizing"},
        BlitFailure{"HugeWidthDoesNotWrap",
                    {1, 0, 0x7FFFFFFF, 1},
                    {0, 0, 1, 1},
                    "Assertion 'srcRect.x + srcRect.w <= src.width' failed in gui/buffercopy line "
                    "38: src rect out of bounds"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every source pixel has its own value, 100 plus its index, so a row or column taken from the
// wrong place changes the result.
TEST(BlitBuffer, CopiesWholeBuffersAndRectanglesRowByRow) {
  std::vector<std::uint32_t> from(12);
  for (std::uint32_t i = 0; i < 12; ++i) from[i] = 100 + i;  // 4 x 3
  std::vector<std::uint32_t> whole(12, 0u);
  BlitBuffer(BufferView::Of(from.data(), 4, 3), {0, 0, 4, 3}, BufferView::Of(whole.data(), 4, 3),
             {0, 0, 4, 3});
  EXPECT_EQ(whole, from);

  // Rows 1-2, columns 1-2 of the source to the top-left of a 3 x 3 target.
  std::vector<std::uint32_t> part(9, 0u);
  // The rectangle starts at index 1 * 4 + 1 = 5 in the source, giving 105 and 106, and its second
  // row at 9, giving 109 and 110. In the 3-wide target these land at indexes 0, 1, 3 and 4, which
  // works only if each side steps by its own row length.
  BlitBuffer(BufferView::Of(from.data(), 4, 3), {1, 1, 2, 2}, BufferView::Of(part.data(), 3, 3),
             {0, 0, 2, 2});
  EXPECT_EQ(part, (std::vector<std::uint32_t>{105, 106, 0, 109, 110, 0, 0, 0, 0}));

  // A source with padded rows (6 pixels a row for a 4-pixel width).
  std::vector<std::uint32_t> padded(18, 7u);
  // The two extra pixels of each row keep the value 7. A copy that ignored the padding would bring
  // sevens into the target and shift the later rows.
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) padded[y * 6 + x] = from[y * 4 + x];
  std::vector<std::uint32_t> unpadded(12, 0u);
  // The last argument is the row length in bytes: 6 pixels of 4 bytes make 24. Without it, as for
  // the target here, rows follow each other directly.
  BlitBuffer(BufferView::Of(padded.data(), 4, 3, 24), {0, 0, 4, 3},
             BufferView::Of(unpadded.data(), 4, 3), {0, 0, 4, 3});
  EXPECT_EQ(unpadded, from);
}

// ---------------------------------------------------------------- OnPaint

constexpr std::uint32_t kMagenta = 0xFFFF00FFu;

// Encodes the position in the colour, with full alpha: (2, 1) gives 0xFF000103. Values stay
// distinct as long as x is below 255, and none equals the 0 of an untouched pixel or the outline
// colour in these small images.
std::uint32_t SourcePixel(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>(y << 8) | static_cast<std::uint32_t>(x + 1);
}

struct PaintCase {
  const char* name;
  // The value of paintSynced before the paint. False is the state a resize leaves behind, in which
  // partial rectangles are skipped until one covers the whole view.
  bool synced;
  bool outlines;
  PaintElement element;
  // Where the popup sits in the view. It matters for PaintElement::Popup, whose paint rectangles
  // are relative to the popup's own corner.
  BufferRect popup;
  // Size of the painted source, which may differ from the 4 x 3 image of the instance.
  int srcW, srcH;
  std::vector<BufferRect> rects;
  std::vector<BufferRect> told;  // what the listener hears
  // Whether the paint rectangle is refused with a warning before a copy is tried.
  bool warned;
  // Whether one error is logged, as a failed check of BlitBuffer does. It is independent of the
  // warning: a rectangle can pass the paint check and still be refused by the blit.
  bool assertion;
  // (x, y, value) of the 4 x 3 image; every other pixel stays 0.
  std::vector<std::array<std::uint32_t, 3>> pixels;
  // paintSynced after the paint. It turns true when an accepted rectangle covers the full view and
  // otherwise keeps its value in these cases.
  bool syncedAfter;
};

class Paint : public ::testing::TestWithParam<PaintCase> {};

// Runs one OnPaint call and checks all it may affect: the listener, the log, the whole image and
// the synced flag.
TEST_P(Paint, CopiesWhatItMayAndTellsTheListener) {
  const PaintCase c = GetParam();
  BrowserInstance instance(std::make_unique<DefaultMessageRouter>(), {}, {}, 4, 3);
  test::RecordingPaintListener listener;
  instance.paintListener = &listener;
  // Set directly, so that a case does not depend on the value the constructor leaves.
  instance.paintSynced = c.synced;
  instance.showUpdateRects = c.outlines;
  instance.popupRect = c.popup;
  std::vector<std::uint32_t> source(static_cast<std::size_t>(c.srcW * c.srcH));
  for (int y = 0; y < c.srcH; ++y)
    for (int x = 0; x < c.srcW; ++x) source[y * c.srcW + x] = SourcePixel(x, y);

  // Capturing starts after the setup, so the error count covers the paint call alone.
  test::LogCapture log;
  instance.OnPaint(c.element, c.rects, source.data(), c.srcW, c.srcH);

  EXPECT_EQ(listener.rects, c.told);
  EXPECT_EQ(log.Contains("[cef] ignoring invalid paint rect from cef"), c.warned);
  EXPECT_EQ(log.AtLevel(log4cplus::ERROR_LOG_LEVEL).size(), c.assertion ? 1u : 0u);
  // The listed pixels are laid over an image of zeros, at index y * 4 + x, and the whole image is
  // compared. A write outside the expected pixels therefore fails the case too.
  std::vector<std::uint32_t> expected(12, 0u);
  for (const auto& p : c.pixels) expected[p[1] * 4 + p[0]] = p[2];
  EXPECT_EQ(instance.pixelBuffer, expected);
  EXPECT_EQ(instance.paintSynced, c.syncedAfter);
}

// Lists the pixels a copy into r should leave. With the default of -1 the source position equals
// the target position, as for a view paint. A popup passes 0, 0 because its source starts at its
// own corner: Copied({2, 1, 2, 2}, 0, 0) begins with target (2, 1) holding SourcePixel(0, 0),
// which is 0xFF000001.
std::vector<std::array<std::uint32_t, 3>> Copied(BufferRect r, int srcX = -1, int srcY = -1) {
  std::vector<std::array<std::uint32_t, 3>> out;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      out.push_back({static_cast<std::uint32_t>(r.x + x), static_cast<std::uint32_t>(r.y + y),
                     SourcePixel((srcX < 0 ? r.x : srcX) + x, (srcY < 0 ? r.y : srcY) + y)});
  return out;
}

// In the second case the first small rectangle is dropped because the image is not synced yet; the
// full one syncs it, and the same small rectangle then passes, so the order within one call
// matters. OnePixelPastTheEdgeWarns uses a 5-wide source: 3 + 2 = 5 fits the source but not the
// 4-wide image, so the image's size has to be checked as well. The empty rectangle and the Other
// element both end in the blit's error with nothing drawn, yet the listener still hears {0, 0, 0,
// 0}.
INSTANTIATE_TEST_SUITE_P(Cases, Paint,
                         ::testing::Values(PaintCase{"AfterResizePartialIsSkipped",
                                                     false,
                                                     false,
                                                     PaintElement::View,
                                                     {},
                                                     4,
                                                     3,
                                                     {{0, 0, 2, 2}},
                                                     {},
                                                     false,
                                                     false,
                                                     {},
                                                     false},
                                           PaintCase{"AfterResizeFullViewSyncsThenPartsCopy",
                                                     false,
                                                     false,
                                                     PaintElement::View,
                                                     {},
                                                     4,
                                                     3,
                                                     {{1, 1, 1, 1}, {0, 0, 4, 3}, {1, 1, 1, 1}},
                                                     {{0, 0, 4, 3}, {1, 1, 1, 1}},
                                                     false,
                                                     false,
                                                     Copied({0, 0, 4, 3}),
                                                     true},
                                           PaintCase{"RightEdgeExactlyFits",
                                                     true,
                                                     false,
                                                     PaintElement::View,
                                                     {},
                                                     4,
                                                     3,
                                                     {{2, 0, 2, 3}},
                                                     {{2, 0, 2, 3}},
                                                     false,
                                                     false,
                                                     Copied({2, 0, 2, 3}),
                                                     true},
                                           PaintCase{"OnePixelPastTheEdgeWarns",
                                                     true,
                                                     false,
                                                     PaintElement::View,
                                                     {},
                                                     5,
                                                     3,
                                                     {{3, 0, 2, 3}},
                                                     {},
                                                     true,
                                                     false,
                                                     {},
                                                     true},
                                           PaintCase{"OneByOneOutlineIsOneMagentaPixel",
                                                     true,
                                                     true,
                                                     PaintElement::View,
                                                     {},
                                                     4,
                                                     3,
                                                     {{1, 1, 1, 1}},
                                                     {{1, 1, 1, 1}},
                                                     false,
                                                     false,
                                                     {{1, 1, kMagenta}},
                                                     true},
                                           PaintCase{"OutlineFramesTheRectangle",
                                                     true,
                                                     true,
                                                     PaintElement::View,
                                                     {},
                                                     4,
                                                     3,
                                                     {{0, 0, 3, 3}},
                                                     {{0, 0, 3, 3}},
                                                     false,
                                                     false,
                                                     {{0, 0, kMagenta},
                                                      {1, 0, kMagenta},
                                                      {2, 0, kMagenta},
                                                      {0, 1, kMagenta},
                                                      {1, 1, SourcePixel(1, 1)},
                                                      {2, 1, kMagenta},
                                                      {0, 2, kMagenta},
                                                      {1, 2, kMagenta},
                                                      {2, 2, kMagenta}},
                                                     true},
                                           // An empty rectangle at the origin must not outline the
                                           // pixel before the image.
                                           PaintCase{"EmptyRectangleAtOriginDrawsNoOutline",
                                                     true,
                                                     true,
                                                     PaintElement::View,
                                                     {},
                                                     4,
                                                     3,
                                                     {{0, 0, 0, 0}},
                                                     {{0, 0, 0, 0}},
                                                     false,
                                                     true,
                                                     {},
                                                     true},
                                           PaintCase{"PopupGoesToThePopupRectangle",
                                                     true,
                                                     false,
                                                     PaintElement::Popup,
                                                     {2, 1, 2, 2},
                                                     2,
                                                     2,
                                                     {{0, 0, 2, 2}},
                                                     {{2, 1, 2, 2}},
                                                     false,
                                                     false,
                                                     Copied({2, 1, 2, 2}, 0, 0),
                                                     true},
                                           PaintCase{"OtherElementCopiesNothing",
                                                     true,
                                                     false,
                                                     PaintElement::Other,
                                                     {},
                                                     4,
                                                     3,
                                                     {{0, 0, 1, 1}},
                                                     {{0, 0, 0, 0}},
                                                     false,
                                                     true,
                                                     {},
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole frames of the browser: only the box around what changed is passed
// on and outlined. An outline stays in the image until the page paints over
// it, also once the outlines are switched off, as with any copied rectangle.
TEST(Frames, OutlinesStayUntilThePagePaintsOverThem) {
  // The image is larger than the first changed area on all sides, so the box around the change
  // cannot be mistaken for the full view.
  constexpr int kW = 8, kH = 6;
  BrowserInstance instance(std::make_unique<DefaultMessageRouter>(), {}, {}, kW, kH);
  test::RecordingPaintListener listener;
  instance.paintListener = &listener;
  instance.showUpdateRects = true;
  std::vector<std::uint32_t> page(kW * kH, 0u);
  // Hands over the complete page, with a row length of kW * 4 bytes, and leaves OnFrame to find
  // what changed. The listener is emptied first, so each check sees the rectangles of one frame.
  auto show = [&] {
    listener.rects.clear();
    instance.OnFrame({reinterpret_cast<const std::uint8_t*>(page.data()), kW, kH, kW * 4});
  };
  // Reads the instance's image, which differs from the page wherever an outline was drawn.
  auto at = [&](int x, int y) { return instance.pixelBuffer[y * kW + x]; };
  constexpr std::uint32_t kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u;

  for (int y = 1; y <= 4; ++y)
    for (int x = 1; x <= 5; ++x) page[y * kW + x] = kBlue;
  show();
  // Columns 1 to 5 and rows 1 to 4 changed, hence a box of 5 x 4 at (1, 1). Its corner is
  // outlined, while (3, 2) lies inside the frame and keeps the page's blue.
  EXPECT_EQ(listener.rects, (std::vector<BufferRect>{{1, 1, 5, 4}}));
  EXPECT_EQ(at(1, 1), kMagenta);
  EXPECT_EQ(at(3, 2), kBlue);

  // One pixel changes: it is copied and outlined; the first outline stays.
  page[2 * kW + 3] = kGreen;
  show();
  EXPECT_EQ(listener.rects, (std::vector<BufferRect>{{3, 2, 1, 1}}));
  // A 1 x 1 box is all edge, so the outline hides the green pixel completely.
  EXPECT_EQ(at(3, 2), kMagenta);
  EXPECT_EQ(at(1, 1), kMagenta);
  // (5, 4) is the bottom-right corner of the first box: 1 + 5 - 1 and 1 + 4 - 1.
  EXPECT_EQ(at(5, 4), kMagenta);

  // Nothing changes: nothing is copied, the outlines stay.
  show();
  // At (1, 1) the page is blue and the image magenta, yet that must not count as a change. Changes
  // are therefore judged between frames of the page; measured against the outlined image, each
  // frame would report the outlines again.
  EXPECT_TRUE(listener.rects.empty());
  EXPECT_EQ(at(3, 2), kMagenta);

  // Outlines off: a change is copied without one; the old outlines stay
  // where the page has not painted.
  instance.showUpdateRects = false;
  // The pixel lies on the old outline, so this also shows that an ordinary copy replaces outline
  // pixels.
  page[4 * kW + 5] = kGreen;
  show();
  EXPECT_EQ(listener.rects, (std::vector<BufferRect>{{5, 4, 1, 1}}));
  EXPECT_EQ(at(5, 4), kGreen);
  EXPECT_EQ(at(1, 1), kMagenta);
  EXPECT_EQ(at(3, 2), kMagenta);

  // The page paints the whole view: the image is the page's own again.
  page[0] = kRed;
  // Two opposite corners are enough: the box around them is the full 8 x 6 view, and copying it
  // replaces the leftover outlines although just two pixels of the page changed.
  page[kW * kH - 1] = kRed;
  show();
  EXPECT_EQ(listener.rects, (std::vector<BufferRect>{{0, 0, kW, kH}}));
  EXPECT_EQ(instance.pixelBuffer, page);
  // Index kW + 1 is the pixel (1, 1). With the outlines off and gone, a one-pixel copy keeps the
  // image equal to the page.
  page[kW + 1] = kGreen;
  show();
  EXPECT_EQ(listener.rects, (std::vector<BufferRect>{{1, 1, 1, 1}}));
  EXPECT_EQ(instance.pixelBuffer, page);
}

// Each start deletes what stands at the browser log's path, as the file
// system allows; what cannot be deleted stays.
TEST(BrowserLog, TheStartDeletesWhatStandsAtItsPath) {
  namespace fs = std::filesystem;
  // Set up first, since relative paths below are used both through this helper and directly with
  // std::filesystem and have to mean the same place.
  test::TempWorkdir workdir;
  const fs::path log = cef::GetBrowserLogPath();

  workdir.WriteFile(log, "the previous run\n");
  cef::DeletePreviousBrowserLog();
  // symlink_status looks at the entry itself. Plain exists(log) follows a link and would report a
  // dangling one as absent, so a link left behind would go unnoticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(log)));

  // A directory now stands where the log file is expected.
  fs::create_directories(log);
  cef::DeletePreviousBrowserLog();
  EXPECT_FALSE(fs::exists(fs::symlink_status(log))) << "an empty folder goes";

  // The deletion must not be recursive: a folder that holds anything is left whole, and the call
  // returns without throwing.
  workdir.WriteFile(log / "kept.txt", "kept\n");
  cef::DeletePreviousBrowserLog();
  EXPECT_EQ(workdir.ReadFile(log / "kept.txt"), "kept\n") << "a folder with content stays";
  // The folder has to go before the next step, because create_symlink throws if something already
  // stands at the path.
  fs::remove_all(log);

  workdir.WriteFile("elsewhere.txt", "kept\n");
  // The target is made absolute because a relative one is resolved from the folder of the link,
  // not from the working directory.
  fs::create_symlink(fs::absolute("elsewhere.txt"), log);
  cef::DeletePreviousBrowserLog();
  EXPECT_FALSE(fs::exists(fs::symlink_status(log))) << "the link goes";
  EXPECT_EQ(workdir.ReadFile("elsewhere.txt"), "kept\n") << "what it points to stays";

  // nowhere.txt is never created, so the link points to nothing. Deletion must not depend on the
  // target's existence.
  fs::create_symlink("nowhere.txt", log);
  cef::DeletePreviousBrowserLog();
  EXPECT_FALSE(fs::exists(fs::symlink_status(log))) << "a dangling link goes";

  cef::DeletePreviousBrowserLog();  // nothing there: nothing happens
  EXPECT_FALSE(fs::exists(fs::symlink_status(log)));
}

// ---------------------------------------------------------------- console

struct ConsoleCase {
  const char* name;
  std::string message;
  browser::ConsoleLevel level;
  // Since 0 selects the not-logged branch of the test, a row cannot expect a record at level 0.
  int logLevel;  // 0: not logged
};

class Console : public ::testing::TestWithParam<ConsoleCase> {};

// The image size plays no part here, so the smallest instance is used.
TEST_P(Console, LogsAtItsLevel) {
  const ConsoleCase c = GetParam();
  BrowserInstance instance(std::make_unique<DefaultMessageRouter>(), {}, {}, 1, 1);
  test::LogCapture log;
  instance.OnConsoleMessage(c.message, "file:///ui/page.html", 12, c.level);
  // The expected form is the source, the line number in parentheses, then the unchanged message.
  const std::string line = "[cef] file:///ui/page.html(12) " + c.message;
  // Searching for the source's prefix rather than the full line also catches a record whose text
  // was altered.
  if (c.logLevel == 0) {
    EXPECT_FALSE(log.Contains("[cef] file:///ui/page.html"));
    return;
  }
  const auto records = log.AtLevel(c.logLevel);
  // Exactly one record at the expected level, so a message logged twice fails as well.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, line);
}

// A message whose whole text is "error", "fatal" or "warn", in any mix of case, is logged as a
// warning. "error: not alone" merely begins with the word and stays at debug. The deprecation
// notice about synchronous requests is dropped entirely.
INSTANTIATE_TEST_SUITE_P(
    Levels, Console,
    ::testing::Values(
        ConsoleCase{"PlainLog", "plain line", browser::ConsoleLevel::Log,
                    log4cplus::DEBUG_LOG_LEVEL},
        ConsoleCase{"TheWordErrorInAnyCase", "ERROR", browser::ConsoleLevel::Log,
                    log4cplus::WARN_LOG_LEVEL},
        ConsoleCase{"TheWordFatal", "Fatal", browser::ConsoleLevel::Info,
                    log4cplus::WARN_LOG_LEVEL},
        ConsoleCase{"OnlyBeginsWithError", "error: not alone", browser::ConsoleLevel::Log,
                    log4cplus::DEBUG_LOG_LEVEL},
        // The level comes from the text alone, not from the page's own level.
        ConsoleCase{"PageWarningOfOtherText", "careful now", browser::ConsoleLevel::Warning,
                    log4cplus::DEBUG_LOG_LEVEL},
        ConsoleCase{"PageErrorOfOtherText", "broken thing", browser::ConsoleLevel::Error,
                    log4cplus::DEBUG_LOG_LEVEL},
        ConsoleCase{"TheWordWarnAtLogLevel", "Warn", browser::ConsoleLevel::Debug,
                    log4cplus::WARN_LOG_LEVEL},
        ConsoleCase{"DeprecatedRequestDropped",
                    "[Deprecation] Synchronous XMLHttpRequest on the main thread is deprecated "
                    "because of its detrimental effects to the end user's experience. See more",
                    browser::ConsoleLevel::Warning, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- router

TEST(Router, DefaultRefusesReplacedHandlerTakesRemovedHandlerDropsSilently) {
  // Starts with the default router, then swaps the handler and finally removes it, on the same
  // instance, because the three states must behave differently.
  BrowserInstance instance(std::make_unique<DefaultMessageRouter>(), {}, {}, 1, 1);
  test::LogCapture log;
  instance.OnQuery(1, R"({"messageId":"game.exit"})");
  const auto warnings = log.AtLevel(log4cplus::WARN_LOG_LEVEL);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(
      warnings[0].message,
      R"(canceling request (default handler cancels everything) [request: '{"messageId":"game.exit"}'])");

  std::vector<std::string> requests;
  // The handler writes each request into the vector through the pointer, so the test can still
  // read them after the handler is removed.
  instance.SetMessageHandler(std::make_unique<test::RecordingHandler>(&requests));
  instance.OnQuery(2, "second");
  EXPECT_EQ(requests, std::vector<std::string>{"second"});

  // Having no handler is not the same as having the default one: the third query is neither
  // recorded nor warned about.
  instance.RemoveMessageHandler();
  // The capture still holds the warning of the first query, which would spoil the check for
  // silence below.
  log.Clear();
  instance.OnQuery(3, "third");
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_TRUE(log.AtLevel(log4cplus::WARN_LOG_LEVEL).empty());
  EXPECT_EQ(instance.GetMessageHandler(), nullptr);
}

// Repeated refusals must not flood the log: the first ten are written out, the rest are counted
// and reported in one closing line.
TEST(Router, AFloodOfRefusedQueriesLogsItsFirstLinesThenACount) {
  test::LogCapture log;
  {
    // Lives in its own block because the closing count is checked after the router is destroyed.
    // The capture is declared outside so that it outlives the router and still receives that line.
    DefaultMessageRouter router;
    for (int i = 0; i < 10000; ++i) router.OnQuery(i, "flood " + std::to_string(i));
    // Queries are numbered from 0, so the tenth and last one written out is "flood 9". The
    // remaining 10000 - 10 = 9990 go into the count.
    EXPECT_EQ(log.Count("canceling request (default handler cancels everything)"), 10u);
    EXPECT_TRUE(log.Contains("[request: 'flood 9']"));
  }
  EXPECT_TRUE(log.Contains(
      "[cef] 9990 more refused requests (default handler cancels everything) not logged"));
}

// The wait depends on how many earlier crashes still count. With none it is 0, with one 1000, and
// it doubles from there: the sixth earlier crash would give 32000, which the limit cuts to 30000.
TEST(CrashReload, AtOnceFirstThenBacksOffWhileTheProcessKeepsDying) {
  std::deque<std::chrono::steady_clock::time_point> crashes;
  // An hour past the clock's zero point, so going back by the length of the counting window stays
  // in positive time.
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // Each call also records its crash in the shared deque, so the calls have to run in order of
  // time and none can be moved or dropped without changing the later results.
  auto after = [&](int seconds) {
    return NextCrashReloadDelay(crashes, start + std::chrono::seconds(seconds)).count();
  };
  EXPECT_EQ(after(0), 0);
  EXPECT_EQ(after(2), 1000);
  EXPECT_EQ(after(4), 2000);
  EXPECT_EQ(after(8), 4000);
  EXPECT_EQ(after(14), 8000);
  EXPECT_EQ(after(24), 16000);
  EXPECT_EQ(after(42), 30000);
  EXPECT_EQ(after(59), 30000);
  // A minute later the first ones no longer count.
  EXPECT_EQ(after(125), 0);
  // At 125 the latest earlier crash, at 59, is 66 seconds old, so the count began anew. One second
  // later the crash at 125 counts, which gives the first step of 1000 again.
  EXPECT_EQ(after(126), 1000);
}

// ---------------------------------------------------------------- CefGui without a browser

class Gui : public ::testing::Test {
 protected:
  // The event queue is global to the process, so events left by an earlier test are worked off
  // before this one starts.
  void SetUp() override { eventsystem::GlobalEventQueue::DispatchQueuedEvents(); }
  // Runs after the test body's own CefGui is destroyed but while core_ and workdir_ still exist,
  // so late events do not reach into the next test.
  void TearDown() override { eventsystem::GlobalEventQueue::DispatchQueuedEvents(); }
  // The GUI takes its first size from here. The hit cases and the same-size resize rely on it
  // being 4 x 3.
  test::FakeCore core_{{4, 3}};
  test::TempWorkdir workdir_;
};

struct HitCase {
  const char* name;
  unsigned resizeW, resizeH;  // 0 x 0 keeps 4 x 3
  // Counted from the bottom row upward, while the image is stored from the top row down.
  std::uint32_t x, y;
  bool opaque;
};

// Gui already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HitTest : public Gui, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, ReadsTheAlphaOfThatPixelOnly) {
  const HitCase c = GetParam();
  CefGui gui(&core_, std::make_unique<DefaultMessageRouter>());
  // Just the pair 4 x 3 keeps the size given by core_; other pairs, including those with a zero,
  // go through Resize.
  if (c.resizeW != 4 || c.resizeH != 3) gui.Resize(c.resizeW, c.resizeH);
  // A reference to the live image, so the pixels written below are what IsOpaqueAt reads, without
  // a paint.
  auto& pixels = gui.GetBrowserInstance().pixelBuffer;
  const auto w = static_cast<std::size_t>(gui.GetSize().x);
  // Opaque: the bottom-left pixel and the first pixel of the top row.
  if (!pixels.empty()) {
    // The last stored row is the bottom one: (3 - 1) * 4 = 8 is its first pixel. For an empty
    // image this index would be meaningless, hence the guard around it.
    pixels[(gui.GetSize().y - 1) * w] = 0xFF000000u;
    // The smallest non-zero alpha already counts as opaque. Both marked pixels are black, so a
    // test of the colour instead of the alpha would fail.
    pixels[0] = 0x01000000u;
  }
  EXPECT_EQ(gui.IsOpaqueAt(c.x, c.y), c.opaque);
}

// For PastTheRightEdge, y = 1 is stored row 3 - 1 - 1 = 1, and 1 * 4 + 4 = 8 is the opaque
// bottom-left pixel, so the answer is right only if x is checked against the width before the
// index is formed. FarOutside uses the largest values to catch arithmetic that wraps back into the
// image. An image with either side zero has no opaque point.
INSTANTIATE_TEST_SUITE_P(
    Points, HitTest,
    ::testing::Values(HitCase{"BottomRowIsYZero", 4, 3, 0, 0, true},
                      HitCase{"TopRowIsYHeightMinusOne", 4, 3, 0, 2, true},
                      HitCase{"TransparentPixel", 4, 3, 1, 0, false},
                      // Past the right edge lies the next row's first pixel: not ours.
                      HitCase{"PastTheRightEdge", 4, 3, 4, 1, false},
                      HitCase{"AboveTheTop", 4, 3, 0, 3, false},
                      HitCase{"FarOutside", 4, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, false},
                      HitCase{"ZeroSizeImage", 0, 0, 0, 0, false},
                      HitCase{"ZeroWidthImage", 0, 5, 0, 0, false},
                      HitCase{"ZeroHeightImage", 5, 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gui, ResizeResizesTheImageTellsTheListenerAndWaitsForAWholePaint) {
  CefGui gui(&core_, std::make_unique<DefaultMessageRouter>());
  test::RecordingPaintListener listener;
  gui.SetPaintListener(&listener);
  gui.Resize(4, 3);  // the same size: nothing
  EXPECT_TRUE(listener.events.empty());
  // A real change tells the listener once, gives the image 6 * 5 = 30 pixels and clears
  // paintSynced, so partial paints are skipped until a full one arrives.
  gui.Resize(6, 5);
  EXPECT_EQ(listener.events, std::vector<std::string>{"resize 6x5"});
  EXPECT_EQ(gui.GetSize(), glm::ivec2(6, 5));
  EXPECT_EQ(gui.GetBrowserInstance().pixelBuffer.size(), 30u);
  EXPECT_FALSE(gui.GetBrowserInstance().paintSynced);

  // A paint of the old size after a shrink is refused, never written.
  gui.Resize(0, 0);
  std::vector<std::uint32_t> old(30, 0xFFFFFFFFu);
  test::LogCapture log;
  // The image is now empty but a 6 x 5 paint still arrives. While unsynced, it is skipped without
  // a warning because it is not the full view.
  gui.GetBrowserInstance().OnPaint(PaintElement::View, {{0, 0, 6, 5}}, old.data(), 6, 5);
  // Forces the synced state, so that the second paint gets past that skip and has to be stopped by
  // the bounds check. This is why exactly one warning is expected from two paints.
  gui.GetBrowserInstance().paintSynced = true;
  gui.GetBrowserInstance().OnPaint(PaintElement::View, {{0, 0, 6, 5}}, old.data(), 6, 5);
  EXPECT_TRUE(gui.GetBrowserInstance().pixelBuffer.empty());
  EXPECT_EQ(log.Count("[cef] ignoring invalid paint rect from cef"), 1u);
  EXPECT_EQ(listener.events.back(), "resize 0x0");
}

TEST_F(Gui, LoadsRegularFilesOfTheInterfaceFolderOnly) {
  CefGui gui(&core_, std::make_unique<DefaultMessageRouter>());
  EXPECT_EQ(gui.GetInterfaceFolder(), std::filesystem::path("assets/common/gui"));
  // Given as a relative folder; the paths passed to Load below are relative to the working
  // directory, not to this folder.
  gui.SetInterfaceFolder("ui");
  int loads = 0;
  test::LogCapture log;
  workdir_.WriteFile("ui/sub/my page.html", "<html></html>");
  // This file exists, so its refusal comes from where it lies and not from a failed lookup.
  workdir_.WriteFile("other.html", "<html></html>");
  // A directory with a page's name: existing inside the folder is not enough, it has to be a
  // regular file.
  std::filesystem::create_directories("ui/folder.html");

  // Nothing that is not a regular file of the folder: the page and all it
  // loads come from there.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", ""},
      {"ui/missing.html", "unable to load html file [path: 'ui/missing.html']"},
      {"ui/folder.html", "unable to load html file [path: 'ui/folder.html']"},
      {"http://127.0.0.1:1/page", "unable to load html file [path: 'http://127.0.0.1:1/page']"},
      {"other.html",
       "unable to load html file outside the interface folder [path: 'other.html', "
       "folder: 'ui']"},
      {"ui/../other.html",
       "unable to load html file outside the interface folder [path: 'ui/../other.html'"},
  };
  // "ui/../other.html" begins with the right folder but leaves it once resolved, so comparing the
  // beginning of the text would not do. The empty path is refused as well, with no particular
  // warning required.
  for (const auto& [path, warning] : refused) {
    // Cleared each round, so a warning cannot be credited to the wrong path.
    log.Clear();
    gui.Load(path, [&] { ++loads; });
    EXPECT_FALSE(gui.IsLoading()) << path;
    if (!warning.empty()) {
      EXPECT_TRUE(log.Contains(warning)) << path;
    }
  }
  // Completions arrive through the event queue. Working it off before the count shows that no
  // refused load had queued one.
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_EQ(loads, 0);

  gui.Load("ui/sub/my page.html", [&] { ++loads; });
  // The load stays in progress until the queue is dispatched, which is what makes the second Load
  // below overlap with it.
  EXPECT_TRUE(gui.IsLoading());
  // The path after the host is relative to the interface folder, so "ui/" is gone, and the space
  // is percent-encoded.
  const std::string expected = "vantorq://interface/sub/my%20page.html";
  EXPECT_EQ(gui.GetUrl(), expected);
  // A second load while one runs is ignored.
  gui.Load("ui/sub/my page.html", [&] { loads += 100; });
  EXPECT_EQ(gui.GetUrl(), expected);

  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_FALSE(gui.IsLoading());
  // The ignored load would have added 100. A count of 1 shows that its callback was dropped rather
  // than kept for later.
  EXPECT_EQ(loads, 1);
  // A reload runs the callback of the last accepted load again, without it being passed in anew.
  gui.Reload(false);
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_EQ(loads, 2);
}

TEST_F(Gui, HaltClosesOnceAndDetachesHandlerAndListener) {
  CefGui gui(&core_, std::make_unique<DefaultMessageRouter>());
  test::RecordingPaintListener listener;
  gui.SetPaintListener(&listener);
  test::LogCapture log;
  // Halt completes the closing before it returns: the closed state, both log lines and the
  // detached pointers are checked with no event dispatched in between.
  gui.Halt();
  EXPECT_TRUE(gui.IsClosed());
  EXPECT_TRUE(log.Contains("closing browser"));
  EXPECT_TRUE(log.Contains("browser closed"));
  // After halting, neither a paint nor a query may reach objects that belong to the caller.
  EXPECT_EQ(gui.GetBrowserInstance().paintListener, nullptr);
  EXPECT_EQ(gui.GetBrowserInstance().GetMessageHandler(), nullptr);
  log.Clear();
  // A second Halt, a script call and a load on a closed GUI must all do nothing. The log was
  // cleared just before, so the absence of "closing browser" belongs to this call.
  gui.Halt();
  gui.ExecuteJavaScript("GameState.injectMessage(\"x\", {});");
  gui.Load("http://127.0.0.1:1/", {});
  EXPECT_FALSE(gui.IsLoading());
  EXPECT_FALSE(log.Contains("closing browser"));
}

// ---------------------------------------------------------------- input

struct InputCase {
  const char* name;
  std::vector<SystemEvent> held;  // recorded by the states first
  SystemEvent event;
  // The lock states are handed in through the context instead of being worked out from key events.
  bool caps, num;
  // Empty means that the event is not passed to the page.
  std::optional<GuiInputEvent> expected;
};

// Actions follow GLFW: 0 is release, 1 press and 2 repeat.
SystemEvent KeyEvent(int key, int action) {
  SystemEvent e(SystemEventType::Key);
  e.key = key;
  e.keyAction = action;
  return e;
}

// Buttons follow GLFW as well: 0 is left, 1 right and 2 middle.
SystemEvent ButtonEvent(int button, int action) {
  SystemEvent e(SystemEventType::MouseButton);
  e.mouseButton = button;
  e.mouseAction = action;
  return e;
}

// For a scroll event y is the number of notches; for a cursor event x and y are the position, with
// y counted from the bottom.
SystemEvent Event(SystemEventType type, int x = 0, int y = 0, std::uint32_t codepoint = 0) {
  SystemEvent e(type);
  e.x = x;
  e.y = y;
  e.codepoint = codepoint;
  return e;
}

// Builds the common part and leaves the other fields at their defaults. The With helpers below
// take such an event by value and return it changed, so they can be nested in the table.
GuiInputEvent Expect(GuiInputEvent::Kind kind, int x, int y, std::uint32_t mods) {
  GuiInputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.modifiers = mods;
  return e;
}

// A key carries both numberings: GLFW's 65 for the letter A goes with the Windows code 0x41.
GuiInputEvent WithKey(GuiInputEvent e, int glfwKey, int windowsKey) {
  e.glfwKey = glfwKey;
  e.windowsKeyCode = windowsKey;
  return e;
}

GuiInputEvent WithWheel(GuiInputEvent e, int delta) {
  e.wheelDeltaY = delta;
  return e;
}

GuiInputEvent WithClicks(GuiInputEvent e, int count) {
  e.clickCount = count;
  return e;
}

// A character event repeats its code point in the Windows key code, so both fields are set from
// the one value.
GuiInputEvent WithChar(GuiInputEvent e, std::uint32_t codepoint) {
  e.codepoint = codepoint;
  e.windowsKeyCode = static_cast<int>(codepoint);
  return e;
}

class Input : public ::testing::TestWithParam<InputCase> {};

// Recreates the state of keyboard and mouse from the earlier events, then translates the last one.
TEST_P(Input, TranslatesWindowEventsForThePage) {
  const InputCase c = GetParam();
  KeyboardInputState keyboard;
  MouseInputState mouse;
  for (const SystemEvent& e : c.held) {
    keyboard.OnSystemEvent(e);
    mouse.OnSystemEvent(e);
  }
  // The states record the event before it is translated, so a press already shows in its own
  // modifiers and a release no longer does. That is why pressing the right button carries the
  // right-button flag, and releasing the left one carries none.
  keyboard.OnSystemEvent(c.event);
  mouse.OnSystemEvent(c.event);
  // The cursor last reported at (30, 9) from the bottom of a 100-pixel-high framebuffer.
  GuiInputContext context{&keyboard, &mouse, 30, 9, 100, c.caps, c.num};
  EXPECT_EQ(TranslateGuiInput(c.event, context), c.expected);
}

using K = GuiInputEvent::Kind;
// Rows are turned around: 100 - 1 - 9 = 90 for the context's cursor, and 0 becomes 99. A notch is
// worth 120, so two make 240. Key and character events carry 0, 0 instead of the cursor position.
// Pressing right control sets the control flag by itself, plus the one for the right side, whereas
// the shift and alt flags in the other rows come from keys held before. A key repeat and a focus
// change give no event for the page.
INSTANTIATE_TEST_SUITE_P(
    Events, Input,
    ::testing::Values(
        InputCase{"ScrollTwoNotches",
                  {},
                  Event(SystemEventType::Scroll, 0, 2),
                  false,
                  false,
                  WithWheel(Expect(K::MouseWheel, 30, 90, 0), 240)},
        InputCase{"CursorRowsCountFromTheTop",
                  {},
                  Event(SystemEventType::CursorPos, 5, 0),
                  false,
                  false,
                  Expect(K::MouseMove, 5, 99, 0)},
        InputCase{"RightButtonIsALeftClickWithRightHeld",
                  {},
                  ButtonEvent(1, 1),
                  false,
                  false,
                  WithClicks(Expect(K::MouseDown, 30, 90, kGuiFlagRightMouseButton), 1)},
        InputCase{"ReleaseIsMouseUpCountZero",
                  {ButtonEvent(0, 1)},
                  ButtonEvent(0, 0),
                  false,
                  false,
                  WithClicks(Expect(K::MouseUp, 30, 90, 0), 0)},
        InputCase{"MiddleAndLeftHeld",
                  {ButtonEvent(0, 1)},
                  ButtonEvent(2, 1),
                  false,
                  false,
                  WithClicks(Expect(K::MouseDown, 30, 90,
                                    kGuiFlagLeftMouseButton | kGuiFlagMiddleMouseButton),
                             1)},
        InputCase{"KeyPressIsRawKeyDown",
                  {},
                  KeyEvent(65, 1),
                  false,
                  false,
                  WithKey(Expect(K::RawKeyDown, 0, 0, 0), 65, 0x41)},
        InputCase{"KeyRepeatSendsNothing",
                  {KeyEvent(65, 1)},
                  KeyEvent(65, 2),
                  false,
                  false,
                  std::nullopt},
        InputCase{"KeyReleaseIsKeyUp",
                  {KeyEvent(65, 1)},
                  KeyEvent(65, 0),
                  false,
                  false,
                  WithKey(Expect(K::KeyUp, 0, 0, 0), 65, 0x41)},
        InputCase{
            "ShiftWithKeypadKey",
            {KeyEvent(340, 1)},
            KeyEvent(321, 1),
            false,
            false,
            WithKey(Expect(K::RawKeyDown, 0, 0, kGuiFlagShiftDown | kGuiFlagIsKeyPad), 321, 0x61)},
        InputCase{
            "RightControlIsRight",
            {},
            KeyEvent(345, 1),
            false,
            false,
            WithKey(Expect(K::RawKeyDown, 0, 0, kGuiFlagControlDown | kGuiFlagIsRight), 345, 0xA3)},
        InputCase{"LocksAndAlt",
                  {KeyEvent(342, 1)},
                  KeyEvent(66, 1),
                  true,
                  true,
                  WithKey(Expect(K::RawKeyDown, 0, 0,
                                 kGuiFlagCapsLockOn | kGuiFlagNumLockOn | kGuiFlagAltDown),
                          66, 0x42)},
        InputCase{"CharacterIsChar",
                  {},
                  Event(SystemEventType::Char, 0, 0, 0xE4),
                  false,
                  false,
                  WithChar(Expect(K::Char, 0, 0, 0), 0xE4)},
        InputCase{
            "FocusIsNotForThePage", {}, Event(SystemEventType::Focus), false, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantorq
