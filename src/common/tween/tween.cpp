/*
 * Computes eased values and moves keyframe tweens through them. Each equation is compiled into a
 * function of its own, and two tables indexed by the equation's number hand these functions out.
 * Create turns seconds into whole ticks, Advance turns frame time into a new progress for Seek,
 * and Seek settles the current key before it asks ValueAt for the value. That order matters,
 * because ValueAt reads currentKey_ and does not search for the key that fits its progress.
 */
#include "common/tween/tween.h"

#include <array>
#include <cmath>
#include <limits>

namespace vantorq {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTicksPerSecond = static_cast<float>(TweenTicksPerSecond);

float Pow2(float exponent) { return std::pow(2.0f, exponent); }

// The branch is chosen at compile time, so each instantiation holds a single formula. The InOut
// forms double t and join two halves at t = 0.5: quadraticInOut at 0.75 has u = 1.5 and gives
// -((0.5 * -1.5) - 1) / 2 = 0.875.
template <TweenEquation E>
float Fraction(float t) {
  using enum TweenEquation;
  if constexpr (E == quadraticIn) {
    return t * t;
  } else if constexpr (E == quadraticOut) {
    return -t * (t - 2.0f);
  } else if constexpr (E == quadraticInOut) {
    const float u = 2.0f * t;
    if (u < 1.0f) return u * u / 2.0f;
    return -((u - 1.0f) * (u - 3.0f) - 1.0f) / 2.0f;
  } else if constexpr (E == cubicIn) {
    return t * t * t;
  } else if constexpr (E == cubicOut) {
    const float s = t - 1.0f;
    return s * s * s + 1.0f;
  } else if constexpr (E == cubicInOut) {
    const float u = 2.0f * t;
    if (u < 1.0f) return u * u * u / 2.0f;
    const float s = u - 2.0f;
    return (s * s * s + 2.0f) / 2.0f;
  } else if constexpr (E == quarticIn) {
    return t * t * t * t;
  } else if constexpr (E == quarticOut) {
    // s runs from -1 to 0. Its even power is positive, hence the negation here, while the odd
    // powers of cubicOut and quinticOut keep the sign and just add 1.
    const float s = t - 1.0f;
    return -(s * s * s * s - 1.0f);
  } else if constexpr (E == quarticInOut) {
    const float u = 2.0f * t;
    if (u < 1.0f) return u * u * u * u / 2.0f;
    const float s = u - 2.0f;
    return -(s * s * s * s - 2.0f) / 2.0f;
  } else if constexpr (E == quinticIn) {
    return t * t * t * t * t;
  } else if constexpr (E == quinticOut) {
    const float s = t - 1.0f;
    return s * s * s * s * s + 1.0f;
  } else if constexpr (E == quinticInOut) {
    const float u = 2.0f * t;
    if (u < 1.0f) return u * u * u * u * u / 2.0f;
    const float s = u - 2.0f;
    return (s * s * s * s * s + 2.0f) / 2.0f;
  } else if constexpr (E == sinusoidalIn) {
    return 1.0f - std::cos(t * kPi / 2.0f);
  } else if constexpr (E == sinusoidalOut) {
    return std::sin(t * kPi / 2.0f);
  } else if constexpr (E == sinusoidalInOut) {
    return -(std::cos(kPi * t) - 1.0f) / 2.0f;
  } else if constexpr (E == exponentialIn) {
    // At t = 0 this is 2^-10, about 0.001, not exactly 0; exponentialOut likewise ends at about
    // 0.999.
    return Pow2(10.0f * (t - 1.0f));
  } else if constexpr (E == exponentialOut) {
    return 1.0f - Pow2(-10.0f * t);
  } else if constexpr (E == exponentialInOut) {
    const float u = 2.0f * t;
    if (u < 1.0f) return Pow2(10.0f * (u - 1.0f)) / 2.0f;
    return (2.0f - Pow2(-10.0f * (u - 1.0f))) / 2.0f;
  } else if constexpr (E == circularIn) {
    // Needs t within [-1, 1]: beyond it the root of a negative number gives NaN.
    return 1.0f - std::sqrt(1.0f - t * t);
  } else if constexpr (E == circularOut) {
    const float s = t - 1.0f;
    return std::sqrt(1.0f - s * s);
  } else if constexpr (E == circularInOut) {
    const float u = 2.0f * t;
    if (u < 1.0f) return (1.0f - std::sqrt(1.0f - u * u)) / 2.0f;
    const float s = u - 2.0f;
    return (std::sqrt(1.0f - s * s) + 1.0f) / 2.0f;
  } else {
    return t;  // linear and none
  }
}

template <TweenEquation E, class T>
T Ease(float t, T from, T to) {
  return from + (to - from) * Fraction<E>(t);
}

// Counts on none being the last enumerator and on values without gaps from 0: 22 + 1 = 23 table
// slots.
constexpr int kEquationCount = static_cast<int>(TweenEquation::none) + 1;

template <class T, int... N>
constexpr std::array<EasingFunction<T>, kEquationCount> MakeTable(
    std::integer_sequence<int, N...>) {
  return {&Ease<static_cast<TweenEquation>(N), T>...};
}

template <class T>
constexpr auto kEasingTable = MakeTable<T>(std::make_integer_sequence<int, kEquationCount>{});

// Has the same index order as kEasingTable, so TableIndex serves both.
constexpr auto kFractionTable = [] {
  std::array<float (*)(float), kEquationCount> table{};
  [&]<int... N>(std::integer_sequence<int, N...>) {
    ((table[N] = &Fraction<static_cast<TweenEquation>(N)>), ...);
  }
  (std::make_integer_sequence<int, kEquationCount>{});
  return table;
}();

// "none" and unknown values are linear, the very same function.
int TableIndex(TweenEquation equation) {
  const int index = static_cast<int>(equation);
  return index >= 0 && index < static_cast<int>(TweenEquation::none) ? index : 0;
}

// Seconds to ticks by a float multiplication and truncation; what does not
// fit (negative, NaN, beyond 32 bits) is held to the range.
std::uint32_t SecondsToTicks(float seconds) {
  const float ticks = seconds * kTicksPerSecond;
  // Written as a negated comparison so that NaN, which fails every comparison, also ends up as 0.
  if (!(ticks > 0.0f)) return 0;
  // As a float the literal rounds up to 2^32, so whatever passes this test fits the cast below.
  if (ticks >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(ticks);
}

// Signed, unlike SecondsToTicks, so a negative frame time moves a tween backwards. A frame of
// 0.016 s is 160 ticks; one of 0.00005 s is truncated to 0.
std::int64_t FrameTicks(float dt) {
  const float ticks = dt * kTicksPerSecond;
  if (std::isnan(ticks)) return 0;
  // Lies below 2^63, about 9.22e18, because casting a float outside the range of the integer type
  // is undefined.
  constexpr float kLimit = 9.0e18f;
  if (ticks >= kLimit) return static_cast<std::int64_t>(kLimit);
  if (ticks <= -kLimit) return -static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(ticks);
}

std::uint64_t TickAt(std::uint64_t total, float progress) {
  return static_cast<std::uint64_t>(static_cast<float>(total) * progress);
}

}  // namespace

float EaseFraction(TweenEquation equation, float t) {
  return kFractionTable[TableIndex(equation)](t);
}

template <class T>
EasingFunction<T> GetEasingFunction(TweenEquation equation) {
  return kEasingTable<T>[TableIndex(equation)];
}

// The template body is visible in this file alone, so a further value type needs its line here and
// the matching extern line in the header.
template EasingFunction<float> GetEasingFunction<float>(TweenEquation);
template EasingFunction<glm::vec2> GetEasingFunction<glm::vec2>(TweenEquation);
template EasingFunction<glm::vec3> GetEasingFunction<glm::vec3>(TweenEquation);
template EasingFunction<glm::vec4> GetEasingFunction<glm::vec4>(TweenEquation);

template <class T>
Tween<T> Tween<T>::Create(T from, T to, float seconds, EasingFunction<T> easing) {
  Tween tween;
  const std::uint32_t duration = SecondsToTicks(seconds);
  // endTick counts this key's own duration. For 3 s both keys get endTick 30000, the first with
  // duration 30000 and the last with 0.
  tween.keys_.push_back({from, duration, easing, duration});
  tween.keys_.push_back({to, 0, GetEasingFunction<T>(TweenEquation::linear), duration});
  tween.totalTicks_ = duration;
  return tween;
}

template <class T>
void Tween<T>::Advance(float dt) {
  const std::int64_t ticks = FrameTicks(dt);
  if (totalTicks_ == 0) {
    // Nothing to spread the ticks over: any time at all reaches the end.
    Seek(ticks > 0 ? 1.0f : progress_);
    return;
  }
  // With 30000 ticks in total, a frame of 160 ticks adds about 0.0053 to the progress.
  Seek(progress_ + static_cast<float>(ticks) / static_cast<float>(totalTicks_));
}

template <class T>
void Tween<T>::Seek(float progress) {
  progress_ = progress > 1.0f ? 1.0f : progress;
  // NaN passes the upper clamp unchanged and is turned into 0 here.
  if (!(progress_ > 0.0f)) progress_ = 0.0f;
  // A default-constructed tween has no keys: its progress still moves, but its value stays as it
  // was.
  if (keys_.size() < 2) return;
  const std::uint64_t tick = TickAt(totalTicks_, progress_);
  // The + 2 keeps currentKey_ on a key with a successor, which ValueAt reads; with the two keys of
  // Create it stays 0. A tick equal to endTick belongs to the earlier segment in both tests, so
  // the second never undoes the first.
  if (keys_[currentKey_].endTick < tick && currentKey_ + 2 < keys_.size()) ++currentKey_;
  if (currentKey_ > 0 && keys_[currentKey_ - 1].endTick >= tick) --currentKey_;
  currentValue_ = ValueAt(progress_);
}

template <class T>
T Tween<T>::ValueAt(float progress) const {
  if (keys_.size() < 2) return currentValue_;
  const TweenPoint<T>& key = keys_[currentKey_];
  const T& next = keys_[currentKey_ + 1].value;
  // A segment without ticks stands at its end.
  if (key.duration == 0) return key.easing(1.0f, key.value, next);
  const auto tick = static_cast<std::int64_t>(TickAt(totalTicks_, progress));
  // endTick minus duration is the tick at which the segment starts, 0 for the first key.
  const std::int64_t local = tick - static_cast<std::int64_t>(key.endTick - key.duration);
  float t = static_cast<float>(local) / static_cast<float>(key.duration);
  // Holds a progress beyond the segment at its end: ValueAt(1.5f) on a tween of 30000 ticks gives
  // local 45000 and t = 1.5, which becomes 1.
  if (t > 1.0f) t = 1.0f;
  return key.easing(t, key.value, next);
}

template class Tween<float>;
template class Tween<glm::vec2>;
template class Tween<glm::vec3>;
template class Tween<glm::vec4>;

}  // namespace vantorq
