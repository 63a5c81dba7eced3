/*
 * Sets up a real core on a fake main loop and drives it frame by frame. SetUp prepares the folder,
 * the configuration and the main loop but no core, so a test can still change settings before
 * CreateCore, StartCore or StartGame. The two start helpers run frames through RunUntil until the
 * core reports the stage they wait for. Configuration, command line values and the event queue are
 * global, which is why SetUp resets or drains them for each test.
 */
#include "coretestfixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/platform/commandline.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "config/gamedata.h"
#include "coreinterface/startupbarrier.h"
#include "eventsystem/eventqueue.h"
#include "gamestate/globalgamestate.h"

namespace vantorq::test {

namespace fs = std::filesystem;

namespace {
// Gives an empty reading for every joystick, so pads plugged into the machine cannot disturb a
// test.
class NoJoysticks : public JoystickSource {
 public:
  void Read(int, JoystickReading& reading) override { reading = {}; }
};
}  // namespace

FakeWindow::FakeWindow()
    : poller([this](SystemEvent& event) { pushed.push_back(event); },
             std::make_unique<NoJoysticks>()) {}

// Targets are relative to the current folder, so the working folder must be in place first. The
// copy calls take no error code: a missing source file throws. Existing files are overwritten,
// which lets a fixture call this again.
void CopyCoreAssets() {
  for (const char* file :
       {"assets/common/fonts/vector/cubicfive10.ttf", "assets/common/fonts/bitmap/TEST.fnt",
        "assets/common/fonts/bitmap/TEST_0.png", "assets/textures/atlantes/common.atlas",
        "assets/textures/atlantes/common.png", "assets/common/shader/default.glsl",
        "assets/config/weapons.toml", "assets/config/progress.toml",
        "assets/config/spawntable.toml", "assets/config/effects.toml"}) {
    // copy_file does not create missing parent folders.
    fs::create_directories(fs::path(file).parent_path());
    fs::copy_file(SourceDir() / file, file, fs::copy_options::overwrite_existing);
  }
  // The interface page with its styles and scripts.
  fs::create_directories("assets/common/gui");
  fs::copy(SourceDir() / "assets/common/gui", "assets/common/gui",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The worlds with their maps, tilesets and what the maps' entities show:
  // the main menu builds its world as soon as it runs.
  for (const char* folder : {"assets/maps", "assets/textures", "assets/resourcegroups",
                             "assets/animations", "assets/particles"}) {
    fs::create_directories(folder);
    fs::copy(SourceDir() / folder, folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  fs::copy_file(SourceDir() / "assets/config/world.toml", "assets/config/world.toml",
                fs::copy_options::overwrite_existing);
  fs::copy_file(SourceDir() / "assets/config/collisiontable.csv",
                "assets/config/collisiontable.csv", fs::copy_options::overwrite_existing);
  // The entity definitions with every file they require.
  fs::create_directories("assets/config/entity");
  fs::copy(SourceDir() / "assets/config/entity", "assets/config/entity",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void CoreTest::SetUp() {
  workdir_ = std::make_unique<TempWorkdir>();
  CopyCoreAssets();
  // The defaults must be back before UpdateGlobalGamedata, or values left by an earlier test could
  // enter the run's data.
  config::detail::ResetToDefaults(config::LiveConfig);
  // As the game does before it builds anything: what is built reads the
  // run's difficulty.
  config::UpdateGlobalGamedata();
  config::commandLineValues[config::option::kEntityFile] = "main.vscm";
  config::commandLineValues[config::option::kInterfaceFile] = "interfaces.vscm";
  // Nothing queued by an earlier test reaches this core.
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  mainLoop_ = std::make_unique<FakeMainLoop>();
}

void CoreTest::TearDown() {
  // The core goes first because it was given a plain pointer to the main loop. Events still queued
  // are then dispatched with no core left, so they do not reach the next test.
  core_.reset();
  mainLoop_.reset();
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  workdir_.reset();
}

void CoreTest::CreateCore() { core_ = std::make_unique<Core>(mainLoop_.get()); }

void CoreTest::StartCore() {
  // A core the test has already built with CreateCore is kept.
  if (!core_) CreateCore();
  ASSERT_TRUE(RunUntil([this] { return !core_->GetStartupBarrier().IsEmpty(); }));
}

void CoreTest::StartGame() {
  StartCore();
  ASSERT_TRUE(RunUntil([this] { return core_->GetGlobalGameState().GetStartCount() > 0; }));
}

void CoreTest::Frame(float dt) {
  // Global events go out after the frame has begun and before the input stage and Update, so what
  // they change is seen in the same frame.
  core_->OnFrameBegin();
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  core_->OnInputProcessed();
  core_->Update(dt);
  core_->Render();
  core_->OnFrameEnd();
}

bool CoreTest::RunUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The condition is tested first, so one that already holds costs no frame. Real time passes in
  // the sleep while game time stands still at dt 0; after 60 seconds the result is false, which
  // the start helpers turn into a failure.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Frame(0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vantorq::test
