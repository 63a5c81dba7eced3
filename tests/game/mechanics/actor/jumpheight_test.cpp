#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/mechanics/actor/velocityhelpers.h"

namespace vantorq::physics {
namespace {

struct JumpRow {
  std::string name;
  float gravity;       // the world's, m/s^2
  float gravityScale;  // the body's
  float height;        // asked, m
  float startFall;     // vertical velocity before the jump, m/s
};

void PrintTo(const JumpRow& row, std::ostream* os) { *os << row.name; }

class JumpRows : public ::testing::TestWithParam<JumpRow> {};

// A robot-sized box jumps in a real world stepped as the core steps it; its
// highest point is the asked height, give or take the travel of one step (the
// world integrates in whole steps).
TEST_P(JumpRows, ReachesTheAskedHeight) {
  const JumpRow& row = GetParam();
  b2World world(b2Vec2(0.0f, row.gravity));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.fixedRotation = true;
  def.position.Set(0.0f, 10.0f);
  def.gravityScale = row.gravityScale;
  def.linearVelocity.Set(2.0f, row.startFall);
  b2Body* body = world.CreateBody(&def);
  b2PolygonShape box;
  box.SetAsBox(0.4f, 0.9f);
  body->CreateFixture(&box, 1.0f);

  constexpr float kDt = 1.0f / 60.0f;
  const float start = body->GetPosition().y;
  JumpToHeight(body, row.height);
  const float launch = body->GetLinearVelocity().y;
  EXPECT_NEAR(launch, std::sqrt(-2.0f * row.gravity * row.gravityScale * row.height), 1e-4f);
  float peak = start;
  for (int step = 0; step < 600 && body->GetLinearVelocity().y > 0.0f; ++step) {
    world.Step(kDt, 8, 3);
    peak = std::fmax(peak, body->GetPosition().y);
  }
  EXPECT_LE(body->GetLinearVelocity().y, 0.0f) << "still rising";
  EXPECT_NEAR(peak - start, row.height, launch * kDt);
  EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JumpRows,
    ::testing::Values(JumpRow{"game_gravity_three_metres", -43.0f, 1.0f, 3.0f, 0.0f},
                      JumpRow{"game_gravity_one_metre_while_falling", -43.0f, 1.0f, 1.0f, -12.0f},
                      JumpRow{"half_gravity_scale", -43.0f, 0.5f, 2.0f, 0.0f},
                      JumpRow{"earth_like_gravity", -10.0f, 1.0f, 2.0f, -8.0f}),
    [](const ::testing::TestParamInfo<JumpRow>& info) { return info.param.name; });

}  // namespace
}  // namespace vantorq::physics
