#pragma once
// Splitting, trimming and indenting text, ids as words, printing vectors, and
// hue colours.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace vantorq {

// Pieces between the delimiters; an empty delimiter gives the whole text.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter, bool keepEmpty);
std::vector<std::string> SplitAtChar(std::string_view text, char delimiter, bool keepEmpty);
void SplitInto(std::string_view text, std::vector<std::string>& pieces, std::string_view delimiter,
               bool keepEmpty);
// Pieces between matches of an ECMAScript pattern; an empty last piece is dropped.
std::vector<std::string> SplitRegex(const std::string& text, const std::string& pattern);

// Without blanks, tabs, line feeds, vertical tabs, form feeds and carriage
// returns at both ends.
std::string Trim(std::string_view text);
// Four blanks at the start and after every line feed.
std::string IndentLines(std::string_view text);

// "[x:1, y:2]".
std::ostream& operator<<(std::ostream& out, const glm::vec2& value);

double HueToRgbChannel(double p, double q, double t);
// Full saturation, half lightness; alpha 255.
glm::u8vec4 HueToRgba(float hue);

}  // namespace vantorq
