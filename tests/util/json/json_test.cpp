/*
 * Checks JSON parsing by its two outcomes: a filled document, or a RuntimeError whose message is
 * compared as text. One helper turns a parse into its error text, with an empty text when nothing
 * was thrown, and another builds nested input of a chosen depth. The cases run from a leading byte
 * order mark through the excerpt quoted around an error to the nesting limit.
 */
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

TEST(JsonTest, ReportsErrorsWithContext) {
  EXPECT_EQ(ParseError(""), "invalid json string");
  EXPECT_EQ(ParseError("\xEF\xBB\xBF  "),
            "invalid json around '  '\nerror: The document is empty.");
  EXPECT_EQ(ParseError("[1,]"), "invalid json around '[1,]'\nerror: Invalid value.");
  EXPECT_EQ(ParseError("[1]\n// c"),
            "invalid json around '[1]\n// c'\nerror: The document root must not be followed by "
            "other values.");
  // The x stands at offset 101. The excerpt expected below covers offsets 51 to 150: 50 characters
  // before the error and 50 from it on, the x included.
  std::string longText = "[" + std::string(100, ' ') + "x" + std::string(100, ' ') + "]";
  const std::string expected =
      "invalid json around '" + std::string(50, ' ') + "x" + std::string(49, ' ') + "'\nerror:";
  EXPECT_EQ(ParseError(longText).substr(0, expected.size()), expected);
}

std::string Nested(std::size_t depth, const std::string& inside = "") {
  std::string text;
  // Even levels open an array and odd ones an object, so depth 3 gives [{"k":[1]}] and both kinds
  // count towards the limit.
  for (std::size_t i = 0; i < depth; ++i) text += i % 2 == 0 ? "[" : "{\"k\":";
  text += inside.empty() ? "1" : inside;
  for (std::size_t i = depth; i-- > 0;) text += i % 2 == 0 ? "]" : "}";
  return text;
}

// Whoever walks a document recurses into it: nesting beyond the bound is an
// error of the file, found before the parser (which does not recurse) runs,
// however deep the file goes.
TEST(JsonTest, NestingBeyondTheBoundIsRefusedWithItsPlace) {
  rapidjson::Document document;
  const std::string deepest = Nested(json::kMaxDepth);
  EXPECT_NO_THROW(json::Parse(deepest.data(), deepest.size(), document));
  // Brackets inside strings are text, not nesting.
  const std::string quoted = Nested(json::kMaxDepth, "\"[[[{{\\\"[\"");
  // The escaped quote must not end the string, or the bracket after it would count as one level
  // too many.
  EXPECT_EQ(ParseError(quoted), "");

  struct Row {
    std::string text;
    std::string error;
  };
  const Row rows[] = {
      {Nested(json::kMaxDepth + 1), "arrays and objects nested more than 256 deep [line: 1,"},
      {Nested(200000), "arrays and objects nested more than 256 deep [line: 1,"},
      {"{\"a\":\n" + std::string(300, '['),
       "arrays and objects nested more than 256 deep [line: 2,"},
  };
  for (const Row& row : rows) {
    const std::string error = ParseError(row.text);
    EXPECT_NE(error.find("\nerror: " + row.error), std::string::npos) << error.substr(0, 300);
  }
}

}  // namespace
}  // namespace vantorq
