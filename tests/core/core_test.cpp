#include <box2d/box2d.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/platform/commandline.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "coreinterface/startupbarrier.h"
#include "coretestfixture.h"
#include "errorchain.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/statrecords.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/drops/spawntable.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "game/mechanics/progress/progress.h"
#include "game/world/areaindex.h"
#include "gamestate/globalgamestate.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "gui/cefgui/cefgui.h"
#include "physics/physicsworld.h"
#include "resources/batchloader.h"
#include "resources/core/resourcelist.h"

namespace vantorq {
namespace {

// The core builds its font and atlas textures under a real context.
[[maybe_unused]] auto* const glEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

namespace fs = std::filesystem;

// Remembers the time steps its object was updated with.
class StepRecorder : public GameComponent<StepRecorder> {
 public:
  using GameComponent<StepRecorder>::GameComponent;
  void Update(float dt) override { steps.push_back(dt); }
  std::vector<float> steps;
};

class CoreUpdate : public test::CoreTest {
 protected:
  // A falling body and an object whose component records its steps.
  void AddProbes() {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    body_ = GetCore().GetPhysicsWorld().GetWorld().CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    body_->CreateFixture(&circle, 1.0f);
    GameObjectCreationInfo info;
    info.core = &GetCore();
    info.drawLayer = rendering::DrawLayer::Actor;
    info.objectId = 1000;
    info.updateGroup = GameObjectUpdateGroup::Always;
    auto object = std::make_unique<GameObject>("probe", "probe", info, 0);
    ComponentCreationData data;
    data.core = &GetCore();
    data.gameObject = object.get();
    auto recorder = std::make_unique<StepRecorder>(data);
    recorder_ = recorder.get();
    object->AddComponent(std::move(recorder));
    GetCore().GetGameObjectList().AddGameObject(std::move(object));
    Frame(0.0f);  // the object joins the list
    recorder_->steps.clear();
  }

  float Gravity() { return GetCore().GetPhysicsWorld().GetWorld().GetGravity().y; }

  b2Body* body_ = nullptr;
  StepRecorder* recorder_ = nullptr;
};

struct ClockCase {
  const char* name;
  float dt;
  float timeScale;
  float gameStep;     // game time and game objects
  float physicsStep;  // the world
};

class CoreClock : public CoreUpdate, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(CoreClock, AdvancesGameTimeObjectsAndPhysicsByTheScaledStep) {
  const ClockCase c = GetParam();
  StartGame();
  AddProbes();
  GetCore().SetTimeScale(c.timeScale);
  const float before = GetCore().GetGameTime();
  Frame(c.dt);
  EXPECT_NEAR(GetCore().GetGameTime() - before, c.gameStep, 1e-6f);
  ASSERT_EQ(recorder_->steps.size(), 1u);
  EXPECT_NEAR(recorder_->steps[0], c.gameStep, 1e-6f);
  // One step of the semi-implicit integrator: v = g * h.
  EXPECT_NEAR(body_->GetLinearVelocity().y, Gravity() * c.physicsStep, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Steps, CoreClock,
                         ::testing::Values(ClockCase{"Plain", 0.016f, 1.0f, 0.016f, 0.016f},
                                           ClockCase{"ScaledPhysicsCapped", 0.05f, 3.0f, 0.15f,
                                                     0.1f},
                                           ClockCase{"ScaledBelowCap", 0.05f, 2.0f, 0.1f, 0.1f},
                                           ClockCase{"SlowMotion", 0.04f, 0.5f, 0.02f, 0.02f},
                                           ClockCase{"Stopped", 0.05f, 0.0f, 0.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreUpdate, StandsStillWhileABlockerIsHeldAndStartsTheGameStatesOnce) {
  CreateCore();
  // Before the core has started, nothing holds the barrier: the clock runs.
  Frame(0.01f);
  EXPECT_NEAR(GetCore().GetGameTime(), 0.01f, 1e-6f);

  test::LogCapture log;
  StartCore();
  EXPECT_TRUE(log.Contains("[core] startup complete"));
  EXPECT_EQ(GetCore().GetGlobalGameState().GetStartCount(), 0);
  const float frozen = GetCore().GetGameTime();
  // Held by the interface page until it has loaded; a blocker of our own
  // keeps it held after that.
  auto ours = GetCore().GetStartupBarrier().AddBlocker("test");
  test::FrameStageRecorder stages(GetCore().GetSystemEventQueue());
  Frame(0.02f);
  Frame(0.02f);
  EXPECT_EQ(GetCore().GetGameTime(), frozen);
  EXPECT_EQ(stages.stages, (std::vector<std::int32_t>{0, 1, 9, 10, 11, 0, 1, 9, 10, 11}));
  EXPECT_TRUE(log.Contains("[cef] interface loaded"));
  EXPECT_EQ(GetCore().GetGlobalGameState().GetStartCount(), 0);

  ours.Release();
  EXPECT_EQ(GetCore().GetGlobalGameState().GetStartCount(), 1);
  Frame(0.02f);
  EXPECT_NEAR(GetCore().GetGameTime() - frozen, 0.02f, 1e-6f);

  // Releasing again, or any id, never starts the game states a second time.
  ours.Release();
  GetCore().GetStartupBarrier().RemoveBlocker(4242);
  GetCore().GetStartupBarrier().AddBlocker("again").Release();
  EXPECT_EQ(GetCore().GetGlobalGameState().GetStartCount(), 1);
}

TEST_F(CoreUpdate, FrameStagesComeInOrder) {
  StartGame();
  test::FrameStageRecorder stages(GetCore().GetSystemEventQueue());
  Frame(0.016f);
  EXPECT_EQ(stages.stages, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(CoreUpdate, ATimeScaleSetBeforePhysicsCountsForTheRestOfTheFrame) {
  StartGame();
  AddProbes();
  test::FrameStageRecorder stages(GetCore().GetSystemEventQueue());
  stages.onStage = [&](std::int32_t code) {
    if (code == 2) GetCore().SetTimeScale(2.0f);
  };
  Frame(0.01f);
  // The clock took the old scale; the world and the objects the new one.
  EXPECT_NEAR(GetCore().GetGameTime(), 0.01f, 1e-6f);
  EXPECT_NEAR(recorder_->steps.at(0), 0.02f, 1e-6f);
  EXPECT_NEAR(body_->GetLinearVelocity().y, Gravity() * 0.02f, 1e-4f);
}

TEST_F(CoreUpdate, CommonStatsChangesSetTheTimeScale) {
  StartGame();
  statsystem::GlobalCommonStats common;
  common.timeScale = 0.25f;
  eventsystem::QueueGlobalEvent(StatsChangedEvent::Make(statsystem::StatsKind::Common, common));
  statsystem::GlobalEnemyScalingStats enemy;
  enemy.damage = 7.0f;  // the second field: must not be taken for a time scale
  eventsystem::QueueGlobalEvent(
      StatsChangedEvent::Make(statsystem::StatsKind::EnemyScaling, enemy));
  Frame(0.0f);
  EXPECT_FLOAT_EQ(GetCore().GetTimeScale(), 0.25f);
}

TEST_F(CoreUpdate, TheGlobalStatHoldersReachTheCore) {
  StartGame();
  {
    // A paused game (the focus pause) slows the core's clock.
    statsystem::TimeScaleOverride pause(0.005f);
    pause.SetEnabled(true);
    Frame(0.0f);
    EXPECT_FLOAT_EQ(GetCore().GetTimeScale(), 0.005f);
  }
  Frame(0.0f);
  EXPECT_FLOAT_EQ(GetCore().GetTimeScale(), 1.0f);
}

// Counts the progress-upgrade records announced on the global queue.
struct ProgressRecordCounter {
  void OnStatsChanged(const StatsChangedEvent& event) {
    if (event.statsKind == statsystem::StatsKind::ProgressUpgrade) {
      ++count;
    }
  }
  int count = 0;
};

TEST_F(CoreUpdate, ProgressChangesRecomputeTheUpgradeStatsAfterTheStart) {
  ProgressRecordCounter counter;
  auto connection =
      eventsystem::GlobalEventQueue::Connect(&counter, &ProgressRecordCounter::OnStatsChanged);
  StartGame();
  Frame(0.0f);
  const int afterStart = counter.count;
  EXPECT_GE(afterStart, 1);  // the start computes them once
  NotifyProgressUpdate bought;
  bought.upgradeId = "game.cvar.progress.utility.max_health";
  bought.value = 1;
  eventsystem::QueueGlobalEvent(bought);
  Frame(0.0f);  // the handler runs and announces the new record
  Frame(0.0f);  // which the next dispatch delivers
  EXPECT_EQ(counter.count, afterStart + 1);
}

// The start-up reads the progress table (the progress stats need it), the
// other tables load when they are first used; nothing about them is wrong
// with the shipped files.
TEST_F(CoreUpdate, StartCoreLoadsTheShippedTablesItUsesWithoutAWarning) {
  GlobalWeapons::ResetForTests();
  GlobalProgress::ResetForTests();
  GlobalSpawnTable::ResetForTests();
  effectsystem::EffectFactory::Instance().ResetForTests();
  test::LogCapture log;
  StartGame();
  EXPECT_TRUE(effectsystem::EffectFactory::Instance().FindDefinition("stun"));
  EXPECT_TRUE(GlobalProgress::Instance().count("game.cvar.progress.utility.max_health"));
  EXPECT_TRUE(GlobalWeapons::Instance().weapons.count("pistol"));
  EXPECT_TRUE(GlobalSpawnTable::Instance().count("chest_common"));
  for (const auto& record : log.Records()) {
    if (record.level < logging::kWarn) continue;
    for (const char* text : {"[core]", "[progress]", "defintions", "invalid upgrade id"}) {
      EXPECT_EQ(record.message.find(text), std::string::npos) << record.message;
    }
  }
}

// The weapon, drop and effect tables load at their first use, not at the
// start, and empty ones load without a word; an upgrade looked up in an empty
// progress file is the one thing named, as any unknown upgrade is.
TEST_F(CoreUpdate, DataTablesAreReadAtTheirFirstUseAndEmptyOnesQuietly) {
  for (const char* name : {"weapons.toml", "effects.toml", "spawntable.toml", "progress.toml"}) {
    std::ofstream(fs::path("assets/config") / name, std::ios::trunc) << "# nothing yet\n";
  }
  GlobalWeapons::ResetForTests();
  GlobalProgress::ResetForTests();
  GlobalSpawnTable::ResetForTests();
  effectsystem::EffectFactory::Instance().ResetForTests();
  test::LogCapture log;
  StartCore();
  EXPECT_FALSE(log.Contains("[core] data tables"));
  EXPECT_TRUE(GlobalWeapons::Instance().weapons.empty());
  EXPECT_TRUE(GlobalSpawnTable::Instance().empty());
  EXPECT_TRUE(effectsystem::EffectFactory::Instance().Definitions().empty());
  EXPECT_TRUE(GlobalProgress::Instance().empty());
  const std::string upgrade = "game.cvar.progress.utility.max_health";
  progress::GetValue(upgrade);
  std::vector<std::string> warnings;
  for (const std::string& warning : log.MessagesAtLevel(logging::kWarn)) {
    if (warning.find("[data]") != std::string::npos || warning.find(upgrade) != std::string::npos) {
      warnings.push_back(warning);
    }
  }
  // Read at the start (the utility upgrades) and once more here.
  ASSERT_FALSE(warnings.empty());
  for (const std::string& warning : warnings) {
    EXPECT_EQ(warning, "invalid upgrade id '" + upgrade + "'");
  }
  GlobalWeapons::ResetForTests();
  GlobalProgress::ResetForTests();
  GlobalSpawnTable::ResetForTests();
  effectsystem::EffectFactory::Instance().ResetForTests();
}

TEST_F(CoreUpdate, StartCoreBuildsTheSystemObjectsAndSetsGravity) {
  config::GetValue("game.cvar.gravity") = DataValue(-20.0f);
  StartGame();
  EXPECT_FLOAT_EQ(Gravity(), -20.0f);
  EXPECT_EQ(GetCore().GetEntityFactory().GetEntityFile(),
            fs::path("assets/config/entity/main.vscm"));
  const auto& objects = GetCore().GetGameObjectList().GetObjects();
  ASSERT_EQ(objects.size(), 14u);
  const std::vector<std::string> names = {"<gui_drawer>",
                                          "<screenflash_handler>",
                                          "<screenshake_handler>",
                                          "<camerazoom_handler>",
                                          "<debug_gui>",
                                          "<damage_numbers>",
                                          "<ambient_handler>",
                                          "<global_sound_handler>",
                                          "<global_healthbar_handler>",
                                          "<box2d_debug>",
                                          "<gameobject_debug_drawing>",
                                          "<key_indicator>",
                                          "<debug_controls>",
                                          "<global_debug_overlay>"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(objects[i]->GetName(), names[i]);
    EXPECT_EQ(objects[i]->GetType(), "<system>");
    EXPECT_EQ(objects[i]->GetPersistent(), 1);
    EXPECT_EQ(objects[i]->GetUpdateGroup(), GameObjectUpdateGroup::Always);
    EXPECT_EQ(objects[i]->GetObjectId(), static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(objects[0]->GetDrawLayer(), rendering::DrawLayer::GUI);
  EXPECT_EQ(static_cast<int>(objects[2]->GetDrawLayer()), 70);
  ASSERT_EQ(objects[11]->GetComponents().size(), 2u);
  EXPECT_EQ(ComponentFactory::GetComponentName(objects[11]->GetComponents()[0]->GetClassId()),
            "UserInputComponent");
  EXPECT_EQ(ComponentFactory::GetComponentName(objects[11]->GetComponents()[1]->GetClassId()),
            "InputIndicatorComponent");
  const auto& registry = GlobalObjectRegistry::Get().objects;
  const std::map<std::uint32_t, std::size_t> ids = {{0, 13}, {1, 12}, {2, 9}, {3, 10},
                                                    {4, 0},  {5, 1},  {6, 2}, {7, 3}};
  for (const auto& [id, index] : ids) EXPECT_EQ(registry.at(id), objects[index].get()) << id;
}

TEST_F(CoreUpdate, TheEntityFileComesFromTheCommandLine) {
  config::commandLineValues[config::option::kEntityFile] = "other.vscm";
  workdir_->WriteFile("assets/config/entity/other.vscm", "");
  StartCore();
  EXPECT_EQ(GetCore().GetEntityFactory().GetEntityFile(),
            fs::path("assets/config/entity/other.vscm"));
}

TEST_F(CoreUpdate, AMissingCoreResourceEndsTheStartWithItsName) {
  // The atlas's sheet is missing: the atlas load fails and the core stops.
  fs::remove("assets/textures/atlantes/common.png");
  CreateCore();
  try {
    RunUntil([] { return false; });
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.GetMessage(),
              "[core] missing core resource 'texture.atlas.common' at "
              "'assets/textures/atlantes/common.atlas'");
  }
  EXPECT_TRUE(GetCore().GetStartupBarrier().IsEmpty());
}

TEST_F(CoreUpdate, AMissingCoreAtlasFileEndsTheStartNamingTheFile) {
  // The atlas is read when its load starts: the reader's error goes out of
  // the batch's start as it is, before any item reports.
  fs::remove("assets/textures/atlantes/common.atlas");
  const std::vector<std::string> chain = test::ErrorChainOf([this] { CreateCore(); });
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(
      chain[0].rfind("unable to open file for reading 'assets/textures/atlantes/common.atlas'", 0),
      0u)
      << chain[0];
}

// A broken image under the core atlas: the start ends with the core's own
// message; the decoder's reason, naming the image, is in the log.
TEST_F(CoreUpdate, ABrokenCoreAtlasImageEndsTheStartWithTheCoreMessage) {
  {
    std::ofstream png("assets/textures/atlantes/common.png", std::ios::binary | std::ios::trunc);
    png << "\x89PNG\r\n\x1a\n broken";
  }
  test::LogCapture log;
  const std::vector<std::string> chain = test::ErrorChainOf([this] { StartCore(); });
  EXPECT_EQ(chain, std::vector<std::string>{"[core] missing core resource 'texture.atlas.common' "
                                            "at 'assets/textures/atlantes/common.atlas'"});
  EXPECT_EQ(log.Count("can't load image [path: 'assets/textures/atlantes/common.png', reason: '"),
            1u);
}

TEST_F(CoreUpdate, CoreResourcesAreInTheirLists) {
  test::LogCapture log;
  StartCore();
  auto& lists = GetCore().GetResourceLists();
  EXPECT_NO_THROW(lists.fonts.GetId("font.vector.damagenumbers"));
  const TextureAtlas& atlas = lists.atlases.GetId("texture.atlas.common");
  ASSERT_EQ(atlas.pages.size(), 1u);
  EXPECT_EQ(atlas.pages[0].texture, &lists.textures.GetId("assets/textures/atlantes/common.png"));
  EXPECT_EQ(atlas.pages[0].texture->size, glm::ivec2(256, 272));
  EXPECT_EQ(TextureAtlas::GetFrame(atlas.pages[0], "white").size, glm::ivec2(16, 16));
  // The image of damage taken, for the screen overlays.
  EXPECT_EQ(TextureAtlas::GetFrame(atlas.pages[0], "dmg_overlay.png").size, glm::ivec2(128, 128));
  // The key sheet the game's F1 shows over the whole screen.
  EXPECT_EQ(TextureAtlas::GetFrame(atlas.pages[0], "key_sheet_ingame.png").size,
            glm::ivec2(256, 144));
  EXPECT_EQ(lists.ActiveRunnerCount(), 0u);
  // The batch reports only its end: the core's one record is its start.
  std::vector<std::string> coreRecords;
  for (const auto& record : log.Records()) {
    if (fs::path(record.file).filename() == "core.cpp") coreRecords.push_back(record.message);
  }
  EXPECT_EQ(coreRecords, std::vector<std::string>{"[core] startup complete"});
}

TEST_F(CoreUpdate, AResizeReachesCameraAndInterfaceBeforeAnyHandler) {
  StartGame();
  struct Probe : SystemEventHandler {
    Probe(Core& core) : SystemEventHandler(core.GetSystemEventQueue(), 100), core(core) {}
    void OnSystemEvent(SystemEvent& event) override {
      if (!event.Is(SystemEventType::FramebufferSize)) return;
      viewSize = core.GetCamera().GetView().GetSize();
      guiWidth = static_cast<CefGui&>(core.GetGui()).GetWidth();
    }
    Core& core;
    glm::vec2 viewSize{0.0f, 0.0f};
    unsigned guiWidth = 0;
  } probe(GetCore());
  EXPECT_EQ(GetCore().GetCamera().GetView().GetSize(), glm::vec2(1280.0f, 720.0f));
  SystemEvent resize(SystemEventType::FramebufferSize);
  resize.x = 800;
  resize.y = 600;
  GetCore().OnSystemEvent(resize);
  EXPECT_EQ(probe.viewSize, glm::vec2(800.0f, 600.0f));
  EXPECT_EQ(probe.guiWidth, 800u);
}

TEST_F(CoreUpdate, StartsWithoutAWorld) {
  CreateCore();
  EXPECT_EQ(GetCore().GetWorldInfo().boundsLower, glm::vec2(1.0f, 1.0f));
  EXPECT_EQ(GetCore().GetWorldInfo().boundsUpper, glm::vec2(-1.0f, -1.0f));
  EXPECT_EQ(GetCore().GetWorldInfo().levelLength, 0);
  ASSERT_NE(GetCore().GetAreaIndex(), nullptr);
  EXPECT_TRUE(GetCore().GetAreaIndex()->IsEmpty());
  EXPECT_EQ(GetCore().GetTimeScale(), 1.0f);
  EXPECT_EQ(GetCore().GetGameTime(), 0.0f);
  EXPECT_EQ(GetCore().GetPhysicsWorld().GetWorld().GetGravity().y, -10.0f);
}

// The GL driver's own threads (the shader disk cache starts on first use) are
// not counted.
std::size_t ThreadCount() {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(entry.path() / "comm");
    std::string name;
    std::getline(in, name);
    if (name.find(":disk$") == std::string::npos) ++count;
  }
  return count;
}

// The game states end first: their screens (the main menu here) tear their
// worlds down through the object list and the physics world, which must still
// be there. Then the task runners, the objects and the other parts go.
TEST_F(CoreUpdate, ShutsDownCleanlyJoiningItsThreads) {
  const std::size_t before = ThreadCount();
  StartGame();
  ASSERT_FALSE(GetCore().GetGlobalGameState().GetActionList().Empty());
  // Seven loader threads, two task runners and the renderer's shader watcher.
  EXPECT_EQ(ThreadCount(), before + 10);
  Frame(0.016f);
  core_.reset();
  EXPECT_EQ(ThreadCount(), before);

  EXPECT_TRUE(GlobalObjectRegistry::Get().objects.empty());
}

}  // namespace
}  // namespace vantorq
