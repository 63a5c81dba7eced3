#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "common/platform/runtimeerror.h"
#include "util/json/json.h"

namespace vantorq {
namespace {

std::string ParseError(const std::string& text) {
  rapidjson::Document document;
  try {
    json::Parse(text.data(), text.size(), document);
  } catch (const RuntimeError& e) {
    return e.GetMessage();
  }
  return "";
}

TEST(JsonTest, ParsesStandardJsonAfterAByteOrderMark) {
  rapidjson::Document document;
  std::string text = "\xEF\xBB\xBF{\"a\": [1, 2]}";
  json::Parse(text.data(), text.size(), document);
  ASSERT_TRUE(document.IsObject());
  EXPECT_EQ(document["a"].Size(), 2u);
}

TEST(JsonTest, ReportsErrorsWithContextAndPlace) {
  EXPECT_EQ(ParseError(""), "invalid json string");
  EXPECT_EQ(ParseError("\xEF\xBB\xBF  "),
            "invalid json around '  '\nerror: The document is empty. [line: 1, column: 3]");
  EXPECT_EQ(ParseError("[1,]"),
            "invalid json around '[1,]'\nerror: Invalid value. [line: 1, column: 4]");
  EXPECT_EQ(ParseError("[1]\n// c"),
            "invalid json around '[1]\n// c'\nerror: The document root must not be followed by "
            "other values. "
            "[line: 2, column: 1]");
  std::string longText = "[" + std::string(100, ' ') + "x" + std::string(100, ' ') + "]";
  const std::string expected =
      "invalid json around '" + std::string(50, ' ') + "x" + std::string(49, ' ') + "'\nerror:";
  EXPECT_EQ(ParseError(longText).substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace vantorq
