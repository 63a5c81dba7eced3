// The floating texts of the running core's "<damage_numbers>" object: where
// they stand and how opaque they are at fixed ages, and when they go.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/log/log.h"
#include "core/core.h"
#include "coretestfixture.h"
#include "game/components/system/damagenumbersrendercomponent.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/nodes/freetypefontrenderer.h"
#include "graphics/systems/freetypefont/freetypefont.h"
#include "logcapture.h"

namespace vantorq {
namespace {

[[maybe_unused]] auto* const glEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

class DamageNumbers : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    StartCore();
    // The system objects join the list at its next change pass.
    GetCore().GetGameObjectList().HandleObjectChanges();
    for (const auto& object : GetCore().GetGameObjectList().GetObjects()) {
      if (object->GetName() == "<damage_numbers>") {
        numbers = object->GetComponent<DamageNumbersRenderComponent>();
      }
    }
    ASSERT_NE(numbers, nullptr);
  }
  // Delivers the queued requests, then runs the component for the ages.
  void Deliver() { eventsystem::GlobalEventQueue::DispatchQueuedEvents(); }
  const rendering::FreetypeText& Drawn(std::size_t index) {
    return numbers->textNode->texts.at(numbers->texts.at(index).textId);
  }
  std::int32_t Width(const std::string& text, std::uint16_t size) {
    return numbers->font
        ->MeasureString(rendering::RenderText(text, size, rendering::FreetypeRenderMode::Mono))
        .w;
  }

  DamageNumbersRenderComponent* numbers = nullptr;
};

TEST_F(DamageNumbers, ANumberRisesAHundredPixelsAndFadesInItsLastFifthOfASecond) {
  AddDamageOverlayNumber number;
  number.damage = 42;
  number.position = {100.0f, 200.0f};
  number.color = {255, 0, 0, 255};
  number.fontSize = 24;
  number.duration = 1.0f;
  eventsystem::QueueGlobalEvent(number);
  Deliver();
  ASSERT_EQ(numbers->texts.size(), 1u);
  const std::int32_t left = static_cast<std::int32_t>(std::trunc(100.0f - 0.5f * Width("42", 24)));
  EXPECT_EQ(Drawn(0).renderText.text, "42");
  EXPECT_EQ(Drawn(0).position, glm::ivec2(left, 200));

  // Each update draws the age the text has when it starts, then ages it by
  // dt; the steps are exact in binary.
  struct Step {
    float dt;
    int y;        // at the age drawn
    float alpha;  // 5 x the time left, at most 1
  };
  const Step steps[] = {{0.5f, 200, 1.0f},      // age 0
                        {0.25f, 250, 1.0f},     // age 0.5
                        {0.125f, 275, 1.0f},    // age 0.75
                        {0.125f, 287, 0.625f},  // age 0.875
                        {0.25f, 300, 0.0f}};    // age 1.0: drawn, not yet removed
  for (const Step& step : steps) {
    numbers->Update(step.dt);
    ASSERT_EQ(numbers->texts.size(), 1u);
    EXPECT_EQ(Drawn(0).position, glm::ivec2(left, step.y)) << step.y;
    EXPECT_NEAR(Drawn(0).color.a, step.alpha, 1e-5f) << step.y;
    EXPECT_FLOAT_EQ(Drawn(0).color.r, 1.0f);
    EXPECT_FLOAT_EQ(Drawn(0).color.g, 0.0f);
  }
  numbers->Update(0.0f);  // 1.25 old: gone, from the node too
  EXPECT_TRUE(numbers->texts.empty());
  EXPECT_TRUE(numbers->textNode->texts.empty());
}

TEST_F(DamageNumbers, TextsTravelTheirWholeDistanceOverTheirLifetime) {
  const glm::vec2 travels[] = {{0.0f, 50.0f}, {40.0f, 0.0f}};
  for (const glm::vec2 travel : travels) {
    AddDamageOverlayText text;
    text.text = "+5 scrap";
    text.position = {10.9f, -0.5f};
    text.travel = travel;
    text.color = {0.0f, 255.0f, 0.0f, 255.0f};
    text.fontSize = 18;
    text.duration = 2.0f;
    eventsystem::QueueGlobalEvent(text);
  }
  AddDamageOverlayNumber negative;
  negative.damage = -7;
  negative.fontSize = 18;
  negative.duration = 0.1f;  // shorter than the fade: starts half faded
  eventsystem::QueueGlobalEvent(negative);
  Deliver();
  ASSERT_EQ(numbers->texts.size(), 3u);
  const float half = 0.5f * static_cast<float>(Width("+5 scrap", 18));
  numbers->Update(1.0f);  // draws age 0
  EXPECT_EQ(Drawn(0).position,
            glm::ivec2(static_cast<int>(std::trunc(10.9f - half)), 0));  // -0.5 draws at 0
  EXPECT_NEAR(Drawn(2).color.a, 0.5f, 1e-4f);
  EXPECT_EQ(Drawn(2).renderText.text, "-7");
  numbers->Update(0.0f);  // draws age 1: the negative one is gone
  ASSERT_EQ(numbers->texts.size(), 2u);
  const int x = static_cast<int>(std::trunc(10.9f - half));
  EXPECT_EQ(Drawn(0).position, glm::ivec2(x, static_cast<int>(std::trunc(-0.5f + 25.0f))));
  EXPECT_EQ(Drawn(1).position, glm::ivec2(static_cast<int>(std::trunc(10.9f - half + 20.0f)), 0));
}

TEST_F(DamageNumbers, ATextWithoutALifetimeIsRefused) {
  test::LogCapture log;
  for (const float duration : {0.0f, -1.0f, NAN}) {
    AddDamageOverlayText text;
    text.text = "x";
    text.fontSize = 18;
    text.duration = duration;
    eventsystem::QueueGlobalEvent(text);
  }
  Deliver();
  EXPECT_TRUE(numbers->texts.empty());
  EXPECT_TRUE(numbers->textNode->texts.empty());
  EXPECT_EQ(log.AtLevel(logging::kWarn).size(), 3u);
}

}  // namespace
}  // namespace vantorq
