// The physics debug drawing node over a real Box2D world, under Mesa.
#include <glad/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <box2d/box2d.h>

#include "drawnodetest.h"
#include "graphics/systems/box2ddebug/box2ddebugrenderer.h"

namespace vantorq::rendering {
namespace {

glm::ivec4 ColorOf(const Vertice& v) {
  return {v.color.rgba[0], v.color.rgba[1], v.color.rgba[2], v.color.rgba[3]};
}

class Box2dDebugRendererTest : public test::DrawNodeTest {
 protected:
  void SetUp() override {
    test::DrawNodeTest::SetUp();
    // A 32 x 32 pixel box centred at (32, 32) pixels, awake and dynamic.
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0.5f, 0.5f);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.25f, 0.25f);
    body->CreateFixture(&box, 1.0f);
  }

  std::vector<glm::ivec4> Colors() const {
    std::vector<glm::ivec4> colors;
    for (const Vertice& v : node.vertices) colors.push_back(ColorOf(v));
    return colors;
  }

  b2World world{b2Vec2(0.0f, 0.0f)};
  Box2dDebugRenderer node;
};

TEST_F(Box2dDebugRendererTest, DrawsTheWorldsShapesOverTheScene) {
  EXPECT_EQ(node.name, "<box2d_debug_node>");
  EXPECT_EQ(node.GetFlags(), 27u);
  EXPECT_TRUE(node.GetLocalBounds().IsEmpty());
  node.DrawWorld(world, false);
  ASSERT_FALSE(node.vertices.empty());
  // Box2D's colour of an awake dynamic body, alpha 127.
  EXPECT_EQ(ColorOf(node.vertices[0]), glm::ivec4(229, 178, 178, 127));
  Draw(node);
  ASSERT_EQ(recorded.commands.size(), 1u);
  EXPECT_EQ(recorded.commands[0].layer, DrawLayer::SceneOverlay);
  // Half-transparent over nothing: the colour is weighed by its alpha, a.
  const float a = 127 / 255.0f;
  const glm::vec4 box = glm::vec4(229 * a, 178 * a, 178 * a, 127);
  EXPECT_COLOR_NEAR(Pixel(22, 40), glm::ivec4(box), 2);
  EXPECT_COLOR_NEAR(Pixel(8, 8), glm::ivec4(0, 0, 0, 0), 0);
  // The centre of mass cross: red across, green up and down.
  // A 1 px line on the pixel edge at 32 lands on the row (column) below; its
  // half-transparent colour goes over the box.
  const glm::vec4 under = box * (1 - a);
  EXPECT_COLOR_NEAR(Pixel(40, 31), glm::ivec4(under + glm::vec4(255 * a, 0, 0, 127)), 2);
  EXPECT_COLOR_NEAR(Pixel(31, 40), glm::ivec4(under + glm::vec4(0, 255 * a, 0, 127)), 2);

  node.vertices.clear();
  recorded.BeginFrame();
  node.Render(&recorded, {});
  EXPECT_TRUE(recorded.commands.empty());
}

TEST_F(Box2dDebugRendererTest, ColorizedShapesKeepTheirColourFromFrameToFrame) {
  node.DrawWorld(world, true);
  const std::vector<glm::ivec4> first = Colors();
  EXPECT_EQ(first[0].a, 128);
  EXPECT_NE(first[0], glm::ivec4(229, 178, 178, 128));
  world.Step(1.0f / 60.0f, 8, 3);
  node.DrawWorld(world, true);
  EXPECT_EQ(Colors(), first);
  node.DrawWorld(world, false);
  EXPECT_EQ(Colors()[0].a, 127);
}

TEST_F(Box2dDebugRendererTest, ShapesAreScaledToPixels) {
  b2Transform xf;
  xf.Set(b2Vec2(1.0f, 2.0f), 0.7f);
  node.DrawTransform(xf);
  auto [minX, maxX] =
      std::minmax_element(node.vertices.begin(), node.vertices.end(),
                          [](auto& a, auto& b) { return a.position.x < b.position.x; });
  auto [minY, maxY] =
      std::minmax_element(node.vertices.begin(), node.vertices.end(),
                          [](auto& a, auto& b) { return a.position.y < b.position.y; });
  EXPECT_NEAR((minX->position.x + maxX->position.x) / 2, 64.0f, 0.51f);
  EXPECT_NEAR((minY->position.y + maxY->position.y) / 2, 128.0f, 0.51f);
  EXPECT_NEAR(maxX->position.x - minX->position.x, 20.0f, 1.01f);
  EXPECT_EQ(ColorOf(node.vertices.front()), glm::ivec4(255, 0, 0, 128));
  EXPECT_EQ(ColorOf(node.vertices.back()), glm::ivec4(0, 255, 0, 128));

  node.vertices.clear();
  node.DrawPoint(b2Vec2(0.5f, 0.5f), 9.0f, b2Color(1, 1, 1));
  ASSERT_EQ(node.vertices.size(), 6u);
  for (const Vertice& v : node.vertices) {
    EXPECT_GE(v.position.x, 31.0f);
    EXPECT_LE(v.position.x, 34.0f);
  }
  // Too few points for a fan: reported, nothing drawn.
  node.vertices.clear();
  test::LogCapture log;
  const b2Vec2 two[2] = {b2Vec2(0, 0), b2Vec2(1, 1)};
  node.DrawSolidPolygon(two, 2, b2Color(1, 1, 1));
  EXPECT_TRUE(node.vertices.empty());
  EXPECT_TRUE(log.Contains("must supply at least three vertices"));
}

}  // namespace
}  // namespace vantorq::rendering
