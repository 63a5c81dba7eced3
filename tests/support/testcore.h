#pragma once
// A headless game for scenario tests: a real physics world with the contact
// listener, the game object list, the entity factory with every registered
// component, a camera view and the configuration the physics and movement
// code reads, and the sound layer over whatever sound backend is installed.
// No window, GL or GUI; the resource lists are made when first asked for.
//
//   vantorq::test::TestCore core;                 // fresh folder, fixtures written
//   core.AddWall({{-500, -20}, {500, 0}});        // level geometry
//   GameObject* box = core.Spawn("box", {{"@PhysicsBodyComponent", fixtures::ActorBody()},
//                                        {"@PhysicsContactHandler", {}}}, {0, 100});
//   core.Frames(30);                              // 30 frames of 1/60 s
//
// Frame(dt) runs what Core::Update runs once the game has started, in its
// order: advance the game clock, step the world by min(0.1, dt x time scale)
// with 8 velocity and 3 position iterations, then the object list's update
// (queued additions and removals, activation around the camera, each active
// object's queued events and components). The global queue is not dispatched
// by Frame; call DispatchGlobalEvents() where a test needs it.
//
// The constructor makes a temporary working folder holding the fixture
// collision table (assets/config/collisiontable.csv) and sets the
// configuration keys below; the world's gravity is (0, game.cvar.gravity).

#include <box2d/b2_body.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "common/math/geometry.h"
#include "fakecore.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/gameobject.h"
#include "graphics/systems/spine/spineanimation.h"
#include "logcapture.h"
#include "physics/physicsworld.h"
#include "sound/wwisesound.h"

namespace vantorq::test {

// Wall meets every layer; the bodies (Actor, Npc, Object) meet each other and
// every sensor; actor bullets meet Npc and Object, npc bullets Actor and
// Object; sensors and bullets never meet each other; NpcBoundary meets only Npc.
extern const char* const kTestCollisionTable;

// A component key and its properties, in creation order.
using ComponentSpec = std::pair<std::string, PropertyMap>;

// The fake core's parts (object list, camera, system event queue, entity
// factory) plus the physics world; the other parts fail the test and throw.
class TestCore : public FakeCore {
 public:
  static constexpr float kFrameTime = 1.0f / 60.0f;

  // Configuration set: game.cvar.gravity -43, game.cvar.test.walljumpdelay 0.2.
  TestCore();
  ~TestCore() override;
  TestCore(const TestCore&) = delete;
  TestCore& operator=(const TestCore&) = delete;

  void Frame(float dt = kFrameTime);
  void Frames(int count, float dt = kFrameTime);
  void DispatchGlobalEvents();

  // An object with these components (created in order, as the entity factory
  // does) at the position, with the map shape given, put into the object
  // list at once. Throws what a component's constructor throws.
  GameObject* Spawn(const std::string& name, const std::vector<ComponentSpec>& components,
                    glm::vec2 position = {0.0f, 0.0f}, float angle = 0.0f,
                    GameObjectUpdateGroup group = GameObjectUpdateGroup::Always,
                    const ObjectShape& shape = ObjectShape{});
  // An object of a loaded definition type (see LoadDefinitions) at the
  // position, put into the object list at once; null when the factory
  // cannot create it.
  GameObject* Create(const std::string& type, glm::vec2 position = {0.0f, 0.0f});
  // Queues the object's removal; it goes at the next frame's change pass.
  void Remove(GameObject* object);

  // Static level collision as the level builder makes it: no owner, role
  // WALL, category Wall. Box in pixels.
  b2Body* AddWall(const AABB& box);

  // Loads entity definitions from texts (written into the working folder)
  // with the game's interface file; CreateAndAddGameObject then works.
  void LoadDefinitions(const std::string& entities);

  TempWorkdir& Workdir() { return *workdir_; }

  // Resource lists made at the first call (their loader threads with them).
  ResourceLists& GetResourceLists() override;
  // Loads a texture atlas (its image with it) from a file below the working
  // folder under the id, dispatching the global queue until it is done; needs
  // a current GL context. Fails the test when it does not load.
  void LoadAtlas(const std::string& id, const std::filesystem::path& path);

  physics::PhysicsWorld& GetPhysicsWorld() override { return *physicsWorld_; }
  // Made at the first call; it loads the banks below the working folder's
  // bank folder, where an empty "Init.bnk" is written when there is none.
  WWiseSound& GetSound() override;

 private:
  std::unique_ptr<TempWorkdir> workdir_;
  std::unique_ptr<physics::PhysicsWorld> physicsWorld_;
  std::unique_ptr<WWiseSound> sound_;
  std::unique_ptr<ResourceLists> resourceLists_;
  std::vector<b2Body*> walls_;
};

// What TestCore::Spawn does, on any core (a started Core, for instance).
GameObject* SpawnOn(CoreInterface& core, const std::string& name,
                    const std::vector<ComponentSpec>& components, glm::vec2 position = {0.0f, 0.0f},
                    float angle = 0.0f, GameObjectUpdateGroup group = GameObjectUpdateGroup::Always,
                    const ObjectShape& shape = ObjectShape{},
                    rendering::DrawLayer layer = rendering::DrawLayer::Mobs);

// Property maps of the physics components, with every property set.
namespace fixtures {
// A clockwise box outline of the size, lower left corner at the origin.
std::string Box(glm::vec2 size);
// A dynamic Actor box of the size (pixels) with its origin at the lower left.
PropertyMap ActorBody(glm::vec2 size = {64.0f, 64.0f});
// Any body: kind, body type ("b2_dynamicBody"...), outline, role and layer.
PropertyMap Body(const std::string& type, const std::string& bodyType, const std::string& shapeData,
                 const std::string& fixture, const std::string& collisionLayer);
PropertyMap Knockback(glm::vec2 multiplier, float timeout);
// A sound object; switches as the definition text "{{group, switch}, ...}".
PropertyMap SoundObject(const std::string& createEvent = "", const std::string& destroyEvent = "",
                        const std::string& setSwitches = "{}", const std::string& entityType = "",
                        bool stopAllOnDestroy = false);

// A skeleton of our runtime's JSON: bones root -> arm (100 px right of the
// root) -> hand, with bounding boxes "armbox" on arm (a clockwise 40 x 20
// box), "headbox" on root (counter-clockwise), "bigbox" on hand (9
// vertices) and "ignoredbox" on root; animations "idle" (loops, 1 s, events
// "attack_start" at 0.25 s with text "gun_l,gun_r" and "attack_stop" at
// 0.5 s), "spin" (arm turns 90 degrees over 1 s) and "shrink" (arm scaled to
// 0.5 at once).
extern const char* const kSkeletonJson;

// An atlas of one page that no region uses: bounding boxes need no textures.
extern const char* const kBlankAtlas;

// Skeleton data with its atlas, read without textures (regions are drawn
// untextured). The texts are read as "<name>.json" and "<name>.atlas", as
// their errors name them.
std::unique_ptr<rendering::SpineAnimationLoadData> ReadSkeleton(
    const std::string& json = kSkeletonJson, const std::string& atlas = kBlankAtlas,
    const std::string& name = "skeleton");

// ReadSkeleton's data added to the core's skeleton list under the id, as a
// level load would have loaded it; the list owns it from then on. A second
// skeleton under one id fails the test.
class SkeletonFixture {
 public:
  explicit SkeletonFixture(CoreInterface& core, std::string id = "skeleton.test",
                           const std::string& json = kSkeletonJson,
                           const std::string& atlas = kBlankAtlas,
                           const std::string& name = "skeleton");
  SkeletonFixture(const SkeletonFixture&) = delete;
  SkeletonFixture& operator=(const SkeletonFixture&) = delete;
  const std::string& Id() const { return id_; }
  const rendering::SpineAnimationLoadData& Data() const { return *data_; }

 private:
  std::string id_;
  const rendering::SpineAnimationLoadData* data_;  // owned by the core's list
};

// Properties of the graphics component for a loaded skeleton.
PropertyMap SpineGraphics(const std::string& resourceId, const std::string& animation = "idle",
                          bool loop = true);
}  // namespace fixtures

}  // namespace vantorq::test
