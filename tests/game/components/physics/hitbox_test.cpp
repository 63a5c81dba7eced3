#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "common/platform/runtimeerror.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/spinehitboxcomponent.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "physics/physicsqueries.h"
#include "physics/physicsworld.h"
#include "recorder.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::EventRecorder;
using test::TestCore;
namespace fixtures = test::fixtures;

PropertyMap HitboxProperties() {
  return {{"defaultFixtureLayer", "Npc"},
          {"defaultFixtureId", "NPC"},
          {"perSlotLayer", "{{headslot, Object}, {ignoredslot, Object}}"},
          {"perSlotFixtureId", "{{headslot, BOSS_SHOULDER}}"},
          {"perSlotIsSensor", "{{headslot, true}}"},
          {"ignoreSlots", "<ignoredslot>"}};
}

struct Scene {
  explicit Scene(const std::string& animation = "idle") {
    object = core.Spawn(
        "skeleton",
        {{"@PhysicsBodyComponent", fixtures::Body("Empty", "b2_kinematicBody", "<>", "NPC", "Npc")},
         {"@SpineGraphicsComponent", fixtures::SpineGraphics(skeleton.Id(), animation)},
         {"@SpineHitboxComponent", HitboxProperties()}},
        {0, 0});
    hitboxes = object->GetComponent<SpineHitboxComponent>();
    graphics = object->GetComponent<SpineGraphicsComponent>();
  }
  test::LogCapture log;
  TestCore core;
  test::fixtures::SkeletonFixture skeleton{core};
  GameObject* object = nullptr;
  SpineHitboxComponent* hitboxes = nullptr;
  SpineGraphicsComponent* graphics = nullptr;
};

b2AABB Bounds(const b2Fixture* fixture) {
  b2AABB box;
  fixture->GetShape()->ComputeAABB(&box, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
  const float r = b2_polygonRadius;
  box.lowerBound += b2Vec2(r, r);
  box.upperBound -= b2Vec2(r, r);
  return box;
}

TEST(SpineHitboxes, SlotsGetTheirLayersRolesAndSensorFlags) {
  Scene s;
  // armbox (clockwise, reversed once), headbox; bigbox has 9 vertices,
  // ignoredslot is ignored.
  ASSERT_EQ(s.hitboxes->hitboxes.size(), 2u);
  EXPECT_TRUE(s.log.Contains("invalid hitbox specified, polygon not convex"));
  const b2Fixture* arm = s.hitboxes->hitboxes.at("arm").fixture;
  EXPECT_EQ(physics::GetFixtureRole(arm), FixtureID::NPC);
  EXPECT_EQ(arm->GetFilterData().categoryBits, 64);
  EXPECT_FALSE(arm->IsSensor());
  const b2Fixture* head = s.hitboxes->hitboxes.at("root").fixture;
  EXPECT_EQ(physics::GetFixtureRole(head), FixtureID::BOSS_SHOULDER);
  EXPECT_EQ(head->GetFilterData().categoryBits, 8192);
  EXPECT_TRUE(head->IsSensor());
  const b2AABB box = Bounds(arm);
  EXPECT_NEAR(box.lowerBound.x * 64, 80.0f, 1e-3f);
  EXPECT_NEAR(box.upperBound.x * 64, 120.0f, 1e-3f);
  EXPECT_NEAR(box.upperBound.y * 64, 10.0f, 1e-3f);
}

TEST(SpineHitboxes, FollowARotatingBoneWithoutNewFixtures) {
  Scene s("spin");
  const b2Fixture* arm = s.hitboxes->hitboxes.at("arm").fixture;
  s.core.Frames(30);  // half a second: 45 degrees
  ASSERT_EQ(s.hitboxes->hitboxes.at("arm").fixture, arm);
  b2AABB box = Bounds(arm);
  // The box turns around the arm bone at (100, 0); its centre stays there.
  EXPECT_NEAR((box.lowerBound.x + box.upperBound.x) * 32, 100.0f, 0.5f);
  // 40 x 20 turned by 45 degrees spans (40 + 20) / sqrt(2) in both directions.
  EXPECT_NEAR((box.upperBound.x - box.lowerBound.x) * 64, 60.0f / std::sqrt(2.0f), 1.0f);
  s.core.Frames(30);
  box = Bounds(arm);
  EXPECT_NEAR((box.upperBound.x - box.lowerBound.x) * 64, 20.0f, 0.5f);
  EXPECT_NEAR((box.upperBound.y - box.lowerBound.y) * 64, 40.0f, 0.5f);
}

TEST(SpineHitboxes, MirroringAndScalingReshapeInTheNextUpdate) {
  Scene s("shrink");
  const b2Fixture* arm = s.hitboxes->hitboxes.at("arm").fixture;
  s.core.Frame();
  b2AABB box = Bounds(arm);
  EXPECT_NEAR((box.upperBound.x - box.lowerBound.x) * 64, 20.0f, 0.05f);
  SetObjectDirectionEvent left;
  left.direction = ObjectDirection::Left;
  s.object->PostEvent(left);
  s.core.Frame();
  box = Bounds(arm);
  EXPECT_NEAR((box.lowerBound.x + box.upperBound.x) * 32, -100.0f, 0.05f);
  EXPECT_EQ(s.hitboxes->hitboxes.at("arm").fixture, arm);
}

TEST(SpineHitboxes, BoneScaledToZeroKeepsTheLastShapeInsteadOfAborting) {
  Scene s;
  const b2Fixture* arm = s.hitboxes->hitboxes.at("arm").fixture;
  const b2AABB before = Bounds(arm);
  spine::Bone* bone = s.graphics->GetAnimationInstance().FindBone("arm");
  ASSERT_NE(bone, nullptr);
  s.graphics->GetAnimationInstance().state->ClearTracks();
  bone->scaleX = 0;
  bone->scaleY = 0;
  s.hitboxes->Update(0);  // Box2D's assertion would abort the program here
  s.hitboxes->Update(0);
  const b2AABB after = Bounds(arm);
  EXPECT_FLOAT_EQ(after.lowerBound.x, before.lowerBound.x);
  // Said once for the bone, naming it and its object.
  EXPECT_EQ(s.log.Count("the pose of bone 'arm' at gameobject 'skeleton' gives its hitbox no valid "
                        "polygon, it keeps its last shape"),
            1u);
}

// Poses that squash a box to a sliver far from the body's origin: Box2D,
// measuring from the first point, finds no area where a test on absolute
// coordinates found one, and aborts. Every such pose keeps the last shape.
TEST(SpineHitboxes, SliversFarFromTheBodyKeepTheLastShape) {
  Scene s;
  const b2Fixture* arm = s.hitboxes->hitboxes.at("arm").fixture;
  spine::Bone* bone = s.graphics->GetAnimationInstance().FindBone("arm");
  ASSERT_NE(bone, nullptr);
  s.graphics->GetAnimationInstance().state->ClearTracks();
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 3000; ++i) {
    bone->x = 64.0f + 3000.0f * unit(random);
    bone->y = -1500.0f + 3000.0f * unit(random);
    bone->rotation = 360.0f * unit(random);
    bone->scaleX = 0.05f + unit(random);
    bone->scaleY = std::pow(10.0f, -4.0f - 4.0f * unit(random));
    s.hitboxes->Update(0);  // an abort ends the program here
  }
  EXPECT_EQ(s.hitboxes->hitboxes.at("arm").fixture, arm);
}

// On a dynamic body that rotates, a hitbox whose mass lies far out with
// little extent would leave the body no inertia (b2Body asserts it): it is
// not made, and the warning names the bone and the object.
TEST(SpineHitboxes, AHitboxThatLeavesNoInertiaIsNotMade) {
  std::string json = fixtures::kSkeletonJson;
  const std::string near = R"({"name": "arm", "parent": "root", "x": 100})";
  json.replace(json.find(near), near.size(), R"({"name": "arm", "parent": "root", "x": 60000})");
  test::LogCapture log;
  TestCore core;
  fixtures::SkeletonFixture skeleton(core, "skeleton.far", json);
  PropertyMap body = fixtures::Body("Empty", "b2_dynamicBody", "<>", "NPC", "Npc");
  body["fixedRotation"] = "false";
  // The arm's box alone: the root's box at the origin would give the body a
  // wide spread of mass, and so an inertia.
  PropertyMap hitboxProperties = HitboxProperties();
  hitboxProperties["ignoreSlots"] = "<ignoredslot, headslot>";
  GameObject* object =
      core.Spawn("far", {{"@PhysicsBodyComponent", body},
                         {"@SpineGraphicsComponent", fixtures::SpineGraphics(skeleton.Id())},
                         {"@SpineHitboxComponent", hitboxProperties}});
  auto* hitboxes = object->GetComponent<SpineHitboxComponent>();
  EXPECT_TRUE(hitboxes->hitboxes.empty());
  EXPECT_TRUE(
      log.Contains("bounding box on bone 'arm' at gameobject 'far' leaves the body without "
                   "a valid mass, no hitbox made"));
  core.Frames(5);
}

// A body that sleeps is left out of the step's broad-phase pass: a hitbox
// that changed shape while it slept would be found where it was, not where
// its bone is now. The change wakes the body.
TEST(SpineHitboxes, AHitboxMovedWhileItsBodySleepsIsFoundWhereItIsNow) {
  Scene s;
  const b2Fixture* arm = s.hitboxes->hitboxes.at("arm").fixture;
  b2Body* body = s.object->GetComponent<PhysicsBodyComponent>()->body;
  spine::Bone* bone = s.graphics->GetAnimationInstance().FindBone("arm");
  ASSERT_NE(bone, nullptr);
  s.graphics->GetAnimationInstance().state->ClearTracks();
  body->SetAwake(false);
  bone->x = 300.0f;  // the arm's box now spans 280 to 320 px
  s.hitboxes->Update(0);
  EXPECT_TRUE(body->IsAwake());
  s.core.GetPhysicsWorld().Step(1.0f / 60.0f, 8, 3);
  physics::AABBQuery query(s.core.GetPhysicsWorld(), nullptr, physics::AABBQueryMode::AllFixtures);
  query.Query(AABB{{290.0f, -5.0f}, {310.0f, 5.0f}});
  ASSERT_EQ(query.results.size(), 1u);
  EXPECT_EQ(query.results[0].fixture, arm);
}

// The per-slot maps are read like any property: a value that does not read
// fails the object's creation with the property named.
TEST(SpineHitboxes, APerSlotValueThatDoesNotReadFailsTheCreation) {
  TestCore core;
  test::fixtures::SkeletonFixture skeleton{core};
  test::LogCapture log;
  PropertyMap properties = HitboxProperties();
  properties["perSlotIsSensor"] = "{{headslot, maybe}}";
  try {
    core.Spawn("x", {{"@PhysicsBodyComponent",
                      fixtures::Body("Empty", "b2_kinematicBody", "<>", "NPC", "Npc")},
                     {"@SpineGraphicsComponent", fixtures::SpineGraphics(skeleton.Id())},
                     {"@SpineHitboxComponent", properties}});
    ADD_FAILURE() << "built";
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(),
                 "invalid property convertion [property: 'perSlotIsSensor', value: '{{headslot, "
                 "maybe}}']");
  }
  EXPECT_TRUE(log.Contains("cannot convert property to desired type"));
}

TEST(SpineHitboxes, RequireTheBodyFirst) {
  TestCore core;
  test::fixtures::SkeletonFixture skeleton{core};
  try {
    core.Spawn("x", {{"@SpineGraphicsComponent", fixtures::SpineGraphics(skeleton.Id())},
                     {"@SpineHitboxComponent", HitboxProperties()}});
    ADD_FAILURE() << "built";
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(),
                 "'vantorq::SpineHitboxComponent::SpineHitboxComponent' requests component "
                 "'PhysicsBodyComponent', either missing or components specified in wrong order");
  }
}

TEST(SpineGraphics, TimelineEventsAndBoneTransforms) {
  Scene s;
  EventRecorder<SpineTimelineEvent> timeline(s.object);
  std::vector<std::string> names;
  struct Names {
    explicit Names(GameObject* o, std::vector<std::string>& n)
        : names(n), connection(o->GetEventQueue().Connect(this, &Names::On)) {}
    void On(const SpineTimelineEvent& e) {
      if (e.type == spine::EventType::kEvent) {
        names.push_back(e.event->data->name + ":" + e.event->stringValue);
      }
    }
    std::vector<std::string>& names;
    eventsystem::ScopedConnection connection;
  } listener(s.object, names);
  s.core.Frames(40);
  EXPECT_EQ(names, (std::vector<std::string>{"attack_start:gun_l,gun_r", "attack_stop:"}));

  rendering::Transform* hand = s.graphics->AcquireBoneTransformObject("hand", false, nullptr);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(s.graphics->AcquireBoneTransformObject("hand", false, nullptr), hand);
  EXPECT_EQ(s.graphics->AcquireBoneTransformObject("Hand", false, nullptr), nullptr);
  EXPECT_FLOAT_EQ(hand->GetPosition().x, 150.0f);
  s.graphics->ReleaseBoneTransformObject(hand);
  s.graphics->ReleaseBoneTransformObject(hand);
  s.graphics->ReleaseBoneTransformObject(hand);
  EXPECT_TRUE(s.log.Contains("double release, transform already freed"));

  SetAnimationEvent unknown;
  unknown.animation = "nope";
  unknown.clearTrack = true;
  s.object->PostEvent(unknown);
  EXPECT_TRUE(s.log.Contains("invalid animation name 'nope' at gameobject 'skeleton'"));
  EXPECT_NE(s.graphics->GetAnimationInstance().state->GetCurrent(0), nullptr);
}

}  // namespace
}  // namespace vantorq
