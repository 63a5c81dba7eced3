#include "util/text/stringhelper.h"

#include <regex>

namespace vantorq {

void SplitInto(std::string_view text, std::vector<std::string>& pieces, std::string_view delimiter,
               bool keepEmpty) {
  if (delimiter.empty()) {
    pieces.emplace_back(text);
    return;
  }
  std::size_t pos = 0;
  while (true) {
    std::size_t found = text.find(delimiter, pos);
    std::size_t end = found == std::string_view::npos ? text.size() : found;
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
  return Split(text, std::string_view(&delimiter, 1), keepEmpty);
}

std::vector<std::string> SplitRegex(const std::string& text, const std::string& pattern) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  std::regex expression(pattern, std::regex::ECMAScript);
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

namespace {
// ASCII only: the locale must not change what the player reads.
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }
bool IsWordBreak(char c) { return c == '_' || c == '.' || c == '-' || IsSpace(c); }

bool StartsWord(std::string_view id, std::size_t i) {
  const char previous = id[i - 1];
  const char current = id[i];
  if (IsUpper(current)) {
    if (IsLower(previous) || IsDigit(previous)) return true;
    return IsUpper(previous) && i + 1 < id.size() && IsLower(id[i + 1]);
  }
  return IsLetter(previous) && IsDigit(current);
}
}  // namespace

std::string ReadableName(std::string_view id) {
  std::string words;
  words.reserve(id.size() + id.size() / 2);
  bool newWord = true;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (IsWordBreak(c)) {
      newWord = true;
      continue;
    }
    if (!newWord && StartsWord(id, i)) newWord = true;
    if (newWord) {
      if (!words.empty()) words += ' ';
      words += IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
      newWord = false;
    } else {
      words += c;
    }
  }
  return words;
}

std::ostream& operator<<(std::ostream& out, const glm::vec2& value) {
  return out << "[x:" << value.x << ", y:" << value.y << "]";
}

double HueToRgbChannel(double p, double q, double t) {
  constexpr double kSixth = 1.0f / 6.0f;
  constexpr double kTwoThirds = 2.0f / 3.0f;
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < kSixth) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < kTwoThirds) return p + (q - p) * (kTwoThirds - t) * 6;
  return p;
}

glm::u8vec4 HueToRgba(float hue) {
  constexpr float kThird = 1.0f / 3.0f;
  auto channel = [](double t) { return static_cast<std::uint8_t>(HueToRgbChannel(0, 1, t) * 255); };
  return {channel(hue + kThird), channel(hue), channel(hue - kThird), 255};
}

}  // namespace vantorq
