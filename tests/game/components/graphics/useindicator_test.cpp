// The use indicator of a usable object: when its prompt stands, what the
// outline draws, and what becomes of a prompt whose object goes first.

#include <gtest/gtest.h>

#include <string>

#include "game/components/graphics/useindicatorcomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/physicsevents.h"
#include "game/events/useevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/safegameobjectptr.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "shippedskeleton.h"
#include "testcore.h"

namespace vantorq {
namespace {

class UseIndicator : public ::testing::Test {
 protected:
  UseIndicator() {
    core.Workdir().CopyFromSource("assets/config/entity");
    core.GetEntityFactory().LoadDefinitions("assets/config/entity/main.vscm",
                                            "assets/config/entity/interfaces.vscm");
  }
  GameObject* Usable(const char* layer = "INVALID", const char* prompt = "[UsePrompt]") {
    GameObject* object = core.Spawn("chest",
                                    {{"@UseIndicatorComponent",
                                      {{"animationObject", prompt},
                                       {"animationObjectOffset", "(0, 80)"},
                                       {"size", "70"},
                                       {"indicatorLayer", layer},
                                       {"lightInfluence", "0"}}}},
                                    {300.0f, 0.0f});
    indicator = object->GetComponent<UseIndicatorComponent>();
    return object;
  }
  void Contact(GameObject* object, bool begin, FixtureID other = FixtureID::ACTOR) {
    if (begin) {
      BeginContactEvent event;
      event.otherFixture = other;
      object->PostEvent(event);
    } else {
      EndContactEvent event;
      event.otherFixture = other;
      object->PostEvent(event);
    }
  }
  bool Standing() const { return indicator->prompt && !indicator->prompt->IsShuttingDown(); }

  test::TestCore core;
  UseIndicatorComponent* indicator = nullptr;

 private:
  test::ShippedSkeleton prompt_{core, "useprompt"};
};

TEST_F(UseIndicator, ThePromptStandsWhileTheRobotTouchesAUsableObject) {
  GameObject* chest = Usable();
  Contact(chest, true, FixtureID::NPC);  // anything but the robot's body
  EXPECT_FALSE(indicator->prompt);
  EXPECT_FALSE(indicator->touching);

  Contact(chest, true);
  ASSERT_TRUE(Standing());
  GameObject* prompt = indicator->prompt.Get();
  EXPECT_EQ(prompt->GetType(), "UsePrompt");
  EXPECT_EQ(prompt->GetName(), "UsePrompt");
  EXPECT_EQ(prompt->GetTransform()->GetParent(), chest->GetTransform());  // moves with it
  EXPECT_EQ(prompt->GetTransform()->GetPosition(), glm::vec2(0.0f, 80.0f));
  EXPECT_TRUE(indicator->touching);

  // Leaving shuts it down; touching again while it fades makes no second one.
  Contact(chest, false);
  EXPECT_FALSE(indicator->touching);
  ASSERT_TRUE(indicator->prompt);
  EXPECT_TRUE(prompt->IsShuttingDown());
  Contact(chest, true);
  EXPECT_EQ(indicator->prompt.Get(), prompt);
  core.Frames(30);  // faded out and gone
  EXPECT_FALSE(indicator->prompt);

  // Unusable: the prompt goes, the progress is dropped and further progress
  // is not taken; usable again while touched, a new prompt stands.
  Contact(chest, false);
  Contact(chest, true);
  ASSERT_TRUE(Standing());
  chest->PostEvent(UseProgressEvent(0.5f));
  EXPECT_EQ(indicator->progress, 0.5f);
  chest->PostEvent(SetObjectUsableState(false));
  EXPECT_EQ(indicator->progress, 0.0f);
  EXPECT_FALSE(Standing());
  chest->PostEvent(UseProgressEvent(0.7f));
  EXPECT_EQ(indicator->progress, 0.0f);
  core.Frames(30);
  chest->PostEvent(SetObjectUsableState(true));
  EXPECT_TRUE(Standing());
}

TEST_F(UseIndicator, AContactBegunWhileUnusableShowsNothingLater) {
  GameObject* chest = Usable();
  chest->PostEvent(SetObjectUsableState(false));
  Contact(chest, true);
  EXPECT_FALSE(indicator->prompt);
  EXPECT_FALSE(indicator->touching);
  chest->PostEvent(SetObjectUsableState(true));
  EXPECT_FALSE(indicator->prompt);
}

// A prompt of a type nobody defines: none stands, and each try leaves the
// reference empty, which reports the null object.
TEST_F(UseIndicator, APromptThatCannotBeMadeIsReportedAtEachTry) {
  GameObject* chest = Usable("INVALID", "[NoSuchPrompt]");
  test::LogCapture log;
  Contact(chest, true);
  EXPECT_FALSE(indicator->prompt);
  EXPECT_TRUE(indicator->touching);
  EXPECT_EQ(log.Count("invalid GameObject (null) for SafeGameObjectPtr"), 1u);
  chest->PostEvent(SetObjectUsableState(false));
  chest->PostEvent(SetObjectUsableState(true));
  EXPECT_FALSE(indicator->prompt);
  EXPECT_EQ(log.Count("invalid GameObject (null) for SafeGameObjectPtr"), 2u);
}

TEST_F(UseIndicator, TheOutlineClosesWithTheProgressOnItsLayer) {
  GameObject* chest = Usable();
  EXPECT_EQ(indicator->node->drawLayer, chest->GetDrawLayer());
  auto drawn = [&](float progress) {
    chest->PostEvent(UseProgressEvent(progress));
    core.Frame();
    return indicator->node->vertices.size();
  };
  EXPECT_EQ(drawn(0.0f), 0u);
  const std::size_t half = drawn(0.5f);
  const std::size_t whole = drawn(1.0f);
  EXPECT_GT(half, 0u);
  EXPECT_GT(whole, half);
  // The whole outline: a 70 px square around the offset, lines 5 px wide.
  EXPECT_NEAR(indicator->node->bounds.min.x, -37.5f, 0.01f);
  EXPECT_NEAR(indicator->node->bounds.max.x, 37.5f, 0.01f);
  EXPECT_NEAR(indicator->node->bounds.min.y, 80.0f - 37.5f, 0.01f);
  EXPECT_NEAR(indicator->node->bounds.max.y, 80.0f + 37.5f, 0.01f);

  Usable("SceneOverlay");
  EXPECT_EQ(indicator->node->drawLayer, rendering::DrawLayer::SceneOverlay);
}

// The prompt's transform hangs under the object's: an object that goes
// while its prompt stands lets the prompt go on its own and fade out.
TEST_F(UseIndicator, APromptOutlivingItsObjectIsLetGoAndFades) {
  GameObject* chest = Usable();
  Contact(chest, true);
  SafeGameObjectPtr prompt(indicator->prompt.Get());
  ASSERT_TRUE(prompt);
  core.Frames(2);
  const glm::vec2 at = prompt->GetTransform()->GetWorldPosition();
  core.Remove(chest);
  core.Frame();
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->GetTransform()->GetParent(), nullptr);
  EXPECT_EQ(prompt->GetTransform()->GetWorldPosition(), at);  // where it stood
  EXPECT_TRUE(prompt->IsShuttingDown());
  core.Frames(30);
  EXPECT_FALSE(prompt);
}

}  // namespace
}  // namespace vantorq
