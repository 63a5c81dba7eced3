// Shapes, light shapes and shapes from map bounds on a started core, drawn
// by its render pipeline and read back: where they cover, their soft edges,
// the fades around the object's shutdown and the stretch of a hit ray.

#include "game/components/graphics/shapecomponents.h"

#include <gtest/gtest.h>

#include <string>

#include "common/platform/runtimeerror.h"
#include "drawncoretest.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/safegameobjectptr.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "testcore.h"

namespace vantorq {
namespace {

// Stands for a pixel no shape covers, so a check against it proves the shape ends before that
// point.
constexpr glm::ivec3 kBlack{0, 0, 0};
constexpr glm::ivec3 kRed{255, 0, 0};

// The dimension holds half extents: "(20, 10)" covers 40 x 20 around the object's origin plus the
// offset. Light influence is 0, so the red read back doesn't depend on the ambient light.
PropertyMap Shape(const std::string& shape, const std::string& dimension = "(20, 10)",
                  const std::string& offset = "(0, 0)", const std::string& falloff = "0",
                  const std::string& fadeIn = "0", const std::string& fadeOut = "0") {
  return {{"fadeIn", fadeIn},
          {"fadeOut", fadeOut},
          {"color", "(255, 0, 0, 255)"},
          {"falloff", falloff},
          {"shape", shape},
          {"offset", offset},
          {"dimension", dimension},
          {"waitForBuildEvent", "false"},
          {"lightInfluence", "0"}};
}

// Carries no shape, offset or dimension: the outline has to come from the ObjectShape handed to
// Spawn.
PropertyMap FromBounds(const std::string& falloff = "0") {
  return {{"fadeIn", "0"},
          {"fadeOut", "0"},
          {"color", "(255, 0, 0, 255)"},
          {"falloff", falloff},
          {"lightInfluence", "0"}};
}

class ShapesDraw : public test::DrawnCoreTest {
 protected:
  // The key picks the component under test, and the outline matters only to shapes built from map
  // bounds. The Always group keeps the object updating wherever it stands.
  GameObject* Spawn(const std::string& key, const PropertyMap& properties, glm::vec2 at,
                    const ObjectShape& shape = {}) {
    return test::SpawnOn(GetCore(), "shape", {{key, properties}}, at, 0.0f,
                         GameObjectUpdateGroup::Always, shape);
  }
  // The lookup isn't checked for null, so the object must carry a ShapeComponent or one derived
  // from it.
  static rendering::DefaultVerticeRenderer& NodeOf(GameObject* object) {
    return *object->GetComponent<ShapeComponent>()->node;
  }
};

TEST_F(ShapesDraw, ARectangleFillsItsBoxAndAnEllipseLeavesTheCorners) {
  Spawn("@ShapeComponent", Shape("Rect"), {60.0f, 60.0f});
  Spawn("@ShapeComponent", Shape("Ellipse"), {200.0f, 60.0f});
  const auto picture = Draw();
  // Half extents 20 x 10 around the object's origin.
  EXPECT_TRUE(Near(At(picture, 60, 60), kRed, 2));
  // 18 right and 8 up from the centre: still inside the rectangle, near its corner.
  EXPECT_TRUE(Near(At(picture, 78, 68), kRed, 2));
  // The right edge is at 60 + 20 = 80 and the upper one at 60 + 10 = 70, so this point and the
  // next lie 3 pixels outside.
  EXPECT_TRUE(Near(At(picture, 83, 60), kBlack, 2));
  EXPECT_TRUE(Near(At(picture, 60, 73), kBlack, 2));
  EXPECT_TRUE(Near(At(picture, 200, 60), kRed, 2));
  // The same distance from the centre as the rectangle's corner check, but (18/20)^2 + (8/10)^2 =
  // 1.45 is more than 1, so the ellipse leaves it out.
  EXPECT_TRUE(Near(At(picture, 218, 68), kBlack, 2));
}

TEST_F(ShapesDraw, TheFalloffFadesOutsideTheShape) {
  // The solid part ends at x = 100 + 20 = 120 and the soft edge at 136. The checks at 128 and 138
  // are therefore half way through the edge and 2 pixels past it.
  Spawn("@ShapeComponent", Shape("Rect", "(20, 10)", "(0, 0)", "16"), {100.0f, 90.0f});
  const auto picture = Draw();
  EXPECT_TRUE(Near(At(picture, 100, 90), kRed, 2));
  // Half way through the 16-pixel edge about half the red; beyond it none.
  const glm::ivec3 edge = At(picture, 128, 90);
  // The wide range pins down that the edge is partly red without fixing the curve of the falloff.
  EXPECT_GT(edge.r, 60);
  EXPECT_LT(edge.r, 200);
  EXPECT_TRUE(Near(At(picture, 138, 90), kBlack, 2));
}

// Compares vertex counts right after the spawn, so no frame has to be drawn.
TEST_F(ShapesDraw, OnlyRectanglesAndEllipsesDrawAndAnUnknownNameIsARectangle) {
  const std::size_t rect = NodeOf(Spawn("@ShapeComponent", Shape("Rect"), {})).vertices.size();
  EXPECT_GT(rect, 0u);
  for (const char* name : {"Polygon", "Polyline", "Point"}) {
    EXPECT_TRUE(NodeOf(Spawn("@ShapeComponent", Shape(name), {})).vertices.empty()) << name;
  }
  EXPECT_EQ(NodeOf(Spawn("@ShapeComponent", Shape("Hexagon"), {})).vertices.size(), rect);
}

TEST_F(ShapesDraw, AHitRayStretchesTheShapeFromTheOriginToItsLength) {
  // Half width and offset are both 50, so the shape starts at the object's origin and ends 100 to
  // its right. At length 300 both become 150, which keeps the start at 0 and moves the end to 300.
  GameObject* ray = Spawn("@ShapeComponent", Shape("Rect", "(50, 8)", "(50, 0)"), {10.0f, 40.0f});
  ScaleObjectLength length;
  length.length = 300.0f;
  ray->PostEvent(length);
  auto* shape = ray->GetComponent<ShapeComponent>();
  EXPECT_EQ(shape->dimension, glm::vec2(150.0f, 8.0f));
  EXPECT_EQ(shape->offset, glm::vec2(150.0f, 0.0f));
  EXPECT_FLOAT_EQ(shape->node->bounds.min.x, 0.0f);
  EXPECT_FLOAT_EQ(shape->node->bounds.max.x, 300.0f);
  const auto picture = Draw();
  // The object stands at x = 10, so the stretched shape covers 10 to 310 in the picture.
  EXPECT_TRUE(Near(At(picture, 12, 40), kRed, 2));
  EXPECT_TRUE(Near(At(picture, 305, 40), kRed, 2));
  EXPECT_TRUE(Near(At(picture, 8, 40), kBlack, 2));
  // A shape without width keeps its centre when stretched.
  GameObject* flat = Spawn("@ShapeComponent", Shape("Rect", "(0, 8)", "(7, 0)"), {});
  // An old width of 0 gives no ratio by which the offset could be scaled.
  flat->PostEvent(length);
  EXPECT_EQ(flat->GetComponent<ShapeComponent>()->offset, glm::vec2(7.0f, 0.0f));
}

// The stretch event doubles as the build event: the vertices stay empty until it arrives.
TEST_F(ShapesDraw, AShapeWaitingForItsRayDrawsNothingUntilItComes) {
  PropertyMap waiting = Shape("Rect");
  waiting["waitForBuildEvent"] = "true";
  GameObject* object = Spawn("@ShapeComponent", waiting, {});
  EXPECT_TRUE(NodeOf(object).vertices.empty());
  ScaleObjectLength length;
  length.length = 40.0f;
  object->PostEvent(length);
  EXPECT_FALSE(NodeOf(object).vertices.empty());
}

TEST_F(ShapesDraw, FadesInThenOutFromWhereItStoodAndHoldsTheShutdownUntilThen) {
  GameObject* object =
      Spawn("@ShapeComponent", Shape("Rect", "(20, 10)", "(0, 0)", "0", "1", "1"), {});
  // The object is deleted during the steps below, so its end is read from this pointer and not
  // from the raw one.
  SafeGameObjectPtr watch(object);
  EXPECT_FLOAT_EQ(NodeOf(object).alpha, 0.0f);
  Step(1, 0.5f);
  EXPECT_FLOAT_EQ(NodeOf(object).alpha, 0.5f);
  object->StartShutdown();
  Step(1, 0.25f);
  // The fade-out starts at the 0.5 reached so far and takes its full second: 0.5 * (1 - 0.25) =
  // 0.375.
  EXPECT_FLOAT_EQ(NodeOf(object).alpha, 0.375f);
  Step(1, 0.5f);
  // 0.75 s of the fade-out have passed, so the object must still be there. The first of the next
  // three steps completes the second, and the others leave the list time to drop it.
  EXPECT_TRUE(watch);
  Step(3, 0.25f);
  EXPECT_FALSE(watch);
}

TEST_F(ShapesDraw, WithoutFadesTheShapeShowsAtOnceAndTheShutdownEndsInTheNextUpdate) {
  GameObject* object = Spawn("@ShapeComponent", Shape("Rect"), {});
  SafeGameObjectPtr watch(object);
  EXPECT_FLOAT_EQ(NodeOf(object).alpha, 1.0f);
  object->StartShutdown();
  // No time passes in these steps, so a fade of length 0 has to count as finished without any.
  Step(2, 0.0f);
  EXPECT_FALSE(watch);
}

TEST_F(ShapesDraw, ALightShapeIsFoundAsAShapeAndDrawsInTheLightLayer) {
  GameObject* object = Spawn("@LightShapeComponent", Shape("Ellipse"), {});
  auto* shape = object->GetComponent<ShapeComponent>();
  ASSERT_NE(shape, nullptr);
  EXPECT_NE(object->GetComponent<LightShapeComponent>(), nullptr);
  // GetComponent also finds a component through its base class, while HasComponent asks for the
  // exact type.
  EXPECT_FALSE(object->HasComponent<ShapeComponent>());
  EXPECT_EQ(shape->node->drawLayer, rendering::DrawLayer::Light);
}

TEST_F(ShapesDraw, AShapeFromBoundsFillsTheMapOutlineAndNeedsOne) {
  ObjectShape box;
  box.shapeType = TMXObjectShapeType::Rect;
  // Points are relative to the object's position: at (20, 20) the box covers x 20 to 60 and y 20
  // to 50.
  box.points = {{0, 0}, {0, 30}, {40, 30}, {40, 0}};
  Spawn("@ShapeFromBoundsComponent", FromBounds(), {20.0f, 20.0f}, box);
  ObjectShape triangle;
  triangle.shapeType = TMXObjectShapeType::Polygon;
  triangle.points = {{0, 0}, {60, 0}, {0, 60}};
  Spawn("@ShapeFromBoundsComponent", FromBounds(), {150.0f, 20.0f}, triangle);
  const auto picture = Draw();
  EXPECT_TRUE(Near(At(picture, 40, 35), kRed, 2));
  EXPECT_TRUE(Near(At(picture, 65, 35), kBlack, 2));
  EXPECT_TRUE(Near(At(picture, 160, 30), kRed, 2));
  // Local (50, 50) is within the triangle's 60 x 60 bounding box but beyond its slanted side,
  // where x + y = 60. Black here shows that the outline itself is filled.
  EXPECT_TRUE(Near(At(picture, 200, 70), kBlack, 2));

  // Neither outline has points, so the spawn itself must throw, and the failure line is reached
  // only if it doesn't.
  for (TMXObjectShapeType kind : {TMXObjectShapeType::Rect, TMXObjectShapeType::Point}) {
    ObjectShape empty;
    empty.shapeType = kind;
    try {
      Spawn("@ShapeFromBoundsComponent", FromBounds(), {}, empty);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(std::string(error.what()), "invalid object bounds (empty)'");
    }
  }
}

}  // namespace
}  // namespace vantorq
