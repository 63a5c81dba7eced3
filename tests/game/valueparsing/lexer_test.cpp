/*
 * Checks the lexer layer on its own: how the cursor counts positions, what the skippers pass over,
 * and what the primitives and parsers read. Parsers with a string result are tested by tables
 * given to Check, which calls Run for each row; Run turns a return value or a thrown
 * ExpectationFailure into an Outcome that can be compared. The tables tell two kinds of failure
 * apart: a soft one returns false with the cursor back where it began, so a caller can try
 * something else, and a hard one throws with its position. Stops are byte offsets from 0, while
 * failure columns count from 1.
 */
#include "game/valueparsing/lexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace vantorq::valueparsing {
namespace {

// What a parser did with a text: its value and where it stopped, or the
// position of the expectation failure.
struct Outcome {
  bool matched = false;
  std::string value;
  std::size_t stop = 0;
  std::optional<SourcePosition> failure;
  std::string expected;
};

template <class Parser>
Outcome Run(const Parser& parser, std::string_view text, const Skipper& skipper) {
  Outcome outcome;
  Cursor in(text);
  try {
    // If Parse throws, matched and stop are not assigned and keep false and 0.
    outcome.matched = parser.Parse(in, skipper, outcome.value);
    outcome.stop = in.Position().offset;
  } catch (const ExpectationFailure& failure) {
    outcome.failure = failure.Where();
    outcome.expected = failure.Expected();
  }
  return outcome;
}

// A row: the input and either the value with the offset where reading
// stopped, or no match (value unset, stop 0), or a failure at line/column.
struct Row {
  std::string text;
  std::optional<std::string> value;
  std::size_t stop = 0;
  // Lines count from 1, so 0 is free to mean that no failure is expected.
  int failLine = 0;
  int failColumn = 0;
};

Row Match(std::string text, std::string value, std::size_t stop) {
  return Row{std::move(text), std::move(value), stop};
}
Row MatchAll(std::string text, std::string value) {
  // Taken before the text is moved into the row, because a moved-from string no longer has a
  // dependable size.
  const auto size = text.size();
  return Row{std::move(text), std::move(value), size};
}
Row NoMatch(std::string text) { return Row{std::move(text), std::nullopt, 0}; }
Row FailAt(std::string text, int line, int column) {
  return Row{std::move(text), std::nullopt, 0, line, column};
}

template <class Parser>
void Check(const Parser& parser, const std::vector<Row>& rows,
           const Skipper& skipper = BlankAndCommentSkipper{}) {
  for (const auto& row : rows) {
    SCOPED_TRACE("input '" + row.text + "'");
    const auto outcome = Run(parser, row.text, skipper);
    // Tested first because rows made by FailAt have no value either and would otherwise be taken
    // for soft failures.
    if (row.failLine != 0) {
      ASSERT_TRUE(outcome.failure.has_value());
      EXPECT_EQ(outcome.failure->line, row.failLine);
      EXPECT_EQ(outcome.failure->column, row.failColumn);
    } else if (row.value) {
      // The message on the right is evaluated just when the assertion fails, which is when failure
      // holds a position, so the dereference is valid.
      ASSERT_FALSE(outcome.failure.has_value()) << "failed at column " << outcome.failure->column;
      EXPECT_TRUE(outcome.matched);
      EXPECT_EQ(outcome.value, *row.value);
      EXPECT_EQ(outcome.stop, row.stop);
    } else {
      ASSERT_FALSE(outcome.failure.has_value());
      EXPECT_FALSE(outcome.matched);
      EXPECT_EQ(outcome.stop, 0u) << "a soft failure must leave the position unchanged";
      // A parser must not leave partial text in its output when it reports no match.
      EXPECT_EQ(outcome.value, "");
    }
  }
}

TEST(Cursor, CountsLinesAndColumnsWithTabStopsOfFour) {
  struct Case {
    std::string text;
    int line;
    int column;
    std::string lineText;
  };
  const Case cases[] = {
      {"abc", 1, 4, "abc"},       {"\t", 1, 5, "\t"},
      {"a\t", 1, 5, "a\t"},       {"abc\t", 1, 5, "abc\t"},
      {"abcd\t", 1, 9, "abcd\t"}, {"a\nbc", 2, 3, "bc"},
      {"a\r\nbc", 2, 3, "bc"},    {"a\rbc", 2, 3, "bc"},
      {"a\n\r\n\rb", 4, 2, "b"},  {"\xC3\xA4x", 1, 4, "\xC3\xA4x"},
  };
  for (const auto& c : cases) {
    Cursor in(c.text);
    in.Advance(c.text.size());
    EXPECT_EQ(in.Position().line, c.line) << c.text;
    EXPECT_EQ(in.Position().column, c.column) << c.text;
    EXPECT_EQ(in.LineText(), c.lineText) << c.text;
  }
}

TEST(Cursor, LineTextEndsAtTheFirstLineEndOfThatLine) {
  Cursor in("ab\r\ncd\rx\nz");
  // Moves past "ab\r\n" to the start of the second line. Its text has to end at the lone "\r", not
  // at the "\n" further on.
  in.Advance(4);
  EXPECT_EQ(in.Position().line, 2);
  EXPECT_EQ(in.LineText(), "cd");
  in.Advance();
  // The line text begins at the start of the line, not at the cursor, so the c just passed is
  // still in it.
  EXPECT_EQ(in.LineText(), "cd");
}

TEST(BlankAndCommentSkipper, SkipsBlanksAndCommentsButNoLineEnds) {
  const BlankAndCommentSkipper skipper;
  struct Case {
    std::string text;
    std::size_t stop;
  };
  // A line comment stops in front of its line end, offset 4 for both "\n" and "\r\n", while a
  // block comment may run across line ends. A single slash starts no comment.
  const Case cases[] = {
      {" \t x", 3},        {"// x\ny", 4}, {"// x\r\ny", 4},       {"// x", 4}, {"/* x\ny */z", 9},
      {"/**/ /* */a", 10}, {"\nx", 0},     {"# not a comment", 0}, {"/ x", 0},  {"", 0},
  };
  for (const auto& c : cases) {
    Cursor in(c.text);
    skipper.Skip(in);
    EXPECT_EQ(in.Position().offset, c.stop) << c.text;
  }
}

TEST(BlankAndCommentSkipper, SkippingAfterAWordStopsOnTheLineEnd) {
  Cursor in("a // x\nb");
  in.Advance();
  BlankAndCommentSkipper{}.Skip(in);
  // A grammar that works line by line relies on this: if the comment took its line end along, the
  // end of the line could no longer be seen.
  EXPECT_TRUE(in.AtEol());
  EXPECT_EQ(in.Position().column, 7);
}

TEST(BlankAndCommentSkipper, AnUnterminatedBlockCommentFailsAtTheEnd) {
  for (const std::string text : {"/* x", "a /* x\ny", "/*/"}) {
    Cursor in(text);
    // The letter is not skippable, so the cursor has to pass it before the comment can be reached.
    if (text[0] == 'a') in.Advance();
    try {
      BlankAndCommentSkipper{}.Skip(in);
      ADD_FAILURE() << "no failure for " << text;
    } catch (const ExpectationFailure& failure) {
      EXPECT_EQ(failure.Where().offset, text.size()) << text;
      EXPECT_EQ(failure.InputLength(), text.size());
      EXPECT_EQ(failure.Expected(), "\"*/\"");
    }
  }
}

TEST(BlankSkipper, SkipsOnlyBlanks) {
  Cursor in(" \t// x");
  BlankSkipper{}.Skip(in);
  EXPECT_EQ(in.Position().offset, 2u);
}

TEST(QuotedStringParser, DecodesEscapesAndRemovesTheQuotes) {
  // Known escapes are decoded, while an unknown one such as \q keeps its backslash. An escaped
  // quote does not close the string, so "abc\" with its opening quote is six characters long and
  // fails at the end, column 7. Line ends are allowed inside the quotes. Once the opening quote
  // has been read, a missing closing quote is a hard failure.
  Check(QuotedStringParser{}, {
                                  MatchAll(R"("x\qy")", "x\\qy"),
                                  MatchAll(R"("\\")", "\\"),
                                  MatchAll(R"("")", ""),
                                  MatchAll(R"("a\"b")", "a\"b"),
                                  MatchAll(R"("\a\b\f\n\r\t\v\\\'\"")", "\a\b\f\n\r\t\v\\'\""),
                                  MatchAll("\"a\nb\"", "a\nb"),
                                  MatchAll("  /* c */ \"a b\"", "a b"),
                                  Match(R"("a" b)", "a", 3),
                                  MatchAll("\"\xC3\xA4\"", "\xC3\xA4"),
                                  NoMatch("a"),
                                  NoMatch(" a"),
                                  NoMatch(""),
                                  FailAt(R"("abc)", 1, 5),
                                  FailAt(R"("abc\")", 1, 7),
                                  FailAt("\"a\nb", 2, 2),
                              });
}

TEST(QuotedStringParser, DoesNotSkipWithoutASkipper) {
  Check(QuotedStringParser{}, {NoMatch(" \"a\"")}, NoSkipper{});
}

TEST(QuotedStringAsStringParser, KeepsTheTextAsWrittenWithItsEscapes) {
  // Quotes and escapes are copied and not decoded, so the result can be read again by
  // QuotedStringParser. The blank before the opening quote is not part of it.
  Check(QuotedStringAsStringParser{}, {
                                          MatchAll(R"("x")", R"("x")"),
                                          MatchAll(R"("a\"b")", R"("a\"b")"),
                                          MatchAll(R"("x\qy\n")", R"("x\qy\n")"),
                                          MatchAll(R"( "")", R"("")"),
                                          NoMatch("x"),
                                          FailAt(R"("a)", 1, 3),
                                      });
}

TEST(StringParser, ReadsANakedWordUpToAnUnescapedSplitCharacter) {
  // A backslash before a split character is dropped and the character becomes text: a\,b gives
  // "a,b". Before another character, or at the end of the input, the backslash stays. A word needs
  // at least one character, so a split character at the start is a soft failure.
  Check(StringParser("\",>{}"), {
                                    Match("ab c, d", "ab c", 4),
                                    Match("a\\,b}", "a,b", 4),
                                    MatchAll("a\\}b", "a}b"),
                                    MatchAll("a\\qb", "a\\qb"),
                                    MatchAll("a/b", "a/b"),
                                    Match("a\nb\"", "a\nb", 3),
                                    Match("  x ,", "x ", 4),
                                    MatchAll("x\\", "x\\"),
                                    NoMatch(",x"),
                                    NoMatch(""),
                                    NoMatch("  "),
                                });
  Check(StringParser(""), {MatchAll("a b\r\nc // d", "a b\r\nc // d")}, NoSkipper{});
}

TEST(CharSet, ReadsSingleCharactersAndRanges) {
  const CharSet names("a-zA-Z0-9_");
  for (char c : std::string("azAZ09_m")) EXPECT_TRUE(names.Contains(c)) << c;
  // These are neighbours of the ranges: in ASCII, @ comes just before A, [ just after Z and ` just
  // before a. The byte 0x80 is negative where char is signed and must still be refused. The minus
  // signs in the set mark ranges and are not members.
  for (char c : std::string("-@[` \x80")) EXPECT_FALSE(names.Contains(c)) << c;
  // A minus with nothing after it cannot form a range and stands for itself.
  const CharSet trailing("x-");
  EXPECT_TRUE(trailing.Contains('-'));
  EXPECT_TRUE(trailing.Contains('x'));
}

TEST(ListAsStringParser, ReadsUpToTheAngleThatEndsItsLine) {
  // An angle closes the list if just blanks or a comment follow it on its line. In "<a> b>" the
  // first angle is followed by text and is kept as content, and the second one closes. What
  // follows the closing angle is looked at but not consumed, so "<a> // c" stops at 3. Blanks and
  // comments are left out of the result, but line ends stay.
  Check(ListAsStringParser{}, {
                                  Match("< a , b >\n", "<a,b>", 9),
                                  Match("<a> b>\n", "<a>b>", 6),
                                  MatchAll("<a>", "<a>"),
                                  MatchAll("<>", "<>"),
                                  Match("<a> // c", "<a>", 3),
                                  MatchAll("<a /* c */ b>", "<ab>"),
                                  Match("<a\nb>\r\n", "<a\nb>", 5),
                                  MatchAll("<a // c\n>", "<a\n>"),
                                  NoMatch("a>"),
                                  FailAt("<a", 1, 3),
                                  FailAt("<a>b", 1, 5),
                                  FailAt("<a /* c", 1, 8),
                              });
}

TEST(MapAsStringParser, KeepsTheRawTextFromTheFirstPairToTheLast) {
  // Blanks and comments next to the outer braces are dropped, while the text from the first pair
  // to the last is copied, including the blanks around its commas. A brace inside quotes does not
  // count. In "{{k v}}" the naked key runs on as "k v" up to the brace at column 6, where the
  // comma is missing.
  Check(MapAsStringParser{}, {
                                 MatchAll("{ {k, v} , {m, {n, w}} }", "{{k, v} , {m, {n, w}}}"),
                                 MatchAll("{}", "{}"),
                                 MatchAll("{ }", "{}"),
                                 MatchAll("{{a, b}/* c */}", "{{a, b}}"),
                                 MatchAll(R"({{"a}", b}})", R"({{"a}", b}})"),
                                 NoMatch("k"),
                                 FailAt("{k, v}", 1, 2),
                                 FailAt("{{k v}}", 1, 6),
                                 FailAt("{{k, v}", 1, 8),
                                 FailAt("{{k, v},}", 1, 8),
                                 FailAt("{{, v}}", 1, 3),
                                 FailAt("{{k, }}", 1, 6),
                             });
}

TEST(GameObjectAsStringParser, KeepsTheBrackets) {
  // After the opening bracket a missing "]" is a hard failure, reported at the blank in "[Boss
  // 01]" and at the end of "[Boss", both column 6.
  Check(GameObjectAsStringParser{}, {
                                        MatchAll("[Boss_01]", "[Boss_01]"),
                                        MatchAll("[]", "[]"),
                                        MatchAll("  [X]", "[X]"),
                                        NoMatch("Boss"),
                                        FailAt("[Boss 01]", 1, 6),
                                        FailAt("[Boss", 1, 6),
                                    });
}

TEST(Numbers, FloatsTakeTheLongestNumberAndTheNonFiniteWords) {
  struct Case {
    std::string text;
    std::optional<float> value;
    std::size_t stop;
  };
  // An exponent without digits is left unread, so "1e+" gives 1 and stops at 1. Likewise "infin"
  // stops after "inf", because the long word has to be complete. Too small a number becomes 0, but
  // one too large for a float is no match and leaves the cursor at 0.
  const Case cases[] = {
      {"1", 1.0f, 1},
      {"1.", 1.0f, 2},
      {".5", 0.5f, 2},
      {"-2e3", -2000.0f, 4},
      {"+.5E-1", 0.05f, 6},
      {"2.25x", 2.25f, 4},
      {"1e", 1.0f, 1},
      {"1e+", 1.0f, 1},
      {" 3", 3.0f, 2},
      {"1e-50", 0.0f, 5},
      {".", std::nullopt, 0},
      {"-", std::nullopt, 0},
      {"e5", std::nullopt, 0},
      {"nan", NAN, 3},
      {"-NaNx", NAN, 4},
      {"inf", INFINITY, 3},
      {"infin", INFINITY, 3},
      {"-Infinity", -INFINITY, 9},
      {" +iNfInItY!", INFINITY, 10},
      {"1e39", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    Cursor in(c.text);
    // A start value that no row expects, so a parser that returns true without writing its result
    // is noticed.
    float value = -99.0f;
    EXPECT_EQ(ParseFloat(in, BlankAndCommentSkipper{}, value), c.value.has_value()) << c.text;
    // NaN does not compare equal to itself, so it needs its own check.
    if (c.value && std::isnan(*c.value)) {
      EXPECT_TRUE(std::isnan(value)) << c.text;
    } else if (c.value) {
      EXPECT_FLOAT_EQ(value, *c.value) << c.text;
    }
    EXPECT_EQ(in.Position().offset, c.stop) << c.text;
  }
}

TEST(Numbers, IntegersMustFitTheirType) {
  struct Case {
    std::string text;
    std::optional<int> value;
    std::size_t stop;
  };
  // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
  // Reading is decimal by default, so "0x1F" gives 0 and stops in front of the x.
  const Case cases[] = {
      {"42", 42, 2},
      {"+7", 7, 2},
      {"-2147483648", -2147483647 - 1, 11},
      {"2147483647", 2147483647, 10},
      {"0x1F", 0, 1},
      {"1.5", 1, 1},
      {"2147483648", std::nullopt, 0},
      {"-2147483649", std::nullopt, 0},
      {"-", std::nullopt, 0},
      {"x", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    Cursor in(c.text);
    int value = -99;
    EXPECT_EQ(ParseInt(in, BlankAndCommentSkipper{}, value), c.value.has_value()) << c.text;
    if (c.value) {
      EXPECT_EQ(value, *c.value) << c.text;
    }
    EXPECT_EQ(in.Position().offset, c.stop) << c.text;
  }
  long long wide = 0;
  Cursor big("9223372036854775807");
  EXPECT_TRUE(ParseInt64(big, NoSkipper{}, wide));
  EXPECT_EQ(wide, 9223372036854775807LL);
  Cursor tooBig("9223372036854775808");
  EXPECT_FALSE(ParseInt64(tooBig, NoSkipper{}, wide));
  // In base 16, 1f is 1 * 16 + 15 = 31, and Z is no digit, so reading stops at offset 3.
  Cursor hex("-1fZ");
  EXPECT_TRUE(ParseInt64(hex, NoSkipper{}, wide, 16));
  EXPECT_EQ(wide, -31);
  EXPECT_EQ(hex.Position().offset, 3u);
}

TEST(ErrorReport, HasThreeLinesWithTheCaretUnderTheColumn) {
  Cursor in("ab\n\tcd");
  // Passes "ab", the line end, the tab and the c. The tab leads to column 5 and the c to column 6,
  // which gives six tildes in the report.
  in.Advance(5);
  try {
    in.Fail("x");
  } catch (const ExpectationFailure& failure) {
    EXPECT_EQ(FormatErrorReport("lead ", failure), "lead 2 column 6:\n\"\tcd\"\n~~~~~~^- here");
  }
}

}  // namespace
}  // namespace vantorq::valueparsing

namespace vantorq::valueparsing {
namespace {

TEST(Primitives, SkipBeforeTheyReadAndRestoreOnASoftFailure) {
  const BlankAndCommentSkipper skipper;
  Cursor in(" -> /* c */\r\n a b");
  // The leading blank was skipped before the comparison failed, so offset 0 shows that the
  // skipping is undone too.
  EXPECT_FALSE(Literal(in, skipper, "=>"));
  EXPECT_EQ(in.Position().offset, 0u);
  EXPECT_TRUE(Literal(in, skipper, "->"));
  EXPECT_FALSE(Eoi(in, skipper));
  // Eoi skipped the comment, met the line end and went back to just behind the arrow.
  EXPECT_EQ(in.Position().offset, 3u);
  EXPECT_TRUE(Eol(in, skipper));
  EXPECT_EQ(in.Position().line, 2);
  std::string name;
  // Blanks are skipped before each character, so "a b" is read as "ab". To refuse blanks inside a
  // name, a caller has to pass a skipper that skips nothing.
  while (CharIf(in, skipper, IsNameChar, name)) {
  }
  EXPECT_EQ(name, "ab");
  EXPECT_TRUE(Eoi(in, skipper));
  // The end of the input does not count as a line end.
  EXPECT_FALSE(Eol(in, skipper));
  try {
    ExpectLiteral(in, skipper, "]");
    ADD_FAILURE() << "no failure";
  } catch (const ExpectationFailure& failure) {
    EXPECT_EQ(failure.Where().line, 2);
    EXPECT_EQ(failure.Where().column, 5);
    EXPECT_EQ(failure.Expected(), "\"]\"");
  }
}

}  // namespace
}  // namespace vantorq::valueparsing
