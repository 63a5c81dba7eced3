#pragma once
// The easing equations a tween can follow; named by text in entity definitions
// (their name table is in game/valueparsing/enumtables.h).

#include <cstdint>

namespace vantorq {

enum class TweenEquation : std::int32_t {
  linear = 0,
  quadraticIn,
  quadraticOut,
  quadraticInOut,
  cubicIn,
  cubicOut,
  cubicInOut,
  quarticIn,
  quarticOut,
  quarticInOut,
  quinticIn,
  quinticOut,
  quinticInOut,
  sinusoidalIn,
  sinusoidalOut,
  sinusoidalInOut,
  exponentialIn,
  exponentialOut,
  exponentialInOut,
  circularIn,
  circularOut,
  circularInOut,
  none,
};

}  // namespace vantorq
