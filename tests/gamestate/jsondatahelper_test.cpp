/*
 * Checks dotted-path lookup, typed reads and a nesting limit on parsed rapidjson documents. Each
 * test parses a literal, then compares either the value found or the text of the RuntimeError that
 * ErrorOf catches. A lookup returns a reference into the document, so the document has to stay
 * alive while the result is used.
 */
#include "gamestate/jsondatahelper.h"

#include <gtest/gtest.h>

#include "common/platform/runtimeerror.h"

namespace vantorq {
namespace {

rapidjson::Document Parse(const char* text) {
  rapidjson::Document doc;
  doc.Parse(text);
  return doc;
}

// Only RuntimeError becomes text; another exception type leaves the function and fails the test. A
// lookup that wrongly succeeds yields "no error" and so shows up as a mismatch.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RuntimeError& error) {
    return error.GetMessage();
  }
  return "no error";
}

TEST(GetDataPath, NamesAreFollowedThroughObjects) {
  const auto doc = Parse(R"({"data":{"soundId":"click","inner":{"x":3},"":1,"a.b":2},"n":4})");
  EXPECT_EQ(&json::GetDataPath(doc, ""), &doc);
  // Empty segments are skipped, so dots alone stay at the root, and "data..inner" does not step
  // into the member with the empty name.
  EXPECT_EQ(&json::GetDataPath(doc, "..."), &doc);
  EXPECT_STREQ(json::GetDataPath(doc, "data.soundId").GetString(), "click");
  EXPECT_EQ(json::GetDataPath(doc, ".data..inner.x.").GetInt(), 3);
  EXPECT_EQ(json::GetDataPath(doc, "n").GetInt(), 4);
  // Names must match whole: "data.sound" is too short and "data.soundIdx" too long for soundId.
  // "data.a.b" is split at the dot, so the member "a.b" is not found.
  struct Case {
    const char* path;
  } missing[] = {{"data.sound"}, {"data.soundIdx"}, {"n.x"}, {"data.soundId.x"},
                 {"x"},          {"data.a.b"}};
  for (const Case& c : missing) {
    EXPECT_EQ(ErrorOf([&] { json::GetDataPath(doc, c.path); }),
              std::string("invalid json for path '") + c.path + "'")
        << c.path;
  }
  const auto number = Parse(R"({"data":5})");
  EXPECT_EQ(ErrorOf([&] { json::GetDataPath(number, "data.x"); }),
            "invalid json for path 'data.x'");
}

TEST(GetDataPath, TypedReadsNameTheTypeTheyExpected) {
  const auto doc = Parse(R"({"data":{"s":"a\u0000b","i":-7,"f":1.5,"big":4294967296,"o":{}}})");
  // The length 3 keeps the embedded null, where the plain literal would end after "a".
  EXPECT_EQ(json::GetDataString(doc, "data.s"), std::string("a\0b", 3));
  EXPECT_EQ(json::GetDataInt(doc, "data.i"), -7);
  for (const char* path : {"data.i", "data.o", "data"}) {
    EXPECT_EQ(ErrorOf([&] { json::GetDataString(doc, path); }),
              std::string("invalid json type at path '") + path + "', expected string");
  }
  for (const char* path : {"data.s", "data.f", "data.big"}) {
    EXPECT_EQ(ErrorOf([&] { json::GetDataInt(doc, path); }),
              std::string("invalid json type at path '") + path + "', expected int");
  }
  EXPECT_EQ(ErrorOf([&] { json::GetDataInt(doc, "data.none"); }),
            "invalid json for path 'data.none'");
}

TEST(NestsDeeperThan, CountsContainersOnly) {
  struct Case {
    const char* text;
    int depth;
  } cases[] = {
      {"5", 0}, {"[]", 1}, {"[1,[2]]", 2}, {R"({"a":{"b":[{}]}})", 4}, {R"([[],[[[]]],{}])", 4}};
  for (const Case& c : cases) {
    const auto doc = Parse(c.text);
    EXPECT_FALSE(json::NestsDeeperThan(doc, c.depth)) << c.text;
    EXPECT_EQ(json::NestsDeeperThan(doc, c.depth - 1), c.depth > 0) << c.text;
  }
  rapidjson::Document deep;
  const std::string text = std::string(100000, '[') + std::string(100000, ']');
  // The iterative flag keeps the parser from recursing 100000 levels deep on the call stack.
  deep.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
  ASSERT_FALSE(deep.HasParseError());
  EXPECT_TRUE(json::NestsDeeperThan(deep, 100));
  EXPECT_FALSE(json::NestsDeeperThan(deep, 100000));
}

}  // namespace
}  // namespace vantorq
