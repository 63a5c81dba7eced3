// Following a path: where the object stands at fixed times in each mode, how
// closed shapes run, starting and stopping, a path of another object, paths
// without length, and a platform body carried along with real Box2D.

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/components/functions/followpathcomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "testcore.h"

namespace vantorq {
namespace {

constexpr glm::vec2 kBase{200.0f, 300.0f};

ObjectShape Shape(TMXObjectShapeType type, std::vector<glm::vec2> points) {
  ObjectShape shape;
  shape.shapeType = type;
  shape.points = std::move(points);
  return shape;
}

const ObjectShape kPolyline =
    Shape(TMXObjectShapeType::Polyline, {{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 50.0f}});

PropertyMap Follow(const std::string& mode, float speed, bool active = true,
                   const std::string& pathObject = "") {
  return {{"pathObjectName", pathObject},
          {"followMode", mode},
          {"moveSpeed", std::to_string(speed)},
          {"isActive", active ? "true" : "false"}};
}

class Paths : public ::testing::Test {
 protected:
  GameObject* Follower(const PropertyMap& properties, const ObjectShape& shape = kPolyline,
                       const std::string& name = "platform") {
    return core.Spawn(name, {{"@FollowPathComponent", properties}}, kBase, 0.0f,
                      GameObjectUpdateGroup::Always, shape);
  }
  // Where the object stands after each of `count` frames of dt, relative to kBase.
  std::vector<glm::vec2> Walk(GameObject* object, int count, float dt) {
    std::vector<glm::vec2> seen;
    for (int i = 0; i < count; ++i) {
      core.Frame(dt);
      seen.push_back(object->GetTransform()->GetPosition() - kBase);
    }
    return seen;
  }
  static void ExpectPositions(const std::vector<glm::vec2>& seen,
                              const std::vector<glm::vec2>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_NEAR(seen[i].x, expected[i].x, 1e-3f) << "frame " << i + 1;
      EXPECT_NEAR(seen[i].y, expected[i].y, 1e-3f) << "frame " << i + 1;
    }
  }

  test::TestCore core;
};

struct ModeRow {
  const char* name;
  const char* mode;
  ObjectShape shape;
  float speed;
  float dt;
  std::vector<glm::vec2> expected;  // after each frame
};

class PathModes : public Paths, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(PathModes, PlaceTheObjectAlongItsPathFrameByFrame) {
  const ModeRow& row = GetParam();
  GameObject* object = Follower(Follow(row.mode, row.speed), row.shape);
  ExpectPositions(Walk(object, static_cast<int>(row.expected.size()), row.dt), row.expected);
}

const ObjectShape kLine = Shape(TMXObjectShapeType::Polyline, {{0.0f, 0.0f}, {100.0f, 0.0f}});

INSTANTIATE_TEST_SUITE_P(
    Modes, PathModes,
    ::testing::Values(
        // 1 s: (50, 0); 2.5 s: (100, 25); from 3 s on the end.
        ModeRow{"ForwardStopsAtTheEnd",
                "Forward",
                kPolyline,
                50.0f,
                0.5f,
                {{25, 0}, {50, 0}, {75, 0}, {100, 0}, {100, 25}, {100, 50}, {100, 50}, {100, 50}}},
        // The update that reaches the length shows the end, the next starts over.
        ModeRow{"ForwardLoopStartsOver",
                "ForwardLoop",
                kPolyline,
                50.0f,
                0.5f,
                {{25, 0}, {50, 0}, {75, 0}, {100, 0}, {100, 25}, {100, 50}, {25, 0}, {50, 0}}},
        ModeRow{"ForwardBackwardsTurnsAtBothEnds",
                "ForwardBackwards",
                kLine,
                100.0f,
                0.25f,
                {{25, 0},
                 {50, 0},
                 {75, 0},
                 {100, 0},
                 {75, 0},
                 {50, 0},
                 {25, 0},
                 {0, 0},
                 {25, 0},
                 {50, 0}}},
        // It overshoots by at most a step, shown at the end, and comes back.
        ModeRow{"ForwardBackwardsOvershootsAtMostAStep",
                "ForwardBackwards",
                kLine,
                100.0f,
                0.375f,
                {{37.5f, 0}, {75, 0}, {100, 0}, {75, 0}, {37.5f, 0}, {0, 0}, {37.5f, 0}, {75, 0}}},
        ModeRow{"NoneNeverMoves", "None", kPolyline, 50.0f, 0.5f, {{0, 0}, {0, 0}}},
        ModeRow{
            "ASpeedOfZeroStaysAtTheFirstPoint", "Forward", kPolyline, 0.0f, 0.5f, {{0, 0}, {0, 0}}},
        // A closed shape runs reversed and back to its first point:
        // (100, 50), (100, 0), (0, 0), (100, 50).
        ModeRow{"APolygonRunsReversedAndClosed",
                "Forward",
                Shape(TMXObjectShapeType::Polygon, {{0, 0}, {100, 0}, {100, 50}}),
                50.0f,
                0.5f,
                {{100, 25}, {100, 0}, {75, 0}, {50, 0}, {25, 0}, {0, 0}}},
        // An unknown mode is None.
        ModeRow{"AnUnknownModeIsNone", "forward", kPolyline, 50.0f, 0.5f, {{0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Paths, AClosedPathIsAsLongAsItsOutlineBackToTheStart) {
  GameObject* object = Follower(Follow("ForwardLoop", 50.0f),
                                Shape(TMXObjectShapeType::Polygon, {{0, 0}, {100, 0}, {100, 50}}));
  auto* follow = object->GetComponent<FollowPathComponent>();
  EXPECT_EQ(follow->path, (std::vector<glm::vec2>{{100, 50}, {100, 0}, {0, 0}, {100, 50}}));
  EXPECT_NEAR(follow->totalLength, 50.0f + 100.0f + std::sqrt(100.0f * 100.0f + 50.0f * 50.0f),
              1e-3f);
}

TEST_F(Paths, StoppingKeepsThePlaceAndStartingGoesOnFromIt) {
  GameObject* object = Follower(Follow("Forward", 50.0f, false));
  ExpectPositions(Walk(object, 1, 0.5f), {{0, 0}});
  object->PostEvent(CustomUserEvent("start_follow", ""));
  ExpectPositions(Walk(object, 2, 0.5f), {{25, 0}, {50, 0}});
  object->PostEvent(CustomUserEvent("stop_follow", ""));
  ExpectPositions(Walk(object, 2, 0.5f), {{50, 0}, {50, 0}});
  // Other names, or the words with a blank or in other letters, do nothing.
  for (const char* name : {"Start_follow", "start_follow ", "open_door"}) {
    object->PostEvent(CustomUserEvent(name, ""));
  }
  ExpectPositions(Walk(object, 1, 0.5f), {{50, 0}});
  object->PostEvent(CustomUserEvent("start_follow", "ignored"));
  ExpectPositions(Walk(object, 1, 0.5f), {{75, 0}});
}

TEST_F(Paths, TheShapeOfANamedObjectIsFollowedOnceTheLevelIsBuilt) {
  core.Spawn("track", {{"@FollowPathComponent", Follow("None", 0.0f)}}, {1000.0f, 50.0f}, 0.0f,
             GameObjectUpdateGroup::Always, kPolyline);
  GameObject* cart = core.Spawn(
      "cart", {{"@FollowPathComponent", Follow("Forward", 50.0f, true, "track")}}, kBase);
  core.Frame(0.5f);
  EXPECT_EQ(cart->GetTransform()->GetPosition(), kBase);  // not bound yet
  core.GetGameObjectList().NotifyWorldBuild();
  core.Frame(2.0f);
  EXPECT_EQ(cart->GetTransform()->GetPosition(), glm::vec2(1100.0f, 50.0f));
}

TEST_F(Paths, WithoutOwnPointsOrAPathObjectTheObjectIsNotMade) {
  try {
    Follower(Follow("Forward", 50.0f), ObjectShape{}, "lonely");
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "no local points and no external object specified 'lonely'");
  }
}

// Paths a map may well hold that have no length, and path objects that are
// missing or are no path: a warning that names them, and the object stays
// where it is (never at a position that is not a number).
struct StillRow {
  const char* name;
  ObjectShape shape;
  const char* pathObject;
  const char* warning;
};

class StillPaths : public Paths, public ::testing::WithParamInterface<StillRow> {};

TEST_P(StillPaths, WarnAndLeaveTheObjectWhereItIs) {
  const StillRow& row = GetParam();
  core.Spawn("not_a_path", {}, {500.0f, 500.0f});
  test::LogCapture log;
  GameObject* object = Follower(Follow("ForwardLoop", 80.0f, true, row.pathObject), row.shape);
  core.GetGameObjectList().NotifyWorldBuild();
  ExpectPositions(Walk(object, 4, 0.5f), {{0, 0}, {0, 0}, {0, 0}, {0, 0}});
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn), std::vector<std::string>{row.warning});
}

INSTANTIATE_TEST_SUITE_P(
    Degenerate, StillPaths,
    ::testing::Values(
        StillRow{"OnePoint", Shape(TMXObjectShapeType::Polyline, {{10, 10}}), "",
                 "path of 'platform' has no length (1 point(s)), the object stays where it is"},
        StillRow{"SamePointTwice", Shape(TMXObjectShapeType::Polyline, {{10, 10}, {10, 10}}), "",
                 "path of 'platform' has no length (2 point(s)), the object stays where it is"},
        StillRow{"ClosedSinglePoint", Shape(TMXObjectShapeType::Polygon, {{4, 4}}), "",
                 "path of 'platform' has no length (1 point(s)), the object stays where it is"},
        StillRow{"MissingPathObject", kPolyline, "nowhere", "target object 'nowhere' not found"},
        StillRow{"PathObjectWithoutPath", kPolyline, "not_a_path",
                 "target object 'not_a_path' has no 'FollowPathComponent'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Paths, RepeatedPointsInsideAPathAreRunOver) {
  GameObject* object =
      Follower(Follow("Forward", 50.0f),
               Shape(TMXObjectShapeType::Polyline, {{0, 0}, {50, 0}, {50, 0}, {50, 0}, {100, 0}}));
  EXPECT_EQ(object->GetComponent<FollowPathComponent>()->path,
            (std::vector<glm::vec2>{{0, 0}, {50, 0}, {100, 0}}));
  ExpectPositions(Walk(object, 4, 0.5f), {{25, 0}, {50, 0}, {75, 0}, {100, 0}});
}

// A lift: a kinematic body that follows its object's transform carries a box
// standing on it up with the real physics world.
TEST_F(Paths, ALiftCarriesWhatStandsOnIt) {
  PropertyMap lift = test::fixtures::Body("PolygonBody", "b2_kinematicBody",
                                          test::fixtures::Box({128.0f, 16.0f}), "WALL", "Wall");
  lift["updateFromGameTransform"] = "true";
  GameObject* platform = core.Spawn(
      "lift",
      {{"@PhysicsBodyComponent", lift}, {"@FollowPathComponent", Follow("Forward", 120.0f)}},
      {0.0f, 0.0f}, 0.0f, GameObjectUpdateGroup::Always,
      Shape(TMXObjectShapeType::Polyline, {{0, 0}, {0, 240}}));
  GameObject* box =
      core.Spawn("box", {{"@PhysicsBodyComponent", test::fixtures::ActorBody({32.0f, 32.0f})}},
                 {48.0f, 17.0f});
  core.Frames(180);  // 3 s: the lift has arrived 2 s ago
  const glm::vec2 lifted = box->GetTransform()->GetPosition();
  EXPECT_EQ(platform->GetTransform()->GetPosition(), glm::vec2(0.0f, 240.0f));
  EXPECT_NEAR(lifted.y, 256.0f, 2.0f);
  EXPECT_NEAR(lifted.x, 48.0f, 1.0f);
}

}  // namespace
}  // namespace vantorq
