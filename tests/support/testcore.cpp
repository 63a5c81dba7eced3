/*
 * Runs the parts of a game that a scenario test needs, without a window, and makes the fixtures
 * that fill it. The constructor prepares folder, configuration and physics world; objects then
 * enter through Spawn or Create, walls through AddWall, and Frame moves clock, physics and objects
 * on together. Sound and resource lists are made when first asked for. Object and component
 * pointers handed to tests are borrowed from the object list, and the destructor takes everything
 * down in an order that keeps the world alive until its bodies are gone. The fixture functions
 * write component properties as text, in the form that entity definitions use.
 */
#include "testcore.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "config/configloader.h"
#include "eventsystem/eventqueue.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/gameobject/componentfactory.h"
#include "game/registry/componenttable.h"
#include "physics/bodybuilders.h"
#include "physics/bodyuserdata.h"
#include "resources/batchloader.h"
#include "resources/core/resourcelist.h"
#include "soundtestsupport.h"

namespace vantorq::test {

// Each pair of layers is marked once, on or to the right of the diagonal: Actor against NpcBullet
// is an x in the Actor row, while the NpcBullet row leaves its Actor column empty. A new pair goes
// in the row of the layer listed first.
const char* const kTestCollisionTable =
    ";Wall;NpcBoundary;Actor;ActorBullet;ActorSensor;Npc;NpcBullet;NpcSensor;Object;"
    "ObjectSensor\n"
    "Wall;x;;x;x;x;x;x;x;x;x\n"
    "NpcBoundary;;;;;;x;;;;\n"
    "Actor;;;x;;x;x;x;x;x;x\n"
    "ActorBullet;;;;;;x;;;x;\n"
    "ActorSensor;;;;;;x;;;x;\n"
    "Npc;;;;;;x;;x;x;x\n"
    "NpcBullet;;;;;;;;;x;\n"
    "NpcSensor;;;;;;;;;x;\n"
    "Object;;;;;;;;;x;x\n"
    "ObjectSensor;;;;;;;;;;\n";

// The folder must exist before the table is written into it, and gravity must be set before the
// world is made, because the last statement reads it back from the configuration.
TestCore::TestCore() : workdir_(std::make_unique<TempWorkdir>()) {
  ComponentFactory::SetTable(&ComponentRegistrationTable);
  workdir_->WriteFile("assets/config/collisiontable.csv", kTestCollisionTable);
  config::GetValue("game.cvar.gravity") = DataValue(-43.0f);
  config::GetValue("game.cvar.test.walljumpdelay") = DataValue(0.2f);
  physicsWorld_ = std::make_unique<physics::PhysicsWorld>(
      0.0f, config::GetValue("game.cvar.gravity").as<float>());
}

// The object list is part of the base class, which is destroyed after the members here. Left to
// that order, the objects would still exist when the world and the resource lists had gone, hence
// the explicit Clear and resets.
TestCore::~TestCore() {
  // Objects go while the world still exists; the fake core's parts go after.
  GetGameObjectList().Clear();
  // Walls have no game object that would destroy their bodies, so the list kept by AddWall does
  // it.
  for (b2Body* wall : walls_) physicsWorld_->DestroyBody(wall);
  physicsWorld_.reset();
  resourceLists_.reset();
}

ResourceLists& TestCore::GetResourceLists() {
  if (!resourceLists_) resourceLists_ = std::make_unique<ResourceLists>();
  return *resourceLists_;
}

// Turns the batch's asynchronous load into a blocking call. The callbacks write to locals of this
// function, so it waits for the finished report before it returns, for 60 seconds at most.
void TestCore::LoadAtlas(const std::string& id, const std::filesystem::path& path) {
  BatchLoader batch(GetResourceLists());
  bool done = false, loaded = false;
  batch.SetFinishedCallback([&](bool success) {
    done = true;
    loaded = success;
  });
  batch.SetErrorCallback([](const std::string& item, const PathList&, const std::string& error) {
    ADD_FAILURE() << item << ": " << error;
  });
  batch.Add(std::make_unique<LoadItem<TextureAtlas>>(id, PathList(path)));
  batch.Start();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The batch reports through the global queue, so waiting without dispatching would never see
  // done become true. The short sleep leaves the processor to the loading.
  while (!done && std::chrono::steady_clock::now() < end) {
    DispatchGlobalEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Covers both a failed batch and a timeout, since loaded stays false in either case.
  EXPECT_TRUE(loaded) << "atlas " << id << " at " << path;
}

// Only the physics step is capped: at time scale 1 a dt of 0.5 moves the clock and the objects on
// by 0.5 s but the world by 0.1 s. The step comes first, so components update with the positions
// and contacts of this frame.
void TestCore::Frame(float dt) {
  gameTime_ += dt * timeScale_;
  physicsWorld_->Step(std::min(0.1f, dt * timeScale_), 8, 3);
  GetGameObjectList().Update(dt * timeScale_);
}

void TestCore::Frames(int count, float dt) {
  for (int i = 0; i < count; ++i) Frame(dt);
}

void TestCore::DispatchGlobalEvents() { eventsystem::GlobalEventQueue::DispatchQueuedEvents(); }

// The object is owned locally until it is complete; if a component's constructor throws, the
// half-built object is destroyed and the list never sees it.
GameObject* SpawnOn(CoreInterface& core, const std::string& name,
                    const std::vector<ComponentSpec>& components, glm::vec2 position, float angle,
                    GameObjectUpdateGroup group, const ObjectShape& shape,
                    rendering::DrawLayer layer) {
  GameObjectCreationInfo info;
  info.core = &core;
  info.drawLayer = layer;
  info.updateGroup = group;
  info.position = position;
  info.angle = angle;
  auto object = std::make_unique<GameObject>(name, name, info, 0);
  for (const auto& [key, properties] : components) {
    // The creation data points into the caller's component list and shape, which may be
    // temporaries, so these pointers hold only during creation. Each component is added before the
    // next is made.
    ComponentCreationData data = object->MakeComponentCreationData();
    data.properties = &properties;
    data.componentName = &key;
    data.shape = &shape;
    object->AddComponent(ComponentFactory::CreateComponent_(data));
  }
  object->OnComponentsCreated();
  // Taken before the move, after which the list owns the object. HandleObjectChanges then carries
  // out the queued addition, which would otherwise wait for the next Frame.
  GameObject* raw = object.get();
  core.GetGameObjectList().AddGameObject(std::move(object));
  core.GetGameObjectList().HandleObjectChanges();
  return raw;
}

GameObject* TestCore::Spawn(const std::string& name, const std::vector<ComponentSpec>& components,
                            glm::vec2 position, float angle, GameObjectUpdateGroup group,
                            const ObjectShape& shape) {
  return SpawnOn(*this, name, components, position, angle, group, shape);
}

GameObject* TestCore::Create(const std::string& type, glm::vec2 position) {
  EntityCreationData data;
  data.core = this;
  data.type = type;
  data.position = position;
  GameObject* object = GetEntityFactory().CreateAndAddGameObject(data);
  GetGameObjectList().HandleObjectChanges();
  return object;
}

WWiseSound& TestCore::GetSound() {
  if (!sound_) {
    const std::filesystem::path init = kBankFolder / "Init.bnk";
    // A bank file already there is kept, so a test that wants its own must write it before the
    // first call of GetSound.
    if (!std::filesystem::exists(workdir_->Path() / init)) workdir_->WriteFile(init, "");
    sound_ = std::make_unique<WWiseSound>();
  }
  return *sound_;
}

void TestCore::Remove(GameObject* object) { GetGameObjectList().RemoveGameObject(object); }

// The corners are relative to the box's lower left corner, which becomes the body's position:
// {{-500, -20}, {500, 0}} gives position (-500, -20) and corners (0, 0), (0, 20), (1000, 20),
// (1000, 0). The body is destroyed with the core, so a test must not destroy it itself.
b2Body* TestCore::AddWall(const AABB& box) {
  physics::PhysicsBodySetupData data;
  data.position = box.min;
  const glm::vec2 size = box.max - box.min;
  data.shapeData = {{0.0f, 0.0f}, {0.0f, size.y}, {size.x, size.y}, {size.x, 0.0f}};
  data.fixture = FixtureID::WALL;
  data.collisionLayer = CollisionLayers::Wall;
  data.friction = 0.2f;
  b2Body* body = nullptr;
  physics::detail::BuildPolygonBody(*physicsWorld_, &body, data);
  walls_.push_back(body);
  return body;
}

// The same file name is used each time, so a second call overwrites the text of the first. The
// interface file is read from the source tree, not from the working folder.
void TestCore::LoadDefinitions(const std::string& entities) {
  const std::filesystem::path interfaces = SourceDir() / "assets/config/entity/interfaces.vscm";
  workdir_->WriteFile("entities.vscm", entities);
  GetEntityFactory().LoadDefinitions(workdir_->Path() / "entities.vscm", interfaces);
}

namespace fixtures {

// What the parameters don't cover has a fixed value; a test that needs another density, say,
// changes that entry in the returned map.
PropertyMap Body(const std::string& type, const std::string& bodyType, const std::string& shapeData,
                 const std::string& fixture, const std::string& collisionLayer) {
  return {
      {"kickTimeout", "0"},
      {"updateFromGameTransform", "false"},
      {"type", type},
      {"shapeData", shapeData},
      {"radius", "10"},
      {"fixture", fixture},
      {"collisionLayer", collisionLayer},
      {"asSensor", "false"},
      {"sensorFixture", "UNUSED"},
      {"sensorCollisionLayer", "Unused"},
      {"bodyType", bodyType},
      {"allowSleep", "true"},
      {"gravityScale", "1"},
      {"linearDamping", "0"},
      {"angularDamping", "0"},
      {"fixedRotation", "true"},
      {"bullet", "false"},
      {"restitution", "0"},
      {"density", "1"},
      {"friction", "0"},
      {"setGravity", "0"},
  };
}

// Goes from the lower left corner up, right and down. std::to_string writes six decimals, so (64,
// 32) gives "<(0, 0), (0, 32.000000), (64.000000, 32.000000), (64.000000, 0)>".
std::string Box(glm::vec2 size) {
  const std::string w = std::to_string(size.x);
  const std::string h = std::to_string(size.y);
  return "<(0, 0), (0, " + h + "), (" + w + ", " + h + "), (" + w + ", 0)>";
}

PropertyMap ActorBody(glm::vec2 size) {
  return Body("Actor", "b2_dynamicBody", Box(size), "ACTOR", "Actor");
}

PropertyMap Knockback(glm::vec2 multiplier, float timeout) {
  return {{"knockbackMultiplier",
           "(" + std::to_string(multiplier.x) + ", " + std::to_string(multiplier.y) + ")"},
          {"timeout", std::to_string(timeout)}};
}

PropertyMap SoundObject(const std::string& createEvent, const std::string& destroyEvent,
                        const std::string& setSwitches, const std::string& entityType,
                        bool stopAllOnDestroy) {
  return {{"createEvent", createEvent},
          {"destroyEvent", destroyEvent},
          {"setSwitches", setSwitches},
          {"entityType", entityType},
          {"stopAllOnDestroy", stopAllOnDestroy ? "true" : "false"}};
}

// Bone offsets are relative to the parent, so hand rests 150 px right of root. The bigbox outline
// has nine vertices on a circle of radius 10, one more than Box2D's default limit of eight for a
// polygon.
const char* const kSkeletonJson = R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 100},
    {"name": "hand", "parent": "arm", "x": 50}
  ],
  "slots": [
    {"name": "headslot", "bone": "root", "attachment": "headbox"},
    {"name": "armslot", "bone": "arm", "attachment": "armbox"},
    {"name": "bigslot", "bone": "hand", "attachment": "bigbox"},
    {"name": "ignoredslot", "bone": "root", "attachment": "ignoredbox"}
  ],
  "attachments": {
    "headslot": {"headbox": {"type": "boundingbox",
                             "vertices": [-10, -10, 10, -10, 10, 10, -10, 10]}},
    "armslot": {"armbox": {"type": "boundingbox",
                           "vertices": [-20, -10, -20, 10, 20, 10, 20, -10]}},
    "bigslot": {"bigbox": {"type": "boundingbox",
                           "vertices": [10, 0, 7.66, 6.43, 1.74, 9.85, -5, 8.66, -9.4, 3.42,
                                        -9.4, -3.42, -5, -8.66, 1.74, -9.85, 7.66, -6.43]}},
    "ignoredslot": {"ignoredbox": {"type": "boundingbox",
                                   "vertices": [-5, -5, 5, -5, 5, 5, -5, 5]}}
  },
  "events": {"attack_start": {}, "attack_stop": {}},
  "animations": {
    "idle": {
      "bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}},
      "events": [{"time": 0.25, "name": "attack_start", "string": "gun_l,gun_r"},
                 {"time": 0.5, "name": "attack_stop"}]
    },
    "spin": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
    "shrink": {"bones": {"arm": {"scale": [{"time": 0, "x": 0.5, "y": 0.5}]}}}
  }
})";

const char* const kBlankAtlas = "page skeleton.png 1 1\n";

std::unique_ptr<rendering::SpineAnimationLoadData> ReadSkeleton(const std::string& json,
                                                                const std::string& atlas,
                                                                const std::string& name) {
  // Hooks that do nothing keep texture creation out of the reading, so no GL context is needed.
  spine::AtlasHooks hooks;
  hooks.createTexture = [](spine::AtlasPage&, const std::string&) {};
  hooks.disposeTexture = [](spine::AtlasPage&) {};
  auto data = std::make_unique<rendering::SpineAnimationLoadData>();
  // The order matters: the skeleton is read against the atlas, and the state data is built from
  // the skeleton.
  data->atlas = spine::Atlas::Read(atlas, name + ".atlas", "", hooks);
  data->skeletonData = spine::SkeletonData::Read(json, name + ".json", *data->atlas);
  data->stateData = std::make_unique<spine::AnimationStateData>(*data->skeletonData);
  return data;
}

SkeletonFixture::SkeletonFixture(CoreInterface& core, std::string id, const std::string& json,
                                 const std::string& atlas, const std::string& name)
    : id_(std::move(id)) {
  std::unique_ptr<rendering::SpineAnimationLoadData> data = ReadSkeleton(json, atlas, name);
  // Kept before the move, which leaves data empty.
  data_ = data.get();
  ResourceList<rendering::SpineAnimationLoadData>& list =
      core.GetResourceLists().Get<rendering::SpineAnimationLoadData>();
  if (!list.Add(id_, std::move(data))) {
    ADD_FAILURE() << "a skeleton is loaded under '" << id_ << "' already";
    // The refused skeleton is not in the list, so data_ is turned to the one already there and
    // Data() still refers to an object the list owns.
    data_ = &list.GetId(id_);
  }
}

// The resourceId must be one the skeleton list knows, such as the Id() of a SkeletonFixture.
PropertyMap SpineGraphics(const std::string& resourceId, const std::string& animation, bool loop) {
  return {{"skin", "default"},
          {"animation", animation},
          {"resourceId", resourceId},
          {"loop", loop ? "true" : "false"},
          {"color", "(255, 255, 255, 255)"},
          {"lightInfluence", "1"},
          {"drawBones", "false"},
          {"skipMixList", "<>"},
          {"defaultMix", "0"}};
}

}  // namespace fixtures
}  // namespace vantorq::test
