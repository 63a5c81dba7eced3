/*
 * Checks the conversion of configuration-like text into typed values, from strings and numbers to
 * lists, pairs and maps. Two kinds of error show up: the grammars report a line and column, while
 * number conversion names the text and the target type. ErrorOf turns a thrown RuntimeError into
 * its message so that it can be compared, and FirstLine cuts off the source line and caret where
 * the position is enough. Text left over after a grammar has read its value does not fail the
 * conversion but is logged, which the tests observe through a LogCapture created before the call.
 */
#include "game/valueparsing/valueconverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "common/platform/runtimeerror.h"
#include "logcapture.h"

namespace vantorq {
namespace {

constexpr const char* kUnparsed = "warning, part of input is unparsed: ";

// The message of the RuntimeError that the call throws, or "" when it
// returns.
template <class F>
std::string ErrorOf(F&& call) {
  // Other exception types are not caught here and so fail the running test.
  try {
    call();
  } catch (const RuntimeError& error) {
    return error.GetMessage();
  }
  return "";
}

// A message without a line end comes back whole, because find then returns npos.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(StringConverter, ReadsQuotedOrNakedText) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {R"("a b")", "a b"},
      {"hello world ", "hello world "},
      {"x // y", "x // y"},
      {R"("a\"b")", "a\"b"},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ValueConverter<std::string>::Convert(text), value) << text;
  }
  // The blanks are skipped first, which leaves nothing to read, so the error is behind them at
  // column 3.
  EXPECT_EQ(FirstLine(ErrorOf([] { ValueConverter<std::string>::Convert("  "); })),
            "unable to parse string, error at line 1 column 3:");
}

TEST(StringConverter, ReturnsTheValueBeforeLeftOverTextWithAWarning) {
  test::LogCapture log;
  EXPECT_EQ(ValueConverter<std::string>::Convert(R"("a" b)"), "a");
  EXPECT_EQ(log.Count(std::string(kUnparsed) + "b"), 1u);
}

TEST(StringConverter, AStringKeptAsWrittenReadsBackUnchanged) {
  // Interface defaults and allowed values are stored as written and read by
  // the converter later; escapes must survive both steps. Stored decoded, a
  // default of one backslash would read '"\"' (an unterminated string).
  const std::pair<const char*, const char*> cases[] = {
      {R"("say \"hi\"\n")", "say \"hi\"\n"},
      {R"("\\")", "\\"},
      {R"("a\"b")", "a\"b"},
  };
  for (const auto& [written, content] : cases) {
    test::LogCapture log;
    std::string stored;
    valueparsing::Cursor in(written);
    ASSERT_TRUE(valueparsing::QuotedStringAsStringParser{}.Parse(
        in, valueparsing::BlankAndCommentSkipper{}, stored));
    // The stored text still has its quotes and escapes. For the second case that is a quote, two
    // backslashes and a quote, which the conversion below turns into one backslash.
    EXPECT_EQ(stored, written);
    EXPECT_EQ(ValueConverter<std::string>::Convert(stored), content);
    EXPECT_EQ(log.Count(kUnparsed), 0u);
  }
}

TEST(GrammarConverters, ReadTheirTypes) {
  EXPECT_EQ(ValueConverter<GameObjectName>::Convert("[Boss_01]"), GameObjectName{"Boss_01"});
  // The extra parentheses around the expected value keep the macro from splitting it at the
  // commas, since braces do not group macro arguments.
  EXPECT_EQ(ValueConverter<std::vector<std::string>>::Convert("<a, b>"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ValueConverter<std::vector<GameObjectName>>::Convert("<[A], [B]>"),
            (std::vector<GameObjectName>{{"A"}, {"B"}}));
  EXPECT_EQ(ValueConverter<glm::vec2>::Convert("(1, 2)"), glm::vec2(1, 2));
  EXPECT_EQ((ValueConverter<std::pair<std::string, std::string>>::Convert("{a, b}")),
            (std::pair<std::string, std::string>{"a", "b"}));
  EXPECT_EQ((ValueConverter<std::vector<std::pair<std::string, std::string>>>::Convert("<{a, b}>")),
            (std::vector<std::pair<std::string, std::string>>{{"a", "b"}}));
  // Of equal keys the first one wins here, unlike in the maps of lists and numbers tested further
  // down.
  EXPECT_EQ((ValueConverter<std::map<std::string, std::string>>::Convert("{{a, 1}, {a, 2}}")),
            (std::map<std::string, std::string>{{"a", "1"}}));
  EXPECT_EQ(
      (ValueConverter<std::unordered_map<std::string, std::string>>::Convert("{{k, {x, y}}}")),
      (std::unordered_map<std::string, std::string>{{"k", "xy"}}));
}

TEST(GrammarConverters, ReadKeysToTextAndFlagPairs) {
  using Mapping = std::map<std::string, std::pair<std::string, bool>>;
  // The pair is quoted so that it reaches the second reading as one text, "{Spark, true}".
  // Unquoted, a nested pair would be flattened to its joined parts, as {x, y} becomes "xy" in the
  // test above.
  EXPECT_EQ(
      ValueConverter<Mapping>::Convert(R"({{hit, "{Spark, true}"}, {step, "{Dust, false}"}})"),
      (Mapping{{"hit", {"Spark", true}}, {"step", {"Dust", false}}}));
  EXPECT_EQ(ValueConverter<Mapping>::Convert("{}"), Mapping{});
  // The inner pair is well formed and fails just when its second text is turned into a flag, so
  // the message names that text and gives no line or column.
  EXPECT_EQ(
      FirstLine(ErrorOf([] { ValueConverter<Mapping>::Convert(R"({{hit, "{Spark, yes}"}})"); })),
      "invalid flag, want true or false [value: 'yes']");
}

TEST(GrammarConverters, ReportSyntaxErrorsAndWarnAboutLeftOvers) {
  EXPECT_EQ(FirstLine(ErrorOf([] { ValueConverter<GameObjectName>::Convert("[ Boss ]"); })),
            "unable to parse string, error at line 1 column 2:");
  EXPECT_EQ(FirstLine(ErrorOf([] { ValueConverter<glm::vec2>::Convert(""); })),
            "unable to parse string, error at line 1 column 1:");
  test::LogCapture log;
  EXPECT_EQ(ValueConverter<std::vector<float>>::Convert("<1,2> x"), (std::vector<float>{1, 2}));
  EXPECT_EQ(log.Count(std::string(kUnparsed) + "x"), 1u);
}

TEST(NumberConverters, ReadTheLongestNumberAtTheStart) {
  // Conversion takes the number at the start and ignores what follows, so "4 2" gives 4. Integers
  // are read as decimal, so "0x10" ends after its 0.
  const std::pair<std::string, int> ints[] = {
      {" 42", 42}, {"4 2", 4}, {"1.9", 1}, {"0x10", 0}, {"-7", -7}, {"2147483647", 2147483647},
  };
  for (const auto& [text, value] : ints) {
    EXPECT_EQ(stdNumericConversionWrapper<int>(text), value) << text;
  }
  // The minus is accepted and the value wraps around: 2^32 - 1 = 4294967295.
  EXPECT_EQ(stdNumericConversionWrapper<unsigned int>("-1"), 4294967295u);
  EXPECT_EQ(stdNumericConversionWrapper<unsigned int>("7"), 7u);
  // Unlike the integers, floats accept hexadecimal notation: 0x1p3 is 1 * 2^3 = 8.
  const std::pair<std::string, float> floats[] = {
      {"1", 1.0f}, {".5", 0.5f}, {"2.5kg", 2.5f}, {" -2e3", -2000.0f}, {"0x1p3", 8.0f},
  };
  for (const auto& [text, value] : floats) {
    EXPECT_FLOAT_EQ(stdNumericConversionWrapper<float>(text), value) << text;
  }
}

TEST(NumberConverters, NameTheTextAndTypeInTheirErrors) {
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  // Text without a number at its start is "unable to convert", and a number too large is "out of
  // range". For unsigned int the limit is also that of int, 2147483647, so 3000000000 is refused
  // although "-1" converts.
  const Case cases[] = {
      {[] { stdNumericConversionWrapper<int>("x1"); },
       "unable to convert string to number [str: 'x1', dstType: 'int']"},
      {[] { stdNumericConversionWrapper<int>(""); },
       "unable to convert string to number [str: '', dstType: 'int']"},
      {[] { stdNumericConversionWrapper<int>("3000000000"); },
       "out of range error for convertsion [str: '3000000000', dstType: 'int']"},
      {[] { stdNumericConversionWrapper<unsigned int>("3000000000"); },
       "out of range error for convertsion [str: '3000000000', dstType: 'unsigned int']"},
      {[] { stdNumericConversionWrapper<float>("1e39"); },
       "out of range error for convertsion [str: '1e39', dstType: 'float']"},
      {[] { stdNumericConversionWrapper<float>(""); },
       "unable to convert string to number [str: '', dstType: 'float']"},
      {[] { stdNumericConversionWrapper<float>("abc"); },
       "unable to convert string to number [str: 'abc', dstType: 'float']"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message);
}

TEST(NumberConverters, ReadTheNonFiniteWords) {
  for (const std::string text : {"nan", "NaN", " nan(1)"}) {
    // NaN is unequal even to itself, so EXPECT_EQ could not be used.
    EXPECT_TRUE(std::isnan(stdNumericConversionWrapper<float>(text))) << text;
  }
  for (const std::string text : {"inf", "Infinity", "INFx"}) {
    EXPECT_EQ(stdNumericConversionWrapper<float>(text), INFINITY) << text;
  }
  EXPECT_EQ(stdNumericConversionWrapper<float>("-inf"), -INFINITY);
}

TEST(ContainerConverters, ReadNumberTextPairs) {
  using Items = std::vector<std::pair<float, std::string>>;
  // The first text of each pair goes through the number conversion and the second is kept as text,
  // whether quoted or not.
  EXPECT_EQ(ValueConverter<Items>::Convert(R"(<{0.5, coin}, {0.25, "gem"}>)"),
            (Items{{0.5f, "coin"}, {0.25f, "gem"}}));
  // The list itself is well formed, so the error comes from the number conversion and names x
  // instead of a position.
  EXPECT_EQ(ErrorOf([] { ValueConverter<Items>::Convert("<{x, coin}>"); }),
            "unable to convert string to number [str: 'x', dstType: 'float']");
}

TEST(ContainerConverters, ReadMapsOfListsWhereTheLaterEqualKeyWins) {
  using Lists = std::map<std::string, std::vector<std::string>>;
  EXPECT_EQ(ValueConverter<Lists>::Convert(R"({{b, "<x, y>"}, {a, "<z>"}})"),
            (Lists{{"a", {"z"}}, {"b", {"x", "y"}}}));
  // The raw keys '"k"' and 'k' both read as k; 'k' sorts after '"k"'.
  EXPECT_EQ(ValueConverter<Lists>::Convert(R"({{k, "<2>"}, {"\"k\"", "<1>"}})"),
            (Lists{{"k", {"2"}}}));
  // The position refers to the value's own text, x, which has no opening angle at column 1, and
  // not to the whole map text.
  EXPECT_EQ(FirstLine(ErrorOf([] { ValueConverter<Lists>::Convert(R"({{a, "x"}})"); })),
            "unable to parse string, error at line 1 column 1:");
}

TEST(ContainerConverters, ReadMapsOfNumbersWhereTheLaterEqualKeyWins) {
  using Numbers = std::map<std::string, float>;
  // The result is a sorted map, so the order of the entries in the text does not matter.
  EXPECT_EQ(ValueConverter<Numbers>::Convert("{{volume, 0.5}, {pitch, -2}}"),
            (Numbers{{"pitch", -2.0f}, {"volume", 0.5f}}));
  EXPECT_EQ(ValueConverter<Numbers>::Convert(R"({{k, 2}, {"\"k\"", 1}})"), (Numbers{{"k", 2.0f}}));
  EXPECT_TRUE(ValueConverter<Numbers>::Convert("{}").empty());
  // The expected message is taken from the number conversion itself, so the test holds as long as
  // the map converter passes that error on unchanged, whatever its wording.
  EXPECT_EQ(FirstLine(ErrorOf([] { ValueConverter<Numbers>::Convert("{{a, loud}}"); })),
            FirstLine(ErrorOf([] { stdNumericConversionWrapper<float>("loud"); })));
}

}  // namespace
}  // namespace vantorq
