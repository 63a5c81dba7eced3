// Configuration values come from files the player can edit (userconfig.json):
// every reading of a value is a reader of outside input.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "util/datastore/datavalue.h"

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Optional blanks, an optional sign and a decimal digit: where an integer
// starts. What follows it is ignored.
bool StartsWithInteger(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorq;
  const DataValue value(std::string(reinterpret_cast<const char*>(data), size));
  // A number is read from where an integer starts, or not at all.
  if (value.as<int>() != 0 && !StartsWithInteger(value.GetText())) std::abort();
  if (value.as<unsigned short>() != 0 && !StartsWithInteger(value.GetText())) std::abort();
  value.as<bool>();
  // Nothing that is not finite comes out of a file.
  if (!std::isfinite(value.as<float>())) std::abort();
  const glm::vec2 pair = value.as<glm::vec2>();
  const glm::vec3 triple = value.as<glm::vec3>();
  for (float component : {pair.x, pair.y, triple.x, triple.y, triple.z}) {
    if (!std::isfinite(component)) std::abort();
  }
  value.as<glm::ivec2>();
  for (const glm::vec2& point : value.as<std::vector<glm::vec2>>()) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) std::abort();
  }
  value.as<WindowMode>();
  value.as<CursorID>();
  return 0;
}
