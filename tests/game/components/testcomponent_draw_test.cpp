// The test component's square drawn for real under Mesa: half-transparent
// green, blended over whatever lies behind it.

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawnodetest.h"
#include "fakecore.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobject.h"
#include "game/registry/componenttable.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"

namespace vantorq {
namespace {

// The static initialiser registers the environment before main runs the tests. GoogleTest takes
// ownership of the pointer, so nothing here may delete it.
static auto* const glEnvironment = ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

using TestComponentDrawTest = test::DrawNodeTest;

TEST_F(TestComponentDrawTest, ItsSquareIsHalfTransparentGreenOverAnyBackground) {
  test::FakeCore core;
  GameObjectCreationInfo info;
  info.core = &core;
  info.position = {32, 32};
  info.drawLayer = rendering::DrawLayer::Actor;
  GameObject object("object", "type", info, 0);
  const PropertyMap properties;
  const std::string key = "@TestComponent";
  // The factory looks components up by key in this table, so it has to be set before the create
  // call.
  ComponentFactory::SetTable(&ComponentRegistrationTable);
  ComponentCreationData data = object.MakeComponentCreationData();
  // The creation data only points to the properties and the key, so both are named locals that
  // outlive the call.
  data.properties = &properties;
  data.componentName = &key;
  const auto component = ComponentFactory::CreateComponent_(data);

  std::vector<rendering::RenderCommand> commands;
  rendering::RenderCommandGatherVisitor gather(&commands);
  object.GetObjectNode()->Accept(gather);
  ASSERT_EQ(commands.size(), 1u);

  // Green at alpha 128 covers 128/255 of the background.
  const struct {
    glm::vec4 background;
    // Over white, red keeps 255 * 127 / 255 = 127 and green adds up to 128 + 127 = 255. Over the
    // clear background alpha stays 128, so it is not multiplied by itself.
    glm::ivec4 expected;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 128, 0, 128}},
      {{1, 1, 1, 1}, {127, 255, 127, 255}},
      {{1, 0, 0, 1}, {127, 128, 0, 255}},
  };
  for (const auto& c : cases) {
    glClearColor(c.background.r, c.background.g, c.background.b, c.background.a);
    // Without a clear in each round the squares would blend over one another.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawPass(commands);
    SCOPED_TRACE(testing::Message() << "background red " << c.background.r);
    // One step of tolerance per channel allows for rounding in the blend.
    EXPECT_COLOR_NEAR(Pixel(32, 32), c.expected, 1);
  }
}

}  // namespace
}  // namespace vantorq
