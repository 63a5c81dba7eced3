/*
 * Runs the value grammars on tables of short texts and checks the value they build, whether the
 * whole text was read, and the line and column given for a syntax error. The tables go through
 * Check, which hands each text to tryparse::Parse with a grammar and a skipper; Parse returns
 * false when text is left over and throws a RuntimeError on a syntax error. Separate tests look at
 * the logged warning, the full error report and the limit on nested pairs. Lines and columns count
 * from 1, and a tab moves to the next stop of four.
 */
#include "game/valueparsing/grammars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "logcapture.h"

namespace vantorq::valueparsing {
namespace grammars_test {

constexpr const char* kUnparsed = "warning, part of input is unparsed: ";

// A row of a grammar table: the text and either the value (with whether the
// whole text was read) or the line and column of the syntax error.
template <class T>
struct Row {
  std::string text;
  std::optional<T> value;
  // Compared in rows that have a value. ErrorAt sets it to false, but an error row leaves Check
  // before the comparison.
  bool complete = true;
  int line = 0;
  int column = 0;
};

template <class T>
Row<T> Gives(std::string text, T value, bool complete = true) {
  return Row<T>{std::move(text), std::move(value), complete};
}
template <class T>
Row<T> ErrorAt(std::string text, int line, int column) {
  return Row<T>{std::move(text), std::nullopt, false, line, column};
}

template <class T, class Grammar>
void Check(const std::vector<Row<T>>& rows, const Skipper& skipper = BlankAndCommentSkipper{}) {
  for (const auto& row : rows) {
    SCOPED_TRACE("input '" + row.text + "'");
    // Made anew for each row, so a grammar that appends to its output cannot carry items over from
    // the row before.
    T value{};
    try {
      const bool complete = tryparse::Parse(row.text, Grammar{}, skipper, value);
      // A failed ASSERT returns from Check. That keeps the line below from dereferencing an empty
      // optional, but it also leaves the remaining rows unchecked.
      ASSERT_TRUE(row.value.has_value()) << "no syntax error";
      EXPECT_EQ(value, *row.value);
      EXPECT_EQ(complete, row.complete);
    } catch (const RuntimeError& error) {
      ASSERT_FALSE(row.value.has_value()) << error.what();
      const std::string firstLine = "unable to parse string, error at line " +
                                    std::to_string(row.line) + " column " +
                                    std::to_string(row.column) + ":\n";
      // The comparison stops after the first line of the message. The quoted source line and the
      // caret that follow are covered by the ErrorReport test.
      EXPECT_EQ(error.GetMessage().substr(0, firstLine.size()), firstLine) << error.what();
    }
  }
}

using Strings = std::vector<std::string>;

TEST(ListParser, ReadsQuotedAndNakedItems) {
  // Blanks and comments are skipped before an item but belong to a naked item once it has begun,
  // hence "a " with its blank. A missing item after a comma is reported at the comma: in "<a,>"
  // that is column 3, not the angle at 4. A line end is not skipped, so the one after "<a>" counts
  // as left over.
  Check<Strings, ListParser>({
      Gives<Strings>(R"(<a, "b c", d\,e>)", {"a", "b c", "d,e"}),
      Gives<Strings>("< a , b >", {"a ", "b "}),
      Gives<Strings>("<>", {}),
      Gives<Strings>("< >", {}),
      Gives<Strings>("<{x, y}>", {"{x", "y}"}),
      Gives<Strings>("< /* c */a/* c */,b> // d", {"a/* c */", "b"}),
      Gives<Strings>(R"(<"a\"b">)", {"a\"b"}),
      Gives<Strings>("<a>\n", {"a"}, false),
      ErrorAt<Strings>("<a,>", 1, 3),
      ErrorAt<Strings>("<a", 1, 3),
      ErrorAt<Strings>("a", 1, 1),
      ErrorAt<Strings>("", 1, 1),
      ErrorAt<Strings>("  // c", 1, 7),
  });
}

TEST(NumberListParser, AllowsEmptyItemsAndNeedsNumbersThatFit) {
  using Floats = std::vector<float>;
  // Unlike ListParser, this grammar drops empty items, even after the last comma. In "<1 2>" the
  // blank is skipped and the error falls on the 2 at column 4. 1e39 is beyond the float range, so
  // it does not match and the error stays at its first digit.
  Check<Floats, NumberListParser<float>>({
      Gives<Floats>("<1, , 2,>", {1.0f, 2.0f}),
      Gives<Floats>("<,>", {}),
      Gives<Floats>("<>", {}),
      Gives<Floats>("<-1.5e1, .5>", {-15.0f, 0.5f}),
      ErrorAt<Floats>("<1 2>", 1, 4),
      ErrorAt<Floats>("<1,\n2>", 1, 4),
      Gives<Floats>("<1, inf, -Infinity>", {1.0f, INFINITY, -INFINITY}),
      ErrorAt<Floats>("<1e39>", 1, 2),
  });
  using Ints = std::vector<int>;
  // From "1.5" an int list takes the 1 and then meets the point at column 3, where a comma or the
  // closing angle is due. 2147483648 is one above the largest int, so nothing of it is consumed.
  Check<Ints, NumberListParser<int>>({
      Gives<Ints>("<1, -2, +3>", {1, -2, 3}),
      Gives<Ints>("<2147483647>", {2147483647}),
      ErrorAt<Ints>("<2147483648>", 1, 2),
      ErrorAt<Ints>("<1.5>", 1, 3),
  });
}

TEST(GameObjectListParser, ReadsReferencesAndSkipsEmptyItems) {
  using Names = std::vector<GameObjectName>;
  Check<Names, GameObjectListParser>({
      Gives<Names>("<[A], [B_2]>", {{"A"}, {"B_2"}}),
      Gives<Names>("<[A],,[B]>", {{"A"}, {"B"}}),
      Gives<Names>("<>", {}),
      ErrorAt<Names>("<A>", 1, 2),
      ErrorAt<Names>("<[A B]>", 1, 4),
  });
}

TEST(GameObjectParser, ReadsANameWithoutBlanksInside) {
  // The skipper works around the brackets but not inside them, so "[ X ]" fails on the blank at
  // column 2. An empty name is accepted.
  Check<std::string, GameObjectParser>({
      Gives<std::string>("[Boss_01]", "Boss_01"),
      Gives<std::string>("[]", ""),
      Gives<std::string>("  [X]  ", "X"),
      Gives<std::string>("[X] y", "X", false),
      ErrorAt<std::string>("[ X ]", 1, 2),
      ErrorAt<std::string>("X", 1, 1),
  });
}

TEST(GameObjectParser, WarnsAboutTheUnparsedRest) {
  test::LogCapture log;
  std::string name;
  EXPECT_FALSE(tryparse::Parse("[X] y", GameObjectParser{}, BlankAndCommentSkipper{}, name));
  EXPECT_EQ(name, "X");
  // The blank after the bracket is skipped before the rest is reported, so the message ends in "y"
  // and not in " y".
  EXPECT_EQ(log.Count(std::string(kUnparsed) + "y"), 1u);
}

TEST(PairParser, ReadsTwoTexts) {
  using Pair = std::pair<std::string, std::string>;
  // A naked second text runs up to the closing brace and keeps the blank before it, as in "c ". A
  // nested pair is refused at its brace, column 5 in the last row, whereas MapParser takes one as
  // a value.
  Check<Pair, PairParser>({
      Gives<Pair>("{a, b}", {"a", "b"}),
      Gives<Pair>(R"({ "a,b" , c })", {"a,b", "c "}),
      ErrorAt<Pair>("{a}", 1, 3),
      ErrorAt<Pair>("{a, b", 1, 6),
      ErrorAt<Pair>("{a, {b, c}}", 1, 5),
  });
}

TEST(PairListParser, ReadsPairsSeparatedByCommas) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  Check<Pairs, PairListParser>({
      Gives<Pairs>("<{a, b}, {c, d}>", {{"a", "b"}, {"c", "d"}}),
      Gives<Pairs>("<>", {}),
      ErrorAt<Pairs>("<{a,b},>", 1, 7),
      ErrorAt<Pairs>("<{a,b}", 1, 7),
  });
}

template <class Map>
void CheckMapParser() {
  // The key a appears twice and keeps "1". A nested pair is flattened by joining its parts without
  // commas or blanks, so {x, {y, z}} becomes "xyz". Quotes keep the comma of "<1, 2>" in the
  // value.
  Check<Map, MapParser<Map>>({
      Gives<Map>("{{a, 1}, {b, 2}, {a, 3}}", {{"a", "1"}, {"b", "2"}}),
      Gives<Map>("{}", {}),
      Gives<Map>("{{k, {x, y}}}", {{"k", "xy"}}),
      Gives<Map>("{{k, {x, {y, z}}}}", {{"k", "xyz"}}),
      Gives<Map>(R"({{"a b", "<1, 2>"}})", {{"a b", "<1, 2>"}}),
      ErrorAt<Map>("{a, b}", 1, 2),
      ErrorAt<Map>("{{a, b},}", 1, 8),
      ErrorAt<Map>("{{a, b}", 1, 8),
  });
}

TEST(MapParser, TheFirstOfEqualKeysWinsAndNestedPairsConcatenate) {
  // The same table must hold for both map types. Whole maps are compared, so the iteration order
  // of the unordered one does not matter.
  CheckMapParser<std::map<std::string, std::string>>();
  CheckMapParser<std::unordered_map<std::string, std::string>>();
}

TEST(VecParsers, NeedExactlyTheirCountOfFloats) {
  // A third number fails at the second comma, column 6, where the closing bracket is due. Skipping
  // comes before the opening bracket is tried, so two blanks alone fail behind them, at column 3.
  Check<glm::vec2, Vec2Parser>({
      Gives("(1, 2)", glm::vec2(1, 2)),
      Gives("( 1.5e1 ,-2 ) // c", glm::vec2(15, -2)),
      Gives("(1,2)x", glm::vec2(1, 2), false),
      ErrorAt<glm::vec2>("(1, 2, 3)", 1, 6),
      ErrorAt<glm::vec2>("(1, x)", 1, 5),
      Gives("(INF, 1)", glm::vec2(INFINITY, 1)),
      ErrorAt<glm::vec2>("(1,\n2)", 1, 4),
      ErrorAt<glm::vec2>("", 1, 1),
      ErrorAt<glm::vec2>("  ", 1, 3),
  });
  Check<glm::vec3, Vec3Parser>({
      Gives("(1,2,3)", glm::vec3(1, 2, 3)),
      ErrorAt<glm::vec3>("(1, 2)", 1, 6),
  });
  Check<glm::vec4, Vec4Parser>({
      Gives("(255, 0, 0, 255)", glm::vec4(255, 0, 0, 255)),
      ErrorAt<glm::vec4>("(1, 2, 3)", 1, 9),
  });
}

TEST(Vec2ListParser, ReadsPoints) {
  using Points = std::vector<glm::vec2>;
  Check<Points, Vec2ListParser>({
      Gives<Points>("<(0, 0), (64, 0)>", {{0, 0}, {64, 0}}),
      Gives<Points>("<>", {}),
      ErrorAt<Points>("<(0,0),>", 1, 7),
  });
}

TEST(BoolParser, ReadsLowerCaseWordsAndSkipsOnlyBlanks) {
  // BlankSkipper does not know comments, so "// x" is left over. The tab moves from column 1 to
  // column 5, where the 1 of the last row is reported.
  Check<bool, BoolParser>(
      {
          Gives("true", true),
          Gives(" false ", false),
          Gives("true // x", true, false),
          ErrorAt<bool>("True", 1, 1),
          ErrorAt<bool>("\t1", 1, 5),
      },
      BlankSkipper{});
  test::LogCapture log;
  bool value = false;
  tryparse::Parse("true // x", BoolParser{}, BlankSkipper{}, value);
  EXPECT_EQ(log.Count(std::string(kUnparsed) + "// x"), 1u);
}

TEST(StringValueParser, ReadsAQuotedStringOrTheWholeText) {
  // A text that opens with a quote ends at the closing quote. Otherwise the rest of the input is
  // the value, with its comment marks and trailing blank. Three blanks are skipped, leave nothing
  // to read and fail at column 4.
  Check<std::string, StringValueParser>({
      Gives<std::string>(R"("a b")", "a b"),
      Gives<std::string>("hello world ", "hello world "),
      Gives<std::string>(R"("a" b)", "a", false),
      Gives<std::string>("x // y", "x // y"),
      ErrorAt<std::string>("   ", 1, 4),
  });
}

TEST(ErrorReport, ShowsTheLineAndACaretUnderTheColumn) {
  struct Case {
    std::string text;
    std::string report;
  };
  const Case cases[] = {
      {"(1, x)", "unable to parse string, error at line 1 column 5:\n\"(1, x)\"\n~~~~~^- here"},
      {"\t(1, x)",
       "unable to parse string, error at line 1 column 9:\n\"\t(1, x)\"\n~~~~~~~~~^- here"},
      {"/* c\n*/ (1, x)\r\nmore",
       "unable to parse string, error at line 2 column 8:\n\"*/ (1, x)\"\n~~~~~~~~^- here"},
  };
  for (const auto& c : cases) {
    glm::vec2 value{0.0f};
    try {
      tryparse::Parse(c.text, Vec2Parser{}, BlankAndCommentSkipper{}, value);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.GetMessage(), c.report);
    }
  }
}

}  // namespace grammars_test
}  // namespace vantorq::valueparsing

namespace vantorq::valueparsing {
namespace grammars_test {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// "{k, {k, ... {k, v} ... }}" with the given count of pairs.
std::string NestedPairs(int depth) {
  std::string text;
  // A depth of 2 gives "{k, {k, v}}".
  for (int i = 0; i < depth; ++i) text += "{k, ";
  text += "v";
  text.append(static_cast<std::size_t>(depth), '}');
  return text;
}

TEST(MapParser, NestingDeeperThanTheLimitIsASyntaxErrorAtTheBrace) {
  using Map = std::map<std::string, std::string>;
  Map map;
  const std::string deepest = "{" + NestedPairs(kMaxPairNesting) + "}";
  EXPECT_TRUE(tryparse::Parse(deepest, MapParser<Map>{}, BlankAndCommentSkipper{}, map));
  // The first k becomes the map key, and the keys of the inner pairs are joined in front of v.
  // With three levels, "{{k, {k, {k, v}}}}", the value would be "kkv".
  EXPECT_EQ(map.at("k"), std::string(kMaxPairNesting - 1, 'k') + "v");

  const std::string tooDeep = "{" + NestedPairs(kMaxPairNesting + 1) + "}";
  // The map's own brace is column 1, the first pair's brace column 2, and each level "{k, " adds
  // four characters. With a limit of 2 the refused third brace would be at 2 + 4 * 2 = 10.
  const int column = 2 + 4 * kMaxPairNesting;
  try {
    tryparse::Parse(tooDeep, MapParser<Map>{}, BlankAndCommentSkipper{}, map);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(FirstLine(error.GetMessage()),
              "unable to parse string, error at line 1 column " + std::to_string(column) + ":");
  }
  // Far deeper input ends the same way instead of exhausting the stack.
  EXPECT_THROW(tryparse::Parse("{" + NestedPairs(200000) + "}", MapParser<Map>{},
                               BlankAndCommentSkipper{}, map),
               RuntimeError);
  std::string raw;
  const std::string rawText = "{" + NestedPairs(200000) + "}";
  Cursor in(rawText);
  // Called without tryparse::Parse, the parser lets its ExpectationFailure out as it is, not as a
  // RuntimeError. The raw reader has to refuse such depth as well.
  EXPECT_THROW(MapAsStringParser{}.Parse(in, BlankAndCommentSkipper{}, raw), ExpectationFailure);
}

}  // namespace grammars_test
}  // namespace vantorq::valueparsing
