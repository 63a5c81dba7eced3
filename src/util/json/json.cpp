#include "util/json/json.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "common/platform/runtimeerror.h"

namespace vantorq::json {

namespace {

// The offset of the bracket that opens level kMaxDepth + 1, or npos. Brackets
// inside strings do not count.
std::size_t FindTooDeep(std::string_view input) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// The text around the offset; a text of our own (the nesting limit) also
// says where a person editing the file by hand has to look.
[[noreturn]] void ThrowAt(std::string_view input, std::size_t offset, std::string_view error,
                          bool withPlace) {
  offset = std::min(offset, input.size());
  std::size_t from = offset > 50 ? offset - 50 : 0;
  std::size_t to = std::min(offset + 50, input.size());
  std::string place;
  if (withPlace) {
    std::size_t line =
        1 + static_cast<std::size_t>(std::count(input.begin(), input.begin() + offset, '\n'));
    std::size_t lineStart = input.rfind('\n', offset == 0 ? 0 : offset - 1);
    std::size_t column =
        lineStart == std::string_view::npos || offset == 0 ? offset + 1 : offset - lineStart;
    place = " [line: " + std::to_string(line) + ", column: " + std::to_string(column) + "]";
  }
  VANTORQ_THROW("invalid json around '" << input.substr(from, to - from) << "'\nerror: " << error
                                        << place);
}

}  // namespace

void Parse(const char* text, std::size_t length, rapidjson::Document& document) {
  if (text == nullptr || length == 0) VANTORQ_THROW("invalid json string");

  std::string_view input(text, length);
  for (unsigned char bomByte : {0xEFu, 0xBBu, 0xBFu}) {
    if (!input.empty() && static_cast<unsigned char>(input.front()) == bomByte)
      input.remove_prefix(1);
  }

  // Refused before parsing: whoever walks the document afterwards recurses
  // into it.
  if (const std::size_t deep = FindTooDeep(input); deep != std::string_view::npos) {
    ThrowAt(input, deep,
            "arrays and objects nested more than " + std::to_string(kMaxDepth) + " deep", true);
  }
  // Iterative: the parser's own depth is bounded by memory, not by the stack.
  document.Parse<rapidjson::kParseIterativeFlag>(input.data(), input.size());
  if (!document.HasParseError()) return;
  ThrowAt(input, document.GetErrorOffset(), rapidjson::GetParseError_En(document.GetParseError()),
          false);
}

}  // namespace vantorq::json
