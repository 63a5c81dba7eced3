// The resource lists without GL: image and binary kinds, the texture build's
// missing-image failure, load items and their callbacks, the loader threads.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include "common/platform/runtimeerror.h"
#include "logcapture.h"
#include "resources/core/resourcelist.h"
#include "resourcetestsupport.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;
using Image = GenericImage<unsigned char>;

// The resource headers and the GL object layer meet in one file: every name
// they declare must mean one thing.
static_assert(std::is_base_of_v<sgl::AdditionalTextureData, glow::Texture>);

// ---------------------------------------------------------------- image kind

struct PixelCase {
  // The name only labels the test instance. PrintTo and the suite's name generator both read it,
  // so it must be unique in its table and made of characters gtest allows in test names.
  const char* name;
  unsigned char value;
  unsigned char alpha;
  unsigned char expected;
};

// gtest finds this overload by argument-dependent lookup when it describes a parameter. Without it
// a failing case would be shown as the raw bytes of the struct.
void PrintTo(const PixelCase& c, std::ostream* out) { *out << c.name; }

class Premultiply : public ::testing::TestWithParam<PixelCase> {};

// Alpha/255 in double precision, truncated: differs from integer rounding.
TEST_P(Premultiply, TimesAlphaOver255Truncated) {
  const PixelCase c = GetParam();
  Image image;
  // A single row has nothing to swap with, so only the multiplication can change the bytes. Alpha
  // itself must come back untouched.
  image.width = 1;
  image.height = 1;
  image.data = {c.value, c.value, c.value, c.alpha};
  FlipAndPremultiply(image);
  EXPECT_EQ(image.data, (std::vector<unsigned char>{c.expected, c.expected, c.expected, c.alpha}));
}

// In exact arithmetic 85 * 147 / 255 is 49 and 51 * 155 / 255 is 31, yet 48 and 30 are expected.
// The quotient alpha / 255.0 is rounded to a double, the product lands just under the whole
// number, and truncation drops the rest. Code that multiplies first and divides afterwards would
// fail these two cases.
INSTANTIATE_TEST_SUITE_P(Pixels, Premultiply,
                         ::testing::Values(PixelCase{"AlphaZeroIsBlack", 200, 0, 0},
                                           PixelCase{"OpaqueKeepsColour", 200, 255, 200},
                                           PixelCase{"V85A147", 85, 147, 48},
                                           PixelCase{"V51A155", 51, 155, 30},
                                           PixelCase{"Half", 255, 128, 128}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows are described by their first byte alone, and both vectors must hold exactly `height`
// entries because the test indexes rowsAfter by row number.
struct FlipCase {
  const char* name;
  int height;
  std::vector<unsigned char> rowsBefore;  // first byte of each row
  std::vector<unsigned char> rowsAfter;
};

void PrintTo(const FlipCase& c, std::ostream* out) { *out << c.name; }

class Flip : public ::testing::TestWithParam<FlipCase> {};

TEST_P(Flip, PutsTheBottomRowFirst) {
  const FlipCase c = GetParam();
  Image image;
  image.width = 2;
  image.height = c.height;
  for (unsigned char row : c.rowsBefore) {
    // Both pixels of a row carry the row's value, so a flip that moves only part of a row is
    // noticed. Alpha 255 makes the multiplication neutral and leaves the row markers readable.
    for (int x = 0; x < 2; ++x) image.data.insert(image.data.end(), {row, 0, 0, 255});
  }
  FlipAndPremultiply(image);
  for (int y = 0; y < c.height; ++y) {
    // A row is 2 pixels of 4 bytes, so row y starts at byte y * 8 and its second pixel at y * 8 +
    // 4. For y = 2 these are bytes 16 and 20.
    EXPECT_EQ(image.data[static_cast<std::size_t>(y) * 8], c.rowsAfter[y]) << "row " << y;
    EXPECT_EQ(image.data[static_cast<std::size_t>(y) * 8 + 4], c.rowsAfter[y]) << "row " << y;
  }
}

// Height 1 and height 3 cover the row that has no partner: it must stay in place, while the rows
// around it change sides.
INSTANTIATE_TEST_SUITE_P(
    Heights, Flip,
    ::testing::Values(FlipCase{"One", 1, {7}, {7}}, FlipCase{"Two", 2, {1, 2}, {2, 1}},
                      FlipCase{"OddKeepsTheMiddleRow", 3, {1, 2, 3}, {3, 2, 1}},
                      FlipCase{"Four", 4, {1, 2, 3, 4}, {4, 3, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- load items

TEST(LoadItem, NotifiesInTheFixedOrderAndCopiesCallTheSameTargetsOnce) {
  test::CallbackRecorder recorder;
  const LoadItem<BinaryData> item("id", PathList(std::vector<fs::path>{"a", "b"}), recorder.Make());
  const LoadItem<BinaryData> copy = item;  // as in an event or a queue
  // The notifications go through the copy only. The recorder still sees them, once each, which
  // shows that a copy keeps the callbacks of its source, and that the item-level call comes before
  // the one with the paths.
  copy.NotifyLoaded();
  copy.NotifyFailed("broken", -1);
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"itemLoaded id", "loaded id [a, b]", "itemFailed id",
                                      "failed id [a, b] broken -1"}));
  // Empty callbacks are skipped.
  LoadItem<BinaryData> bare("x", PathList(fs::path("a")));
  // An item built without callbacks must tolerate both notifications, since the callbacks argument
  // is optional.
  EXPECT_NO_THROW(bare.NotifyLoaded());
  EXPECT_NO_THROW(bare.NotifyFailed("e", 3));
  LoadCallbacks onlyFull;
  std::vector<int> codes;
  onlyFull.onFailed = [&](const std::string&, const PathList&, const std::string&, int code) {
    codes.push_back(code);
  };
  // Just one of the callbacks is set here. The failure still has to reach it, with its code
  // unchanged, although the others are empty.
  LoadItem<BinaryData>("y", PathList(fs::path("a")), onlyFull).NotifyFailed("e", 7);
  EXPECT_EQ(codes, std::vector<int>{7});
}

TEST(PathList, AnEmptyListIsRefusedAfterTheAssertion) {
  test::LogCapture log;
  try {
    PathList list(std::vector<fs::path>{});
    FAIL() << "accepted";
  } catch (const RuntimeError& e) {
    // The exception carries the bare text, while the log lines checked below also hold the failed
    // condition. The capture has to exist before the list is constructed, or those lines would be
    // missed.
    EXPECT_EQ(e.GetMessage(), "pathlist empty");
  }
  EXPECT_TRUE(log.Contains("Assertion 'list.size() != 0' failed in "));
  EXPECT_TRUE(log.Contains(": pathlist empty"));
}

// ---------------------------------------------------------------- lists

class ResourceListTest : public ::testing::Test {
 protected:
  // The event queue is shared by the whole process, so events left behind by an earlier test are
  // drained before this one starts counting or dispatching.
  void SetUp() override { eventsystem::GlobalEventQueue::DispatchQueuedEvents(); }
  void TearDown() override {
    // The lists go before the last dispatch. Their loader threads can then queue nothing more, and
    // whatever they left is drained instead of reaching the next test.
    lists_.reset();
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  }

  // Puts the item directly on the list of its own kind, so nothing it depends on is loaded first,
  // then pumps the queue until the recorder has its result. The ASSERT leaves only this helper,
  // not the calling test, and the recorder must outlive the load.
  template <typename T>
  void Load(test::CallbackRecorder& recorder, const std::string& id, const fs::path& path) {
    lists_->Get<T>().Enqueue(LoadItem<T>(id, PathList(path), recorder.Make()));
    ASSERT_TRUE(test::PumpUntil([&] { return recorder.Done(); }));
  }

  // Waits, without dispatching, until `count` events are queued globally.
  static bool WaitForQueuedEvents(std::size_t count) {
    // The limit only bounds a hanging test. The steady clock keeps it unaffected by changes to the
    // system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      {
        auto& global = eventsystem::GlobalEventQueue::Get();
        // Loader threads add to this queue concurrently, so the count is read under the queue's
        // mutex. The inner scope releases it before the sleep; holding it longer would keep those
        // threads from queueing the awaited events.
        std::lock_guard lock(global.mutex);
        if (global.queue.QueuedCount() >= count) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Declared before lists_, so it is destroyed after it: the working directory that relative paths
  // such as "a.bin" refer to outlives the threads reading from it.
  test::TempWorkdir dir_;
  std::unique_ptr<ResourceLists> lists_ = std::make_unique<ResourceLists>();
};

struct BinaryCase {
  const char* name;
  const char* file;     // written when content is set
  // Null and "" are different cases: "" writes an empty file that must load with zero bytes, null
  // leaves the file out and expects a failure.
  const char* content;  // null: no file
  const char* expected;
};

void PrintTo(const BinaryCase& c, std::ostream* out) { *out << c.name; }

// ResourceListTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class BinaryKind : public ResourceListTest, public ::testing::WithParamInterface<BinaryCase> {};

TEST_P(BinaryKind, ReadsTheWholeFileOrFailsNamingIt) {
  const BinaryCase c = GetParam();
  if (c.content) dir_.WriteFile(c.file, c.content);
  test::LogCapture log;
  test::CallbackRecorder recorder;
  Load<BinaryData>(recorder, "bin", c.file);
  if (c.content) {
    ASSERT_EQ(recorder.calls, (std::vector<std::string>{
                                  "itemLoaded bin", std::string("loaded bin [") + c.file + "]"}));
    const BinaryData& data = lists_->binaries.GetId("bin");
    EXPECT_EQ(std::string(data.data.begin(), data.data.end()), c.expected);
    EXPECT_EQ(data.path, c.file);
  } else {
    // The reader's text names the file (and may add the system's reason).
    const std::string error = std::string("unable to open file for reading '") + c.file + "'";
    // This is an ASSERT because the lines below index into calls and would read past its end if a
    // notification were missing.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0], "itemFailed bin");
    const std::string failed = std::string("failed bin [") + c.file + "] " + error;
    // rfind with position 0 can match only at the start, which makes this a prefix test. The
    // middle of the text is left open for the system's reason, and the next check pins the error
    // code at the end.
    EXPECT_EQ(recorder.calls[1].rfind(failed, 0), 0u) << recorder.calls[1];
    EXPECT_EQ(recorder.calls[1].substr(recorder.calls[1].size() - 3), " -1");
    EXPECT_EQ(log.Count(std::string("failed to LOAD item [id: 'bin', paths: '[") + c.file +
                        "]', error: '" + error),
              1u);
    // A failed load leaves no entry behind, so looking the id up throws instead of returning an
    // empty resource.
    EXPECT_THROW(lists_->binaries.GetId("bin"), RuntimeError);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BinaryKind,
                         ::testing::Values(BinaryCase{"Empty", "zero.bin", "", ""},
                                           BinaryCase{"FiveBytes", "five.bin", "abcde", "abcde"},
                                           BinaryCase{"Missing", "missing.bin", nullptr, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceListTest, AnIdAlreadyStoredIsNotReadAgainAndKeepsItsResource) {
  dir_.WriteFile("a.bin", "first");
  test::CallbackRecorder first;
  Load<BinaryData>(first, "a", "a.bin");
  const BinaryData* stored = &lists_->binaries.GetId("a");

  test::CallbackRecorder second;
  // The path names no file, so a success report is possible only if the stored id is noticed
  // before any reading. The report still carries the paths of the second item, not those of the
  // first.
  Load<BinaryData>(second, "a", "does-not-exist.bin");
  EXPECT_EQ(second.calls,
            (std::vector<std::string>{"itemLoaded a", "loaded a [does-not-exist.bin]"}));
  // Comparing addresses, not contents, shows that references handed out earlier stay valid.
  EXPECT_EQ(&lists_->binaries.GetId("a"), stored);
  EXPECT_EQ(std::string(stored->data.begin(), stored->data.end()), "first");
  EXPECT_EQ(lists_->binaries.Size(), 1u);
}

// Two loads of one id in flight both build: the second must not destroy the
// resource whose reference the first one's receiver already holds.
TEST_F(ResourceListTest, ASecondBuildOfAStoredIdKeepsTheFirstResource) {
  dir_.WriteFile("one.bin", "one");
  dir_.WriteFile("two.bin", "two");
  const BinaryData* held = nullptr;
  test::CallbackRecorder second;
  LoadCallbacks first;
  // The receiver takes its pointer inside the notification, when the first build has just been
  // stored. The second build then runs within the same dispatch while that pointer is held.
  first.onLoaded = [&](const std::string& id, const PathList&) {
    held = &lists_->binaries.GetId(id);
  };
  lists_->binaries.Enqueue(LoadItem<BinaryData>("x", PathList(fs::path("one.bin")), first));
  // Nothing is dispatched between the two calls, so neither load can find the id already stored
  // and both files are read.
  lists_->binaries.Enqueue(LoadItem<BinaryData>("x", PathList(fs::path("two.bin")), second.Make()));
  // Both loaded and waiting to be built: two BuildResource events.
  ASSERT_TRUE(WaitForQueuedEvents(2));
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(second.calls, (std::vector<std::string>{"itemLoaded x", "loaded x [two.bin]"}));
  EXPECT_EQ(&lists_->binaries.GetId("x"), held);
  EXPECT_EQ(std::string(held->data.begin(), held->data.end()), "one");  // read under ASan
}

TEST_F(ResourceListTest, ATextureWithoutItsImageFailsToBuildWithTheLoggedText) {
  test::LogCapture log;
  test::CallbackRecorder recorder;
  // The item bypasses StartLoad, so no image is loaded ahead of the texture and the build step
  // finds none. The error is logged as BUILD, where an unreadable file is logged as LOAD.
  Load<glow::Texture>(recorder, "X", "X");
  const std::string error = "cant create texture, missing image [imageId: 'X', textureId: 'X']";
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"itemFailed X", "failed X [X] " + error + " -1"}));
  EXPECT_EQ(log.Count("failed to BUILD item [id: 'X', paths: '[X]',\nerror: '" + error + "']"), 1u);
  EXPECT_FALSE(lists_->textures.Contains("X"));
}

// The events name their list: an item of one record is never reported by
// the same kind's list of another record.
TEST_F(ResourceListTest, EventsReachOnlyTheListThatSentThem) {
  dir_.WriteFile("a.bin", "a");
  // A second set of lists lives through all three loads below, which cover a fresh build, an id
  // already present and a failure.
  ResourceLists other;
  test::CallbackRecorder recorder;
  Load<BinaryData>(recorder, "a", "a.bin");
  test::CallbackRecorder again;
  Load<BinaryData>(again, "a", "a.bin");  // already present
  test::CallbackRecorder missing;
  Load<BinaryData>(missing, "m", "missing.bin");
  // One more dispatch delivers anything still queued. Each recorder must stay at its two calls, an
  // item-level one and one with paths.
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(again.calls.size(), 2u);
  EXPECT_EQ(missing.calls.size(), 2u);
  EXPECT_FALSE(other.binaries.Contains("a"));
}

TEST_F(ResourceListTest, DestroyingWithQueuedAndUnbuiltItemsCallsNothingAndReturns) {
  dir_.WriteFile("a.bin", "a");
  test::CallbackRecorder recorder;
  // Readable binaries and missing images are mixed, so successes and failures are both under way
  // when the lists are destroyed.
  for (int i = 0; i < 50; ++i) {
    lists_->binaries.Enqueue(LoadItem<BinaryData>("id" + std::to_string(i),
                                                  PathList(fs::path("a.bin")), recorder.Make()));
    lists_->images.Enqueue(LoadItem<Image>("img" + std::to_string(i),
                                           PathList(fs::path("missing.png")), recorder.Make()));
  }
  // Waiting without dispatching guarantees that at least two results sit in the queue,
  // undelivered, at the moment of destruction.
  ASSERT_TRUE(WaitForQueuedEvents(2));
  lists_.reset();
  // Events that survived their list are dispatched here and must neither reach the recorder nor
  // touch the destroyed list.
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_TRUE(recorder.calls.empty());
}

// The names the running threads of this process carry (the kernel keeps the
// first 15 bytes of a name).
std::multiset<std::string> RunningThreadNames() {
  // A multiset, because several threads may carry the same name and each has to be counted.
  std::multiset<std::string> names;
  // Linux lists each thread of the process as a directory here, and its comm file holds the name
  // followed by a newline, which is stripped below.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string name = test::ReadWholeFile(task.path() / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.insert(name);
  }
  return names;
}

TEST(ResourceKinds, LoaderThreadsCarryTheirNames) {
  const std::multiset<std::string> before = RunningThreadNames();
  auto lists = std::make_unique<ResourceLists>();
  // Taken straight after construction with no waiting, so the threads must already carry their
  // names when the constructor returns.
  std::multiset<std::string> started = RunningThreadNames();
  for (const auto& name : before) {
    // Erasing through the iterator removes one occurrence. Erasing by name would remove all equal
    // ones, and with them a loader thread that shares a name with an earlier thread.
    if (const auto it = started.find(name); it != started.end()) started.erase(it);
  }
  // "L2<BinaryData>" has 14 characters and survives whole. The longer names are cut at 15, as in
  // "L2<GenericImage".
  EXPECT_EQ(started, (std::multiset<std::string>{
                         "L2<GenericImage", "L2<AdditionalTe", "L2<SpineAnimati", "L2<BinaryData>",
                         "L2<FreetypeFont", "L2<TextureAtlas", "L2<MagicParticl"}));
  lists.reset();
  EXPECT_EQ(RunningThreadNames(), before) << "the loader threads end with their lists";
}

}  // namespace
}  // namespace vantorq
