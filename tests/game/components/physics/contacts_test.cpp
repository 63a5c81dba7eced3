/*
 * Spawns objects with real Box2D bodies in a headless game and checks the events and positions
 * that result. The contact tests separate two stages: the physics step queues begin and end
 * events, and the object's own update delivers them to the recorders. The knock-back and movement
 * tests post events to a body and read the outcome, the former straight after PostEvent with no
 * frame in between. Box2D positions are in metres, so the tests multiply by 64 to compare pixels.
 */
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "common/platform/runtimeerror.h"
#include "game/components/physics/bodymovementeventgeneratorcomponent.h"
#include "game/components/physics/knockbackawarecomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/physicscontacthandler.h"
#include "recorder.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::EventRecorder;
using test::TestCore;
namespace fixtures = test::fixtures;

// The body comes first in the list because the contact handler looks it up while it is being
// constructed; the reverse order makes the spawn throw.
GameObject* SpawnBox(TestCore& core, const std::string& name, glm::vec2 position) {
  return core.Spawn(
      name, {{"@PhysicsBodyComponent", fixtures::ActorBody()}, {"@PhysicsContactHandler", {}}},
      position);
}

TEST(ContactHandler, BeginAndEndArriveQueuedInTheFrameAfterTheStep) {
  TestCore core;
  // The wall's top lies at y = 0 and the box starts at y = 2, so gravity closes the gap within a
  // few frames.
  core.AddWall({{-500, -20}, {500, 0}});
  GameObject* box = SpawnBox(core, "box", {0, 2});
  EventRecorder<BeginContactEvent> begins(box);
  EventRecorder<BeginContactDetailEvent> details(box);
  EventRecorder<EndContactEvent> ends(box);
  int frame = 0;
  // The frame limit turns a contact that never comes into a failed assertion below instead of an
  // endless loop.
  while (begins.events.empty() && frame < 60) {
    core.Frame();
    ++frame;
  }
  ASSERT_FALSE(begins.events.empty());
  // The wall is level collision: no object, role WALL; the box touches with its
  // main fixture and its bottom sensor, one pair of events each.
  for (const BeginContactEvent& event : begins.events) {
    EXPECT_EQ(event.otherObject.Get(), nullptr);
    EXPECT_EQ(event.otherFixture, FixtureID::WALL);
  }
  // Equal sizes must be asserted first, since the loop indexes both lists in step.
  ASSERT_EQ(details.events.size(), begins.events.size());
  for (std::size_t i = 0; i < details.events.size(); ++i) {
    EXPECT_EQ(details.events[i].own.fixtureId, begins.events[i].ownFixture);
  }
  // Lift the box off: the step of the next frame ends the contacts, and the
  // object's update in that same frame delivers them, never earlier.
  SetObjecPositionEvent lift;
  lift.position = {0, 300};
  box->PostEvent(lift);
  EXPECT_TRUE(ends.events.empty());
  // The two halves of a frame are run by hand here, so that the state between step and update can
  // be checked.
  core.GetPhysicsWorld().Step(TestCore::kFrameTime, 8, 3);
  EXPECT_TRUE(ends.events.empty()) << "queued, not delivered inside the step";
  core.GetGameObjectList().Update(TestCore::kFrameTime);
  EXPECT_EQ(ends.events.size(), begins.events.size());
}

TEST(ContactHandler, TwoObjectsSeeEachOtherWithTheirOwnFixtureOnTheOwnSide) {
  TestCore core;
  GameObject* a = SpawnBox(core, "a", {0, 0});
  GameObject* b = SpawnBox(core, "b", {60, 0});  // overlapping by 4 px
  EventRecorder<BeginContactEvent> aBegins(a);
  EventRecorder<BeginContactDetailEvent> bDetails(b);
  core.Frames(2);
  ASSERT_FALSE(aBegins.events.empty());
  // The sensors overlap too, so several pairs may be reported in no fixed order; one of them has
  // to be main fixture against main fixture.
  bool actorPair = false;
  for (const auto& event : aBegins.events) {
    EXPECT_EQ(event.otherObject.Get(), b);
    actorPair |= event.ownFixture == FixtureID::ACTOR && event.otherFixture == FixtureID::ACTOR;
  }
  EXPECT_TRUE(actorPair);
  for (const auto& event : bDetails.events) {
    EXPECT_EQ(event.otherObject.Get(), a);
    // Box2D orders the two fixtures of a contact by its own rules, so the handler has to sort out
    // which one belongs to the receiver.
    EXPECT_EQ(event.own.fixture->GetBody(), b->GetComponent<PhysicsBodyComponent>()->body);
  }
}

TEST(ContactHandler, DestroyedObjectsQueuedContactsAreHarmless) {
  TestCore core;
  core.SetTimeScale(1.0f);
  GameObject* survivor = SpawnBox(core, "survivor", {0, 0});
  GameObject* doomed = SpawnBox(core, "doomed", {60, 0});
  EventRecorder<BeginContactEvent> begins(survivor);
  EventRecorder<EndContactEvent> ends(survivor);
  // An object keeps its queued events until it is next updated (an inactive
  // one for many frames): the step queues the contacts, the change pass
  // destroys the other object, then the survivor dispatches.
  core.GetPhysicsWorld().Step(TestCore::kFrameTime, 8, 3);
  core.Remove(doomed);
  // Destroying the body ends its contacts, which queues the end events checked below without a
  // second step. The doomed pointer must not be used after this.
  core.GetGameObjectList().HandleObjectChanges();
  ASSERT_TRUE(begins.events.empty());
  survivor->Update(TestCore::kFrameTime);
  ASSERT_FALSE(begins.events.empty());
  for (const auto& event : begins.events) EXPECT_EQ(event.otherObject.Get(), nullptr);
  ASSERT_FALSE(ends.events.empty());
  for (const auto& event : ends.events) EXPECT_EQ(event.otherObject.Get(), nullptr);
}

TEST(ContactHandler, RequiresTheBodyListedBefore) {
  TestCore core;
  try {
    core.Spawn("x", {{"@PhysicsContactHandler", {}}});
    // Reached only when the spawn does not throw, which would otherwise let the test pass
    // unnoticed.
    ADD_FAILURE() << "built";
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(),
                 "'vantorq::PhysicsContactHandler::PhysicsContactHandler' requests component "
                 "'PhysicsBodyComponent', either missing or components specified in wrong order");
  }
}

struct KnockbackCase {
  const char* name;
  glm::vec2 knockback;
  glm::vec2 multiplier;
  float wallGap;  // wall this far left of the box; 0: none
  // Expected position in pixels, equal to the displacement because the box spawns at the origin.
  glm::vec2 moved;
};

// The parameterized cases run under the suite name Cases/Knockback, so the plain TEST on Knockback
// further down forms a suite of its own.
class Knockback : public ::testing::TestWithParam<KnockbackCase> {};

TEST_P(Knockback, MovesTheBodyAtOnceButNotThroughAWall) {
  const KnockbackCase& c = GetParam();
  TestCore core;
  // A static body is moved neither by gravity nor by contacts, so any change comes from the
  // knock-back. The timeout of 0 lets the first one through at once.
  GameObject* box =
      core.Spawn("box",
                 {{"@PhysicsBodyComponent",
                   fixtures::Body("Enemy", "b2_staticBody", "<(0, 0), (0, 64), (64, 64), (64, 0)>",
                                  "NPC", "Npc")},
                  {"@KnockbackAwareComponent", fixtures::Knockback(c.multiplier, 0.0f)}},
                 {0, 0});
  if (c.wallGap > 0) core.AddWall({{-c.wallGap - 100, -500}, {-c.wallGap, 500}});
  b2Body* body = box->GetComponent<PhysicsBodyComponent>()->body;
  ApplyKnockbackEvent event;
  event.knockback = c.knockback;
  box->PostEvent(event);
  EXPECT_NEAR(body->GetPosition().x * 64, c.moved.x, 0.05f);
  EXPECT_NEAR(body->GetPosition().y * 64, c.moved.y, 0.05f);
}

// With the wall 40 px to the left, a push of -300 stops at -40 + 0.64 = -39.36, while y still
// moves the full 100: only the blocked axis is cut. In "multiplied", -100 * 0.5 gives -50 and 50 *
// 2 gives 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, Knockback,
    ::testing::Values(  // The bounds include Box2D's polygon radius (0.64 px) beside the outline.
        KnockbackCase{"limitedByWall", {-300, 100}, {1, 1}, 40, {-39.36f, 100}},
        KnockbackCase{"noWall", {-300, 100}, {1, 1}, 0, {-300, 100}},
        KnockbackCase{"rightUnaffected", {300, 0}, {1, 1}, 40, {300, 0}},
        KnockbackCase{"multiplied", {-100, 50}, {0.5f, 2}, 0, {-50, 100}},
        KnockbackCase{"zeroAfterMultiplier", {-100, 0}, {0, 0}, 0, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Knockback, TimeoutDropsTheSecondAndAZeroKnockbackKeepsTheTimer) {
  TestCore core;
  GameObject* box =
      core.Spawn("box", {{"@PhysicsBodyComponent",
                          fixtures::Body("Enemy", "b2_staticBody",
                                         "<(0, 0), (0, 64), (64, 64), (64, 0)>", "NPC", "Npc")},
                         {"@KnockbackAwareComponent", fixtures::Knockback({1, 1}, 0.3f)}});
  b2Body* body = box->GetComponent<PhysicsBodyComponent>()->body;
  // Returns the total position rather than the distance of this one push, so accepted pushes add
  // up: 10, then 20.
  auto knock = [&](float x) {
    ApplyKnockbackEvent event;
    event.knockback = {x, 0};
    box->PostEvent(event);
    return body->GetPosition().x * 64;
  };
  EXPECT_NEAR(knock(10), 0.0f, 1e-4f) << "within the timeout of creation";
  core.Frames(20);  // 0.33 s
  EXPECT_NEAR(knock(10), 10.0f, 1e-3f);
  core.Frames(6);  // 0.1 s
  EXPECT_NEAR(knock(10), 10.0f, 1e-3f) << "dropped";
  // Now 19 frames, about 0.32 s, have passed since the accepted push, just over the 0.3 s timeout.
  // Had the dropped push restarted the timer, only 13 frames, about 0.22 s, would count and the
  // last push would fail.
  core.Frames(13);
  EXPECT_NEAR(knock(0), 10.0f, 1e-3f) << "nothing to do";
  EXPECT_NEAR(knock(10), 20.0f, 1e-3f) << "the zero knock-back did not restart the timer";
}

TEST(BodyMovement, RestingBoxThatFallsLeavesRestAfterEnteringDown) {
  TestCore core;
  GameObject* box = core.Spawn("box",
                               {{"@PhysicsBodyComponent", fixtures::ActorBody()},
                                {"@BodyMovementEventGeneratorComponent", {}}},
                               {0, 500});
  // Both kinds of event go into one log to keep their relative order; 100 is added to entered
  // states to tell them from left ones.
  struct Order {
    explicit Order(GameObject* object)
        : enter(object->GetEventQueue().Connect(this, &Order::OnEnter)),
          leave(object->GetEventQueue().Connect(this, &Order::OnLeave)) {}
    void OnEnter(const EnterBodyMovementState& e) {
      log.push_back(static_cast<int>(e.state) + 100);
    }
    void OnLeave(const LeaveBodyMovementState& e) { log.push_back(static_cast<int>(e.state)); }
    eventsystem::ScopedConnection enter, leave;
    std::vector<int> log;
  } order(box);
  core.Frame();
  // 108 is entering state 8, falling, and 0 is leaving rest: the new state is entered before the
  // old one is left.
  EXPECT_EQ(order.log, (std::vector<int>{100 + 8, 0}));
  // Thrown up and to the right: rising and right enter, falling leaves.
  order.log.clear();
  SetLinearVelocityEvent throwUp;
  throwUp.velocity = {2, 10};
  box->PostEvent(throwUp);
  core.Frame();
  // The vertical axis is handled first, entering 4 (up) before leaving 8 (down), then the
  // horizontal one enters 2 (right).
  EXPECT_EQ(order.log, (std::vector<int>{100 + 4, 8, 100 + 2}));
  // Exactly the threshold is neither moving nor at rest on that axis.
  auto* generator = box->GetComponent<BodyMovementEventGeneratorComponent>();
  b2Body* body = box->GetComponent<PhysicsBodyComponent>()->body;
  body->SetGravityScale(0);
  body->SetLinearVelocity(b2Vec2(generator->threshold, 0));
  order.log.clear();
  // Called directly rather than through a frame, so no physics step can alter the velocity before
  // it is compared with the threshold.
  generator->Update(0);
  // Up and right are both left, and no 100 appears because rest is not entered.
  EXPECT_EQ(order.log, (std::vector<int>{4, 2}));
  EXPECT_FALSE(generator->movingRight);
  EXPECT_FALSE(generator->atRest);
}

}  // namespace
}  // namespace vantorq
