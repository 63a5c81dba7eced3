#include "headlesscore.h"

#include <cstdlib>

#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/registry/componenttable.h"
#include "game/world/areaindex.h"
#include "game/world/worldinfo.h"
#include "graphics/pipeline/renderpipeline.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/util/textureatlas/textureatlas.h"
#include "graphics/util/texturelookup.h"
#include "input/systemeventqueue.h"
#include "physics/bodybuilders.h"
#include "physics/physicsworld.h"
#include "resources/core/resourcelist.h"

namespace vantorq::bench {

// Returns a new map each time, so a caller can change single entries before Spawn. Numbers and
// flags are text here, as in every property map.
PropertyMap BodyProperties(const std::string& type, const std::string& shapeData,
                           const std::string& fixture, const std::string& collisionLayer,
                           const std::string& gravityScale, const std::string& friction) {
  return {{"kickTimeout", "0"},
          {"updateFromGameTransform", "false"},
          {"type", type},
          {"shapeData", shapeData},
          {"radius", "10"},
          {"fixture", fixture},
          {"collisionLayer", collisionLayer},
          {"asSensor", "false"},
          {"sensorFixture", "UNUSED"},
          {"sensorCollisionLayer", "Unused"},
          {"bodyType", "b2_dynamicBody"},
          {"allowSleep", "true"},
          {"gravityScale", gravityScale},
          {"linearDamping", "0"},
          {"angularDamping", "0"},
          {"fixedRotation", "true"},
          {"bullet", "false"},
          {"restitution", "0"},
          {"density", "1"},
          {"friction", friction},
          {"setGravity", "0"}};
}

PropertyMap RouterProperties() { return {{"scaleByPosition", "false"}, {"scaleFactor", "1"}}; }

// The flag becomes the text "true" or "false", since a property map holds strings.
PropertyMap StatsProperties(const std::string& hp, const std::string& armor, bool allowKill) {
  return {{"hp", hp},
          {"maxHp", "0"},
          {"isActor", "false"},
          {"fakeDeath", "false"},
          {"allowKillEvent", allowKill ? "true" : "false"},
          {"scaleByPosition", "false"},
          {"scaleFactor", "1"},
          {"armor", armor},
          {"piercingReduction", "0"},
          {"critChanceReduction", "0"},
          {"critDamageReduction", "0"},
          {"damageMultiplier", "1"}};
}

void AddWall(physics::PhysicsWorld& world, glm::vec4 box) {
  physics::PhysicsBodySetupData data;
  data.position = {box.x, box.y};
  // The corners are offsets from the position, not world coordinates. A box of (10, 20, 100, 30)
  // sits at (10, 20) with corners (0, 0), (0, 30), (100, 30) and (100, 0), so it reaches up to
  // (110, 50).
  data.shapeData = {{0, 0}, {0, box.w}, {box.z, box.w}, {box.z, 0}};
  data.fixture = FixtureID::WALL;
  data.collisionLayer = CollisionLayers::Wall;
  b2Body* body = nullptr;
  physics::detail::BuildPolygonBody(world, &body, data);
}

HeadlessCore::HeadlessCore()
    : world_(std::make_unique<physics::PhysicsWorld>(0.0f, -43.0f)),
      queue_(std::make_unique<SystemEventQueue>()),
      camera_(std::make_unique<rendering::Camera>(std::make_unique<rendering::DefaultCameraView>(
          glm::vec2(0, 0), glm::vec2(1280, 720), 1.0f))),
      info_(std::make_unique<WorldInfo>()),
      list_(std::make_unique<GameObjectList>(this)) {
  // The table is set through a static call, so it belongs to the program and not to this core. It
  // has to be in place before Spawn creates its first component.
  ComponentFactory::SetTable(&ComponentRegistrationTable);
}

// The objects go first, while everything they may reach through the core still exists. Clear runs
// before reset because reset nulls the pointer before it deletes the list, and an object asking
// for the list in its destructor would then dereference null. The remaining members follow in
// reverse order of declaration, the resource lists last.
HeadlessCore::~HeadlessCore() {
  list_->Clear();
  list_.reset();
  factory_.reset();
}

ResourceLists& HeadlessCore::GetResourceLists() {
  // Made at the first call: each list runs a loader thread.
  if (!lists_) lists_ = std::make_unique<ResourceLists>();
  return *lists_;
}
rendering::Camera& HeadlessCore::GetCamera() { return *camera_; }
// A getter that returns a reference has no way to say "absent", so it aborts; those that return a
// pointer give null instead.
CefGuiInterface& HeadlessCore::GetGui() { std::abort(); }
physics::PhysicsWorld& HeadlessCore::GetPhysicsWorld() { return *world_; }
GameObjectList& HeadlessCore::GetGameObjectList() { return *list_; }
CursorList& HeadlessCore::GetCursorList() { std::abort(); }
MainLoopInterface* HeadlessCore::GetMainLoop() { return nullptr; }
SystemEventQueue& HeadlessCore::GetSystemEventQueue() { return *queue_; }
WindowInterface* HeadlessCore::GetWindow() { return nullptr; }
WWiseSound& HeadlessCore::GetSound() { std::abort(); }
rendering::RenderPipeline& HeadlessCore::GetRenderPipeline() { std::abort(); }
StartupBarrier& HeadlessCore::GetStartupBarrier() { std::abort(); }
const WorldInfo& HeadlessCore::GetWorldInfo() const { return *info_; }
// Copies into the existing object, so references from GetWorldInfo stay valid and show the new
// values.
void HeadlessCore::SetWorldInfo(const WorldInfo& info) { *info_ = info; }
GameStateInterface& HeadlessCore::GetGlobalGameState() { std::abort(); }
tasksystem::TaskScheduler& HeadlessCore::GetTaskScheduler() { std::abort(); }
// Hands out the owning pointer itself, so that a caller can fill or replace the index; it is null
// until then.
std::unique_ptr<AreaIndex>& HeadlessCore::GetAreaIndex() { return areaIndex_; }
// The same size as the camera view made in the constructor; change both together.
glm::ivec2 HeadlessCore::GetWindowSize() { return {1280, 720}; }
eventsystem::GlobalEventQueue& HeadlessCore::GetEventQueue() { std::abort(); }

EntityFactory& HeadlessCore::GetEntityFactory() {
  if (!factory_) factory_ = std::make_unique<EntityFactory>();
  return *factory_;
}

void HeadlessCore::SetTimeScale(float) {}
float HeadlessCore::GetTimeScale() const { return 1.0f; }
// Stays at zero however many frames run: the dt given to Frame is the only time that passes.
float HeadlessCore::GetGameTime() const { return 0.0f; }

std::unique_ptr<rendering::RenderPipeline> HeadlessCore::MakeRenderPipeline() {
  auto pipeline = std::make_unique<rendering::RenderPipeline>(this);
  // The query captures this core and reads its list at each call, so the pipeline must be
  // destroyed before the core. The caller owns it, and GetRenderPipeline still aborts.
  pipeline->SetNodeQuery([this](const AABB& view, std::vector<rendering::BaseNode*>& nodes) {
    list_->CollectDrawNodes(view, nodes);
  });
  return pipeline;
}

GameObject* HeadlessCore::Spawn(const std::vector<std::pair<std::string, PropertyMap>>& components,
                                glm::vec2 position, rendering::DrawLayer drawLayer,
                                const std::string& name) {
  GameObjectCreationInfo info;
  info.core = this;
  info.drawLayer = drawLayer;
  info.position = position;
  auto object = std::make_unique<GameObject>(name, name, info, 0);
  for (const auto& [key, properties] : components) {
    ComponentCreationData data = object->MakeComponentCreationData();
    // Both pointers refer to the caller's vector, which therefore has to outlive the creation of
    // the component.
    data.properties = &properties;
    data.componentName = &key;
    object->AddComponent(ComponentFactory::CreateComponent_(data));
  }
  // Called once, after the last component is added, so that the object is complete by then
  // whatever the order of the list.
  object->OnComponentsCreated();
  // Taken before the move, which leaves the unique_ptr empty. The list owns the object from then
  // on; the returned pointer must not be deleted.
  GameObject* raw = object.get();
  list_->AddGameObject(std::move(object));
  return raw;
}

// The qualifier is needed: inside the class, the plain name finds this member and hides the free
// function.
void HeadlessCore::AddWall(glm::vec4 box) { bench::AddWall(*world_, box); }

namespace {
// Every image of an atlas without its texture.
class NoTextures : public rendering::TextureLookup {
 public:
  const glow::Texture* GetTexture(const std::string&) const override { return nullptr; }
};
}  // namespace

void HeadlessCore::LoadAtlasFrames(const std::string& id, const std::string& path) {
  // The lookup is a temporary that ends with this statement, so it serves the atlas only while
  // that is being constructed. Going through the getter makes the resource lists if this is their
  // first use.
  GetResourceLists().atlases.Add(id, std::make_unique<rendering::TextureAtlas>(NoTextures(), path));
}

void HeadlessCore::Frame(float dt) {
  // Physics goes first, so that the objects update from this frame's positions and not from those
  // of the frame before.
  world_->Step(dt, 8, 3);
  list_->Update(dt);
}

}  // namespace vantorq::bench
