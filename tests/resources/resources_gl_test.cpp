// The seven kinds under a real GL context: textures from their images, the
// atlas load stage by stage, fonts, skeletons and particle stores through
// their lists, and many loads over all lists with the lists destroyed midway.

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <glad/gl.h>

#include <filesystem>
#include <memory>

#include "common/platform/runtimeerror.h"
#include "gltestenvironment.h"
#include "logcapture.h"
#include "resources/batchloader.h"
#include "resources/core/loadrequest.h"
#include "resourcetestsupport.h"

namespace vantorq {
namespace {

// Initialising this variable registers the environment before main runs the tests, and gtest takes
// ownership of the object. The pointer itself is not used again.
[[maybe_unused]] auto* const glEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

namespace fs = std::filesystem;
using Image = GenericImage<unsigned char>;

// A 2 x 3 picture, rows top down: (10, 20, 30, 255) (0, 0, 0, 0) / grey at
// alpha 128 / (85, 85, 85, 147) (255, 255, 255, 255).
void WritePicture(const fs::path& path) {
  // Each source row is 2 pixels of 4 bytes, hence the stride of 8 passed to the writer. The values
  // are chosen so that flipping and multiplying by alpha both leave visible traces.
  const std::vector<unsigned char> pixels = {10,  20,  30,  255, 0,   0,   0,   0,
                                             200, 200, 200, 128, 200, 200, 200, 128,
                                             85,  85,  85,  147, 255, 255, 255, 255};
  fs::create_directories(path.parent_path());
  // stbi_write_png returns 0 on failure. The ASSERT leaves only this helper, so a test would go on
  // without its picture.
  ASSERT_NE(stbi_write_png(path.string().c_str(), 2, 3, 4, pixels.data(), 8), 0);
}

void CopyAsset(const std::string& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  // Overwriting lets a test copy the same asset twice without an exception from copy_file.
  fs::copy_file(test::SourceDir() / from, to, fs::copy_options::overwrite_existing);
}

// The shipped font, robot skeleton and particle effects: "<folder>/font.ttf",
// "<folder>/robot.{atlas,json,png}", "<folder>/effects.ptc" with its images.
void CopyDemoAssets(const fs::path& folder) {
  CopyAsset("assets/common/fonts/vector/cubicfive10.ttf", folder / "font.ttf");
  // The three files stay side by side because the atlas names its page image relative to its own
  // folder.
  for (const char* file : {"robot.atlas", "robot.anim", "robot.png"}) {
    CopyAsset(std::string("assets/animations/robot/") + file, folder / file);
  }
  CopyAsset("assets/particles/effects.ptc", folder / "effects.ptc");
  // The effect images go into an "images" folder next to the store, the same layout as in the
  // source tree.
  for (const char* file : {"smoke.png", "flash.png", "spark.png"}) {
    CopyAsset(std::string("assets/particles/images/") + file, folder / "images" / file);
  }
}

class ResourcesGl : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  }
  void TearDown() override {
    // The lists hold textures with GL handles, so they are destroyed before the base fixture tears
    // down. The queue is drained in between, once no loader can add to it.
    lists_.reset();
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    test::GlTest::TearDown();
  }

  test::TempWorkdir dir_;
  std::unique_ptr<ResourceLists> lists_ = std::make_unique<ResourceLists>();
};

TEST_F(ResourcesGl, ATextureIsMadeFromItsFlippedPremultipliedImage) {
  WritePicture("p/pic.png");
  test::CallbackRecorder recorder;
  // Unlike a direct Enqueue, StartLoad also brings in the image the texture is made from. The item
  // is a temporary that dies at the end of this statement, so the running load must not rely on
  // it.
  LoadItem<glow::Texture>("p/pic.png", PathList(fs::path("p/pic.png")), recorder.Make())
      .StartLoad(*lists_);
  ASSERT_TRUE(test::PumpUntil([&] { return recorder.Done(); }));
  EXPECT_EQ(recorder.calls.back(), "loaded p/pic.png [p/pic.png]");
  const glow::Texture& texture = lists_->textures.GetId("p/pic.png");
  // GetTexture and GetId have to lead to the same stored object, not to a copy.
  EXPECT_EQ(lists_->textures.GetTexture("p/pic.png"), &texture);
  EXPECT_EQ(texture.size, glm::ivec2(2, 3));
  EXPECT_EQ(texture.internalFormat, static_cast<std::uint32_t>(GL_RGBA8));
  EXPECT_EQ(texture.target, static_cast<std::uint32_t>(GL_TEXTURE_2D));
  // 2 x 3 pixels of 4 bytes make 24 bytes. Rows of 8 bytes already fit GL's default pack alignment
  // of 4, so no padding appears in the result. The grey pixel 200 at alpha 128 becomes 200 * 128 /
  // 255.0 = 100.39, stored as 100.
  std::vector<unsigned char> read(2 * 3 * 4);
  glBindTexture(GL_TEXTURE_2D, texture.Handle());
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // Bottom row first, colours times alpha / 255.0 truncated.
  EXPECT_EQ(read,
            (std::vector<unsigned char>{48,  48,  48,  147, 255, 255, 255, 255, 100, 100, 100, 128,
                                        100, 100, 100, 128, 10,  20,  30,  255, 0,   0,   0,   0}));
  // The image stays in its list.
  EXPECT_TRUE(lists_->images.Contains("p/pic.png"));
  EXPECT_THROW(lists_->textures.GetTexture("other"), RuntimeError);
}

// The atlas "texture.atlas.common" with sheet P: image P, then texture P, then
// the atlas, one report at the end.
TEST_F(ResourcesGl, AnAtlasLoadsStageByStage) {
  WritePicture("t/atlantes/sheet.png");
  dir_.WriteFile("t/atlantes/common.atlas",
                 R"({"frames":{"f":{"frame":{"x":0,"y":0,"w":2,"h":3}}},)"
                 R"("meta":{"image":"sheet.png","size":{"w":2,"h":3}}})");
  // The atlas's folder joined with its "image" entry. This one path serves as the id of both the
  // image and the texture.
  const std::string P = "t/atlantes/sheet.png";
  test::CallbackRecorder recorder;
  LoadItem<TextureAtlas>("texture.atlas.common", PathList(fs::path("t/atlantes/common.atlas")),
                         recorder.Make())
      .StartLoad(*lists_);
  // The runner is registered by StartLoad itself, before any event is dispatched, so front() below
  // is valid.
  ASSERT_EQ(lists_->ActiveRunnerCount(), 1u);
  // This reference points into the active runner and may be used only while that runner exists.
  LoadRequest& request = const_cast<LoadRequest&>(lists_->activeRunners.front()->GetRequest());
  // Yields one digit per stage, 1 while the entry is still pending. "011" means that the image has
  // reported and the texture and atlas have not.
  auto state = [&] {
    return std::to_string(request.Maps<Image>().pending.count(P)) +
           std::to_string(request.Maps<glow::Texture>().pending.count(P)) +
           std::to_string(request.Maps<TextureAtlas>().pending.count("texture.atlas.common"));
  };
  // The starting state is recorded before the first dispatch, so the full "111" cannot be missed.
  std::vector<std::string> states{state()};
  std::vector<std::string> built;
  ASSERT_TRUE(test::PumpUntil([&] {
    // This check must come first: once the load has reported, its runner is taken off the active
    // list, and state() would read a request that may be gone. It is also why "000" never appears
    // among the states.
    if (recorder.Done()) return true;
    const std::string now = state();
    if (now != states.back()) {
      states.push_back(now);
      // Taken at each change of state, this shows that a stage is stored by the time it stops
      // being pending. "100" goes with "011": the image is there, the texture and atlas are not.
      built.push_back(std::to_string(lists_->images.Contains(P)) +
                      std::to_string(lists_->textures.Contains(P)) +
                      std::to_string(lists_->atlases.Contains("texture.atlas.common")));
    }
    return false;
  }));
  // pending image/texture/atlas: all three; the image reported; the texture reported.
  EXPECT_EQ(states, (std::vector<std::string>{"111", "011", "001"}));
  EXPECT_EQ(built, (std::vector<std::string>{"100", "110"}));
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"itemLoaded texture.atlas.common",
                                      "loaded texture.atlas.common [t/atlantes/common.atlas]"}));
  EXPECT_EQ(lists_->ActiveRunnerCount(), 0u);
  const TextureAtlas& atlas = lists_->atlases.GetId("texture.atlas.common");
  // The page points at the texture owned by the texture list, so it is valid only as long as that
  // entry is.
  EXPECT_EQ(atlas.pages.at(0).texture, &lists_->textures.GetId(P));
}

TEST_F(ResourcesGl, FontsSkeletonsAndParticleStoresLoadThroughTheirLists) {
  CopyDemoAssets("d");
  test::LogCapture log;
  BatchLoader batch(*lists_);
  std::vector<bool> finished;
  std::vector<std::string> errors;
  batch.SetFinishedCallback([&](bool ok) { finished.push_back(ok); });
  batch.SetErrorCallback([&](const std::string& id, const PathList&, const std::string& e) {
    errors.push_back(id + ": " + e);
  });
  batch.Add(std::make_unique<LoadItem<FreetypeFont>>("font", PathList(fs::path("d/font.ttf"))));
  // The skeleton takes two paths, the animation data first and its atlas second.
  batch.Add(std::make_unique<LoadItem<SpineAnimationLoadData>>(
      "robot", PathList(std::vector<fs::path>{"d/robot.anim", "d/robot.atlas"})));
  batch.Add(
      std::make_unique<LoadItem<MagicParticlesStore>>("fx", PathList(fs::path("d/effects.ptc"))));
  batch.Start();
  ASSERT_TRUE(test::PumpUntil([&] { return !finished.empty(); }));
  // Compared before the finished flag so that a failure prints the id and text of the item that
  // caused it.
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_EQ(finished, std::vector<bool>{true});
  EXPECT_NO_THROW(lists_->fonts.GetId("font"));
  const SpineAnimationLoadData& robot = lists_->spineAnimations.GetId("robot");
  ASSERT_FALSE(robot.atlas->Pages().empty());
  // No item asked for "d/robot.png". It was loaded as a dependency of the skeleton, and its atlas
  // page refers to the texture in the list.
  EXPECT_EQ(robot.atlas->Pages()[0]->rendererObject, &lists_->textures.GetId("d/robot.png"));
  EXPECT_NE(robot.stateData, nullptr);
  EXPECT_FALSE(lists_->particleStores.GetId("fx").Emitters().empty());
}

TEST_F(ResourcesGl, ASkeletonTheReaderRefusesFailsWithTheParsingText) {
  // The atlas and its picture are intact, so the load gets past its dependencies and can fail only
  // on the broken animation file.
  for (const char* file : {"robot.atlas", "robot.png"}) {
    CopyAsset(std::string("assets/animations/robot/") + file, fs::path("a") / file);
  }
  dir_.WriteFile("a/robot.anim", "{ not json");
  test::CallbackRecorder recorder;
  LoadItem<SpineAnimationLoadData>(
      "robot", PathList(std::vector<fs::path>{"a/robot.anim", "a/robot.atlas"}), recorder.Make())
      .StartLoad(*lists_);
  ASSERT_TRUE(test::PumpUntil([&] { return recorder.Done(); }));
  EXPECT_NE(recorder.calls.back().find("error parsing spine data: "), std::string::npos)
      << recorder.calls.back();
}

// Many requests over the seven lists, the lists destroyed while they run:
// every thread stops, nothing is reported afterwards, nothing leaks.
TEST_F(ResourcesGl, ManyLoadsOverAllListsSurviveDestructionMidway) {
  WritePicture("s/pic.png");
  CopyDemoAssets("s");
  dir_.WriteFile("s/data.bin", "bytes");
  dir_.WriteFile("s/pic.atlas", R"({"frames":{},"meta":{"image":"pic.png","size":{"w":2,"h":3}}})");
  for (int round = 0; round < 2; ++round) {
    test::CallbackRecorder recorder;
    auto batch = std::make_unique<BatchLoader>(*lists_);
    for (int i = 0; i < 200; ++i) {
      const std::string n = std::to_string(i);
      // 200 items over seven kinds give 29 to each of the first four and 28 to each of the rest.
      // The letter plus the number keeps the ids distinct, although many items share one file.
      switch (i % 7) {
        case 0:
          batch->Add(std::make_unique<LoadItem<Image>>("i" + n, PathList(fs::path("s/pic.png"))));
          break;
        case 1:
          batch->Add(
              std::make_unique<LoadItem<glow::Texture>>("t" + n, PathList(fs::path("s/pic.png"))));
          break;
        case 2:
          batch->Add(std::make_unique<LoadItem<SpineAnimationLoadData>>(
              "a" + n, PathList(std::vector<fs::path>{"s/robot.anim", "s/robot.atlas"})));
          break;
        case 3:
          batch->Add(
              std::make_unique<LoadItem<BinaryData>>("b" + n, PathList(fs::path("s/data.bin"))));
          break;
        case 4:
          batch->Add(
              std::make_unique<LoadItem<FreetypeFont>>("f" + n, PathList(fs::path("s/font.ttf"))));
          break;
        case 5:
          batch->Add(
              std::make_unique<LoadItem<TextureAtlas>>("x" + n, PathList(fs::path("s/pic.atlas"))));
          break;
        default:
          batch->Add(std::make_unique<LoadItem<MagicParticlesStore>>(
              "p" + n, PathList(fs::path("s/effects.ptc"))));
          break;
      }
    }
    int progress = 0;
    // Counts into a local variable, so a report arriving after the batch is gone would show as a
    // difference from `before`.
    batch->SetProgressCallback([&](const std::string&, const PathList&, float) { ++progress; });
    batch->Start();
    // No frame (nothing built yet) or a few, then everything goes while loads
    // are in flight. Builds happen only in frames, so only the first round
    // can be sure that some were still to come.
    for (int frame = 0; frame < round * 5; ++frame) {
      eventsystem::GlobalEventQueue::DispatchQueuedEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const int before = progress;
    // The two rounds destroy in opposite orders, so neither the batch nor the lists may depend on
    // the other still being there.
    if (round == 0) {
      lists_.reset();
      batch.reset();
    } else {
      batch.reset();
      lists_.reset();
    }
    // Delivers what the stopped loaders left in the queue. None of it may raise the progress
    // count.
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    EXPECT_EQ(progress, before);
    if (round == 0) {
      EXPECT_LT(before, 200);
    }
    // Gives the next round a fresh set, since the loads of this one ended with the old lists.
    lists_ = std::make_unique<ResourceLists>();
  }
}

}  // namespace
}  // namespace vantorq
