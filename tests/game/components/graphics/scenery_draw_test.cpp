// The shipped scenery drawn by the running core's render pipeline and read
// back: the sky over the whole screen and its cross-fade to another sky, the
// far and near hills, drifting clouds, a signpost, a lift, a gate and a
// teleporter's arrival pad, from the shipped definitions, atlases and
// skeletons. With VANTORQ_SCREENSHOT=<file.ppm> the picture
// after the fade has begun is written there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/gamedata.h"
#include "core/core.h"
#include "coretestfixture.h"
#include "game/components/graphics/bgimagecomponent.h"
#include "game/entityfactory/compiler/entityblueprint.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/sceneryevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "physics/collisionlayers.h"
#include "resources/batchloader.h"
#include "resources/core/resourcelist.h"
#include "shippedskeleton.h"
#include "util/random/easyrandom.h"
#include "util/tmxloader/tmxparser.h"

namespace vantorq {
namespace {

constexpr glm::ivec2 kSize{1280, 720};
constexpr float kFrameTime = 1.0f / 60.0f;

class SceneryDraw : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    test::CopyCoreAssets();
    workdir_->CopyFromSource("assets/textures/atlantes");
    workdir_->CopyFromSource("assets/config/collisiontable.csv");
    CollisionFilters::ResetForTests();
    config::globalGamedata.ambientLight = glm::vec3(1.0f);
    mainLoop_->window.size = kSize;
    target_ = std::make_unique<test::ReadbackTarget>(kSize);
    StartCore();
    // The view's lower left corner at the world's origin.
    rendering::CameraView& view = GetCore().GetCamera().GetView();
    view.SetPosition(view.GetPosition() - view.GetScaledOrigin());
    GetCore().GetCamera().UpdateViewMatrix();
    Load({"skies", "scenery"});
    test::ShippedSkeletonLoad skeletons(GetCore().GetResourceLists(), {"door", "teleporter"});
    ASSERT_TRUE(RunUntil([&] { return skeletons.Finished(); }));
    ASSERT_TRUE(skeletons.Succeeded());
  }
  void TearDown() override {
    core_.reset();
    target_.reset();
    config::globalGamedata.ambientLight = glm::vec3(0.0f);
    CollisionFilters::ResetForTests();
    test::CoreTest::TearDown();
  }
  void Load(const std::vector<std::string>& atlases) {
    BatchLoader batch(GetCore().GetResourceLists());
    bool done = false;
    batch.SetFinishedCallback([&](bool success) {
      EXPECT_TRUE(success);
      done = true;
    });
    for (const std::string& id : atlases) {
      batch.Add(std::make_unique<LoadItem<TextureAtlas>>(
          id, PathList(std::filesystem::path("assets/textures/atlantes/" + id + ".atlas"))));
    }
    batch.Start();
    ASSERT_TRUE(RunUntil([&] { return done; }));
  }
  GameObject* Create(const std::string& type, glm::vec2 at, ObjectShape shape = {}) {
    EntityCreationData data;
    data.core = &GetCore();
    data.type = type;
    data.position = at;
    data.shape = std::move(shape);
    GameObject* object = GetCore().GetEntityFactory().CreateAndAddGameObject(data);
    EXPECT_NE(object, nullptr) << type;
    return object;
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      eventsystem::GlobalEventQueue::DispatchQueuedEvents();
      GetCore().GetGameObjectList().Update(kFrameTime);
    }
  }
  std::vector<std::uint8_t> Draw() {
    GetCore().Render();
    return target_->Pixels();
  }
  static glm::ivec3 At(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kSize.x + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  static bool Near(glm::ivec3 a, glm::ivec3 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
  }

  std::unique_ptr<test::ReadbackTarget> target_;
};

TEST_F(SceneryDraw, TheSkyHillsCloudsASignALiftAGateAndAPad) {
  // Where the clouds start is drawn at random: a fixed seed puts some in view.
  random::GetThreadEngine().seed(5);
  Create("Sky", {0.0f, 0.0f});
  Create("HillsFar", {0.0f, 0.0f});
  Create("HillsNear", {0.0f, 0.0f});
  Create("Clouds", {0.0f, 0.0f});
  Create("SignFactory", {420.0f, 40.0f});
  ObjectShape rise;
  rise.shapeType = TMXObjectShapeType::Polyline;
  rise.points = {{0.0f, 0.0f}, {0.0f, 300.0f}};
  Create("Lift", {200.0f, 60.0f}, rise);
  Create("Door", {700.0f, 40.0f});
  Create("TeleportTarget", {900.0f, 40.0f});
  Step(3);
  const std::vector<std::uint8_t> sky = Draw();
  // The sky's top is blue, the hills' foot green over it, the sign's board
  // brown and the lift's deck grey.
  EXPECT_TRUE(Near(At(sky, 20, kSize.y - 2), {92, 150, 222}, 12)) << At(sky, 20, kSize.y - 2).r;
  EXPECT_TRUE(Near(At(sky, 600, 20), {60, 110, 60}, 10));
  EXPECT_TRUE(Near(At(sky, 380, 40 + 48), {150, 100, 50}, 10));
  EXPECT_TRUE(Near(At(sky, 200, 60), {110, 118, 134}, 10));
  // The closed gate's yellow band half way up, the pad's ring over its base.
  EXPECT_TRUE(Near(At(sky, 732, 40 + 128), {200, 170, 60}, 12)) << At(sky, 732, 168).r;
  EXPECT_TRUE(Near(At(sky, 948, 40 + 24), {120, 220, 255}, 12)) << At(sky, 948, 64).r;
  // Clouds drift over the upper half: white-ish pixels above the hills.
  std::size_t white = 0;
  for (int y = kSize.y / 2; y < kSize.y; ++y) {
    for (int x = 0; x < kSize.x; ++x) white += Near(At(sky, x, y), {235, 235, 240}, 25);
  }
  EXPECT_GT(white, 200u);

  // The arena's sky fades in over two seconds: half way it is a blend.
  BgTransitionEvent transition;
  transition.resourceId = "skies";
  transition.imageId = "sky_arena";
  transition.fadeDuration = 2.0f;
  eventsystem::QueueGlobalEvent(transition);
  Step(60);
  const std::vector<std::uint8_t> fading = Draw();
  if (const char* path = std::getenv("VANTORQ_SCREENSHOT")) target_->WritePpm(path);
  const glm::ivec3 top = At(fading, 20, kSize.y - 2);
  EXPECT_TRUE(Near(top, {(92 + 30) / 2, (150 + 8) / 2, (222 + 14) / 2}, 16))
      << top.r << " " << top.g << " " << top.b;
  Step(62);
  EXPECT_TRUE(Near(At(Draw(), 20, kSize.y - 2), {30, 8, 14}, 12));
}

// The shipped sky is stretched over the screen pixel by pixel and the clouds
// are soft: no hard-edged bar in the sky (neighbouring pixels change by a few
// steps at most), and a cloud's fading edge only ever lightens the sky, never
// rims it in grey (as an image whose colours were premultiplied twice would).
TEST_F(SceneryDraw, TheSkyHasNoHardEdgesAndTheCloudsNoDarkRims) {
  random::GetThreadEngine().seed(5);
  Create("Sky", {0.0f, 0.0f});
  Step(3);
  const std::vector<std::uint8_t> sky = Draw();
  int steepest = 0;
  for (int y = 0; y + 1 < kSize.y; ++y) {
    for (int x = 0; x + 1 < kSize.x; ++x) {
      for (const glm::ivec3 next : {At(sky, x + 1, y), At(sky, x, y + 1)}) {
        const glm::ivec3 step = glm::abs(next - At(sky, x, y));
        steepest = std::max({steepest, step.r, step.g, step.b});
      }
    }
  }
  EXPECT_LE(steepest, 16);

  Create("Clouds", {0.0f, 0.0f});
  Step(3);
  const std::vector<std::uint8_t> clouded = Draw();
  std::size_t covered = 0;
  std::size_t darker = 0;
  for (int y = 0; y < kSize.y; ++y) {
    for (int x = 0; x < kSize.x; ++x) {
      const glm::ivec3 below = At(sky, x, y);
      const glm::ivec3 over = At(clouded, x, y);
      if (over == below) continue;
      ++covered;
      darker += over.r + over.g + over.b < below.r + below.g + below.b - 8;
    }
  }
  EXPECT_GT(covered, 200u);
  EXPECT_EQ(darker, 0u);
}

// The parallax rows do not follow the camera up or down: they stand where the
// shipped maps put them, and a pit shows whatever is below that down to the
// lowest view the camera gives, the maps' bottom edge (y = 0, where the
// level's bounds begin). There each row's foot, not the sky's pale horizon,
// fills the screen.
TEST_F(SceneryDraw, TheParallaxRowsReachDownToTheLowestViewOfTheShippedMaps) {
  // The rows and placeholders of rows in the shipped maps, and their height.
  std::vector<std::pair<std::string, int>> placed;
  for (const auto& file : std::filesystem::directory_iterator(test::SourceDir() / "assets/maps")) {
    if (file.path().extension() != ".tmx") continue;
    const TMXParser map(file.path());
    for (const TMXObjectGroup& group : map.objectGroups) {
      for (const TMXObject& object : group.objects) {
        const EntityBlueprint* blueprint = GetCore().GetEntityFactory().GetBlueprint(object.type);
        if (blueprint == nullptr) continue;
        if (object.type == "ParallaxPlace" ||
            blueprint->components.count("@ParallaxLayerComponent") != 0) {
          placed.emplace_back(file.path().filename().string() + " " + object.type, object.y);
        }
      }
    }
  }
  ASSERT_GE(placed.size(), 4u);
  int highest = 0;
  for (const auto& [where, y] : placed) highest = std::max(highest, y);
  EXPECT_LT(highest, kSize.y / 2);

  Create("Sky", {0.0f, 0.0f});
  Step(3);
  const std::vector<std::uint8_t> sky = Draw();
  for (const char* row : {"HillsFar", "HillsNear", "Chimneys", "Rocks"}) {
    GameObject* layer = Create(row, {0.0f, static_cast<float>(highest)});
    Step(3);
    const std::vector<std::uint8_t> drawn = Draw();
    std::size_t skyShows = 0;
    for (int y = 0; y < highest; ++y) {
      for (int x = 0; x < kSize.x; ++x) skyShows += At(drawn, x, y) == At(sky, x, y);
    }
    EXPECT_EQ(skyShows, 0u) << row;
    // Above its ground line the row is its own picture: the sky shows
    // between the hills.
    std::size_t above = 0;
    for (int x = 0; x < kSize.x; ++x) above += At(drawn, x, kSize.y - 2) == At(sky, x, kSize.y - 2);
    EXPECT_EQ(above, static_cast<std::size_t>(kSize.x)) << row;
    // The layer goes at the next change pass, its pieces at the one after.
    GetCore().GetGameObjectList().RemoveGameObject(layer);
    Step(3);
  }
}

}  // namespace
}  // namespace vantorq
