/*
 * Text helpers and a hue conversion, without shared state. SplitAtChar goes through Split to
 * SplitInto, which does the cutting and appends to whatever the vector already holds.
 */
#include "util/text/stringhelper.h"

#include <regex>

namespace vantorq {

void SplitInto(std::string_view text, std::vector<std::string>& pieces, std::string_view delimiter,
               bool keepEmpty) {
  // An empty delimiter is found at every position without moving on, so the loop below would never
  // end.
  if (delimiter.empty()) {
    pieces.emplace_back(text);
    return;
  }
  std::size_t pos = 0;
  while (true) {
    std::size_t found = text.find(delimiter, pos);
    std::size_t end = found == std::string_view::npos ? text.size() : found;
    // "a,,b" gives "a", "", "b" with keepEmpty and "a", "b" without.
    if (keepEmpty || end > pos) pieces.emplace_back(text.substr(pos, end - pos));
    if (found == std::string_view::npos) return;
    pos = found + delimiter.size();
  }
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter, bool keepEmpty) {
  std::vector<std::string> pieces;
  SplitInto(text, pieces, delimiter, keepEmpty);
  return pieces;
}

std::vector<std::string> SplitAtChar(std::string_view text, char delimiter, bool keepEmpty) {
  // The view points at the parameter, which suffices because Split copies the pieces into strings
  // before it returns.
  return Split(text, std::string_view(&delimiter, 1), keepEmpty);
}

std::vector<std::string> SplitRegex(const std::string& text, const std::string& pattern) {
  std::vector<std::string> pieces;
  // Otherwise the iterator would yield one empty piece.
  if (text.empty()) return pieces;
  std::regex expression(pattern, std::regex::ECMAScript);
  // -1 selects the stretches between matches. The iterator refers to text and expression, so both
  // must outlive it.
  std::sregex_token_iterator it(text.begin(), text.end(), expression, -1);
  for (std::sregex_token_iterator end; it != end; ++it) pieces.push_back(it->str());
  return pieces;
}

namespace {
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

std::string Trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsSpace(text[first])) ++first;
  while (last > first && IsSpace(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::string IndentLines(std::string_view text) {
  std::string result = "    ";
  for (char c : text) {
    result += c;
    if (c == '\n') result += "    ";
  }
  return result;
}

std::ostream& operator<<(std::ostream& out, const glm::vec2& value) {
  return out << "[x:" << value.x << ", y:" << value.y << "]";
}

// One colour channel for a hue t in turns: rises from p to q over the first sixth, holds q up to a
// half, falls back by two thirds, then stays at p. At t = 1/12 it is halfway between them.
double HueToRgbChannel(double p, double q, double t) {
  constexpr double kSixth = 1.0f / 6.0f;
  constexpr double kTwoThirds = 2.0f / 3.0f;
  // Wraps by one turn only, so t must lie between -1 and 2.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < kSixth) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < kTwoThirds) return p + (q - p) * (kTwoThirds - t) * 6;
  return p;
}

glm::u8vec4 HueToRgba(float hue) {
  constexpr float kThird = 1.0f / 3.0f;
  // p = 0 and q = 1 stand for full saturation at half lightness. Hue 0 gives red 255, green 0,
  // blue 0.
  auto channel = [](double t) { return static_cast<std::uint8_t>(HueToRgbChannel(0, 1, t) * 255); };
  return {channel(hue + kThird), channel(hue), channel(hue - kThird), 255};
}

}  // namespace vantorq
