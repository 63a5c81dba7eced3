// One game frame with 100 player robots in a room: each with its box body and
// side sensors, contact handler, body-movement events, wall sensor, user
// input, skeleton (the demo robot), gamepad aim, sound object (on the game's
// sound backend) and movement,
// half of them running. The frame is the world step, the object list's update
// and the hand-over of the frame's sound commands, as the game runs them.
//
// BM_RobotsFrame: one frame (target: at most 0.3 ms).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "benchmarktargets.h"
#include "config/configloader.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/mechanics/actor/userinputevents.h"
#include "graphics/systems/spine/spineanimation.h"
#include "headlesscore.h"
#include "resources/core/resourcelist.h"
#include "sound/engine/openalbackend.h"
#include "sound/engine/soundengine.h"
#include "sound/wwisesound.h"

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

// The demo robot's skeleton, without textures.
std::unique_ptr<rendering::SpineAnimationLoadData> ReadRobotSkeleton() {
  spine::AtlasHooks hooks;
  hooks.createTexture = [](spine::AtlasPage&, const std::string&) {};
  hooks.disposeTexture = [](spine::AtlasPage&) {};
  const std::string folder = "assets/animations/robot";
  auto data = std::make_unique<rendering::SpineAnimationLoadData>();
  data->atlas =
      spine::Atlas::Read(ReadWhole(folder + "/robot.atlas"), "robot.atlas", folder, hooks);
  data->skeletonData =
      spine::SkeletonData::Read(ReadWhole(folder + "/robot.anim"), "robot.anim", *data->atlas);
  data->stateData = std::make_unique<spine::AnimationStateData>(*data->skeletonData);
  return data;
}

// The headless core with the sound layer that the robots' sound objects play
// through, and the resource lists holding the robot's skeleton.
class SoundCore : public bench::HeadlessCore {
 public:
  SoundCore() : lists_(std::make_unique<ResourceLists>()) {
    lists_->spineAnimations.Add("robot", ReadRobotSkeleton());
  }
  // The objects go before the sound layer and the skeleton.
  ~SoundCore() { GetGameObjectList().Clear(); }
  WWiseSound& GetSound() override {
    if (!sound_) sound_ = std::make_unique<WWiseSound>();
    return *sound_;
  }
  ResourceLists& GetResourceLists() override { return *lists_; }

 private:
  std::unique_ptr<ResourceLists> lists_;
  std::unique_ptr<WWiseSound> sound_;
};

PropertyMap RobotBody() {
  return bench::BodyProperties("Actor", "<(0, 0), (0, 112), (48, 112), (48, 0)>", "ACTOR", "Actor");
}

PropertyMap RobotMovement() {
  return {{"jumpEffect", ""},      {"doubleJumpEffect", ""},  {"slideEffect", ""},
          {"walljumpEffect", ""},  {"landEffect", ""},        {"dashEffect", ""},
          {"slideBone", "torso"},  {"walljumpBone", "head"},  {"moveSpeed", "6"},
          {"jumpHeight", "3"},     {"acceleration", "0.15"},  {"deacceleration", "0.1"},
          {"airControl", "1"},     {"backMoveFactor", "0.5"}, {"dashSpeed", "20"},
          {"dashDistance", "320"}, {"dashCooldown", "1"}};
}

const auto kRobotsFrame = bench::Target::TimeAtMostMs("robots_frame", 0.3);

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
    // Bodies that set their own gravity read the world's from the config.
    config::GetValue("game.cvar.gravity") = DataValue(-43.0f);
    SoundCore core;
    // A room 40 x 12 m.
    core.AddWall({-64.0f, -64.0f, 2688.0f, 64.0f});
    core.AddWall({-64.0f, 768.0f, 2688.0f, 64.0f});
    core.AddWall({-64.0f, 0.0f, 64.0f, 768.0f});
    core.AddWall({2560.0f, 0.0f, 64.0f, 768.0f});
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
        {"@SoundObjectComponent",
         {{"createEvent", ""},
          {"destroyEvent", ""},
          {"setSwitches", "{}"},
          {"entityType", ""},
          {"stopAllOnDestroy", "false"}}},
        {"@ActorMovementComponent", RobotMovement()}};
    std::vector<GameObject*> robots;
    for (int i = 0; i < kRobots; ++i) {
      robots.push_back(core.Spawn(
          components,
          {64.0f + static_cast<float>(i % 20) * 120.0f, static_cast<float>(i / 20) * 8.0f},
          rendering::DrawLayer::Actor));
      core.GetGameObjectList().HandleObjectChanges();
    }
    // Half of them run; all have landed before the timing starts.
    for (int i = 0; i < kRobots; i += 2) {
      robots[static_cast<std::size_t>(i)]->PostEvent(GameActionEvent(i % 4 == 0 ? 0 : 2));
    }
    // One frame as the game runs it: the core's frame, then the hand-over of
    // the frame's sound commands.
    const auto frame = [&core] {
      core.Frame(kFrameTime);
      soundengine::GetBackend().RenderAudio(false);
    };
    for (int i = 0; i < 60; ++i) frame();

    for (auto _ : state) frame();
  }
  soundengine::ReplaceBackend(std::move(previous));
  // bench.sh takes the figure from the run's real time.
  kRobotsFrame.ReportTime(state);
}
BENCHMARK(BM_RobotsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq
