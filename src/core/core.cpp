/*
 * Builds the engine's parts, drives them frame by frame and takes them down again. The constructor
 * ends by starting the batch of core resources, whose finished callback runs StartCore; that
 * creates the system objects and releases the core's blocker on the startup barrier. While the
 * barrier has a blocker, Update serves only the task scheduler, the screens' actions and the
 * camera view. Without one it goes on to game time, physics and game objects, in this order. Frame
 * stages and window events share one queue.
 */
#include "core/core.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"
#include "common/profiler/framesteps.h"
#include "common/profiler/profiler.h"
#include "common/tasksystem/taskscheduler.h"
#include "config/configloader.h"
#include "coreinterface/mainloopinterface.h"
#include "coreinterface/startupbarrier.h"
#include "game/components/system/gameguicomponent.h"
#include "game/effects/gameeffects.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "game/registry/componenttable.h"
#include "game/world/areaindex.h"
#include "gamestate/globalgamestate.h"
#include "graphics/pipeline/renderpipeline.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/systems/particle/particlestatistics.h"
#include "gui/cefgui/cefgui.h"
#include "input/mapping/usercontrolsmapping.h"
#include "input/mapping/virtualgamepadbuttonmapping.h"
#include "input/systemeventqueue.h"
#include "physics/physicsworld.h"
#include "resources/batchloader.h"
#include "resources/core/resourcelist.h"
#include "sound/wwisesound.h"
#include "window/windowinterface.h"

namespace vantorq {

std::filesystem::path GetFontPath(const std::string& file) {
  return config::GetCommonAssetPath() / "fonts" / file;
}

namespace {

// Limit of one physics step, applied after the time scale. A frame of 0.05 at scale 4 gives 0.2:
// physics moves by 0.1, game time and the objects by the full 0.2.
constexpr float kMaxPhysicsStep = 0.1f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

// Read once, while the core is built: the configuration must be loaded by then, and a later change
// of these keys does not reach the sound through here.
WWiseSoundSettings ReadSoundSettings() {
  WWiseSoundSettings settings;
  settings.eventsEnabled = config::GetValue("debug.sound.events.enabled").as<bool>();
  settings.masterVolume = config::GetValue("game.cvar.volume.master").as<float>();
  settings.sfxVolume = config::GetValue("game.cvar.volume.sfx").as<float>();
  settings.musicVolume = config::GetValue("game.cvar.volume.music").as<float>();
  settings.mute = config::GetValue("game.cvar.volume.mute").as<bool>();
  return settings;
}

struct SystemObject {
  const char* name;
  std::vector<std::string> components;
  rendering::DrawLayer layer;
};

}  // namespace

Core::Core(MainLoopInterface* owner)
    : systemEventQueue_(std::make_unique<SystemEventQueue>()), mainLoop_(owner) {
  systemEventQueue_->AddTransformer(
      std::make_unique<VirtualGamePadButtonMapping>(systemEventQueue_.get()));
  systemEventQueue_->AddTransformer(std::make_unique<UserControlsMapping>(systemEventQueue_.get()));
  gui_ = std::make_unique<CefGui>(this, std::make_unique<DefaultMessageRouter>());
  sound_ = std::make_unique<WWiseSound>(ReadSoundSettings());
  resourceLists_ = std::make_unique<ResourceLists>();
  physicsWorld_ = std::make_unique<physics::PhysicsWorld>(0.0f, -10.0f);
  taskScheduler_ = std::make_unique<tasksystem::TaskScheduler>(2);
  globalGameState_ = std::make_unique<GlobalGameState>(*this);
  camera_ = std::make_unique<rendering::Camera>(std::make_unique<rendering::DefaultCameraView>(
      glm::vec2(0.0f, 0.0f), glm::vec2(GetWindowSize()), 1.0f));
  startupBarrier_ = std::make_unique<StartupBarrier>();
  coreBatchLoader_ = std::make_unique<BatchLoader>(*resourceLists_);
  // The core sits above every game folder, so it hands the factory the table
  // that names their component classes.
  ComponentFactory::SetTable(&ComponentRegistrationTable);
  entityFactory_ = std::make_unique<EntityFactory>();
  renderPipeline_ = std::make_unique<rendering::RenderPipeline>(this);
  gameObjectList_ = std::make_unique<GameObjectList>(this);
  // The query reaches the list through the core at each call, so it is set only once
  // gameObjectList_ exists.
  renderPipeline_->SetNodeQuery([this](const AABB& view, std::vector<rendering::BaseNode*>& nodes) {
    gameObjectList_->CollectDrawNodes(view, nodes);
  });
  areaIndex_ = std::make_unique<AreaIndex>();

  // Comes after the parts are built, because the finished callback runs StartCore, which uses the
  // entity factory, the physics world and the barrier.
  LoadCoreResources();
  statsChanged_ = eventsystem::GlobalEventQueue::Connect(this, &Core::OnStatsChanged);
}

Core::~Core() {
  statsChanged_.Reset();
  // The screens first, whose ends tear their worlds down while every part is
  // there; a world load cancels its task then (a running one is waited for).
  // Then the runners.
  globalGameState_.reset();
  // After this, GetGlobalGameState and GetTaskScheduler have nothing left to refer to, so objects
  // destroyed below must not call them.
  taskScheduler_.reset();
  // Every object goes while all other parts still exist.
  gameObjectList_->Clear();
  areaIndex_.reset();
  // The list is already empty here. reset() nulls the pointer before it deletes, so an object
  // destroyed only now could no longer reach the list through the core. From the area index on,
  // parts go in reverse order of construction.
  gameObjectList_.reset();
  renderPipeline_.reset();
  entityFactory_.reset();
  coreBatchLoader_.reset();
  startupBarrier_.reset();
  camera_.reset();
  physicsWorld_.reset();
  resourceLists_.reset();
  sound_.reset();
  gui_.reset();
  systemEventQueue_.reset();
}

CefGuiInterface& Core::GetGui() { return *gui_; }

CursorList& Core::GetCursorList() { return GetWindow()->GetCursorList(); }

WindowInterface* Core::GetWindow() { return mainLoop_->GetWindow(); }

glm::ivec2 Core::GetWindowSize() { return GetWindow()->GetSize(); }

eventsystem::GlobalEventQueue& Core::GetEventQueue() {
  return eventsystem::GlobalEventQueue::Get();
}

void Core::LoadCoreResources() {
  coreBatchLoader_->SetFinishedCallback([this](bool) { StartCore(); });
  coreBatchLoader_->SetErrorCallback(
      [](const std::string& id, const PathList& paths, const std::string&) {
        VANTORQ_THROW("[core] missing core resource '" << id << "' at '" << paths.Get(0).string()
                                                       << "'");
      });
  coreBatchLoader_->Add(std::make_unique<LoadItem<FreetypeFont>>(
      "font.vector.damagenumbers", PathList(GetFontPath("vector/cubicfive10.ttf"))));
  coreBatchLoader_->Add(std::make_unique<LoadItem<TextureAtlas>>(
      "texture.atlas.common",
      PathList(std::filesystem::path("assets/textures/atlantes/common.atlas"))));
  coreBatchLoader_->Start();
}

void Core::StartCore() {
  // Held to the end of this method, so a blocker that another part releases meanwhile cannot start
  // the game half built. One released before the callback is set loses nothing: the barrier counts
  // as completed only once it has run a callback.
  const StartupBarrier::BlockerHandle core = startupBarrier_->AddBlocker("core");
  startupBarrier_->SetCompletionCallback([this] { globalGameState_->Start(); });

  // An absolute path given as one of the two file names replaces this folder, as the path operator
  // / works.
  const std::filesystem::path entityFolder = config::GetConfigFilePath("entity");
  entityFactory_->LoadDefinitions(
      entityFolder / config::GetCommandLineValue(config::option::kEntityFile),
      entityFolder / config::GetCommandLineValue(config::option::kInterfaceFile));

  effectsystem::RegisterGameEffects(effectsystem::EffectFactory::Instance());
  // The receiver is the shared ProgressHandler, not this core; the core keeps only the handle, and
  // with it the life of the connection.
  progressUpdates_ = eventsystem::GlobalEventQueue::Connect(
      &statsystem::GlobalModifiers::ProgressHandler,
      &statsystem::GlobalModifiers::ProgressUpdateReceiver::OnNotifyProgressUpdate);
  statsystem::GlobalModifiers::UpdateProgressUpgradeStats();

  using rendering::DrawLayer;
  // Rows are created from top to bottom and registered by index further down. Inserting or moving
  // a row changes which object gets which id, so the indices must be changed with it.
  const std::vector<SystemObject> objects = {
      {"<gui_drawer>", {"@GameGuiComponent"}, DrawLayer::GUI},
      {"<screenflash_handler>", {"@ScreenOverlayEffectHandlerComponent"}, DrawLayer::ScreenOverlay},
      {"<screenshake_handler>", {"@ScreenShakeHandlerComponent"}, DrawLayer::Invisible},
      {"<camerazoom_handler>", {"@CameraZoomHandlerComponent"}, DrawLayer::Invisible},
      {"<debug_gui>", {"@DebugGuiComponent"}, DrawLayer::DebugOverlay},
      {"<damage_numbers>", {"@DamageNumbersRenderComponent"}, DrawLayer::SceneOverlay},
      {"<ambient_handler>", {"@AmbientLightHandlerComponent"}, DrawLayer::Invisible},
      {"<global_sound_handler>", {"@GlobalSoundHandlerComponent"}, DrawLayer::Invisible},
      {"<global_healthbar_handler>", {"@GlobalHealthbarHandlerComponent"}, DrawLayer::Invisible},
      {"<box2d_debug>", {"@Box2DDebugComponent"}, DrawLayer::SceneOverlay},
      {"<gameobject_debug_drawing>",
       {"@DebugGameObjectRendererComponent"},
       DrawLayer::SceneOverlay},
      {"<key_indicator>",
       {"@UserInputComponent", "@InputIndicatorComponent"},
       DrawLayer::DebugOverlay},
      {"<debug_controls>", {"@GameDebugControlsComponent"}, DrawLayer::Invisible},
      {"<global_debug_overlay>", {"@DebugRenderComponent"}, DrawLayer::DebugOverlay},
  };
  std::vector<GameObject*> created;
  auto& registry = GlobalObjectRegistry::Get();
  for (const auto& object : objects) {
    created.push_back(entityFactory_->CreateAndAddSystemGameObject(
        this, object.name, object.components, object.layer));
    // Ids 4 to 7 go to the first four rows: 4 is created[0], the gui_drawer, and 7 is created[3],
    // the camerazoom_handler. This happens once nine objects stand, so these ids are registered
    // before box2d_debug and the rows after it are created.
    if (created.size() == 9) {
      for (std::uint32_t id = 4; id <= 7; ++id) registry.RegisterSystemObject(id, created[id - 4]);
    }
  }
  // These rows exist only after the loop: 2 is box2d_debug, 3 gameobject_debug_drawing, 1
  // debug_controls and 0 global_debug_overlay.
  registry.RegisterSystemObject(2, created[9]);
  registry.RegisterSystemObject(3, created[10]);
  registry.RegisterSystemObject(1, created[12]);
  registry.RegisterSystemObject(0, created[13]);

  physicsWorld_->GetWorld().SetGravity(
      b2Vec2(0.0f, config::GetValue("game.cvar.gravity").as<float>()));

  VANTORQ_LOG_INFO("[core] startup complete");
  // If this is the last blocker, the completion runs inside this call and starts the screens, so
  // whatever they rely on has to be set up above. Otherwise the release of the last one starts
  // them.
  core.Release();
}

void Core::OnStatsChanged(const StatsChangedEvent& event) {
  // The kind is checked first because the line below reads the event as the common stats.
  if (event.statsKind != statsystem::StatsKind::Common) return;
  timeScale_ = event.As<statsystem::GlobalCommonStats>().timeScale;
}

void Core::PostFrameStage_(FrameStage stage) {
  SystemEvent event = SystemEvent::MakeFrame(stage);
  systemEventQueue_->PostSystemEvent(event);
}

void Core::OnFrameBegin() { PostFrameStage_(FrameStage::FrameBegin); }

void Core::OnInputProcessed() { PostFrameStage_(FrameStage::InputProcessed); }

void Core::OnFrameEnd() {
  PostFrameStage_(FrameStage::FrameEnd);
  // Comes after the stage event, so FrameEnd handlers run before the figures are cleared.
  rendering::ParticleRenderStatistics::Reset();
}

void Core::Update(float dt) {
  VANTORQ_PROFILE_BLOCK("vantorq::Core::Update", 0xFFE040FB);
  // The scheduler, the screens' actions and the camera view run under a blocked barrier too, and
  // the time scale does not touch them: at scale 0 they go on while game time stands still.
  taskScheduler_->Update();
  globalGameState_->GetActionList().Update(dt);
  camera_->GetView().Update(dt);
  // A blocker added after startup pauses the game in the same way; BeforePhysics and AfterPhysics
  // are not posted then.
  if (!startupBarrier_->IsEmpty()) return;

  // The time scale is read for each use: a frame-stage handler may change it.
  gameTime_ += dt * timeScale_;
  PostFrameStage_(FrameStage::BeforePhysics);
  {
    VANTORQ_PROFILE_BLOCK("vantorq::physics::PhysicsWorld::Update", 0xFFFFEB3B);
    profiler::ScopedFrameStep step(profiler::FrameStep::Physics);
    physicsWorld_->Step(std::min(kMaxPhysicsStep, dt * timeScale_), kVelocityIterations,
                        kPositionIterations);
  }
  PostFrameStage_(FrameStage::AfterPhysics);
  gameObjectList_->Update(dt * timeScale_);
}

// Not held back by the startup barrier: the pipeline runs and both stages are posted while the
// game still waits.
void Core::Render() {
  VANTORQ_PROFILE_BLOCK("vantorq::Core::Render", 0xFFAA00FF);
  PostFrameStage_(FrameStage::BeforeRender);
  renderPipeline_->Render();
  PostFrameStage_(FrameStage::AfterRender);
}

void Core::OnSystemEvent(SystemEvent& event) {
  if (event.Is(SystemEventType::FramebufferSize)) {
    // Camera and gui take the new size before the event goes on, so listeners of the queue find it
    // applied. The casts to unsigned need a size that is not negative.
    camera_->GetView().SetSize(glm::vec2(static_cast<float>(event.x), static_cast<float>(event.y)));
    camera_->UpdateViewMatrix();
    camera_->UpdateProjection();
    gui_->Resize(static_cast<unsigned>(event.x), static_cast<unsigned>(event.y));
  }
  gui_->HandleSystemEvent(event);
  systemEventQueue_->PostSystemEvent(event);
}

}  // namespace vantorq
