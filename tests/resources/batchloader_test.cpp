// The batch loader and the request runner over the real lists, with kinds
// that need no GL (binary data, images) and failing texture chains (whose
// builds stop before any GL call).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "logcapture.h"
#include "resources/batchloader.h"
#include "resources/core/loadrequest.h"
#include "resourcetestsupport.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder, its own resource lists and a log of the reports it records. A
// batch takes items through Add, and Start sets off runners that are counted in lists_. Their
// outcome reaches the batch's callbacks when the global event queue is dispatched on the test's
// thread, so a test has to pump the queue before it can expect a report. Only an empty batch
// reports from within Start.
class BatchLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queue is shared by the whole process, so events left by an earlier test are flushed
    // before this one records anything.
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    dir_.WriteFile("a.bin", "a");
    dir_.WriteFile("b.bin", "b");
    dir_.WriteFile("c.bin", "c");
  }
  // Runs while dir_ and lists_ still exist, so events left over are delivered before the members
  // go.
  void TearDown() override { eventsystem::GlobalEventQueue::DispatchQueuedEvents(); }

  // The path is relative and resolves inside the folder of dir_, where SetUp wrote the three
  // files.
  static std::unique_ptr<LoadItemBase> Binary(const std::string& id, const fs::path& path) {
    return std::make_unique<LoadItem<BinaryData>>(id, PathList(path));
  }
  // Records every report of the batch as text.
  void Record(BatchLoader& batch) {
    // The callbacks capture the fixture, not the batch, so what they recorded stays readable after
    // the batch is destroyed. Fractions go into their own vector, which keeps the report texts
    // free of numbers and easy to compare.
    batch.SetFinishedCallback(
        [this](bool ok) { reports_.push_back(ok ? "finished true" : "finished false"); });
    batch.SetErrorCallback([this](const std::string& id, const PathList&, const std::string& e) {
      reports_.push_back("error " + id + " " + e);
    });
    batch.SetProgressCallback([this](const std::string& id, const PathList&, float fraction) {
      reports_.push_back("progress " + id);
      fractions_.push_back(fraction);
    });
  }
  bool Finished() const {
    for (const auto& report : reports_) {
      // With a start position of 0, rfind can match only at the front, so this is a starts-with
      // test. It accepts both "finished true" and "finished false".
      if (report.rfind("finished", 0) == 0) return true;
    }
    return false;
  }
  std::size_t Count(const std::string& prefix) const {
    std::size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& report : reports_) n += report.rfind(prefix, 0) == 0;
    return n;
  }
  // Frames after completion: nothing more may arrive.
  static void ExtraFrames() {
    // The short sleeps give work on other threads a chance to queue a late event, which the next
    // round would then deliver.
    for (int i = 0; i < 20; ++i) {
      eventsystem::GlobalEventQueue::DispatchQueuedEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Declared first and so destroyed last: the folder outlives the lists that load from it.
  test::TempWorkdir dir_;
  ResourceLists lists_;
  std::vector<std::string> reports_;
  std::vector<float> fractions_;
};

TEST_F(BatchLoaderTest, AnEmptyBatchFinishesAtStartAndStaysOpen) {
  BatchLoader batch(lists_);
  Record(batch);
  batch.Start();
  // Checked without pumping, so the report must have come from within Start.
  EXPECT_EQ(reports_, std::vector<std::string>{"finished true"});
  EXPECT_FALSE(batch.IsStarted());
  batch.Add(Binary("a", "a.bin"));
  batch.Start();
  // The reports are not cleared in between, so the second completion brings the count to 2.
  ASSERT_TRUE(test::PumpUntil([&] { return Count("finished") == 2; }));
}

TEST_F(BatchLoaderTest, RefusesAUsedIdAndAddsAfterStart) {
  test::LogCapture log;
  BatchLoader batch(lists_);
  Record(batch);
  batch.Add(Binary("a", "a.bin"));
  // The id decides, not the path: another file under a used id is still refused.
  batch.Add(Binary("a", "b.bin"));
  EXPECT_EQ(log.Count("id 'a' already used, ignoring"), 1u);
  batch.Start();
  batch.Add(Binary("late", "b.bin"));
  EXPECT_EQ(log.Count("batch already started, ignoring"), 1u);
  ASSERT_TRUE(test::PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(reports_, (std::vector<std::string>{"progress a", "finished true"}));
  // The refused item must not reach the lists either, which a missing report alone would not
  // prove.
  EXPECT_FALSE(lists_.binaries.Contains("late"));
  // Still refused after the completion.
  batch.Add(Binary("a", "c.bin"));
  // The log still holds the first refusal, so 2 means exactly one more.
  EXPECT_EQ(log.Count("id 'a' already used, ignoring"), 2u);
}

TEST_F(BatchLoaderTest, ProgressCountsLoadedAndFailedItemsAndOneFailureFinishesFalseOnce) {
  BatchLoader batch(lists_);
  Record(batch);
  batch.Add(Binary("a", "a.bin"));
  batch.Add(Binary("m", "missing.bin"));
  batch.Add(Binary("c", "c.bin"));
  batch.Start();
  ASSERT_TRUE(test::PumpUntil([&] { return Finished(); }));
  ExtraFrames();
  // Progress is the number of items done out of all items, and the failed one counts as done: 1/3,
  // 2/3, 1. The order in which the three items finish is left open, so only the fractions are
  // compared as a list.
  EXPECT_EQ(fractions_, (std::vector<float>{1.0f / 3.0f, 2.0f / 3.0f, 1.0f}));
  EXPECT_EQ(Count("progress"), 3u);
  EXPECT_EQ(Count("error m unable to open file for reading 'missing.bin'"), 1u);
  EXPECT_EQ(Count("finished false"), 1u);
  EXPECT_EQ(reports_.back(), "finished false");
  // The error comes before the failed item's progress.
  const auto error = std::find_if(reports_.begin(), reports_.end(), [](const std::string& r) {
    return r.rfind("error m unable to open file for reading 'missing.bin'", 0) == 0;
  });
  ASSERT_NE(error, reports_.end());
  // Stepping one past the error is valid because the last report was just shown to be the finished
  // one.
  EXPECT_EQ(*(error + 1), "progress m");
}

// A restart runs the earlier items again, and completes once: the ids of the
// earlier start are reported anew and must not complete it a second time.
// The errors of every start are kept, so a restart after a failure reports
// false even when everything loads now.
TEST_F(BatchLoaderTest, ARestartCompletesOnceAndKeepsTheEarlierErrors) {
  BatchLoader batch(lists_);
  Record(batch);
  batch.Add(Binary("m", "late.bin"));
  batch.Start();
  ASSERT_TRUE(test::PumpUntil([&] { return Finished(); }));
  EXPECT_EQ(reports_.back(), "finished false");

  dir_.WriteFile("late.bin", "now here");
  // Emptied so that the counts below cover the second start only.
  reports_.clear();
  fractions_.clear();
  batch.Add(Binary("b", "b.bin"));
  batch.Add(Binary("c", "c.bin"));
  batch.Start();
  ASSERT_TRUE(test::PumpUntil([&] { return Finished(); }));
  ExtraFrames();
  EXPECT_EQ(Count("finished"), 1u);
  EXPECT_EQ(reports_.back(), "finished false");
  EXPECT_EQ(Count("error"), 0u) << "nothing failed in this start";
  // The file exists by now, so finding the item proves that the restart read it again and did not
  // just repeat the old failure.
  EXPECT_TRUE(lists_.binaries.Contains("m"));
  // Calling front or back on an empty vector is undefined, so the test has to stop here if nothing
  // came.
  ASSERT_FALSE(fractions_.empty());
  EXPECT_GT(fractions_.front(), 0.0f);  // the earlier id counts as done already
  EXPECT_EQ(fractions_.back(), 1.0f);
}

// The finished callback runs while the batch is still started (a start from
// it does nothing), and may destroy the batch, as the level loader does when
// a new world replaces it: the batch is not touched afterwards.
TEST_F(BatchLoaderTest, TheFinishedCallbackRunsStartedAndMayDestroyTheBatch) {
  auto batch = std::make_unique<BatchLoader>(lists_);
  batch->Add(Binary("a", "a.bin"));
  // Noted inside the callback, because the batch is gone afterwards and can no longer be asked.
  bool startedInCallback = false;
  bool finished = false;
  batch->SetFinishedCallback([&](bool) {
    startedInCallback = batch->IsStarted();
    batch->Start();
    batch.reset();
    finished = true;
  });
  batch->Start();
  ASSERT_TRUE(test::PumpUntil([&] { return finished; }));
  EXPECT_TRUE(startedInCallback);
  EXPECT_EQ(batch, nullptr);

  // The same from the progress callback, with an item still to come.
  auto early = std::make_unique<BatchLoader>(lists_);
  // Whichever item reports first destroys the batch, so the other one's runner outlives its
  // listener.
  early->Add(Binary("c", "c.bin"));
  early->Add(Binary("d", "a.bin"));
  bool gone = false;
  early->SetProgressCallback([&](const std::string&, const PathList&, float) {
    early.reset();
    gone = true;
  });
  early->Start();
  ASSERT_TRUE(test::PumpUntil([&] { return gone; }));
  // The runners belong to the lists and not to the batch, so they still have to run to their end
  // without it.
  ASSERT_TRUE(test::PumpUntil([&] { return lists_.ActiveRunnerCount() == 0; }));

  BatchLoader kept(lists_);
  kept.Add(Binary("b", "b.bin"));
  bool again = false;
  // This callback leaves the batch alive, so its started flag can be read after the completion.
  kept.SetFinishedCallback([&](bool) { again = true; });
  kept.Start();
  ASSERT_TRUE(test::PumpUntil([&] { return again; }));
  EXPECT_FALSE(kept.IsStarted()) << "cleared after the callback";
}

TEST_F(BatchLoaderTest, ABatchDestroyedWithRunnersInFlightHearsNothing) {
  test::LogCapture log;
  auto batch = std::make_unique<BatchLoader>(lists_);
  Record(*batch);
  // All items may share one file because only the ids have to differ.
  for (int i = 0; i < 20; ++i) batch->Add(Binary("id" + std::to_string(i), "a.bin"));
  batch->Start();
  // Nothing is dispatched between Start and this line, so no item can have reported yet and the
  // batch still waits for all 20.
  batch.reset();
  EXPECT_EQ(log.Count("destroying BatchLoader instance while its waiting for more items, this is "
                      "not gonna work"),
            1u);
  // Waiting until the runners are gone gives their reports every chance to arrive, so the empty
  // list below means that they were dropped and not merely late.
  ASSERT_TRUE(test::PumpUntil([&] { return lists_.ActiveRunnerCount() == 0; }));
  EXPECT_TRUE(reports_.empty());
}

// A throwing error callback (the core's) ends that dispatch; the global
// queue is not left dispatching and later loads go on.
TEST_F(BatchLoaderTest, AThrowingCallbackLeavesTheQueueUsable) {
  BatchLoader batch(lists_);
  batch.SetErrorCallback([](const std::string& id, const PathList&, const std::string&) {
    VANTORQ_THROW("missing '" << id << "'");
  });
  batch.Add(Binary("m", "missing.bin"));
  batch.Start();
  bool thrown = false;
  // The predicate dispatches the queue itself, so that the exception thrown by the error callback
  // surfaces inside this try block and can be checked.
  ASSERT_TRUE(test::PumpUntil([&] {
    try {
      eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.GetMessage(), "missing 'm'");
      thrown = true;
    }
    return thrown;
  }));

  BatchLoader next(lists_);
  bool finished = false;
  // Stores the result and not just true, so a completion with errors would leave the pump waiting
  // and fail the test.
  next.SetFinishedCallback([&](bool ok) { finished = ok; });
  next.Add(Binary("a", "a.bin"));
  next.Start();
  ASSERT_TRUE(test::PumpUntil([&] { return finished; }));
}

// An item whose start throws (its file cannot be parsed) throws out of Start:
// the items before it are started, it and those after it are not, and the
// batch stays started; it never reports success without them.
TEST_F(BatchLoaderTest, AnItemWhoseStartThrowsGoesOutOfStartAndTheRestIsNotStarted) {
  dir_.WriteFile("bad.atlas", R"({"meta":{"image":3}})");
  const std::string refusal =
      "invalid texture atlas, 'meta.image' must name the atlas image [file: 'bad.atlas']";
  // Declared outside the inner block, so it still records while the batch is destroyed at the
  // block's end.
  test::LogCapture log;
  {
    BatchLoader batch(lists_);
    Record(batch);
    batch.Add(Binary("a", "a.bin"));
    // Sits between two good items: "a" is already running when this one throws, and "b" is not
    // reached.
    batch.Add(std::make_unique<LoadItem<TextureAtlas>>("bad", PathList(fs::path("bad.atlas"))));
    batch.Add(Binary("b", "b.bin"));
    try {
      batch.Start();
      ADD_FAILURE() << "the start's error did not get out";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.GetMessage(), refusal);
    }
    EXPECT_TRUE(batch.IsStarted());
    ASSERT_TRUE(test::PumpUntil([&] { return Count("progress") == 1; }));
    ExtraFrames();
    EXPECT_EQ(reports_, (std::vector<std::string>{"progress a"}));
    EXPECT_TRUE(batch.IsStarted());
    // The batch still counts as started, so this Add is refused and the Start after it does
    // nothing. The progress count stays at 1, the report of "a".
    batch.Add(Binary("c", "c.bin"));
    batch.Start();
    ExtraFrames();
    EXPECT_EQ(Count("progress"), 1u) << "nothing is added or started again";
  }
  EXPECT_FALSE(log.Contains("destroying BatchLoader")) << "every item it started has reported";
}

// ---------------------------------------------------------------- requests

TEST_F(BatchLoaderTest, AFailedImageUnderAnAtlasFailsTheWholeWithTheImagesError) {
  // The image name is taken relative to the atlas file, so sheet.png is looked for as t/sheet.png,
  // which does not exist.
  dir_.WriteFile("t/x.atlas", R"({"frames":{},"meta":{"image":"sheet.png","size":{"w":4,"h":4}}})");
  test::CallbackRecorder recorder;
  // The item is a temporary that is gone after this statement. The runner in lists_ carries the
  // request on from there.
  LoadItem<TextureAtlas>("atlas", PathList(fs::path("t/x.atlas")), recorder.Make())
      .StartLoad(lists_);
  // The atlas and the image it needs share one request, and so one runner.
  EXPECT_EQ(lists_.ActiveRunnerCount(), 1u);
  ASSERT_TRUE(test::PumpUntil([&] { return recorder.Done(); }));
  // The image's failure is reported under the id the caller gave: first for the item, then for the
  // whole request with the image's error text.
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0], "itemFailed atlas");
  EXPECT_EQ(
      recorder.calls[1].rfind("failed atlas [t/x.atlas] can't load image [path: 't/sheet.png'", 0),
      0u)
      << recorder.calls[1];
  EXPECT_EQ(lists_.ActiveRunnerCount(), 0u);
}

TEST_F(BatchLoaderTest, AnAtlasWithoutMetaImageIsRefusedByStartLoad) {
  dir_.WriteFile("t/x.atlas", R"({"meta":{"image":3}})");
  test::CallbackRecorder recorder;
  try {
    // The image name is needed to set up the request, so a bad one throws straight out of
    // StartLoad. No runner is left behind and no callback is called, so the caller has only the
    // exception to go by.
    LoadItem<TextureAtlas>("atlas", PathList(fs::path("t/x.atlas")), recorder.Make())
        .StartLoad(lists_);
    FAIL() << "accepted";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.GetMessage(),
              "invalid texture atlas, 'meta.image' must name the atlas image [file: 't/x.atlas']");
  }
  EXPECT_EQ(lists_.ActiveRunnerCount(), 0u);
  ExtraFrames();
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(BatchLoaderTest, ASkeletonAtlasWithoutPagesWarnsAndLoadsTheSkeletonAtOnce) {
  dir_.WriteFile("s/s.atlas", "no pages here\n");
  test::LogCapture log;
  test::CallbackRecorder recorder;
  // The skeleton file comes first in the path list and the atlas second. With no image to wait
  // for, the missing skeleton file is what makes the request fail.
  LoadItem<SpineAnimationLoadData>(
      "anim", PathList(std::vector<fs::path>{"s/missing.json", "s/s.atlas"}), recorder.Make())
      .StartLoad(lists_);
  EXPECT_EQ(log.Count("parsing spine atlas returned zero image matches, no images will be loaded "
                      "[path: 's']"),
            1u);
  EXPECT_EQ(lists_.activeRunners.front()->GetRequest().id, "anim");
  ASSERT_TRUE(test::PumpUntil([&] { return recorder.Done(); }));
  EXPECT_EQ(recorder.calls.back().rfind("failed anim [s/missing.json, s/s.atlas] unable to open "
                                        "file for reading 's/missing.json'",
                                        0),
            0u)
      << recorder.calls.back();
  EXPECT_EQ(recorder.calls.back().substr(recorder.calls.back().size() - 3), " -1");
}

TEST_F(BatchLoaderTest, ATextureItemBooksItsImageWithTheSameIdAndPaths) {
  // Names one image twice and another once, so two textures are expected and not three. The atlas
  // folder is put in front of the names, which turns one.png into the id and path s/one.png.
  dir_.WriteFile("s/p.atlas", "one.png\n  size: 1,1\ntwo.jpeg\none.png\n");
  // The request is only built and not started, so its pending items can be read before any of them
  // is loaded. The skeleton file s/a.json does not even exist here.
  LoadRequest request(LoadItem<SpineAnimationLoadData>(
                          "anim", PathList(std::vector<fs::path>{"s/a.json", "s/p.atlas"})),
                      LoadCallbacks{});
  std::vector<std::string> textures, images;
  for (const auto& [id, item] : request.Maps<glow::Texture>().pending) {
    textures.push_back(id + "=" + item.paths.ToString());
  }
  for (const auto& [id, item] : request.Maps<GenericImage<unsigned char>>().pending) {
    images.push_back(id + "=" + item.paths.ToString());
  }
  EXPECT_EQ(textures,
            (std::vector<std::string>{"s/one.png=[s/one.png]", "s/two.jpeg=[s/two.jpeg]"}));
  // Each texture needs an image item with the same id and path, so the two lists must be equal.
  EXPECT_EQ(images, textures);
  EXPECT_EQ(request.Maps<SpineAnimationLoadData>().pending.size(), 1u);
}

}  // namespace
}  // namespace vantorq
