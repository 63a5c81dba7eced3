// The shipped "default" world loaded and built by a real core under a GL
// context, as a game load does: laid out, its resources loaded, the level
// built, the additions applied and the build completed. Then the robot runs
// through its first map, jumping where the ground steps up, with the camera
// following, and the core's render pipeline draws frames that are read back.
// The physics bodies are outlined by the physics debug drawing over the
// scene, so that the robot's body and the walls show against the tiles.
// With VANTORQ_SCREENSHOT=<folder> the frames are written there as
// level-start.ppm and level-run.ppm.

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/gamedata.h"
#include "core/core.h"
#include "coretestfixture.h"
#include "eventsystem/eventqueue.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/actor/userinputevents.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/box2ddebug/box2ddebugrenderer.h"
#include "input/mapping/gameactions.h"
#include "physics/collisionlayers.h"
#include "physics/physicsworld.h"
#include "resources/core/resourcelist.h"
#include "scenebuilders/biotope/biotopescene.h"

namespace vantorq {
namespace {

[[maybe_unused]] auto* const glEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

constexpr glm::ivec2 kSize{1280, 720};
constexpr float kFrameTime = 1.0f / 60.0f;

class LevelPlay : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    for (const char* shipped :
         {"assets/maps", "assets/config/world.toml", "assets/config/collisiontable.csv",
          "assets/textures", "assets/resourcegroups", "assets/animations", "assets/particles"}) {
      workdir_->CopyFromSource(shipped);
    }
    CollisionFilters::ResetForTests();
    config::globalGamedata.ambientLight = glm::vec3(1.0f);
    mainLoop_->window.size = kSize;
    target_ = std::make_unique<test::ReadbackTarget>(kSize);
    StartCore();
  }
  void TearDown() override {
    GlobalObjectRegistry::Get().player.Reset();
    scene_.reset();
    core_.reset();
    target_.reset();
    config::globalGamedata.ambientLight = glm::vec3(0.0f);
    CollisionFilters::ResetForTests();
    test::CoreTest::TearDown();
  }

  // Loaded on the main thread (as the menu's world is) and built.
  void LoadAndBuild(const std::string& name) {
    bool loaded = false;
    scene_ = std::make_unique<BiotopeScene>(
        name, &GetCore(), [&] { loaded = true; }, [](float) {});
    scene_->LayoutWorld();
    scene_->PrepareResourceLoad(BiotopeScene::kAllResources);
    GetCore().SetWorldInfo(biotope::MakeWorldInfo(scene_->GetWorld()));
    scene_->StartResourceLoad();
    ASSERT_TRUE(RunUntil([&] { return loaded; }));
    scene_->BuildWorld();
    GetCore().GetGameObjectList().HandleObjectChanges();
    GetCore().GetGameObjectList().NotifyWorldBuild();
  }

  // What the core's update runs once the game has started, from the frame's
  // start (which empties the frame's debug drawing).
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      GetCore().OnFrameBegin();
      eventsystem::GlobalEventQueue::DispatchQueuedEvents();
      GetCore().GetPhysicsWorld().Step(kFrameTime, 8, 3);
      GetCore().GetGameObjectList().Update(kFrameTime);
    }
  }
  void Act(GameAction action) {
    GlobalObjectRegistry::Get().player->PostEvent(
        GameActionEvent(static_cast<std::int32_t>(action)));
  }
  glm::vec2 RobotPosition() {
    return GlobalObjectRegistry::Get().player->GetTransform()->GetWorldPosition();
  }

  // Non-black pixels of the frame.
  std::size_t Drawn(const std::vector<std::uint8_t>& rgba, glm::ivec2 from, glm::ivec2 to) {
    std::size_t n = 0;
    for (int y = from.y; y < to.y; ++y) {
      for (int x = from.x; x < to.x; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * kSize.x + x) * 4;
        n += rgba[i] + rgba[i + 1] + rgba[i + 2] > 0;
      }
    }
    return n;
  }
  // The frame as the core draws it, with the bodies outlined.
  std::vector<std::uint8_t> Render() {
    if (bodies_ == nullptr) {
      GameObjectCreationInfo info;
      info.core = &GetCore();
      info.drawLayer = rendering::DrawLayer::SceneOverlay;
      auto shapes = std::make_unique<GameObject>("shapes", "shapes", info, 0);
      bodies_ = shapes->GetObjectNode()->AddChild<rendering::Box2dDebugRenderer>();
      bodies_->SetFlags(b2Draw::e_shapeBit);
      GetCore().GetGameObjectList().AddGameObject(std::move(shapes));
      GetCore().GetGameObjectList().HandleObjectChanges();
    }
    bodies_->DrawWorld(GetCore().GetPhysicsWorld().GetWorld(), false);
    GetCore().Render();
    return target_->Pixels();
  }
  void Screenshot(const std::string& name) {
    if (const char* folder = std::getenv("VANTORQ_SCREENSHOT")) {
      target_->WritePpm((std::filesystem::path(folder) / (name + ".ppm")).string());
    }
  }

  std::unique_ptr<test::ReadbackTarget> target_;
  std::unique_ptr<BiotopeScene> scene_;
  rendering::Box2dDebugRenderer* bodies_ = nullptr;  // owned by its object
};

TEST_F(LevelPlay, TheRobotRunsThroughItsFirstMapWithTheCameraFollowing) {
  LoadAndBuild("default");
  const biotope::layout::World& world = scene_->GetWorld();
  GameObject* robot = GlobalObjectRegistry::Get().player.Get();
  ASSERT_NE(robot, nullptr);
  EXPECT_EQ(robot->GetType(), "Actor");

  // The robot stands where the map's Actor object is: the start map, after
  // the entrance, on its ground 256 pixels up.
  const biotope::layout::WorldMap& start = world.maps.at(1);
  ASSERT_EQ(start.path, "assets/maps/start.tmx");
  EXPECT_EQ(RobotPosition(), glm::vec2(start.offset.x + 136, 256));
  Step(30);
  EXPECT_NEAR(RobotPosition().x, start.offset.x + 136.0f, 1.0f);
  EXPECT_NEAR(RobotPosition().y, 256.0f, 2.0f);  // on the ground, not in it

  const glm::vec4 bounds(0.0f, 0.0f, world.length, world.height);
  auto checkView = [&] {
    const glm::vec4 view = GetCore().GetCamera().GetViewRect();
    EXPECT_GE(view.x, bounds.x);
    EXPECT_GE(view.y, bounds.y);
    EXPECT_LE(view.x + view.z, bounds.z);
    EXPECT_LE(view.y + view.w, bounds.w);
    return view;
  };
  const glm::vec4 first = checkView();
  EXPECT_GT(RobotPosition().x, first.x);
  EXPECT_LT(RobotPosition().x, first.x + first.z);

  const std::vector<std::uint8_t> standing = Render();
  Screenshot("level-start");
  // Tiles fill the lower part of the picture, where the ground is.
  EXPECT_GT(Drawn(standing, {0, 0}, {kSize.x, 200}), static_cast<std::size_t>(kSize.x * 150));

  // Run to the right, jumping now and then: up the ramp, out of the pit,
  // over the last step.
  const float end = static_cast<float>(start.offset.x + start.map->width * start.map->tileWidth);
  Act(GameAction::MOVE_RIGHT_START);
  int frames = 0;
  glm::vec4 view = first;
  for (; frames < 1800 && RobotPosition().x < end + 64.0f; ++frames) {
    if (frames % 45 == 0) Act(GameAction::JUMP);
    if (frames % 45 == 20) Act(GameAction::JUMP_STOP);
    Step(1);
    view = checkView();
    // The camera keeps the robot in sight.
    EXPECT_GT(RobotPosition().x, view.x) << frames;
    EXPECT_LT(RobotPosition().x, view.x + view.z) << frames;
  }
  EXPECT_GE(RobotPosition().x, end + 64.0f) << "stuck after " << frames << " frames";
  EXPECT_GT(view.x, first.x + 2000.0f);

  const std::vector<std::uint8_t> running = Render();
  Screenshot("level-run");
  EXPECT_GT(Drawn(running, {0, 0}, {kSize.x, kSize.y}), static_cast<std::size_t>(kSize.x * 100));
}

}  // namespace
}  // namespace vantorq
