#include "util/json/json.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <string_view>

#include "common/platform/runtimeerror.h"

namespace vantorq::json {

void Parse(const char* text, std::size_t length, rapidjson::Document& document) {
  if (text == nullptr || length == 0) VANTORQ_THROW("invalid json string");

  std::string_view input(text, length);
  for (unsigned char bomByte : {0xEFu, 0xBBu, 0xBFu}) {
    if (!input.empty() && static_cast<unsigned char>(input.front()) == bomByte)
      input.remove_prefix(1);
  }

  document.Parse<rapidjson::kParseDefaultFlags>(input.data(), input.size());
  if (!document.HasParseError()) return;

  std::size_t offset = std::min(document.GetErrorOffset(), input.size());
  std::size_t from = offset > 50 ? offset - 50 : 0;
  std::size_t to = std::min(offset + 50, input.size());
  // Where a person editing the file by hand has to look.
  std::size_t line =
      1 + static_cast<std::size_t>(std::count(input.begin(), input.begin() + offset, '\n'));
  std::size_t lineStart = input.rfind('\n', offset == 0 ? 0 : offset - 1);
  std::size_t column =
      lineStart == std::string_view::npos || offset == 0 ? offset + 1 : offset - lineStart;
  VANTORQ_THROW("invalid json around '" << input.substr(from, to - from) << "'\nerror: "
                                        << rapidjson::GetParseError_En(document.GetParseError())
                                        << " [line: " << line << ", column: " << column << "]");
}

}  // namespace vantorq::json
