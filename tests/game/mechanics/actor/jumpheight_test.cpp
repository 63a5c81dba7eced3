#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/components/physics/physicsbodycomponent.h"
#include "game/mechanics/actor/velocityhelpers.h"
#include "graphics/scenegraph/transform.h"
#include "testcore.h"

namespace vantorq::physics {
namespace {

struct JumpRow {
  std::string name;
  float gravityScale;  // the body's; the world's gravity is the game's -43
  float height;        // asked, m
  float startFall;     // vertical velocity before the jump, m/s
};

void PrintTo(const JumpRow& row, std::ostream* os) { *os << row.name; }

class JumpRows : public ::testing::TestWithParam<JumpRow> {};

// A robot-sized body in the headless game jumps and the game runs its frames;
// the body's highest point is the asked height, give or take the travel of
// one frame (the world integrates in whole steps).
TEST_P(JumpRows, ReachesTheAskedHeight) {
  const JumpRow& row = GetParam();
  test::TestCore core;
  PropertyMap body = test::fixtures::ActorBody({48.0f, 112.0f});
  body["gravityScale"] = std::to_string(row.gravityScale);
  GameObject* robot = core.Spawn("robot", {{"@PhysicsBodyComponent", body}}, {0.0f, 640.0f});
  core.Frame();
  b2Body* b = robot->GetComponent<PhysicsBodyComponent>()->body;
  ASSERT_NE(b, nullptr);
  b->SetLinearVelocity(b2Vec2(2.0f, row.startFall));

  const float gravity = core.GetPhysicsWorld().GetWorld().GetGravity().y;
  ASSERT_EQ(gravity, -43.0f);
  const float start = b->GetPosition().y;
  JumpToHeight(b, row.height);
  const float launch = b->GetLinearVelocity().y;
  EXPECT_NEAR(launch, std::sqrt(2.0f * 43.0f * row.gravityScale * row.height), 1e-4f);
  float peak = start;
  for (int frame = 0; frame < 600 && b->GetLinearVelocity().y > 0.0f; ++frame) {
    core.Frame();
    peak = std::fmax(peak, b->GetPosition().y);
  }
  EXPECT_LE(b->GetLinearVelocity().y, 0.0f) << "still rising";
  EXPECT_NEAR(peak - start, row.height, launch * test::TestCore::kFrameTime);
  EXPECT_NEAR(b->GetLinearVelocity().x, 2.0f, 1e-5f);
  // The object followed its body.
  EXPECT_NEAR(robot->GetTransform()->GetPosition().y / kPixelsPerMetre, b->GetPosition().y, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Rows, JumpRows,
                         ::testing::Values(JumpRow{"three_metres_from_rest", 1.0f, 3.0f, 0.0f},
                                           JumpRow{"one_metre_while_falling", 1.0f, 1.0f, -12.0f},
                                           JumpRow{"two_metres_at_half_gravity", 0.5f, 2.0f, 0.0f},
                                           JumpRow{"half_a_metre_while_rising", 1.0f, 0.5f, 9.0f}),
                         [](const ::testing::TestParamInfo<JumpRow>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace vantorq::physics
