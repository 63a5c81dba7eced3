// The chest, the pickups, the robot, the use prompt's outline and floating
// texts drawn by the running core's render pipeline, read back; the skeletons
// are loaded with their textures as a level load loads them, and the bodies'
// outlines are drawn over them by the physics debug drawing. With
// VANTORQ_SCREENSHOT=<file.ppm> the picture is written there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "config/gamedata.h"
#include "core/core.h"
#include "coretestfixture.h"
#include "game/components/graphics/useindicatorcomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/feedbackevents.h"
#include "game/events/useevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/systems/box2ddebug/box2ddebugrenderer.h"
#include "input/mapping/gameactions.h"
#include "physics/bodybuilders.h"
#include "physics/collisionlayers.h"
#include "physics/physicsworld.h"
#include "shapedrawing.h"
#include "shippedskeleton.h"

namespace vantorq {
namespace {

constexpr glm::ivec2 kSize{640, 360};
constexpr glm::vec2 kViewOrigin{0.0f, -40.0f};  // the world's point at the lower left
constexpr float kFrameTime = 1.0f / 60.0f;

class GameplayDraw : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    test::CopyCoreAssets();
    std::filesystem::copy_file(test::SourceDir() / "assets/config/collisiontable.csv",
                               "assets/config/collisiontable.csv",
                               std::filesystem::copy_options::overwrite_existing);
    CollisionFilters::ResetForTests();
    config::globalGamedata.ambientLight = glm::vec3(1.0f);
    mainLoop_->window.size = kSize;
    target_ = std::make_unique<test::ReadbackTarget>(kSize);
    StartCore();
    test::ShippedSkeletonLoad skeletons(GetCore().GetResourceLists(), Ids());
    ASSERT_TRUE(RunUntil([&] { return skeletons.Finished(); }));
    ASSERT_TRUE(skeletons.Succeeded()) << ::testing::PrintToString(skeletons.Errors());
    rendering::CameraView& view = GetCore().GetCamera().GetView();
    view.SetPosition(kViewOrigin + (view.GetPosition() - view.GetScaledOrigin()));
    GetCore().GetCamera().UpdateViewMatrix();
  }
  void TearDown() override {
    GlobalObjectRegistry::Get().player.Reset();
    core_.reset();
    target_.reset();
    config::globalGamedata.ambientLight = glm::vec3(0.0f);
    CollisionFilters::ResetForTests();
    test::CoreTest::TearDown();
  }
  static std::vector<std::string> Ids() {
    std::vector<std::string> ids = test::WorldObjectSkeletonIds();
    ids.push_back("robot");
    return ids;
  }

  GameObject* Create(const std::string& type, glm::vec2 at) {
    EntityCreationData data;
    data.core = &GetCore();
    data.type = type;
    data.position = at;
    return GetCore().GetEntityFactory().CreateAndAddGameObject(data);
  }
  void AddFloor() {
    physics::PhysicsBodySetupData data;
    data.position = {-200.0f, -100.0f};
    data.shapeData = {{0.0f, 0.0f}, {0.0f, 100.0f}, {1200.0f, 100.0f}, {1200.0f, 0.0f}};
    data.fixture = FixtureID::WALL;
    data.collisionLayer = CollisionLayers::Wall;
    b2Body* body = nullptr;
    physics::detail::BuildPolygonBody(GetCore().GetPhysicsWorld(), &body, data);
  }
  // What the core's update runs once the game has started.
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      eventsystem::GlobalEventQueue::DispatchQueuedEvents();
      GetCore().GetPhysicsWorld().Step(kFrameTime, 8, 3);
      GetCore().GetGameObjectList().Update(kFrameTime);
    }
  }

  std::unique_ptr<test::ReadbackTarget> target_;
};

TEST_F(GameplayDraw, TheChestItsPromptOutlineThePickupsAndFloatingTexts) {
  AddFloor();
  GameObject* chest = Create("Chest", {300.0f, 0.0f});
  GameObject* robot = Create("PlayerRobot", {254.0f, 0.0f});
  ASSERT_NE(chest, nullptr);
  ASSERT_NE(robot, nullptr);
  GlobalObjectRegistry::Get().player.Watch(robot);
  const char* pickups[] = {"Coin",         "Coin",          "Coin",
                           "Gem",          "AmmoPackSmall", "AmmoPackLarge",
                           "HealOrbSmall", "HealOrbLarge",  "WeaponShotgun"};
  float x = 420.0f;
  for (const char* type : pickups) {
    ASSERT_NE(Create(type, {x, 10.0f}), nullptr) << type;
    x += 24.0f;
  }
  // The physics debug drawing on an object of its own, over the scene.
  rendering::Box2dDebugRenderer* debug = test::AddShapeDrawing(GetCore());

  Step(10);  // the robot stands at the chest, the pickups lie
  robot->PostEvent(GameActionEvent(GameAction::USE_START));
  Step(16);

  AddDamageOverlayNumber hit;
  hit.damage = 42;
  hit.position = {120.0f, 160.0f};
  hit.color = {240, 27, 91, 255};
  hit.fontSize = 24;
  hit.duration = 1.0f;
  eventsystem::QueueGlobalEvent(hit);
  AddDamageOverlayText text;
  text.text = "+15 scrap";
  text.position = {470.0f, 120.0f};
  text.travel = {0.0f, 100.0f};
  text.fontSize = 18;
  text.duration = 1.5f;
  eventsystem::QueueGlobalEvent(text);
  Step(6);  // 0.37 s of the 0.5 s hold: the outline is nearly closed; the texts rise

  auto* indicator = chest->GetComponent<UseIndicatorComponent>();
  ASSERT_TRUE(indicator->prompt);
  EXPECT_GT(indicator->progress, 0.5f);
  debug->DrawWorld(GetCore().GetPhysicsWorld().GetWorld(), true);
  GetCore().Render();
  const std::vector<std::uint8_t> picture = target_->Pixels();
  if (const char* path = std::getenv("VANTORQ_SCREENSHOT")) target_->WritePpm(path);

  // The outline in its amber, the number in its red, the pickup text white.
  EXPECT_GT(test::CountColour(picture, {237, 174, 81}, 8), 100u);
  EXPECT_GT(test::CountColour(picture, {240, 27, 91}, 8), 20u);
  EXPECT_GT(test::CountColour(picture, {255, 255, 255}, 8), 20u);
}

}  // namespace
}  // namespace vantorq
