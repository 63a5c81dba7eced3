/*
 * Checks the text the log layouts produce and the colour codes the console output wraps around it.
 * The line formatters get prepared fields, so time and thread are fixed and whole lines can be
 * compared. The other layout and console tests send a made-up event through the real objects into
 * a string stream; the time is not fixed there, so they look for the counter or colour at the
 * start and for pieces of the text.
 */
#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include <sstream>

#include "common/log/appenders.h"
#include "common/log/layouts.h"
#include "common/platform/platform.h"

namespace vantorq::logging {
namespace {

// Covers the columns in front of a continuation line: 5 characters for the counter, 9 for the
// time, 16 for the thread and 31 for the location make 61, which is 59 spaces plus "> ".
const std::string kPrefix = std::string(59, ' ') + "> ";

struct LineCase {
  const char* name;
  LineFields fields;
  bool fileLayout;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and names the case in a failure instead of
// dumping the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LayoutLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LayoutLineTest, FormatsColumns) {
  const auto& c = GetParam();
  EXPECT_EQ(c.fileLayout ? FormatFileLine(c.fields) : FormatDefaultLine(c.fields), c.expected);
}

// The location has 30 places and a space: "abcdefghijklmnopqrstuvwx.cpp (1234)" is 35 characters,
// so 27 stay and "..." fills up the rest. The counter is not cut: 12345 overruns its four places
// and pushes its line one column right, while continuation lines keep the fixed prefix. A newline
// at the end of a message still opens an empty continuation line.
INSTANTIATE_TEST_SUITE_P(
    Lines, LayoutLineTest,
    ::testing::Values(
        LineCase{"Padded",
                 {0, 12.5, "telemetry", "src/common/telemetry/collector", 346, "INFO", "m"},
                 false,
                 "0    12.500   telemetry       collector (346)                m\n"},
        LineCase{"FileLayoutAddsLevel",
                 {3, 0.0, "main", "a/b.cpp", 7, "WARN", "w"},
                 true,
                 "3    0.000    main            b.cpp (7)                      WARN w\n"},
        LineCase{"LongThreadNameIsCut",
                 {0, 1.0, "abcdefghijklmnopqrst", "f", 1, "", "x"},
                 false,
                 "0    1.000    abcdefghijkl... f (1)                          x\n"},
        LineCase{"LongLocationIsCut",
                 {0, 1.0, "t", "abcdefghijklmnopqrstuvwx.cpp", 1234, "", "x"},
                 false,
                 "0    1.000    t               abcdefghijklmnopqrstuvwx.cp... x\n"},
        LineCase{"SlashWinsOverLaterBackslash",
                 {0, 1.0, "t", "a\\b/c\\d.cpp", 5, "", "x"},
                 false,
                 "0    1.000    t               c\\d.cpp (5)                    x\n"},
        LineCase{"BackslashOnly",
                 {0, 1.0, "t", "c:\\src\\e.cpp", 5, "", "x"},
                 false,
                 "0    1.000    t               e.cpp (5)                      x\n"},
        LineCase{"ThreeLines",
                 {12345, 1.0, "t", "f", 1, "", "a\nb\nc"},
                 false,
                 "12345 1.000    t               f (1)                          a\n" + kPrefix +
                     "b\n" + kPrefix + "c\n"},
        LineCase{
            "TrailingNewline",
            {0, 1.0, "t", "f", 1, "", "a\n"},
            false,
            "0    1.000    t               f (1)                          a\n" + kPrefix + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit includes the dots: 15 characters stay whole, 16 become 12 plus "...".
TEST(LayoutTest, TruncateWithEllipsis) {
  EXPECT_EQ(TruncateWithEllipsis("short", 15), "short");
  EXPECT_EQ(TruncateWithEllipsis(std::string(15, 'a'), 15), std::string(15, 'a'));
  EXPECT_EQ(TruncateWithEllipsis(std::string(16, 'a'), 15), std::string(12, 'a') + "...");
  EXPECT_EQ(kPrefix.size(), 61u);
}

log4cplus::spi::InternalLoggingEvent MakeEvent(int level, const std::string& message) {
  return log4cplus::spi::InternalLoggingEvent("root", level, message, "/x/y/file.cpp", 42, "f()");
}

TEST(LayoutTest, EachLayoutCountsItsOwnRecords) {
  DefaultLogLayout first;
  FileLogLayout second;
  std::ostringstream a, b;
  first.formatAndAppend(a, MakeEvent(log4cplus::INFO_LOG_LEVEL, "one"));
  first.formatAndAppend(a, MakeEvent(log4cplus::INFO_LOG_LEVEL, "two"));
  second.formatAndAppend(b, MakeEvent(log4cplus::ERROR_LOG_LEVEL, "three"));
  auto text = a.str();
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test.
  EXPECT_EQ(text.rfind("0    ", 0), 0u);
  EXPECT_NE(text.find("\n1    "), std::string::npos);
  EXPECT_EQ(b.str().rfind("0    ", 0), 0u);
  EXPECT_NE(b.str().find("file.cpp (42)"), std::string::npos);
  EXPECT_NE(b.str().find(" ERROR three\n"), std::string::npos);
}

TEST(ColoredConsoleTest, WrapsEachRecordInItsLevelColour) {
  struct Case {
    int level;
    std::uint8_t attribute;
    const char* sequence;
  } cases[] = {{0, 7, "\x1b[0m"},       {10000, 7, "\x1b[0m"},   {20000, 10, "\x1b[92m"},
               {30000, 14, "\x1b[93m"}, {40000, 12, "\x1b[91m"}, {50000, 13, "\x1b[95m"}};
  for (const auto& c : cases) {
    std::ostringstream out;
    log4cplus::SharedAppenderPtr appender(new ColoredConsoleAppender(out, true));
    appender->setLayout(std::make_unique<DefaultLogLayout>());
    auto* console = static_cast<ColoredConsoleAppender*>(appender.get());
    EXPECT_EQ(console->AttributeFor(c.level), c.attribute);
    appender->doAppend(MakeEvent(c.level, "msg"));
    auto text = out.str();
    EXPECT_EQ(text.rfind(c.sequence, 0), 0u) << c.level;
    // The reset follows the record's newline. For levels 0 and 10000 it equals the opening
    // sequence, so only the check at position 0 proves that one.
    EXPECT_NE(text.find("msg\n\x1b[0m"), std::string::npos) << c.level;
  }
}

TEST(ColoredConsoleTest, NoColoursWithoutTerminal) {
  std::ostringstream out;
  log4cplus::SharedAppenderPtr appender(new ColoredConsoleAppender(out, false));
  appender->setLayout(std::make_unique<DefaultLogLayout>());
  appender->doAppend(MakeEvent(40000, "plain"));
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
  EXPECT_NE(out.str().find("plain\n"), std::string::npos);
}

}  // namespace
}  // namespace vantorq::logging
