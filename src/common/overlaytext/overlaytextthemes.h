#pragma once
// Colours and font sizes of floating overlay texts, by who shows them. The table
// is complete before main runs and never changes, so components may keep
// pointers to its themes.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace vantorq {

struct OverlayTextStyle {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  std::uint8_t alpha;
  std::uint16_t fontSize;  // in the units of the overlay-text event's font size
};
static_assert(sizeof(OverlayTextStyle) == 6 && alignof(OverlayTextStyle) == 2);

// Six styles; the emitting component decides which entry serves which text.
using OverlayTextTheme = std::array<OverlayTextStyle, 6>;

// "actor" and "bot"; names are case-sensitive.
extern const std::unordered_map<std::string, OverlayTextTheme> overlayTextThemes;

}  // namespace vantorq
