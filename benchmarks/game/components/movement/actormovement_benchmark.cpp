// One game frame with 100 player robots in a room: each with its box body and
// side sensors, contact handler, body-movement events, wall sensor, user
// input, skeleton (the demo robot), gamepad aim, sound object (on the game's
// sound backend) and movement,
// half of them running. The frame is the world step, the object list's update
// and the hand-over of the frame's sound commands, as the game runs them.
//
// BM_RobotsFrame: one frame (target: at most 0.3 ms).

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/configloader.h"
#include "core/coreinterface.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/entityfactory/componentfactory.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/mechanics/actor/userinputevents.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/systems/spine/spineanimation.h"
#include "input/systemeventqueue.h"
#include "physics/bodybuilders.h"
#include "physics/physicsworld.h"
#include "sound/engine/openalbackend.h"
#include "sound/engine/soundengine.h"

namespace vantorq {
namespace {

constexpr int kRobots = 100;
constexpr float kFrameTime = 1.0f / 60.0f;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the robots reach: the physics world, the camera, the system event queue.
class BenchCore : public CoreInterface {
 public:
  BenchCore()
      : camera_(std::make_unique<rendering::DefaultCameraView>(glm::vec2(0, 0),
                                                               glm::vec2(1280, 720), 1.0f)) {
    config::GetValue("game.cvar.gravity") = DataValue(-43.0f);
    world_ = std::make_unique<physics::PhysicsWorld>(0.0f, -43.0f);
    list_ = std::make_unique<GameObjectList>(this);
  }
  ~BenchCore() {
    list_->Clear();
    list_.reset();
    for (b2Body* wall : walls_) world_->DestroyBody(wall);
    world_.reset();
  }

  void AddWall(glm::vec2 min, glm::vec2 size) {
    physics::PhysicsBodySetupData data;
    data.position = min;
    data.shapeData = {{0.0f, 0.0f}, {0.0f, size.y}, {size.x, size.y}, {size.x, 0.0f}};
    data.fixture = FixtureID::WALL;
    data.collisionLayer = CollisionLayers::Wall;
    b2Body* body = nullptr;
    physics::detail::BuildPolygonBody(*world_, &body, data);
    walls_.push_back(body);
  }

  void Spawn(const std::vector<std::pair<std::string, PropertyMap>>& components, glm::vec2 at) {
    GameObjectCreationInfo info;
    info.core = this;
    info.drawLayer = rendering::DrawLayer::Actor;
    info.position = at;
    auto object = std::make_unique<GameObject>("robot", "robot", info, 0);
    const ObjectShape noShape;
    for (const auto& [key, properties] : components) {
      ComponentCreationData data;
      data.core = this;
      data.gameObject = object.get();
      data.transform = object->GetTransform();
      data.objectNode = object->GetObjectNode();
      data.drawLayer = info.drawLayer;
      data.properties = &properties;
      data.componentName = &key;
      data.shape = &noShape;
      object->AddComponent(ComponentFactory::CreateComponent_(data));
    }
    object->OnComponentsCreated();
    objects_.push_back(object.get());
    list_->AddGameObject(std::move(object));
    list_->HandleObjectChanges();
  }

  void Frame() {
    world_->Step(kFrameTime, 8, 3);
    list_->Update(kFrameTime);
    // The game hands the frame's sound commands over once per frame.
    soundengine::GetBackend().RenderAudio(false);
  }
  const std::vector<GameObject*>& Objects() const { return objects_; }

  ResourceLists& GetResourceLists() override { std::abort(); }
  rendering::Camera& GetCamera() override { return camera_; }
  CefGuiInterface& GetGui() override { std::abort(); }
  physics::PhysicsWorld& GetPhysicsWorld() override { return *world_; }
  GameObjectList& GetGameObjectList() override { return *list_; }
  CursorList& GetCursorList() override { std::abort(); }
  MainLoopInterface* GetMainLoop() override { return nullptr; }
  SystemEventQueue& GetSystemEventQueue() override { return queue_; }
  WindowInterface* GetWindow() override { return nullptr; }
  WWiseSound& GetSound() override { std::abort(); }
  rendering::RenderPipeline& GetRenderPipeline() override { std::abort(); }
  StartupBarrier& GetStartupBarrier() override { std::abort(); }
  const WorldInfo& GetWorldInfo() const override { std::abort(); }
  void SetWorldInfo(const WorldInfo&) override {}
  GlobalGameState& GetGlobalGameState() override { std::abort(); }
  tasksystem::TaskScheduler& GetTaskScheduler() override { std::abort(); }
  std::unique_ptr<AreaIndex>& GetAreaIndex() override { std::abort(); }
  glm::ivec2 GetWindowSize() override { return {1280, 720}; }
  eventsystem::GlobalEventQueue& GetEventQueue() override { std::abort(); }
  EntityFactory& GetEntityFactory() override { std::abort(); }
  void SetTimeScale(float) override {}
  float GetTimeScale() const override { return 1.0f; }
  float GetGameTime() const override { return 0.0f; }

 private:
  SystemEventQueue queue_;
  rendering::Camera camera_;
  std::unique_ptr<physics::PhysicsWorld> world_;
  std::unique_ptr<GameObjectList> list_;
  std::vector<b2Body*> walls_;
  std::vector<GameObject*> objects_;
};

// The demo robot's skeleton, without textures.
struct RobotSkeleton {
  RobotSkeleton() {
    spine::AtlasHooks hooks;
    hooks.createTexture = [](spine::AtlasPage&, const std::string&) {};
    hooks.disposeTexture = [](spine::AtlasPage&) {};
    const std::string folder = "assets/animations/robot";
    data.atlas =
        spine::Atlas::Read(ReadWhole(folder + "/robot.atlas"), "robot.atlas", folder, hooks);
    data.skeletonData =
        spine::SkeletonData::Read(ReadWhole(folder + "/robot.json"), "robot.json", *data.atlas);
    data.stateData = std::make_unique<spine::AnimationStateData>(*data.skeletonData);
    spineanimations::Register("robot", &data);
  }
  ~RobotSkeleton() { spineanimations::Unregister("robot"); }
  rendering::SpineAnimationLoadData data;
};

PropertyMap RobotBody() {
  return {{"kickTimeout", "0"},
          {"updateFromGameTransform", "false"},
          {"type", "Actor"},
          {"shapeData", "<(0, 0), (0, 112), (48, 112), (48, 0)>"},
          {"radius", "10"},
          {"fixture", "ACTOR"},
          {"collisionLayer", "Actor"},
          {"asSensor", "false"},
          {"sensorFixture", "UNUSED"},
          {"sensorCollisionLayer", "Unused"},
          {"bodyType", "b2_dynamicBody"},
          {"allowSleep", "true"},
          {"gravityScale", "1"},
          {"linearDamping", "0"},
          {"angularDamping", "0"},
          {"fixedRotation", "true"},
          {"bullet", "false"},
          {"restitution", "0"},
          {"density", "1"},
          {"friction", "0"},
          {"setGravity", "0"}};
}

PropertyMap RobotMovement() {
  return {{"jumpEffect", ""},      {"doubleJumpEffect", ""},  {"slideEffect", ""},
          {"walljumpEffect", ""},  {"landEffect", ""},        {"dashEffect", ""},
          {"slideBone", "torso"},  {"walljumpBone", "head"},  {"moveSpeed", "6"},
          {"jumpHeight", "3"},     {"acceleration", "0.15"},  {"deacceleration", "0.1"},
          {"airControl", "1"},     {"backMoveFactor", "0.5"}, {"dashSpeed", "20"},
          {"dashDistance", "320"}, {"dashCooldown", "1"}};
}

void BM_RobotsFrame(benchmark::State& state) {
  // The game's own backend; without an audio device it runs silent.
  auto backend = std::make_unique<soundengine::OpenALBackend>();
  for (soundengine::Module module :
       {soundengine::Module::kMemoryManager, soundengine::Module::kStreamManager,
        soundengine::Module::kStreamDevice, soundengine::Module::kSoundEngine}) {
    backend->Start(module);
  }
  auto previous = soundengine::ReplaceBackend(std::move(backend));
  {
    RobotSkeleton skeleton;
    BenchCore core;
    // A room 40 x 12 m.
    core.AddWall({-64.0f, -64.0f}, {2688.0f, 64.0f});
    core.AddWall({-64.0f, 768.0f}, {2688.0f, 64.0f});
    core.AddWall({-64.0f, 0.0f}, {64.0f, 768.0f});
    core.AddWall({2560.0f, 0.0f}, {64.0f, 768.0f});
    const std::vector<std::pair<std::string, PropertyMap>> components = {
        {"@PhysicsBodyComponent", RobotBody()},
        {"@PhysicsContactHandler", {}},
        {"@BodyMovementEventGeneratorComponent", {}},
        {"@WallSensorEventComponent", {}},
        {"@UserInputComponent", {}},
        {"@SpineGraphicsComponent",
         {{"skin", "default"},
          {"animation", "idle"},
          {"resourceId", "robot"},
          {"loop", "true"},
          {"color", "(255, 255, 255, 255)"},
          {"lightInfluence", "1"},
          {"drawBones", "false"},
          {"skipMixList", "<>"},
          {"defaultMix", "0.1"}}},
        {"@GamePadAimComponent", {{"shoulderBone", "arm_front"}}},
        {"@SoundObjectComponent", {}},
        {"@ActorMovementComponent", RobotMovement()}};
    for (int i = 0; i < kRobots; ++i) {
      core.Spawn(components,
                 {64.0f + static_cast<float>(i % 20) * 120.0f, static_cast<float>(i / 20) * 8.0f});
    }
    // Half of them run; all have landed before the timing starts.
    for (int i = 0; i < kRobots; i += 2) {
      core.Objects()[static_cast<std::size_t>(i)]->PostEvent(GameActionEvent(i % 4 == 0 ? 0 : 2));
    }
    for (int frame = 0; frame < 60; ++frame) core.Frame();

    for (auto _ : state) core.Frame();
  }
  soundengine::ReplaceBackend(std::move(previous));
  // bench.sh reads the bound and takes the figure from the run's real time.
  state.counters["want_max_ms_robots_frame"] = 0.3;
}
BENCHMARK(BM_RobotsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq
