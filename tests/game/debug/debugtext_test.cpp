// The debug text of an enemy in the enemy test world: its name, type,
// velocity, hit points, the actions of its behaviour and the upright layout,
// in the shipped debug font under a real GL context.

#include "game/debug/gameobjectdebugtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>

#include "enemytestworld.h"
#include "game/effects/statuseffects.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/componentfactory.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/nodes/bitmapfontrenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/bitmapfont/bitmapfont.h"

namespace vantorq {
namespace {

class DebugText : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    world = std::make_unique<test::EnemyTestWorld>();
    world->Workdir().CopyFromSource("assets/common/fonts/bitmap");
    world->AddFloor();
  }
  void TearDown() override {
    world.reset();
    test::GlTest::TearDown();
  }
  // Adds the component of the key to the object, as a definition would.
  ComponentBase& Add(GameObject* object, const std::string& key, const PropertyMap& properties) {
    ComponentCreationData data = object->MakeComponentCreationData();
    data.properties = &properties;
    data.componentName = &key;
    auto component = ComponentFactory::CreateComponent_(data);
    ComponentBase& added = *component;
    object->AddComponent(std::move(component));
    return added;
  }
  GameObjectDebugText& AddText(GameObject* object, const PropertyMap& properties) {
    return static_cast<GameObjectDebugText&>(Add(object, "@GameObjectDebugText", properties));
  }

  std::unique_ptr<test::EnemyTestWorld> world;
};

TEST_F(DebugText, ABrawlerShowsItsNameHitPointsAndEveryActionOfItsList) {
  GameObject* brawler = world->SpawnEnemy("Brawler", {300, 0});
  GameObjectDebugText& text =
      AddText(brawler, {{"textOffset", "(0, 120)"}, {"showVelocity", "false"}, {"showHp", "true"}});
  world->Frame();
  text.Update(0.0f);
  const std::string expected = "name: Brawler (" + std::to_string(brawler->GetObjectId()) +
                               ")\n"
                               "type: Brawler\n"
                               "HP: 60 (60)\n"
                               "Action: Idle, Lanes:00000001, BlockedBy:00000001 \n"
                               "Action: Patrol, Lanes:00000001, BlockedBy:00000001 \n"
                               "Action: WaitBehaviour, Lanes:00000001, BlockedBy:00000000 \n";
  EXPECT_EQ(text.node->text, expected);
  // The box fits the text and is centred over the offset point.
  const glm::vec2 measured = text.node->font->MeasureText(expected, 1024, 0);
  EXPECT_GT(measured.y, 5.0f * text.node->font->lineHeight);
  EXPECT_EQ(text.node->size, measured);
  EXPECT_EQ(text.textTransform->GetPosition(), glm::vec2(-measured.x / 2.0f, 120.0f));
  EXPECT_EQ(text.node->lightInfluence, 0.0f);

  // A stun joins the end of the list; the list then marks what waits.
  brawler->PostEvent(StunEntityEvent{});
  world->Frame();
  text.Update(0.0f);
  const std::string actions = text.node->text.substr(text.node->text.find("Action: "));
  // Which of idle and patrol runs is the waiting behaviour's random choice.
  const std::string idle = "Action: Idle, Lanes:00000001, BlockedBy:00000001 ";
  const std::string patrol = "Action: Patrol, Lanes:00000001, BlockedBy:00000001 ";
  const std::string rest =
      "Action: WaitBehaviour, Lanes:00000001, BlockedBy:00000000 (blocked)\n"
      "Action: Stunned, Lanes:11111111, BlockedBy:11111111 \n";
  EXPECT_TRUE(actions == idle + "(blocked)\n" + patrol + "\n" + rest ||
              actions == idle + "\n" + patrol + "(blocked)\n" + rest)
      << actions;
}

// The action lines of every behaviour on the object, odin's and the
// hercules's included, in a fixed order of behaviour types: a hercules that
// also carries a brawler's behaviour lists the hercules's actions first.
TEST_F(DebugText, EachBehaviourListsItsActionsInTheOrderOfItsType) {
  const std::string hercules =
      "Action: Idle, Lanes:00000001, BlockedBy:00000000 \n"
      "Action: Patrol, Lanes:00000001, BlockedBy:00000000 \n"
      "Action: WaitBehaviour, Lanes:00000001, BlockedBy:00000000 \n";
  const std::string brawler =
      "Action: Idle, Lanes:00000001, BlockedBy:00000001 \n"
      "Action: Patrol, Lanes:00000001, BlockedBy:00000001 \n"
      "Action: WaitBehaviour, Lanes:00000001, BlockedBy:00000000 \n";
  const struct {
    const char* type;
    bool withBrawler;  // a brawler's behaviour added after its own
    std::string actions;
  } cases[] = {
      {"Odin", false, "Action: WaitForTarget, Lanes:00000001, BlockedBy:00000001 \n"},
      {"Hercules", false, hercules},
      {"Hercules", true, hercules + brawler},
      // The drhover's behaviour is not among the listed types.
      {"DrHover", false, ""},
  };
  const PropertyMap plain = {
      {"textOffset", "(0, 0)"}, {"showVelocity", "false"}, {"showHp", "false"}};
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    GameObject* enemy = world->SpawnEnemy(c.type, {x += 400.0f, 300.0f});
    ASSERT_NE(enemy, nullptr);
    if (c.withBrawler) {
      const std::string key = "@BrawlerBehaviourComponent";
      Add(enemy, key, world->GetEntityFactory().GetBlueprint("Brawler")->components.at(key));
    }
    GameObjectDebugText& text = AddText(enemy, plain);
    text.Update(0.0f);
    EXPECT_EQ(text.node->text, "name: " + std::string(c.type) + " (" +
                                   std::to_string(enemy->GetObjectId()) + ")\ntype: " + c.type +
                                   "\n" + c.actions);
  }
}

TEST_F(DebugText, TheVelocityLineFollowsTheBodyAndTheTextStaysUpright) {
  GameObject* hades = world->SpawnEnemy("Hades", {0, 200});
  GameObjectDebugText& text =
      AddText(hades, {{"textOffset", "(0, 0)"}, {"showVelocity", "true"}, {"showHp", "false"}});
  world->Frame();
  text.Update(0.0f);
  // Falling, in Box2D's metres per second, signed, two decimals; the walk's
  // direction is the patrol's own choice.
  EXPECT_TRUE(std::regex_search(text.node->text,
                                std::regex("\ntype: Hades\nvelocity: [+-][0-9]\\.[0-9]{2},-[0-9]+"
                                           "\\.[0-9]{2} \\(\\+0\\.00\\)\nAction: ")))
      << text.node->text;
  EXPECT_EQ(text.node->text.find("HP: "), std::string::npos);
  hades->GetTransform()->SetAngle(0.5f);
  text.Update(0.0f);
  EXPECT_FLOAT_EQ(text.counterRotation->GetAngle(), -0.5f);
  EXPECT_NEAR(text.textTransform->GetWorldAngle(), 0.0f, 1e-6f);
}

}  // namespace
}  // namespace vantorq
