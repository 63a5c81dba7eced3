// The camera that follows the player, the mouse offset, and the debug
// geometry of a frame, on the headless core's real camera and object list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/misc/cameracomponents.h"
#include "game/components/misc/debugrendercomponent.h"
#include "game/enemies/quarrow/quarrow.h"
#include "game/entityfactory/compiler/entityblueprint.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/cameraevents.h"
#include "game/events/physicsevents.h"
#include "game/events/spineevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "scenebuilders/biotope/biotopescene.h"
#include "scenebuilders/biotope/helper/tmxstore.h"
#include "scenebuilders/biotope/layouter/biotopelayouter.h"
#include "scenebuilders/biotope/parser/biotopeworldparser.h"
#include "shippedskeleton.h"
#include "testcore.h"

namespace vantorq {
namespace {

constexpr float kStep = 1.0f / 60.0f;

TEST(CameraSmoothing, CoversOneKthOfTheWayPerStep) {
  struct Case {
    float delay, current, goal, dt, expected;
  } cases[] = {
      {30.0f, 0.0f, 30.0f, kStep, 1.0f},         // 1/30 at 60 frames per second
      {30.0f, 0.0f, 30.0f, 1.0f / 30.0f, 2.0f},  // 1/15 at 30
      {10.0f, 100.0f, 200.0f, kStep, 110.0f},    // a tenth
      {1.0f, 0.0f, 50.0f, kStep, 50.0f},         // a delay of one frame snaps
      {0.5f, 0.0f, 50.0f, kStep, 50.0f},         // and so does less
      {30.0f, 7.0f, 50.0f, 0.0f, 7.0f},          // no time, no move
      {30.0f, 7.0f, 50.0f, -kStep, 7.0f},
  };
  for (const Case& c : cases) {
    const glm::vec2 result =
        camera::Smooth(c.delay, {c.current, -c.current}, {c.goal, -c.goal}, c.dt);
    EXPECT_FLOAT_EQ(result.x, c.expected) << c.delay << " " << c.dt;
    EXPECT_FLOAT_EQ(result.y, -c.expected) << c.delay << " " << c.dt;
  }
}

class Follow : public ::testing::Test {
 protected:
  // A level of 4000 x 1500 pixels unless a test says otherwise.
  Follow() {
    WorldInfo info;
    info.boundsLower = {0.0f, 0.0f};
    info.boundsUpper = {4000.0f, 1500.0f};
    core.SetWorldInfo(info);
  }

  GameObject* Player(glm::vec2 at, const char* delay = "1", const char* restrain = "true",
                     const char* center = "true") {
    player =
        core.Spawn("player",
                   {{"@FollowedByCamera",
                     {{"restrainView", restrain}, {"centerView", center}, {"followDelay", delay}}}},
                   at);
    follower = player->GetComponent<FollowedByCamera>();
    return player;
  }
  void MoveTo(GameObject* object, glm::vec2 at) { object->GetTransform()->SetPosition(at); }
  glm::vec2 ViewPosition() { return core.GetCamera().GetView().GetPosition(); }

  test::TestCore core;
  GameObject* player = nullptr;
  FollowedByCamera* follower = nullptr;
};

TEST_F(Follow, TheViewIsCentredOnThePlayerAndItsUpdateAreaToo) {
  Player({1000.0f, 700.0f});
  EXPECT_EQ(ViewPosition(), glm::vec2(1000.0f, 700.0f));
  EXPECT_EQ(core.GetCamera().GetViewRect(), glm::vec4(360.0f, 340.0f, 1280.0f, 720.0f));
  const AABB box = core.GetGameObjectList().GetUpdateQueryBox();
  EXPECT_EQ((box.min + box.max) * 0.5f, glm::vec2(1000.0f, 700.0f));
  MoveTo(player, {1100.0f, 800.0f});
  follower->Update(kStep);
  EXPECT_EQ(ViewPosition(), glm::vec2(1100.0f, 800.0f));
  const AABB moved = core.GetGameObjectList().GetUpdateQueryBox();
  EXPECT_EQ((moved.min + moved.max) * 0.5f, glm::vec2(1100.0f, 800.0f));
}

struct EdgeCase {
  const char* name;
  glm::vec2 player;
  glm::vec2 viewOrigin;  // the visible rectangle's lower left corner
};

class FollowToTheEdge : public Follow, public ::testing::WithParamInterface<EdgeCase> {};

// The view is 1280 x 720 over a level of 4000 x 1500.
INSTANTIATE_TEST_SUITE_P(
    Edges, FollowToTheEdge,
    ::testing::Values(EdgeCase{"Inside", {2000.0f, 700.0f}, {1360.0f, 340.0f}},
                      EdgeCase{"Left", {-500.0f, 700.0f}, {0.0f, 340.0f}},
                      EdgeCase{"Right", {4500.0f, 700.0f}, {2720.0f, 340.0f}},
                      EdgeCase{"Bottom", {2000.0f, -300.0f}, {1360.0f, 0.0f}},
                      EdgeCase{"Top", {2000.0f, 2000.0f}, {1360.0f, 780.0f}},
                      EdgeCase{"LowerLeftCorner", {10.0f, 10.0f}, {0.0f, 0.0f}},
                      EdgeCase{"UpperRightCorner", {3999.0f, 1499.0f}, {2720.0f, 780.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(FollowToTheEdge, TheViewStaysInsideTheLevel) {
  const EdgeCase& c = GetParam();
  // Arrives from the middle, then follows to the edge.
  Player({2000.0f, 750.0f});
  MoveTo(player, c.player);
  for (int frame = 0; frame < 3; ++frame) follower->Update(kStep);
  const glm::vec4 view = core.GetCamera().GetViewRect();
  EXPECT_EQ(glm::vec2(view.x, view.y), c.viewOrigin);
  EXPECT_GE(view.x, 0.0f);
  EXPECT_GE(view.y, 0.0f);
  EXPECT_LE(view.x + view.z, 4000.0f);
  EXPECT_LE(view.y + view.w, 1500.0f);
  // Teleported there instead: the same view at once.
  MoveTo(player, {2000.0f, 750.0f});
  follower->Update(kStep);
  SetObjecPositionEvent jump;
  jump.position = c.player;
  player->PostEvent(jump);
  const glm::vec4 jumped = core.GetCamera().GetViewRect();
  EXPECT_EQ(glm::vec2(jumped.x, jumped.y), c.viewOrigin);
}

// Only the level bounds hold the view, the lower bound applied before the
// upper.
TEST_F(Follow, TheLevelBoundsAloneHoldTheView) {
  WorldInfo info;
  info.boundsLower = {0.0f, 0.0f};
  info.boundsUpper = {4000.0f, 1500.0f};
  core.SetWorldInfo(info);
  Player({1000.0f, 2000.0f});
  EXPECT_EQ(ViewPosition(), glm::vec2(1000.0f, 1140.0f));
  MoveTo(player, {1000.0f, -100.0f});
  follower->Update(kStep);
  EXPECT_EQ(ViewPosition(), glm::vec2(1000.0f, 360.0f));
}

TEST_F(Follow, ALevelSmallerThanTheViewLeavesTheCameraWhereItIs) {
  WorldInfo small;
  small.boundsLower = {0.0f, 0.0f};
  small.boundsUpper = {1000.0f, 500.0f};
  core.SetWorldInfo(small);
  core.GetCamera().GetView().SetPosition({123.0f, 45.0f});
  Player({300.0f, 200.0f}, "1", "true", "false");
  EXPECT_EQ(ViewPosition(), glm::vec2(123.0f, 45.0f));
  MoveTo(player, {600.0f, 300.0f});
  follower->Update(kStep);
  EXPECT_EQ(ViewPosition(), glm::vec2(123.0f, 45.0f));
}

TEST_F(Follow, BeforeALevelIsBuiltTheViewIsNotRestrained) {
  core.SetWorldInfo(WorldInfo{});  // inverted bounds
  Player({-5000.0f, 9000.0f});
  EXPECT_FALSE(follower->restrainView);
  EXPECT_EQ(ViewPosition(), glm::vec2(-5000.0f, 9000.0f));
}

TEST_F(Follow, SmallMovesStayInsideTheDeadZoneAndAZoomChangeSetsTheViewAgain) {
  Player({2000.0f, 700.0f});
  follower->Update(kStep);  // the first update applies where it stands
  MoveTo(player, {2000.4f, 700.0f});
  follower->Update(kStep);
  EXPECT_EQ(ViewPosition(), glm::vec2(2000.0f, 700.0f));
  MoveTo(player, {2000.6f, 700.0f});
  follower->Update(kStep);
  EXPECT_EQ(ViewPosition(), glm::vec2(2000.6f, 700.0f));

  // Someone else moved the view: the follower puts it back only when the
  // position it wants or the zoom changes.
  core.GetCamera().GetView().SetPosition({0.0f, 0.0f});
  follower->Update(kStep);
  EXPECT_EQ(ViewPosition(), glm::vec2(0.0f, 0.0f));
  core.GetCamera().GetView().SetZoom(2.0f);
  follower->Update(kStep);
  EXPECT_EQ(ViewPosition(), glm::vec2(2000.6f, 700.0f));
}

TEST_F(Follow, ScriptedScenesHandTheCameraToAnotherTargetAndBack) {
  Player({1000.0f, 700.0f});
  GameObject* boss = core.Spawn("boss", {}, {3000.0f, 800.0f});
  GameObject* door = core.Spawn("door", {}, {2000.0f, 600.0f});
  struct Step {
    const char* what;
    std::function<void()> action;
    std::size_t entries;
    float topDelay;
  };
  const std::vector<Step> steps = {
      {"push the boss", [&] { player->PostEvent(PushCameraTargetEvent(boss, 5.0f)); }, 2, 5.0f},
      {"push it again", [&] { player->PostEvent(PushCameraTargetEvent(boss, 9.0f)); }, 2, 5.0f},
      {"push nothing", [&] { player->PostEvent(PushCameraTargetEvent(nullptr, 9.0f)); }, 2, 5.0f},
      {"push the door, delay below 1",
       [&] { player->PostEvent(PushCameraTargetEvent(door, 0.25f)); }, 3, 1.0f},
      {"pop", [&] { player->PostEvent(PopCameraTargetEvent(7.0f)); }, 3, 7.0f},
      {"pop again", [&] { player->PostEvent(PopCameraTargetEvent(5.0f)); }, 3, 5.0f},
  };
  for (const Step& step : steps) {
    step.action();
    EXPECT_EQ(follower->targets.size(), step.entries) << step.what;
    EXPECT_EQ(follower->targets.back().followDelay, step.topDelay) << step.what;
  }
  // After "pop": the boss again; after "pop again": the object below it, the
  // boss, once more (the stack keeps its size).
  EXPECT_EQ(follower->targets.back().object.Get(), boss);
  // Followed with delay 5: a fifth of the way per frame at 60 frames.
  follower->Update(kStep);
  EXPECT_EQ(ViewPosition(), glm::vec2(1000.0f + 2000.0f / 5.0f, 700.0f + 100.0f / 5.0f));

  // The boss goes: the next update follows the player again.
  core.Remove(boss);
  core.Frame(0.0f);
  follower->Update(kStep);
  ASSERT_EQ(follower->targets.size(), 1u);
  EXPECT_EQ(follower->targets.back().object.Get(), player);
  EXPECT_EQ(follower->targets.back().followDelay, 1.0f);

  // With only the player left, a pop changes nothing.
  player->PostEvent(PopCameraTargetEvent(3.0f));
  EXPECT_EQ(follower->targets.size(), 1u);
}

TEST_F(Follow, AStepOfNoTimeKeepsTheCameraFinite) {
  Player({1000.0f, 700.0f}, "30");
  MoveTo(player, {2000.0f, 900.0f});
  follower->Update(0.0f);
  EXPECT_EQ(ViewPosition(), glm::vec2(1000.0f, 700.0f));
  follower->Update(kStep);
  EXPECT_TRUE(std::isfinite(ViewPosition().x) && std::isfinite(ViewPosition().y));
  EXPECT_FLOAT_EQ(ViewPosition().x, 1000.0f + 1000.0f / 30.0f);
}

TEST_F(Follow, TheUpdateAreaIsOutlinedOnTheDebugOverlayForOneFrame) {
  GameObject* overlay = core.Spawn("overlay", {{"@DebugRenderComponent", {}}});
  auto* debug = overlay->GetComponent<DebugRenderComponent>();
  ASSERT_EQ(GlobalObjectRegistry::Get().debugRenderComponent, debug);
  rendering::DefaultVerticeRenderer* node = debug->GetNode();
  EXPECT_EQ(node->drawLayer, rendering::DrawLayer::DebugOverlay);
  EXPECT_TRUE(node->vertices.empty());

  Player({2000.0f, 700.0f});
  follower->Update(kStep);
  // Four lines of two triangles, yellow, around the update area (6144 x
  // 8192) centred on the player.
  ASSERT_EQ(node->vertices.size(), 24u);
  for (const Vertice& v : node->vertices) {
    EXPECT_EQ(glm::u8vec4(v.color.rgba[0], v.color.rgba[1], v.color.rgba[2], v.color.rgba[3]),
              glm::u8vec4(255, 255, 0, 255));
  }
  EXPECT_NEAR(node->bounds.min.x, 2000.0f - 3072.0f, 1.0f);
  EXPECT_NEAR(node->bounds.max.y, 700.0f + 4096.0f, 1.0f);

  // Gone at the next frame's start unless drawn again.
  SystemEvent begin(SystemEventType::Frame);
  begin.code = static_cast<std::int32_t>(FrameStage::FrameBegin);
  SystemEvent other(SystemEventType::Frame);
  other.code = static_cast<std::int32_t>(FrameStage::AfterRender);
  core.GetSystemEventQueue().PostSystemEvent(other);
  EXPECT_EQ(node->vertices.size(), 24u);
  core.GetSystemEventQueue().PostSystemEvent(begin);
  EXPECT_TRUE(node->vertices.empty());
  EXPECT_TRUE(node->bounds.IsEmpty());

  // A removed component is no longer reachable, and its node has gone.
  overlay->RemoveComponent(debug);
  EXPECT_EQ(GlobalObjectRegistry::Get().debugRenderComponent, nullptr);
  EXPECT_TRUE(overlay->GetObjectNode()->children.empty());
  follower->Update(kStep);  // draws nowhere
}

class MouseOffset : public Follow {
 protected:
  OffsetCameraByMouseComponent* Spawn(const char* startup, const char* speed = "1") {
    GameObject* object = core.Spawn(
        "viewer",
        {{"@OffsetCameraByMouseComponent",
          {{"offsetFactor", "(0.5, 0.25)"}, {"speed", speed}, {"startupDuration", startup}}}},
        {1000.0f, 500.0f});
    return object->GetComponent<OffsetCameraByMouseComponent>();
  }
  void Cursor(int x, int y) {
    SystemEvent event(SystemEventType::CursorPos);
    event.x = x;
    event.y = y;
    core.GetSystemEventQueue().PostSystemEvent(event);
  }
};

TEST_F(MouseOffset, TheViewDriftsTowardsTheCursorSlowlyAtFirst) {
  OffsetCameraByMouseComponent* mouse = Spawn("2");
  EXPECT_EQ(ViewPosition(), glm::vec2(1000.0f, 500.0f));
  EXPECT_EQ(mouse->cursor, glm::vec2(640.0f, 360.0f));
  // Half of the start-up: the delay is (1 - 0.5) x 10 + 0.5 = 5.5 frames.
  mouse->Update(1.0f - kStep);
  Cursor(640 + 110, 360 - 55);
  mouse->Update(kStep);
  EXPECT_NEAR(mouse->smoothedCursor.x, 640.0f + 110.0f / 5.5f, 1e-3f);
  EXPECT_NEAR(mouse->smoothedCursor.y, 360.0f - 55.0f / 5.5f, 1e-3f);
  EXPECT_NEAR(ViewPosition().x, 1000.0f - 20.0f * 0.5f, 1e-3f);
  EXPECT_NEAR(ViewPosition().y, 500.0f + 10.0f * 0.25f, 1e-3f);
  const AABB box = core.GetGameObjectList().GetUpdateQueryBox();
  EXPECT_NEAR((box.min.x + box.max.x) * 0.5f, ViewPosition().x, 1e-3f);
}

TEST_F(MouseOffset, OnceTheCursorIsReachedTheViewStaysEvenWhenTheObjectMoves) {
  OffsetCameraByMouseComponent* mouse = Spawn("0", "10");
  Cursor(700, 360);
  for (int frame = 0; frame < 100; ++frame) mouse->Update(kStep);
  // The last move came with the smoothed cursor just over 1 pixel short.
  const glm::vec2 settled = ViewPosition();
  EXPECT_NEAR(settled.x, 1000.0f - 30.0f + 0.5f, 0.1f);
  EXPECT_EQ(settled.y, 500.0f);
  mouse->GetGameObject()->GetTransform()->SetPosition({3000.0f, 500.0f});
  mouse->Update(kStep);
  EXPECT_EQ(ViewPosition(), settled);
  mouse->Update(0.0f);  // no time: nothing moves, nothing breaks
  EXPECT_EQ(ViewPosition(), settled);
}

// The shipped default world as the game lays it out and tells the core about
// it: maps of different heights side by side (the boss halls are higher than
// the maps around them).
class ShippedWorld : public Follow {
 protected:
  ShippedWorld() {
    core.Workdir().CopyFromSource("assets/maps");
    core.Workdir().CopyFromSource("assets/config/world.toml");
    Layout("default", 1);
  }

  // Lays the shipped world of that name out with that seed, as the game
  // does, and tells the core about it.
  void Layout(const std::string& name, std::uint64_t seed) {
    std::ifstream file("assets/config/world.toml");
    const BiotopeWorldParser parser(file);
    const auto& worlds = parser.GetWorldDefinitions();
    auto found =
        std::find_if(worlds.begin(), worlds.end(), [&](const auto& w) { return w.name == name; });
    ASSERT_NE(found, worlds.end()) << name;
    auto definition = *found;
    definition.seed = seed;
    world = biotope::layout::BiotopeLayouter(parser, definition, store).BuildWorld();
    core.SetWorldInfo(biotope::MakeWorldInfo(world));
  }

  // The object of that name in the map of that path, and where its map
  // begins in the level.
  std::pair<const TMXObject*, float> Find(const std::string& path, const std::string& name) const {
    for (const auto& entry : world.maps) {
      if (entry.path != path) continue;
      for (const TMXObjectGroup& group : entry.map->objectGroups) {
        for (const TMXObject& object : group.objects) {
          if (object.name == name) return {&object, static_cast<float>(entry.offset.x)};
        }
      }
    }
    ADD_FAILURE() << name << " not in " << path;
    return {nullptr, 0.0f};
  }
  // Where the game builds the object of that name in the map of that path.
  glm::vec2 Placed(const std::string& path, const std::string& name) const {
    const auto [object, left] = Find(path, name);
    if (object == nullptr) return {0.0f, 0.0f};
    return {left + static_cast<float>(object->x), static_cast<float>(object->y)};
  }

  // The map of that path in the level, and where it begins.
  std::pair<const TMXMap*, float> Map(const std::string& path) const {
    for (const auto& entry : world.maps) {
      if (entry.path == path) return {entry.map, static_cast<float>(entry.offset.x)};
    }
    ADD_FAILURE() << path << " not in the level";
    return {nullptr, 0.0f};
  }
  // The solid boxes of that map's collision, in level coordinates: x, y of
  // the lower left corner, width, height.
  std::vector<glm::vec4> Boxes(const std::string& path) const {
    std::vector<glm::vec4> boxes;
    const auto [map, left] = Map(path);
    if (map == nullptr) return boxes;
    for (const TMXObjectGroup& group : map->objectGroups) {
      if (group.name != "collision") continue;
      for (const TMXObject& object : group.objects) {
        if (object.type != "physics_wall" || object.shape != TMXObjectShapeType::Rect) continue;
        boxes.emplace_back(left + static_cast<float>(object.x), static_cast<float>(object.y),
                           static_cast<float>(object.width), static_cast<float>(object.height));
      }
    }
    return boxes;
  }
  // The lowest solid over the middle of that map above the floor line, a
  // platform's 48 px excepted: its ceiling, where it has one.
  float Ceiling(const std::string& path, float floorLine) const {
    const auto [map, left] = Map(path);
    if (map == nullptr) return 0.0f;
    const float middle = left + static_cast<float>(biotope::layout::MapLength(*map)) / 2.0f;
    float ceiling = static_cast<float>(biotope::layout::MapHeight(*map));
    for (const glm::vec4& box : Boxes(path)) {
      if (box.x < middle && middle < box.x + box.z && box.y > floorLine && box.w > 48.0f) {
        ceiling = std::min(ceiling, box.y);
      }
    }
    return ceiling;
  }

  // The view over the level and under the top of every map it shows.
  void ExpectViewInsideTheMaps() {
    const glm::vec4 view = core.GetCamera().GetViewRect();
    EXPECT_GE(view.x, 0.0f);
    EXPECT_GE(view.y, 0.0f);
    EXPECT_LE(view.x + view.z, static_cast<float>(world.length));
    for (const auto& entry : world.maps) {
      const auto left = static_cast<float>(entry.offset.x);
      const auto right = left + static_cast<float>(biotope::layout::MapLength(*entry.map));
      if (right <= view.x || left >= view.x + view.z) continue;
      EXPECT_LE(view.y + view.w, static_cast<float>(biotope::layout::MapHeight(*entry.map)) + 1.0f)
          << entry.path;
    }
  }

  // The map objects of that type in the map of that path, with where their
  // map begins in the level.
  std::vector<std::pair<const TMXObject*, float>> OfType(const std::string& path,
                                                         const std::string& type) const {
    std::vector<std::pair<const TMXObject*, float>> found;
    const auto [map, left] = Map(path);
    if (map == nullptr) return found;
    for (const TMXObjectGroup& group : map->objectGroups) {
      for (const TMXObject& object : group.objects) {
        if (object.type == type) found.emplace_back(&object, left);
      }
    }
    return found;
  }
  // A property of a component as the entity definition of that type sets
  // it, unquoted.
  std::string Definition(const std::string& type, const std::string& component,
                         const std::string& property) {
    if (!loaded) {
      core.Workdir().CopyFromSource("assets/config/entity");
      core.GetEntityFactory().LoadDefinitions("assets/config/entity/main.vscm",
                                              "assets/config/entity/interfaces.vscm");
      loaded = true;
    }
    const EntityBlueprint* blueprint = core.GetEntityFactory().GetBlueprint(type);
    if (blueprint == nullptr) {
      ADD_FAILURE() << "no entity " << type;
      return "";
    }
    const auto values = blueprint->components.find(component);
    if (values == blueprint->components.end() || values->second.count(property) == 0) {
      ADD_FAILURE() << type << " sets no " << component << " " << property;
      return "";
    }
    std::string text = values->second.at(property);
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
  }
  // The entity a gate makes: its map object's overwrite without the brackets.
  static std::string Made(const TMXObject& gate) {
    const auto found = gate.properties.find("@SpawnOnContactComponent#entityId");
    if (found == gate.properties.end() || found->second.size() < 2) return "";
    return found->second.substr(1, found->second.size() - 2);
  }

  bool loaded = false;

  TmxStore store;
  biotope::layout::World world;
};

struct Intro {
  const char* boss;
  const char* map;
  const char* trigger;  // where the robot wakes it
  float zoom;           // the boss's intro zoom
};

void PrintTo(const Intro& intro, std::ostream* os) { *os << intro.boss; }

class BossIntro : public ShippedWorld, public ::testing::WithParamInterface<Intro> {};

INSTANTIATE_TEST_SUITE_P(Bosses, BossIntro,
                         ::testing::Values(Intro{"quarrow", "assets/maps/arena_quarrow.tmx",
                                                 "arena_quarrow_wakeup", 0.85f},
                                           Intro{"guardian", "assets/maps/arena.tmx",
                                                 "arena_wakeup", 0.8f}),
                         [](const auto& info) { return std::string(info.param.boss); });

// The intro hands the camera to the boss (as the boss toolkit does) and
// zooms out: the view frames the boss in its hall, not the air above the
// lower maps beside it.
TEST_P(BossIntro, FramesTheBossInsideTheMaps) {
  const Intro& intro = GetParam();
  Player(Placed(intro.map, intro.trigger) + glm::vec2(64.0f, 0.0f));
  GameObject* boss = core.Spawn("boss", {}, Placed(intro.map, intro.boss));
  player->PostEvent(PushCameraTargetEvent(boss, 20.0f));
  for (int frame = 0; frame < 300; ++frame) {
    const float zoom =
        1.0f + (intro.zoom - 1.0f) * std::min(1.0f, static_cast<float>(frame) / 72.0f);
    core.GetCamera().GetView().SetZoom(zoom);
    follower->Update(kStep);
    ExpectViewInsideTheMaps();
    if (HasFailure()) return;
  }
  const glm::vec4 view = core.GetCamera().GetViewRect();
  const glm::vec2 at = boss->GetTransform()->GetWorldPosition();
  EXPECT_GT(at.x, view.x + 128.0f);
  EXPECT_LT(at.x, view.x + view.z - 128.0f);
  EXPECT_GT(at.y, view.y + 128.0f);
  EXPECT_LT(at.y, view.y + view.w - 128.0f);
}

// In play the robot's view stays over the maps too: high in a boss hall next
// to a lower map, and at both ends of the level.
TEST_F(ShippedWorld, TheRobotsViewStaysInsideTheMapsAtTheirEdges) {
  const glm::vec2 hall = Placed("assets/maps/arena.tmx", "arena_bound_right");
  const glm::vec2 places[] = {{0.0f, 300.0f},
                              {static_cast<float>(world.length), 300.0f},
                              {0.0f, 5000.0f},
                              {hall.x, 1500.0f},
                              {hall.x + 300.0f, 1500.0f},
                              {hall.x - 1200.0f, 2000.0f},
                              {hall.x - 1200.0f, 1300.0f}};
  Player({2000.0f, 300.0f});
  for (const glm::vec2 place : places) {
    SCOPED_TRACE(testing::Message() << place.x << ", " << place.y);
    MoveTo(player, place);
    follower->Update(kStep);
    ExpectViewInsideTheMaps();
  }
  // In the hall, away from the lower maps, the view rises with the robot.
  EXPECT_EQ(ViewPosition(), glm::vec2(hall.x - 1200.0f, 1300.0f));
}

class QuarrowFight : public ShippedWorld, public ::testing::WithParamInterface<glm::ivec2> {
 protected:
  // The height it tracks the robot at, as the game builds it: the map's
  // overwrite, else its definition's.
  float FollowHeight(const TMXObject& quarrow) {
    std::string text;
    const auto overwrite = quarrow.properties.find("@QuarrowBehaviourComponent#followOffset");
    if (overwrite != quarrow.properties.end()) {
      text = overwrite->second;
    } else {
      core.Workdir().CopyFromSource("assets/config/entity");
      EntityFactory& factory = core.GetEntityFactory();
      factory.LoadDefinitions("assets/config/entity/main.vscm",
                              "assets/config/entity/interfaces.vscm");
      const EntityBlueprint* blueprint = factory.GetBlueprint(quarrow.type);
      EXPECT_NE(blueprint, nullptr);
      if (blueprint != nullptr) {
        text = blueprint->components.at("@QuarrowBehaviourComponent").at("followOffset");
      }
    }
    float x = 0.0f, y = 0.0f;
    EXPECT_EQ(std::sscanf(text.c_str(), " ( %f , %f )", &x, &y), 2) << text;
    return y;
  }
};

// The two screen sizes the fights are framed for.
const auto kScreens = ::testing::Values(glm::ivec2(1280, 720), glm::ivec2(1920, 1080));
std::string ScreenName(const ::testing::TestParamInfo<glm::ivec2>& info) {
  return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
}

INSTANTIATE_TEST_SUITE_P(Screens, QuarrowFight, kScreens, ScreenName);

// While it fights, the quarrow tracks the robot at its height between its
// hall's bounds: wherever the robot stands, climbs or jumps in the hall, the
// view that follows it shows the boss, well inside its edges.
TEST_P(QuarrowFight, TheBossIsInViewWhereverTheRobotIsInTheHall) {
  const std::string hall = "assets/maps/arena_quarrow.tmx";
  const auto [quarrow, hallLeft] = Find(hall, "quarrow");
  ASSERT_NE(quarrow, nullptr);
  const float height = FollowHeight(*quarrow);
  const float left = Placed(hall, "quarrow_bound_left").x;
  const float right = Placed(hall, "quarrow_bound_right").x;
  const TMXMap* map = Map(hall).first;
  ASSERT_NE(map, nullptr);
  const float hallRight = hallLeft + static_cast<float>(biotope::layout::MapLength(*map));
  const float ceiling = Ceiling(hall, 256.0f);

  Player({hallLeft + 640.0f, 300.0f});
  core.GetCamera().GetView().SetSize(glm::vec2(GetParam()));
  // From door to door, from the floor to the ceiling, the robot's 112 px
  // under it.
  for (float x = hallLeft + 128.0f; x <= hallRight - 128.0f; x += 64.0f) {
    for (float y = 256.0f; y <= ceiling - 112.0f; y += 32.0f) {
      SetObjecPositionEvent jump;
      jump.position = {x, y};
      player->PostEvent(jump);
      const glm::vec2 boss = enemy::quarrow::TrackGoal(x, height, &left, &right);
      const glm::vec4 view = core.GetCamera().GetViewRect();
      EXPECT_EQ(glm::vec2(view.z, view.w), glm::vec2(GetParam()));
      EXPECT_GT(boss.x, view.x + 128.0f) << x << ", " << y;
      EXPECT_LT(boss.x, view.x + view.z - 128.0f) << x << ", " << y;
      EXPECT_GT(boss.y, view.y + 128.0f) << x << ", " << y;
      EXPECT_LT(boss.y, view.y + view.w - 128.0f) << x << ", " << y;
      if (HasFailure()) return;
    }
  }
}

class HallFight : public QuarrowFight {
 protected:
  // With the view on a robot a few steps beside the boss on the floor, or
  // at the boss's own height, the whole boss (feet at `at`, `height` tall)
  // is in the view, away from its sides.
  void ExpectFramedBesideTheRobot(glm::vec2 at, float height, float floorLine) {
    for (const glm::vec2 robot :
         {glm::vec2(at.x - 300.0f, floorLine), glm::vec2(at.x + 300.0f, floorLine), at}) {
      SetObjecPositionEvent jump;
      jump.position = robot;
      player->PostEvent(jump);
      const glm::vec4 view = core.GetCamera().GetViewRect();
      EXPECT_GE(at.y, view.y) << at.x << ", " << at.y;
      EXPECT_LE(at.y + height, view.y + view.w) << at.x << ", " << at.y;
      EXPECT_GT(at.x, view.x + 96.0f) << at.x << ", " << at.y;
      EXPECT_LT(at.x, view.x + view.z - 96.0f) << at.x << ", " << at.y;
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Screens, HallFight, kScreens, ScreenName);

// The bosses fight at zoom 1 with the view on the robot. On every surface
// the guardian can stand on between its bounds (the floor and any box under
// the ceiling), the whole boss is in the view of a robot near it.
TEST_P(HallFight, TheGuardianIsInViewOnEverySurfaceItCanStandOn) {
  const std::string hall = "assets/maps/arena.tmx";
  const auto [guardian, hallLeft] = Find(hall, "guardian");
  ASSERT_NE(guardian, nullptr);
  const float left = Placed(hall, "arena_bound_left").x;
  const float right = Placed(hall, "arena_bound_right").x;
  const float floorLine = Placed(hall, "guardian").y;
  const float ceiling = Ceiling(hall, floorLine);
  struct Surface {
    float x0, x1, top;
  };
  std::vector<Surface> surfaces{{left, right, floorLine}};
  for (const glm::vec4& box : Boxes(hall)) {
    const float top = box.y + box.w;
    if (top > floorLine && top < ceiling && box.x < right && box.x + box.z > left) {
      surfaces.push_back({std::max(left, box.x), std::min(right, box.x + box.z), top});
    }
  }

  Player({hallLeft + 640.0f, floorLine});
  core.GetCamera().GetView().SetSize(glm::vec2(GetParam()));
  for (const Surface& surface : surfaces) {
    for (float x = surface.x0 + 96.0f; x <= surface.x1 - 96.0f; x += 64.0f) {
      ExpectFramedBesideTheRobot({x, surface.top}, static_cast<float>(guardian->height), floorLine);
      if (HasFailure()) return;
    }
  }
}

// The voice boss fights from the spots it teleports to, over the floor and
// over its hall's platforms: on each it is in the view of the robot nearby.
TEST_P(HallFight, TheVoiceIsInViewOnEverySpotItTeleportsTo) {
  const std::string hall = "assets/maps/voice_arena.tmx";
  const auto [voice, hallLeft] = Find(hall, "voice");
  ASSERT_NE(voice, nullptr);
  const float floorLine = Placed(hall, "voice").y - 32.0f;  // it hovers half a tile up
  const TMXMap* map = Map(hall).first;
  ASSERT_NE(map, nullptr);
  std::vector<glm::vec2> spots;
  for (const TMXObjectGroup& group : map->objectGroups) {
    for (const TMXObject& object : group.objects) {
      if (object.name == "voice_spot") {
        spots.emplace_back(hallLeft + static_cast<float>(object.x), static_cast<float>(object.y));
      }
    }
  }
  ASSERT_EQ(spots.size(), 4u);

  Player({hallLeft + 640.0f, floorLine});
  core.GetCamera().GetView().SetSize(glm::vec2(GetParam()));
  for (const glm::vec2 spot : spots) {
    ExpectFramedBesideTheRobot(spot, static_cast<float>(voice->height), floorLine);
  }
}

// The halls whose camera holds still while their boss fights: a step before
// the wake-up trigger an area makes an entity that hands the camera to the
// hall's view, and areas outside the doors hand it back to the robot.
struct HallView {
  const char* hall;
  const char* map;
  const char* wakeup;  // the trigger that wakes the boss
};

void PrintTo(const HallView& hall, std::ostream* os) { *os << hall.hall; }

class HallViewFight : public ShippedWorld,
                      public ::testing::WithParamInterface<std::tuple<HallView, glm::ivec2>> {};

INSTANTIATE_TEST_SUITE_P(
    Halls, HallViewFight,
    ::testing::Combine(
        ::testing::Values(HallView{"guardian", "assets/maps/arena.tmx", "arena_wakeup"},
                          HallView{"league", "assets/maps/arena_league.tmx", "arena_league_wakeup"},
                          HallView{"voice", "assets/maps/voice_arena.tmx", "voice_wakeup"}),
        kScreens),
    [](const auto& info) {
      const glm::ivec2 screen = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).hall) + "_" + std::to_string(screen.x) + "x" +
             std::to_string(screen.y);
    });

// Once the robot has passed the gate before the wake-up trigger, the view
// rests on the hall's view: the robot on any surface of the hall, from door
// to door, up to a double jump off the floor or a jump off a platform, the
// floor above the boss's health bar (100 px at the screen's bottom), and the
// boss wherever it fights (the guardian anywhere on the floor between its
// bounds, the voice boss on each of its spots, the league boss where it
// stands) are all in the picture, the boss well inside its sides.
TEST_P(HallViewFight, TheBossAndTheRobotAreInViewWhereverTheyAreInTheHall) {
  const auto& [hall, screen] = GetParam();
  const auto [map, hallLeft] = Map(hall.map);
  ASSERT_NE(map, nullptr);
  const float hallRight = hallLeft + static_cast<float>(biotope::layout::MapLength(*map));
  const float floorLine = 256.0f;

  // The gates: one hands the camera to the view before the trigger, two
  // outside the doors hand it back to the robot, the start map's robot.
  const glm::vec2 trigger = Placed(hall.map, hall.wakeup);
  std::string push;
  float pushGate = 0.0f;
  int backs = 0;
  const std::string robotName =
      Definition("HallViewRobot", "@ActivateActionComponent", "cameraPushTargetName");
  for (const auto& [gate, left] : OfType(hall.map, "HallViewGate")) {
    const float x = left + static_cast<float>(gate->x);
    if (Made(*gate) == "HallViewRobot") {
      ++backs;
      EXPECT_TRUE(x + static_cast<float>(gate->width) <= hallLeft + 64.0f || x >= hallRight - 64.0f)
          << "a way back inside the hall at " << x;
    } else {
      push = Made(*gate);
      pushGate = x;
    }
  }
  EXPECT_EQ(backs, 2);
  ASSERT_FALSE(push.empty()) << "no gate hands the camera to the hall's view";
  EXPECT_LT(pushGate + 64.0f, trigger.x + 1.0f) << "the view must be taken before the boss wakes";
  EXPECT_GT(pushGate, hallLeft + 128.0f) << "inside the hall";
  EXPECT_EQ(Find("assets/maps/start.tmx", robotName).first != nullptr, true)
      << "the way back names the robot, " << robotName;
  const std::string viewName = Definition(push, "@ActivateActionComponent", "cameraPushTargetName");
  const float delay =
      std::stof(Definition(push, "@ActivateActionComponent", "cameraPuchFollowDelay"));
  const glm::vec2 viewAt = Placed(hall.map, viewName);

  // Where the boss fights.
  std::vector<glm::vec2> bosses;
  float bossHeight = 0.0f;
  if (std::string(hall.hall) == "guardian") {
    const float left = Placed(hall.map, "arena_bound_left").x;
    const float right = Placed(hall.map, "arena_bound_right").x;
    bossHeight = static_cast<float>(Find(hall.map, "guardian").first->height);
    for (float x = left + 96.0f; x <= right - 96.0f; x += 32.0f) bosses.emplace_back(x, floorLine);
  } else if (std::string(hall.hall) == "voice") {
    bossHeight = static_cast<float>(Find(hall.map, "voice").first->height);
    for (const auto& [spot, left] : OfType(hall.map, "VoiceSpot")) {
      bosses.emplace_back(left + static_cast<float>(spot->x), static_cast<float>(spot->y));
    }
    EXPECT_EQ(bosses.size(), 4u);
  } else {
    bossHeight = static_cast<float>(Find(hall.map, "league").first->height);
    bosses.push_back(Placed(hall.map, "league"));
  }

  // Where the robot can stand: the floor, and the tops of the boxes inside
  // the hall under its ceiling.
  const float ceiling = Ceiling(hall.map, floorLine);
  std::vector<glm::vec3> surfaces{{hallLeft + 128.0f, hallRight - 128.0f, floorLine}};
  for (const glm::vec4& box : Boxes(hall.map)) {
    const float top = box.y + box.w;
    if (top > floorLine && top < ceiling && box.x >= hallLeft + 128.0f &&
        box.x + box.z <= hallRight - 128.0f) {
      surfaces.emplace_back(box.x, box.x + box.z, top);
    }
  }

  Player({pushGate + 32.0f, floorLine});
  core.GetCamera().GetView().SetSize(glm::vec2(screen));
  GameObject* view = core.Spawn("view", {}, viewAt);
  player->PostEvent(PushCameraTargetEvent(view, delay));
  for (int frame = 0; frame < 600; ++frame) follower->Update(kStep);

  for (const glm::vec3& surface : surfaces) {
    for (float x = surface.x + 24.0f; x <= surface.y - 24.0f; x += 32.0f) {
      for (const float jump : {0.0f, 192.0f, surface.z > floorLine ? 192.0f : 384.0f}) {
        MoveTo(player, {x, surface.z + jump});
        follower->Update(kStep);
        const glm::vec4 rect = core.GetCamera().GetViewRect();
        EXPECT_EQ(glm::vec2(rect.z, rect.w), glm::vec2(screen));
        EXPECT_GE(x - 24.0f, rect.x) << x << ", " << surface.z + jump;
        EXPECT_LE(x + 24.0f, rect.x + rect.z) << x << ", " << surface.z + jump;
        EXPECT_GE(surface.z + jump, rect.y) << x << ", " << surface.z + jump;
        EXPECT_GE(floorLine, rect.y + 100.0f) << "the floor over the boss's bar";
        EXPECT_LE(surface.z + jump + 112.0f, rect.y + rect.w) << x << ", " << surface.z + jump;
        for (const glm::vec2 boss : bosses) {
          EXPECT_GT(boss.x, rect.x + 128.0f) << boss.x << " with the robot at " << x;
          EXPECT_LT(boss.x, rect.x + rect.z - 128.0f) << boss.x << " with the robot at " << x;
          EXPECT_GE(boss.y, rect.y) << boss.y;
          EXPECT_LE(boss.y + bossHeight, rect.y + rect.w) << boss.y;
        }
        if (HasFailure()) return;
      }
    }
  }
}

// The voice boss's hall: where the boss can be (its spots, and on the robot
// wherever the robot stands, for its stab teleports it onto the robot and
// its shield ring goes with it), what its picture and its ring cover there,
// measured on the shipped skeletons, and the hall's solid boxes.
class VoiceHall : public ShippedWorld {
 protected:
  static constexpr const char* kHall = "assets/maps/voice_arena.tmx";

  VoiceHall() {
    const auto [map, left] = Map(kHall);
    hallLeft = left;
    hallRight = map != nullptr ? left + static_cast<float>(biotope::layout::MapLength(*map)) : left;
    float x = 0.0f, y = 0.0f;
    const std::string offset =
        Definition("Voice", "@VoiceBehaviourComponent", "shieldCircleOffset");
    EXPECT_EQ(std::sscanf(offset.c_str(), " ( %f , %f )", &x, &y), 2) << offset;
    ringOffset = {x, y};
    ringSize = std::stof(Definition("Voice", "@VoiceBehaviourComponent", "shieldCircleSize"));
  }

  std::vector<glm::vec2> Spots() const {
    std::vector<glm::vec2> spots;
    for (const auto& [spot, left] : OfType(kHall, "VoiceSpot"))
      spots.emplace_back(left + static_cast<float>(spot->x), static_cast<float>(spot->y));
    return spots;
  }
  // The solid boxes between the hall's side walls (whose faces an orb passes
  // in front of): its floor and whatever stands in the hall.
  std::vector<glm::vec4> Solids() const {
    std::vector<glm::vec4> solids;
    for (const glm::vec4& box : Boxes(kHall)) {
      if (box.x + box.z > hallLeft + 128.0f && box.x < hallRight - 128.0f) solids.push_back(box);
    }
    return solids;
  }
  // Every 16 px of the tops of those boxes under the ceiling, where the
  // robot (48 px wide) can stand between the walls.
  std::vector<glm::vec2> StandingPlaces() const {
    std::vector<glm::vec2> places;
    const float ceiling = Ceiling(kHall, 256.0f);
    for (const glm::vec4& box : Solids()) {
      const float top = box.y + box.w;
      if (top >= ceiling) continue;
      const float from = std::max(box.x, hallLeft + 128.0f) + 24.0f;
      const float to = std::min(box.x + box.z, hallRight - 128.0f) - 24.0f;
      for (float x = from; x <= to; x += 16.0f) places.emplace_back(x, top);
    }
    return places;
  }

  // Half the size of a shipped shield orb's picture at its largest, as it
  // pulses.
  float OrbHalfSize() {
    GameObject* orb = core.Create("VoiceShieldOrb", {0.0f, 0.0f});
    EXPECT_NE(orb, nullptr);
    if (orb == nullptr) return 0.0f;
    float half = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
      core.Frame(1.0f / 60.0f);
      const AABB box = test::DrawnBox(orb);
      half = std::max({half, -box.min.x, box.max.x, -box.min.y, box.max.y});
    }
    core.Remove(orb);
    return half;
  }
  // The box the boss's picture covers round its place, facing either way,
  // through every animation it plays where it hovers (all but the stab,
  // played on the robot, and its wreck's).
  AABB BossPicture() {
    GameObject* boss = core.Spawn("voice", {{"@SpineGraphicsComponent",
                                             {{"resourceId", "voice"},
                                              {"skin", "default"},
                                              {"animation", "idle"},
                                              {"loop", "true"},
                                              {"color", "(255, 255, 255, 255)"},
                                              {"lightInfluence", "1"},
                                              {"drawBones", "false"},
                                              {"skipMixList", "<>"},
                                              {"defaultMix", "0"}}}});
    auto* graphics = boss->GetComponent<SpineGraphicsComponent>();
    AABB picture;
    for (const auto& animation : graphics->GetAnimationInstance().skeleton->data.animations) {
      if (animation->name == "stab" || animation->name == "wreck") continue;
      SetAnimationEvent play(animation->name, false);
      play.clearTrack = true;
      play.mix = 0.0f;
      boss->PostEvent(play);
      for (float t = 0.0f; t <= animation->duration + 0.05f; t += 1.0f / 60.0f) {
        core.Frame(1.0f / 60.0f);
        const AABB box = test::DrawnBox(boss);
        if (box.IsEmpty()) continue;
        const float side = std::max(-box.min.x, box.max.x);
        picture.Extend({-side, box.min.y});
        picture.Extend({side, box.max.y});
      }
    }
    core.Remove(boss);
    return picture;
  }

  float hallLeft = 0.0f, hallRight = 0.0f;
  glm::vec2 ringOffset{0.0f, 0.0f};
  float ringSize = 0.0f;
  test::ShippedSkeletons skeletons{core, {"voice", "voiceorb"}};
};

// The voice boss's shield ring turns round it wherever it hovers and
// wherever its stab lands it on the robot: no orb's picture, at any turn of
// the ring, reaches into the floor or into anything standing in the hall.
TEST_F(VoiceHall, ItsShieldOrbsAreDrawnClearOfEverySurfaceWhereverItIs) {
  const float half = OrbHalfSize();
  EXPECT_GE(half, std::stof(Definition("VoiceShieldOrb", "@PhysicsBodyComponent", "radius")))
      << "the picture is the orb's body at least";
  std::vector<glm::vec2> places = Spots();
  ASSERT_EQ(places.size(), 4u);
  const std::vector<glm::vec2> standing = StandingPlaces();
  ASSERT_FALSE(standing.empty());
  places.insert(places.end(), standing.begin(), standing.end());
  const std::vector<glm::vec4> solids = Solids();
  float closest = 1.0e9f;
  for (const glm::vec2 place : places) {
    for (int degree = 0; degree < 360; degree += 2) {
      const float turn = static_cast<float>(degree) * 0.017453292f;
      const glm::vec2 orb =
          place + ringOffset + ringSize * glm::vec2(std::cos(turn), std::sin(turn));
      for (const glm::vec4& box : solids) {
        // How far the orb's picture stands off the box (negative: inside).
        const float gap = std::max({box.x - (orb.x + half), (orb.x - half) - (box.x + box.z),
                                    box.y - (orb.y + half), (orb.y - half) - (box.y + box.w)});
        closest = std::min(closest, gap);
        EXPECT_GE(gap, 4.0f) << "the orb at " << orb.x - hallLeft << ", " << orb.y
                             << " with the boss at " << place.x - hallLeft << ", " << place.y;
        if (HasFailure()) return;
      }
    }
  }
  std::printf("voice shield orbs: %.1f px round, %zu places, closest %.1f px to a surface\n", half,
              places.size(), closest);
  std::fflush(stdout);
}

class VoiceHallView : public VoiceHall, public ::testing::WithParamInterface<glm::ivec2> {};

INSTANTIATE_TEST_SUITE_P(Screens, VoiceHallView, kScreens, ScreenName);

// While the voice boss fights, the camera holds the hall's view and the HUD's
// panel covers the screen's top left corner: its width is set by the page's
// style, its height grows with what the robot holds. On every spot the boss
// teleports to, its picture in every animation it plays there and its shield
// ring lie right of the panel, inside the view.
TEST_P(VoiceHallView, TheBossAndItsRingStayRightOfTheHudPanelOnEverySpot) {
  const glm::vec2 screen(GetParam());
  core.Workdir().CopyFromSource("assets/common/gui/default/default/index.html");
  std::ifstream page("assets/common/gui/default/default/index.html");
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  const std::size_t from = text.find("#hud {");
  ASSERT_NE(from, std::string::npos);
  const std::string rule = text.substr(from, text.find('}', from) - from);
  const auto pixels = [&rule](const std::string& key, int index = 0) {
    std::size_t at = rule.find(key + ":");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return 0.0f;
    at += key.size() + 1;
    for (int i = 0; i < index; ++i) at = rule.find("px", at) + 2;
    return std::stof(rule.substr(at));
  };
  // The panel's right edge on the screen: its left, its width, the padding
  // (top and bottom, then left and right) and the border on both sides.
  const float panelRight =
      pixels("left") + pixels("width") + 2.0f * pixels("padding", 1) + 2.0f * pixels("border");
  EXPECT_EQ(panelRight, 348.0f);

  const AABB picture = BossPicture();
  const float half = OrbHalfSize();
  AABB covered = picture;
  covered.Extend(ringOffset - glm::vec2(ringSize + half));
  covered.Extend(ringOffset + glm::vec2(ringSize + half));
  std::printf(
      "voice boss: its picture %.0f to %.0f wide, %.0f to %.0f high; with its ring %.0f "
      "to %.0f, %.0f to %.0f\n",
      picture.min.x, picture.max.x, picture.min.y, picture.max.y, covered.min.x, covered.max.x,
      covered.min.y, covered.max.y);

  // The view the hall holds, as its gate hands the camera to it.
  Player(Placed(kHall, "voice_wakeup"));
  core.GetCamera().GetView().SetSize(screen);
  const std::string name =
      Definition("HallViewVoice", "@ActivateActionComponent", "cameraPushTargetName");
  GameObject* held = core.Spawn("view", {}, Placed(kHall, name));
  player->PostEvent(PushCameraTargetEvent(held, 1.0f));
  follower->Update(kStep);
  const glm::vec4 view = core.GetCamera().GetViewRect();
  std::printf(
      "%.0fx%.0f: the view of the hall from %.0f to %.0f, %.0f to %.0f; the panel's right "
      "edge at %.0f\n",
      screen.x, screen.y, view.x - hallLeft, view.x + view.z - hallLeft, view.y, view.y + view.w,
      view.x + panelRight - hallLeft);
  std::fflush(stdout);
  for (const glm::vec2 spot : Spots()) {
    const glm::vec2 low = spot + covered.min, high = spot + covered.max;
    EXPECT_GE(low.x - view.x, panelRight + 8.0f) << "behind the panel at " << spot.x - hallLeft;
    EXPECT_LE(high.x, view.x + view.z) << spot.x - hallLeft;
    EXPECT_GE(low.y, view.y) << spot.x - hallLeft;
    EXPECT_LE(high.y, view.y + view.w) << spot.x - hallLeft;
  }
}

// A parallax row of the shipped scenery, as a map places it.
struct Row {
  std::string type;
  glm::vec2 at;  // where its object stands in the level
};

class ParallaxRows : public ShippedWorld, public ::testing::WithParamInterface<glm::ivec2> {
 protected:
  // Every row of the laid-out world: the rows its maps place themselves, and
  // those of its parallax groups at their placeholders.
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    const std::string groups =
        Definition("ParallaxGroups", "@ParallaxBuilderComponent", "parallaxTargetObjectNames");
    const std::string types =
        Definition("ParallaxGroups", "@ParallaxBuilderComponent", "parallaxTargetObjectTypes");
    const std::vector<std::string> names = Words(groups), rowTypes = Words(types);
    EXPECT_EQ(names.size(), rowTypes.size());
    for (const auto& entry : world.maps) {
      for (const TMXObjectGroup& group : entry.map->objectGroups) {
        for (const TMXObject& object : group.objects) {
          const glm::vec2 at(static_cast<float>(entry.offset.x + object.x),
                             static_cast<float>(object.y));
          const auto* blueprint = core.GetEntityFactory().GetBlueprint(object.type);
          if (blueprint != nullptr && blueprint->components.count("@ParallaxLayerComponent") != 0)
            rows.push_back({object.type, at});
          for (std::size_t i = 0; i < names.size() && i < rowTypes.size(); ++i) {
            if (object.type == "ParallaxPlace" && object.name == names[i] &&
                std::none_of(rows.begin(), rows.end(),
                             [&](const Row& row) { return row.type == rowTypes[i]; }))
              rows.push_back({rowTypes[i], at});
          }
        }
      }
    }
    return rows;
  }
  // The words inside the angle brackets of a list of lists, in order.
  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inside = false;
    for (const char c : text) {
      if (c == '<') inside = true;
      if (!inside) continue;
      if (c == ',' || c == '>' || c == '<') {
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (c == '>') inside = false;
      } else if (c != ' ' && c != '[' && c != ']') {
        word += c;
      }
    }
    return words;
  }
  // The width of an image of the scenery atlas.
  float FrameWidth(const std::string& image) {
    if (!atlas) core.Workdir().CopyFromSource("assets/textures/atlantes/scenery.atlas");
    atlas = true;
    std::ifstream file("assets/textures/atlantes/scenery.atlas");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const std::size_t frame = text.find("\"" + image + "\"");
    EXPECT_NE(frame, std::string::npos) << image;
    if (frame == std::string::npos) return 0.0f;
    const std::size_t w = text.find("\"w\":", frame);
    return std::stof(text.substr(w + 4, 12));
  }

  bool atlas = false;
};

INSTANTIATE_TEST_SUITE_P(Screens, ParallaxRows, kScreens, ScreenName);

// The rows of hills, chimneys and rocks are bands that would end in hard
// edges over the sky: each reaches past both sides of every view the camera
// can take of the level, in every shipped world (the later games' with a few
// seeds), the menu's too.
TEST_P(ParallaxRows, EveryRowReachesPastEveryViewOfTheLevel) {
  const glm::vec2 screen(GetParam());
  const std::pair<const char*, std::uint64_t> worlds[] = {
      {"firstrun", 20240601}, {"default", 1}, {"default", 2},
      {"default", 3},         {"default", 4}, {"menu_world", 1}};
  for (const auto& [name, seed] : worlds) {
    Layout(name, seed);
    const std::vector<Row> rows = Rows();
    EXPECT_FALSE(rows.empty()) << name;
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << name << " " << seed << ": " << row.type);
      const std::vector<std::string> pieces =
          Words(Definition(row.type, "@ParallaxLayerComponent", "entityIds"));
      float ox = 0.0f, oy = 0.0f, fx = 0.0f, fy = 0.0f;
      const std::string offset = Definition(row.type, "@ParallaxLayerComponent", "offset");
      const std::string factor = Definition(row.type, "@ParallaxLayerComponent", "factor");
      ASSERT_EQ(std::sscanf(offset.c_str(), " ( %f , %f )", &ox, &oy), 2) << offset;
      ASSERT_EQ(std::sscanf(factor.c_str(), " ( %f , %f )", &fx, &fy), 2) << factor;
      const float spacing =
          std::stof(Definition(row.type, "@ParallaxLayerComponent", "spacingCorrection"));
      // The row's length, each piece at least its image's width apart.
      float length = 0.0f;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const float width = FrameWidth(Definition(pieces[i], "@AtlasImageComponent", "imageId"));
        length += i + 1 < pieces.size() ? width + spacing : width;
      }
      // Every place of the camera's centre from the level's left end to its
      // right, the row moving by its factor of the camera's way.
      const float level = static_cast<float>(world.length);
      for (float x = screen.x / 2.0f; x <= level - screen.x / 2.0f; x += 32.0f) {
        const float left = row.at.x + std::trunc((x - row.at.x) * fx) + ox;
        EXPECT_LE(left, x - screen.x / 2.0f) << "its left end in the view at " << x;
        EXPECT_GE(left + length, x + screen.x / 2.0f) << "its right end in the view at " << x;
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace vantorq
