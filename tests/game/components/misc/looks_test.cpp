// Fading, hovering and the level-end cover.

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <string>
#include <utility>

#include "game/components/misc/fadecomponent.h"
#include "game/components/misc/levelendcovercomponent.h"
#include "game/components/misc/objecthovercomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/safegameobjectptr.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "testcore.h"

namespace vantorq {
namespace {

TEST(Fade, InThenOutAtTheShareOfItsAlpha) {
  test::TestCore core;
  GameObject* object =
      core.Spawn("faded", {{"@FadeComponent", {{"fadeIn", "0.5"}, {"fadeOut", "1"}}}});
  auto* fade = object->GetComponent<FadeComponent>();
  // A reference into the object's node, so it follows later updates. It must not be read once the
  // object is gone, which is why the last check of it comes before the final frames.
  float& alpha = object->GetObjectNode()->alpha;
  EXPECT_EQ(alpha, 0.0f);
  // Each step adds 0.125 / 0.5 = 0.25, so four updates reach full opacity.
  for (const float expected : {0.25f, 0.5f, 0.75f, 1.0f}) {
    fade->Update(0.125f);
    EXPECT_FLOAT_EQ(alpha, expected);
  }
  // Reaching an alpha of 1 does not yet set finished; the update after that does.
  EXPECT_FALSE(fade->finished);
  fade->Update(0.125f);
  EXPECT_TRUE(fade->finished);

  // Shut down at half opacity: half a second from 0.5 to 0, then the object goes.
  alpha = 0.5f;
  // Turns false when the object is destroyed, which the raw pointer could not show.
  SafeGameObjectPtr watch(object);
  object->StartShutdown();
  object->StartShutdown();  // a second request changes nothing
  // The fade-out time is scaled by the current alpha: 1 s × 0.5 = 0.5 s. Scaling it again on the
  // second request would give 0.25.
  EXPECT_FLOAT_EQ(fade->fadeOut, 0.5f);
  // 15 frames of 1/30 s make up the 0.5 s. The object is still there when its alpha gets to zero,
  // and goes within the next three frames. The tolerance covers the rounding of the summed steps.
  core.Frames(15, 1.0f / 30.0f);
  EXPECT_TRUE(watch);
  EXPECT_NEAR(alpha, 0.0f, 1e-5f);
  core.Frames(3, 1.0f / 30.0f);
  EXPECT_FALSE(watch);
}

TEST(Fade, WithoutAFadeOutTheObjectGoesAtTheNextUpdates) {
  test::TestCore core;
  GameObject* object =
      core.Spawn("plain", {{"@FadeComponent", {{"fadeIn", "0"}, {"fadeOut", "0"}}}});
  // A fade-in time of 0 shows the object at full opacity straight from the spawn, before any
  // update.
  EXPECT_EQ(object->GetObjectNode()->alpha, 1.0f);
  SafeGameObjectPtr watch(object);
  object->StartShutdown();
  core.Frames(3);
  EXPECT_FALSE(watch);
}

// Under the test world's gravity (43 m/s²) a spring of 200 per metre holds
// a body about 0.2 m under its hover height.
class Hover : public ::testing::Test {
 protected:
  // The top of the floor lies at y = 0, so an object's y is also its height above the floor in
  // pixels.
  Hover() { core.AddWall({{-500.0f, -100.0f}, {500.0f, 0.0f}}); }
  // Spawns a round body of radius 8 that hovers at the given height. The height is text because
  // properties are passed as strings.
  GameObject* Hovering(glm::vec2 at, const char* height) {
    PropertyMap body =
        test::fixtures::Body("CircleBody", "b2_dynamicBody", "<>", "MONEY", "Object");
    body["radius"] = "8";
    return core.Spawn("orb",
                      {{"@PhysicsBodyComponent", body},
                       {"@ObjectHoverComponent",
                        {{"hoverHeight", height},
                         {"springForce", "200"},
                         {"extrapolateTime", "0.1"},
                         {"slideStopSpeed", "2"},
                         {"disableGravity", "false"}}}},
                      at);
  }
  test::TestCore core;
};

TEST_F(Hover, EngagesNearTheGroundAndFloatsThere) {
  GameObject* orb = Hovering({0.0f, 1000.0f}, "64");
  auto* hover = orb->GetComponent<ObjectHoverComponent>();
  // Falling from 1000 px: free until it is within 64 px of the floor.
  for (int frame = 0; frame < 600 && orb->GetTransform()->GetWorldPosition().y >= 64.0f; ++frame) {
    // Checked before each frame while the orb is still at 64 px or higher, so engaging too early
    // fails here with the height it happened at.
    ASSERT_FALSE(hover->engaged) << orb->GetTransform()->GetWorldPosition().y;
    core.Frame();
  }
  // The loop also ends after 600 frames, so this tells an orb that arrived from one that never
  // came down.
  ASSERT_LT(orb->GetTransform()->GetWorldPosition().y, 64.0f);
  // The orb has only just moved below 64 px; this frame lets the component react to the new
  // position.
  core.Frame();
  EXPECT_TRUE(hover->engaged);
  core.Frames(300);
  EXPECT_TRUE(hover->engaged);
  const float y = orb->GetTransform()->GetWorldPosition().y;
  // An orb of radius 8 lying on the floor would be near y = 8, so 20 rules that out, and the limit
  // of 12 after switching off means it has landed.
  EXPECT_GT(y, 20.0f);  // held above the floor by the spring
  EXPECT_LT(y, 100.0f);
  // Switched off, it falls to the floor.
  orb->PostEvent(EnableObjectGroundHoverEvent(false));
  core.Frames(120);
  EXPECT_LT(orb->GetTransform()->GetWorldPosition().y, 12.0f);
}

TEST_F(Hover, SlidesToAStopAndCastsAtLeastTwoThousandPixels) {
  // The floor is 2900 px below, so a ray of only 2000 px would miss it; the reach has to grow with
  // the hover height. Spawning at x = 100 keeps this body clear of the second orb at x = 0.
  GameObject* high = Hovering({100.0f, 2900.0f}, "3000");
  core.Frame();
  EXPECT_TRUE(high->GetComponent<ObjectHoverComponent>()->engaged);  // the ray reaches the floor
  GameObject* orb = Hovering({0.0f, 30.0f}, "100");
  auto* hover = orb->GetComponent<ObjectHoverComponent>();
  b2Body* body = orb->GetComponent<PhysicsBodyComponent>()->body;
  core.Frame();
  ASSERT_TRUE(hover->engaged);
  struct Case {
    float vx;
    float after;
  };
  // A slideStopSpeed of 2 over 0.5 s takes off 1 unit of sideways speed. From 0.5 it stops at 0
  // instead of reversing to -0.5, and -3 becomes -2, so the braking works in both directions.
  for (const Case c : {Case{0.5f, 0.0f}, Case{-3.0f, -2.0f}}) {
    body->SetLinearVelocity(b2Vec2(c.vx, 0.0f));
    // Updating the component directly leaves out the physics step, so nothing else changes the
    // velocity between setting and reading it.
    hover->Update(0.5f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, c.after);
  }
}

TEST(LevelEndCover, AWhiteRectangleTintedByItsColourAtTheOffset) {
  test::TestCore core;
  GameObject* cover =
      core.Spawn("cover",
                 {{"@LevelEndCoverComponent",
                   {{"offset", "(10, 20)"}, {"size", "(100, 50)"}, {"color", "(255, 0, 0, 255)"}}}},
                 {5.0f, 5.0f});
  auto* node = cover->GetComponent<LevelEndCoverComponent>()->node;
  ASSERT_NE(node, nullptr);
  // The offset moves the object itself, 5 + 10 and 5 + 20, while the quad's own bounds still start
  // at (0, 0).
  EXPECT_EQ(cover->GetTransform()->GetPosition(), glm::vec2(15.0f, 25.0f));
  EXPECT_EQ(node->overlayColor, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  // Two triangles of three vertices each, with no corners shared.
  ASSERT_EQ(node->vertices.size(), 6u);
  EXPECT_EQ(node->bounds.min, glm::vec2(0.0f, 0.0f));
  EXPECT_EQ(node->bounds.max, glm::vec2(100.0f, 50.0f));
  // The vertices stay white whatever colour is set; the tint is held in overlayColor alone, with
  // 255 mapped to 1.0.
  for (const auto& v : node->vertices) EXPECT_EQ(v.color.color, 0xFFFFFFFFu);
  // An edge of 0 or less fails the quad builder's check, which reports it;
  // the cover is still made.
  const std::pair<const char*, const char*> flat[] = {{"(0, 50)", "x edge must be positive"},
                                                      {"(100, -1)", "y edge must be positive"}};
  for (const auto& [size, report] : flat) {
    // Made anew for each size and before the spawn, so the first error below belongs to this case.
    test::LogCapture log;
    GameObject* made =
        core.Spawn("flat", {{"@LevelEndCoverComponent",
                             {{"offset", "(0, 0)"}, {"size", size}, {"color", "(0, 0, 0, 255)"}}}});
    EXPECT_NE(made->GetComponent<LevelEndCoverComponent>()->node, nullptr) << size;
    const auto errors = log.MessagesAtLevel(logging::kError);
    // An inverted edge also fails the winding check after it.
    ASSERT_FALSE(errors.empty()) << size;
    EXPECT_NE(errors[0].find(report), std::string::npos) << errors[0];
  }
}

}  // namespace
}  // namespace vantorq
