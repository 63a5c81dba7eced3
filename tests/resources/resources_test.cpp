/*
 * Covers the text atlas parser on its own and then batches of load items run against a real set of
 * lists. A batch collects items through Add, and Start hands them to the lists, whose own threads
 * do the loading. Results come back through the process-wide event queue, so a test sees nothing
 * until it dispatches that queue, which PumpUntil does in a loop. Callbacks therefore run on the
 * test's thread and may write to its local variables without locks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <type_traits>

#include "common/platform/runtimeerror.h"
#include "eventsystem/eventqueue.h"
#include "graphics/opengl/glow.h"
#include "logcapture.h"
#include "resources/batchloader.h"
#include "resources/resourcelist.h"

namespace vantorq {
namespace {

// The resource headers and the GL object layer meet in one file: every name
// they declare must mean one thing.
static_assert(std::is_base_of_v<sgl::AdditionalTextureData, glow::Texture>);

namespace fs = std::filesystem;

struct AtlasError {
  const char* name;
  const char* text;
  const char* reason;
  // Counted from 1. Empty text has no line at all and reports 0, while two blank lines report 2,
  // the last line read.
  int line;
};

void PrintTo(const AtlasError& c, std::ostream* out) { *out << c.name; }

class BrokenAtlas : public ::testing::TestWithParam<AtlasError> {};

TEST_P(BrokenAtlas, IsRefusedWithFileLineAndReason) {
  const AtlasError c = GetParam();
  try {
    ParseTextureAtlas(c.text, "x.atlas");
    FAIL() << "accepted";
  } catch (const RuntimeError& e) {
    // The whole message is compared, so file, line and reason must all match in wording and order.
    EXPECT_EQ(e.GetMessage(), std::string("invalid texture atlas [file: 'x.atlas', line: ") +
                                  std::to_string(c.line) + ", reason: '" + c.reason + "']");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Atlases, BrokenAtlas,
    ::testing::Values(
        AtlasError{"Empty", "", "no page", 0}, AtlasError{"OnlyBlank", "\n\n", "no page", 2},
        AtlasError{"SettingFirst", "format: RGBA8888\n", "settings before the first page", 1},
        AtlasError{"RegionSettingWithoutRegion", "p.png\n  xy: 1, 2\n",
                   "region setting outside a region", 2},
        AtlasError{"BadSize", "p.png\nr\n  size: 4 4\n", "bad 'size' value", 3},
        AtlasError{"IndentedWithoutColon", "p.png\nr\n  nonsense\n", "expected 'key: value'", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextureAtlas, ReadsPagesAndRegions) {
  // A blank line ends a page and the next line names a new one. Within a page, an unindented line
  // without a colon opens a region, and the indented lines after it describe that region.
  const TextureAtlas atlas = ParseTextureAtlas(
      "\na.png\nformat: RGBA8888\nfilter: Linear,Linear\none\n  rotate: false\n  xy: 2, 3\n"
      "  size: 16, 8\ntwo\n  xy: 20, 0\n  size: 4, 4\n\nb.png\nthree\n  xy: 0, 0\n  size: 1, 1\n",
      "t.atlas");
  ASSERT_EQ(atlas.pages.size(), 2u);
  EXPECT_EQ(atlas.pages[0].image, "a.png");
  ASSERT_EQ(atlas.pages[0].regions.size(), 2u);
  const auto* one = atlas.FindRegion("one");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->x, 2);
  EXPECT_EQ(one->y, 3);
  EXPECT_EQ(one->width, 16);
  EXPECT_EQ(one->height, 8);
  EXPECT_EQ(atlas.pages[1].regions.at(0).name, "three");
  // An unknown region name gives null, not an exception, so callers have to check the result.
  EXPECT_EQ(atlas.FindRegion("four"), nullptr);
}

class BatchLoading : public ::testing::Test {
 protected:
  // Drains events that earlier tests left in the shared queue, which could otherwise run in the
  // middle of this test.
  void SetUp() override { eventsystem::GlobalEventQueue::DispatchQueuedEvents(); }

  // Dispatches the global queue until the condition holds (generous limit).
  static bool PumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is tested before each dispatch, so one that already holds returns at once and
    // leaves the queue untouched.
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      eventsystem::GlobalEventQueue::DispatchQueuedEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Being declared first, the directory is destroyed last, after the lists that read files from
  // it.
  test::TempWorkdir dir_;
  ResourceLists lists_;
};

TEST_F(BatchLoading, AnEmptyBatchFinishesAtOnce) {
  BatchLoader loader(lists_);
  std::vector<bool> finished;
  loader.SetFinishedCallback([&](bool ok) { finished.push_back(ok); });
  // With nothing to load there is no event to wait for: Start itself reports success before it
  // returns, and the test never dispatches.
  loader.Start();
  EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(BatchLoading, ReportsEachFailureAndFinishesOnceOnTheDispatchingThread) {
  dir_.WriteFile("data/a.bin", "abc");
  dir_.WriteFile("data/notafont.ttf", "this is text, not a font");
  test::LogCapture log;
  BatchLoader loader(lists_);
  std::vector<bool> finished;
  std::vector<std::string> errors;
  std::string loadedBytes;
  const auto mainThread = std::this_thread::get_id();
  loader.SetFinishedCallback([&](bool ok) {
    // Loading happens on other threads, but the report must arrive on the one that dispatches.
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    finished.push_back(ok);
  });
  loader.SetErrorCallback([&](const std::string& id, const PathList& paths, const std::string&) {
    // Only the first path is noted, so the atlas item with two missing files appears as
    // "atlas@data/missing.atlas".
    errors.push_back(id + "@" + paths.Get(0).string());
  });
  loader.Add(std::make_unique<LoadItem<BinaryData>>(
      "bin", PathList(fs::path("data/a.bin")),
      LoadItem<BinaryData>::Callbacks{
          [&](BinaryData& data) { loadedBytes.assign(data.bytes.begin(), data.bytes.end()); }}));
  // The second "bin" is dropped when it is added and the first one stays. Its path "other" does
  // not exist, yet it causes no error later.
  loader.Add(std::make_unique<LoadItem<BinaryData>>("bin", PathList(fs::path("other"))));
  loader.Add(
      std::make_unique<LoadItem<FreetypeFont>>("font", PathList(fs::path("data/notafont.ttf"))));
  loader.Add(std::make_unique<LoadItem<TextureAtlas>>(
      "atlas", PathList(std::vector<fs::path>{"data/missing.atlas", "data/second.atlas"})));
  EXPECT_EQ(log.Count("[resources] item id 'bin' used twice, ignored"), 1u);
  loader.Start();
  EXPECT_TRUE(loader.IsWaiting());
  EXPECT_EQ(lists_.requests.size(), 1u);
  // Items are accepted only before Start. This one is logged and ignored, so it does not change
  // the outcome below.
  loader.Add(std::make_unique<LoadItem<BinaryData>>("late", PathList(fs::path("data/a.bin"))));
  EXPECT_EQ(log.Count("[resources] batch already started, item 'late' ignored"), 1u);

  ASSERT_TRUE(PumpUntil([&] { return !finished.empty(); }));
  // One failed item is enough to make the whole batch report false, although "bin" was loaded and
  // stays available.
  EXPECT_EQ(finished, std::vector<bool>{false});
  // Compared as sets because the font and the atlas are loaded on different threads and may fail
  // in either order.
  EXPECT_EQ(std::set<std::string>(errors.begin(), errors.end()),
            (std::set<std::string>{"font@data/notafont.ttf", "atlas@data/missing.atlas"}));
  EXPECT_EQ(loadedBytes, "abc");
  EXPECT_FALSE(loader.IsWaiting());
  EXPECT_TRUE(lists_.requests.empty());
  EXPECT_NE(lists_.binaryData.Get("bin"), nullptr);
  EXPECT_EQ(lists_.fonts.Get("font"), nullptr);
  // A further dispatch would reveal a second finished report still waiting in the queue.
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_EQ(finished.size(), 1u);
}

TEST_F(BatchLoading, AStoredResourceIsNeverReplacedUnderItsUsers) {
  dir_.WriteFile("one.bin", "first");
  dir_.WriteFile("two.bin", "second");
  std::vector<bool> finished;
  BatchLoader first(lists_);
  first.SetFinishedCallback([&](bool ok) { finished.push_back(ok); });
  first.Add(std::make_unique<LoadItem<BinaryData>>("data", PathList(fs::path("one.bin"))));
  first.Start();
  // The first batch must be complete before the second starts, so that the id is already stored
  // when it is requested again.
  ASSERT_TRUE(PumpUntil([&] { return finished.size() == 1; }));
  const BinaryData* held = lists_.binaryData.Get("data");
  ASSERT_NE(held, nullptr);

  BatchLoader second(lists_);
  second.SetFinishedCallback([&](bool ok) { finished.push_back(ok); });
  second.Add(std::make_unique<LoadItem<BinaryData>>("data", PathList(fs::path("two.bin"))));
  second.Start();
  ASSERT_TRUE(PumpUntil([&] { return finished.size() == 2; }));
  // The second batch also counts as a success, although its file's contents are not taken over.
  EXPECT_EQ(finished, (std::vector<bool>{true, true}));
  // The address must be unchanged, since users may hold pointers to the stored resource. Reading
  // through the old pointer next shows that its bytes are still those of one.bin.
  EXPECT_EQ(lists_.binaryData.Get("data"), held);
  EXPECT_EQ(std::string(held->bytes.begin(), held->bytes.end()), "first");
}

TEST_F(BatchLoading, EveryListRunsItsOwnNamedThread) {
  std::set<std::string> names;
  // The fixture has already constructed the lists, so their threads are running when the directory
  // is read. getline drops the newline that ends each comm file.
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.insert(name);
  }
  // The kernel keeps 15 characters of a thread name, which is exactly the length of
  // "GLObjectContain".
  for (const char* name : {"GenericImage", "GLObjectContain", "SpineAnimation", "BinaryData",
                           "FreetypeFont", "TextureAtlas", "MagicParticles"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
}

TEST(PathList, NeedsAPath) { EXPECT_THROW(PathList(std::vector<fs::path>{}), RuntimeError); }

}  // namespace
}  // namespace vantorq
