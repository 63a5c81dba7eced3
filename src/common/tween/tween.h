#pragma once
// Everything that changes a value smoothly over time: the easing equations,
// a simple timed ease (TimedEase) and a keyframe tween (Tween) that counts
// time in ticks of 1/10000 s.
//
//   TimedEase<float> fade{GetEasingFunction<float>(TweenEquation::cubicOut), 1.0f, 0.0f, 0.5f};
//   fade.elapsed += dt;                          // the owner keeps the time
//   float alpha = fade.Value();
//
//   auto zoom = Tween<float>::Create(1.0f, 2.0f, 3.0f, GetEasingFunction<float>(...));
//   zoom.Advance(dt);                            // then GetValue(), IsFinished()
//
// All arithmetic is single-precision float. Every easing returns
// from + (to - from) * f(t); the vector forms ease every component with the
// same fraction.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "common/tween/tweenequation.h"

namespace vantorq {

template <class T>
using EasingFunction = T (*)(float t, T from, T to);

// The fraction f(t) of an equation; "none" and unknown values are linear.
float EaseFraction(TweenEquation equation, float t);

// One function per equation and value type (float, glm::vec2, vec3, vec4).
// "none" (22) and every value outside 0..21 give linear.
template <class T>
EasingFunction<T> GetEasingFunction(TweenEquation equation);

extern template EasingFunction<float> GetEasingFunction<float>(TweenEquation);
extern template EasingFunction<glm::vec2> GetEasingFunction<glm::vec2>(TweenEquation);
extern template EasingFunction<glm::vec3> GetEasingFunction<glm::vec3>(TweenEquation);
extern template EasingFunction<glm::vec4> GetEasingFunction<glm::vec4>(TweenEquation);

// An ease over a duration whose elapsed time the owner advances.
template <class T>
struct TimedEase {
  EasingFunction<T> easing = GetEasingFunction<T>(TweenEquation::linear);
  T from{};
  T to{};
  float duration = 0.0f;  // seconds
  float elapsed = 0.0f;   // seconds

  // `to` from the duration on, `from` up to 0, eased in between.
  T Value() const {
    if (elapsed >= duration) return to;
    if (elapsed <= 0.0f) return from;
    return easing(elapsed / duration, from, to);
  }
};

inline constexpr std::uint32_t TweenTicksPerSecond = 10000;

template <class T>
struct TweenPoint {
  T value{};
  std::uint32_t duration = 0;  // ticks to the next key; 0 for the last
  EasingFunction<T> easing = GetEasingFunction<T>(TweenEquation::linear);
  std::uint64_t endTick = 0;  // running sum of the durations up to this key
};

// Keys eased one segment after the other. Time is kept as a progress in
// [0, 1] over the total ticks; a frame shorter than one tick moves nothing.
template <class T>
class Tween {
 public:
  // Two keys: from, eased over the duration, to. A duration that is not
  // positive makes a tween that stands at its end value.
  static Tween Create(T from, T to, float seconds, EasingFunction<T> easing);

  // Moves on by the frame time (seconds), then seeks.
  void Advance(float dt);
  // Sets the progress (clamped to [0, 1]; NaN gives 0) and computes the value.
  void Seek(float progress);
  // The eased value at a progress, within the current key's segment.
  T ValueAt(float progress) const;

  const T& GetValue() const { return currentValue_; }
  float GetProgress() const { return progress_; }
  bool IsFinished() const { return progress_ >= 1.0f; }
  std::uint64_t GetTotalTicks() const { return totalTicks_; }
  std::uint32_t GetCurrentKey() const { return currentKey_; }
  const std::vector<TweenPoint<T>>& GetKeys() const { return keys_; }

 private:
  std::uint64_t totalTicks_ = 0;
  std::uint32_t currentKey_ = 0;
  float progress_ = 0.0f;
  std::vector<TweenPoint<T>> keys_;
  T currentValue_{};
};

extern template class Tween<float>;
extern template class Tween<glm::vec2>;
extern template class Tween<glm::vec3>;
extern template class Tween<glm::vec4>;

}  // namespace vantorq
