/*
 * Checks the easing equations against values worked out by hand, and then the two ways of running
 * an ease over time. GetEasingFunction turns an equation into a function of fraction, start and
 * end, which both TimedEase and Tween take as their easing. TimedEase works on elapsed seconds as
 * a float, while Tween turns its duration into whole ticks, 10000 to the second, and reads its
 * value from the tick its progress falls on. Many of the edge cases below come from that
 * truncation to ticks.
 */
#include "common/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/valueparsing/enumtables.h"

namespace vantorq {
namespace {

using enum TweenEquation;

// f(t) of every equation at 0, 1/4, 1/2, 3/4 and 1, worked out by hand
// (powers of 1/4 and 3/4, cos and sin of multiples of pi/8, powers of two).
struct Row {
  // f[i] is the eased fraction at i/4, before it is scaled to a range.
  TweenEquation equation;
  double f[5];
};
// For example, quadraticIn at 3/4 is 9/16 = 0.5625, and quadraticInOut at 1/4 is 2 x 1/16 = 0.125.
constexpr Row kRows[] = {
    {linear, {0, 0.25, 0.5, 0.75, 1}},
    {quadraticIn, {0, 0.0625, 0.25, 0.5625, 1}},
    {quadraticOut, {0, 0.4375, 0.75, 0.9375, 1}},
    {quadraticInOut, {0, 0.125, 0.5, 0.875, 1}},
    {cubicIn, {0, 0.015625, 0.125, 0.421875, 1}},
    {cubicOut, {0, 0.578125, 0.875, 0.984375, 1}},
    {cubicInOut, {0, 0.0625, 0.5, 0.9375, 1}},
    {quarticIn, {0, 0.00390625, 0.0625, 0.31640625, 1}},
    {quarticOut, {0, 0.68359375, 0.9375, 0.99609375, 1}},
    {quarticInOut, {0, 0.03125, 0.5, 0.96875, 1}},
    {quinticIn, {0, 0.0009765625, 0.03125, 0.2373046875, 1}},
    {quinticOut, {0, 0.7626953125, 0.96875, 0.9990234375, 1}},
    {quinticInOut, {0, 0.015625, 0.5, 0.984375, 1}},
    {sinusoidalIn, {0, 0.0761205, 0.2928932, 0.6173166, 1}},
    {sinusoidalOut, {0, 0.3826834, 0.7071068, 0.9238795, 1}},
    {sinusoidalInOut, {0, 0.1464466, 0.5, 0.8535534, 1}},
    // No special case at the ends: 2^-10 and 1 - 2^-10, 2^-11 and 1 - 2^-11.
    {exponentialIn, {0.0009765625, 0.0055242717, 0.03125, 0.1767767, 1}},
    {exponentialOut, {0, 0.8232233, 0.96875, 0.9944757, 0.9990234375}},
    {exponentialInOut, {0.00048828125, 0.015625, 0.5, 0.984375, 0.99951171875}},
    {circularIn, {0, 0.0317542, 0.1339746, 0.3385622, 1}},
    {circularOut, {0, 0.6614378, 0.8660254, 0.9682458, 1}},
    {circularInOut, {0, 0.0669873, 0.5, 0.9330127, 1}},
    {none, {0, 0.25, 0.5, 0.75, 1}},
};

TEST(Easing, EveryEquationMatchesItsValuesFromTwoToSix) {
  // Keeps the table complete: an equation added to the enum needs a row here and a new count.
  ASSERT_EQ(std::size(kRows), 23u);
  for (const Row& row : kRows) {
    const auto ease = GetEasingFunction<float>(row.equation);
    for (int i = 0; i < 5; ++i) {
      const float t = static_cast<float>(i) / 4.0f;
      // From 2 to 6 the result is 2 + 4f, so quadraticIn at 1/2 gives 2 + 4 x 0.25 = 3. The
      // tolerance is four times that of the bare fraction because the range scales the error by
      // four.
      EXPECT_NEAR(ease(t, 2.0f, 6.0f), 2.0 + 4.0 * row.f[i], 4e-6)
          << static_cast<int>(row.equation) << " at " << t;
      EXPECT_NEAR(EaseFraction(row.equation, t), row.f[i], 1e-6);
    }
  }
}

TEST(Easing, EveryNameOfTheDataFilesMapsToItsEquation) {
  const auto& names = TweenEquationNameMap();
  EXPECT_EQ(names.size(), 23u);
  // The position in this list is the numeric value expected of the enumerator, so the order
  // matters: "linear" is 0 and "none" is 22.
  const char* expected[] = {"linear",           "quadraticIn",   "quadraticOut",
                            "quadraticInOut",   "cubicIn",       "cubicOut",
                            "cubicInOut",       "quarticIn",     "quarticOut",
                            "quarticInOut",     "quinticIn",     "quinticOut",
                            "quinticInOut",     "sinusoidalIn",  "sinusoidalOut",
                            "sinusoidalInOut",  "exponentialIn", "exponentialOut",
                            "exponentialInOut", "circularIn",    "circularOut",
                            "circularInOut",    "none"};
  for (int value = 0; value < 23; ++value) {
    // Stops the test before at() would throw for a missing name.
    ASSERT_TRUE(names.contains(expected[value])) << expected[value];
    EXPECT_EQ(static_cast<int>(names.at(expected[value])), value) << expected[value];
  }
}

TEST(Easing, NoneAndValuesOutsideTheTableAreLinear) {
  const auto linearEase = GetEasingFunction<float>(linear);
  // 22 is the enumerator none. The other three lie outside the enum on both sides and have to fall
  // back to linear without reading past a table.
  for (int value : {22, 23, -1, 1000}) {
    EXPECT_EQ(GetEasingFunction<float>(static_cast<TweenEquation>(value)), linearEase) << value;
  }
  // Without this the test would also pass if every equation came back as linear.
  EXPECT_NE(GetEasingFunction<float>(quadraticIn), linearEase);
}

TEST(Easing, TheInOutFormsTakeTheSecondBranchAtTheMiddle) {
  // Just below the middle the first branch, at it the second: both meet at 1/2.
  for (TweenEquation e :
       {quadraticInOut, cubicInOut, quarticInOut, quinticInOut, exponentialInOut, circularInOut}) {
    EXPECT_NEAR(EaseFraction(e, 0.5f), 0.5f, 1e-6) << static_cast<int>(e);
    // For quadraticInOut the first branch gives 2 x 0.4999 x 0.4999, about 0.4998, just under the
    // middle.
    EXPECT_LT(EaseFraction(e, 0.4999f), 0.5f) << static_cast<int>(e);
  }
}

TEST(Easing, VectorsEaseEveryComponentWithOneFraction) {
  const glm::vec3 v =
      GetEasingFunction<glm::vec3>(quadraticIn)(0.5f, glm::vec3(0.0f), glm::vec3(1.0f, 0.5f, 0.0f));
  EXPECT_FLOAT_EQ(v.x, 0.25f);
  EXPECT_FLOAT_EQ(v.y, 0.125f);
  EXPECT_FLOAT_EQ(v.z, 0.0f);
  // cubicOut at 1/2 is 1 - 1/8 = 0.875. So x is 8 x 0.875 = 7 and z, which falls from 2 to 0, is 2
  // - 1.75 = 0.25. The y component has equal ends and must not move.
  const glm::vec4 c = GetEasingFunction<glm::vec4>(cubicOut)(
      0.5f, glm::vec4(0.0f, 1.0f, 2.0f, 3.0f), glm::vec4(8.0f, 1.0f, 0.0f, 3.0f));
  EXPECT_FLOAT_EQ(c.x, 7.0f);
  EXPECT_FLOAT_EQ(c.y, 1.0f);
  EXPECT_FLOAT_EQ(c.z, 0.25f);
  const glm::vec2 p =
      GetEasingFunction<glm::vec2>(linear)(0.25f, glm::vec2(-4.0f), glm::vec2(4.0f));
  EXPECT_FLOAT_EQ(p.x, -2.0f);
}

TEST(TimedEase, EndsStartAndMiddle) {
  struct Case {
    float duration, elapsed, expected;
  } cases[] = {
      {2.0f, 2.0f, 10.0f},  // elapsed = duration: to
      {2.0f, 5.0f, 10.0f},  // after the end: to
      {2.0f, 0.0f, 4.0f},   // at 0: from
      {2.0f, -1.0f, 4.0f},  // before the start: from
      {2.0f, 1.0f, 5.5f},   // quadraticIn at 1/2: 4 + 6 / 4
      {0.0f, 0.0f, 10.0f},  // no duration: to, before from is even looked at
  };
  for (const Case& c : cases) {
    // Aggregate order: easing, from, to, duration, elapsed.
    TimedEase<float> ease{GetEasingFunction<float>(quadraticIn), 4.0f, 10.0f, c.duration,
                          c.elapsed};
    EXPECT_FLOAT_EQ(ease.Value(), c.expected) << c.duration << " " << c.elapsed;
  }
}

TEST(TimedEase, AdvancesByFramesTooShortForATweenTick) {
  // 1/60 s at a time scale of 0.005: no tween tick, but the ease moves.
  const float dt = 0.005f / 60.0f;
  TimedEase<float> ease{GetEasingFunction<float>(linear), 0.0f, 1.0f, 1.0f, 0.0f};
  // The caller moves the time by adding to elapsed; Value only reads it.
  ease.elapsed += dt;
  EXPECT_GT(ease.Value(), 0.0f);
  auto tween = Tween<float>::Create(0.0f, 1.0f, 1.0f, GetEasingFunction<float>(linear));
  // About 0.000083 s is 0.83 of a tick and truncates to 0, so neither the progress nor the value
  // moves.
  tween.Advance(dt);
  EXPECT_EQ(tween.GetProgress(), 0.0f);
  EXPECT_EQ(tween.GetValue(), 0.0f);
}

TEST(Tween, CreateMakesTwoKeysInTicks) {
  auto tween = Tween<float>::Create(3.0f, 7.0f, 1.5f, GetEasingFunction<float>(cubicIn));
  ASSERT_EQ(tween.GetKeys().size(), 2u);
  // 1.5 s x 10000 ticks = 15000.
  EXPECT_EQ(tween.GetTotalTicks(), 15000u);
  EXPECT_EQ(tween.GetKeys()[0].duration, 15000u);
  EXPECT_EQ(tween.GetKeys()[0].endTick, 15000u);
  // The second key only marks the end: it has no duration, shares the end tick of the first and
  // has linear easing whatever easing was passed in.
  EXPECT_EQ(tween.GetKeys()[1].duration, 0u);
  EXPECT_EQ(tween.GetKeys()[1].endTick, 15000u);
  EXPECT_EQ(tween.GetKeys()[1].easing, GetEasingFunction<float>(linear));
  // The value stays zero until the first seek.
  EXPECT_EQ(tween.GetValue(), 0.0f);
  EXPECT_EQ(tween.GetProgress(), 0.0f);
}

TEST(Tween, AOneSecondTweenInFramesOfASixtiethEndsAfterSixtyOneFrames) {
  auto tween = Tween<float>::Create(0.0f, 10.0f, 1.0f, GetEasingFunction<float>(linear));
  int frames = 0;
  // The bound of 100 frames ends the loop if the tween never finishes.
  while (!tween.IsFinished() && frames < 100) {
    tween.Advance(1.0f / 60.0f);  // 166 ticks
    ++frames;
    if (frames == 1) {
      // 166 of 10000 ticks, give or take the float rounding of the progress.
      EXPECT_NEAR(tween.GetValue(), 0.166f, 0.0011f);
    }
  }
  // 60 frames reach 60 x 166 = 9960 of 10000 ticks, so one more is needed; its surplus is clamped,
  // which makes the exact comparisons below possible.
  EXPECT_EQ(frames, 61);
  EXPECT_EQ(tween.GetProgress(), 1.0f);
  EXPECT_EQ(tween.GetValue(), 10.0f);
}

TEST(Tween, SeekClampsAndTheValueFollowsTheTicks) {
  auto tween = Tween<glm::vec2>::Create(glm::vec2(0.0f), glm::vec2(100.0f, -100.0f), 2.0f,
                                        GetEasingFunction<glm::vec2>(quadraticOut));
  struct Case {
    float seek, progress, x;
  } cases[] = {
      {1.5f, 1.0f, 100.0f},
      {-0.2f, 0.0f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
      {0.5f, 0.5f, 75.0f},
      // truncate(20000 x 0.00001) = 0 ticks: still at the start.
      {0.00001f, 0.00001f, 0.0f},
  };
  // All cases run on the same tween, so each seek must be independent of the one before, backwards
  // from the end included. NaN counts as the start.
  for (const Case& c : cases) {
    tween.Seek(c.seek);
    // The progress keeps the exact fraction sought, even where the value still stands at tick 0.
    // At 0.5, quadraticOut gives 0.75 and so x = 75.
    EXPECT_EQ(tween.GetProgress(), c.progress) << c.seek;
    EXPECT_NEAR(tween.GetValue().x, c.x, 1e-4) << c.seek;
    EXPECT_NEAR(tween.GetValue().y, -c.x, 1e-4) << c.seek;
    // Key 0 stays current even at full progress, since the end key has no duration of its own.
    EXPECT_EQ(tween.GetCurrentKey(), 0u);
  }
}

TEST(Tween, ATweenWithoutTicksStandsAtItsEnd) {
  // 0.00001 s is a tenth of a tick and truncates to 0; negative and NaN durations also end up with
  // no ticks.
  for (float seconds : {0.0f, 0.00001f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    auto tween = Tween<float>::Create(1.0f, 5.0f, seconds, GetEasingFunction<float>(linear));
    EXPECT_EQ(tween.GetTotalTicks(), 0u) << seconds;
    tween.Advance(0.0f);  // no time: the progress stays at 0
    EXPECT_EQ(tween.GetProgress(), 0.0f);
    // The value is already the end value although the progress is still 0. Dividing by zero ticks
    // would give NaN instead.
    EXPECT_EQ(tween.GetValue(), 5.0f);
    tween.Advance(1.0f / 60.0f);
    EXPECT_TRUE(tween.IsFinished());
    EXPECT_EQ(tween.GetValue(), 5.0f);
    EXPECT_FALSE(std::isnan(tween.GetValue()));
  }
}

TEST(Tween, HugeDurationsAndFrameTimesStayInRange) {
  auto tween = Tween<float>::Create(0.0f, 1.0f, 1.0e30f, GetEasingFunction<float>(linear));
  // The largest 32-bit unsigned value: the tick count saturates instead of overflowing in the
  // conversion from float.
  EXPECT_EQ(tween.GetTotalTicks(), 4294967295u);
  tween.Advance(std::numeric_limits<float>::infinity());
  EXPECT_TRUE(tween.IsFinished());
  // A negative step runs the tween backwards, and the progress is clamped at 0 just as it was at
  // 1.
  tween.Advance(-std::numeric_limits<float>::infinity());
  EXPECT_EQ(tween.GetProgress(), 0.0f);
}

}  // namespace
}  // namespace vantorq
