// The mix durations an object's skip list gives for pairs of animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log/log.h"
#include "game/components/componentdata/mixskiplist.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// Not zero, so a skipped pair, which answers 0, can't be mistaken for the default, and exact in
// binary, so lookups can be compared with EXPECT_EQ.
constexpr float kDefault = 0.25f;

struct Lookup {
  std::string from;
  std::string to;
  float mix;
};

// One skip list with the answers expected of it. The warnings are compared as a whole list in
// order, so a row that leaves them empty also demands that none was logged.
struct SkipRow {
  const char* name;
  std::vector<std::string> entries;
  std::vector<Lookup> lookups;
  std::vector<std::string> warnings;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SkipRow; failures then show the row's name instead of raw bytes.
void PrintTo(const SkipRow& row, std::ostream* out) { *out << row.name; }

class MixSkipListRows : public ::testing::TestWithParam<SkipRow> {};

TEST_P(MixSkipListRows, AnswersEachPair) {
  const SkipRow& row = GetParam();
  // The capture has to exist before the list, since bad entries are warned about while the list is
  // being built.
  test::LogCapture log;
  const MixSkipList list(row.entries, kDefault);
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn), row.warnings);
  for (const Lookup& lookup : row.lookups) {
    EXPECT_EQ(list.GetMixDuration(lookup.from, lookup.to), lookup.mix)
        << lookup.from << " -> " << lookup.to;
  }
  // Holds for the rows with an empty first name too: that gives the default quietly, whereas an
  // empty second name is an error.
  EXPECT_TRUE(log.AtLevel(logging::kError).empty());
}

// Names are the non-empty pieces between colons, and an entry needs exactly two: "a::b" still
// gives a and b, while "a:b:c" gives three and ":" none, so both are refused. In BothWildcardKinds
// "*:x" lets b match as a second name alone, so q to b is 0; "y:*" lets a match as a first name
// alone, so a to q is 0; c to d matches neither way and keeps 0.25.
INSTANTIATE_TEST_SUITE_P(
    Table, MixSkipListRows,
    ::testing::Values(
        SkipRow{"OnePairOneWay",
                {"a:b"},
                {{"a", "b", 0}, {"b", "a", kDefault}, {"a", "c", kDefault}, {"a", "a", kDefault}},
                {}},
        SkipRow{"AnyToOne",
                {"*:b"},
                {{"x", "b", 0}, {"run", "b", 0}, {"b", "x", kDefault}, {"x", "c", kDefault}},
                {}},
        SkipRow{"OneToAny", {"a:*"}, {{"a", "x", 0}, {"a", "a", 0}, {"x", "a", kDefault}}, {}},
        SkipRow{"AnyToAny", {"*:*"}, {{"x", "y", 0}, {"a", "a", 0}, {"", "y", kDefault}}, {}},
        // Once a first name is "*", every entry's second name counts alone.
        SkipRow{"WildcardFirstWidensOtherEntries",
                {"*:x", "a:b"},
                {{"c", "b", 0}, {"c", "x", 0}, {"a", "c", kDefault}},
                {}},
        SkipRow{"WildcardSecondWidensOtherEntries",
                {"x:*", "a:b"},
                {{"a", "c", 0}, {"x", "c", 0}, {"c", "b", kDefault}},
                {}},
        SkipRow{"BothWildcardKinds",
                {"*:x", "y:*", "a:b"},
                {{"a", "b", 0}, {"a", "q", 0}, {"q", "b", 0}, {"c", "d", kDefault}},
                {}},
        SkipRow{"EmptyList", {}, {{"a", "b", kDefault}, {"", "b", kDefault}}, {}},
        SkipRow{"EmptyFromAlwaysGivesTheDefault", {"*:*", "a:b"}, {{"", "b", kDefault}}, {}},
        SkipRow{"EmptyPiecesAreDropped", {"a::b", ":c:d:"}, {{"a", "b", 0}, {"c", "d", 0}}, {}},
        SkipRow{"NamesMatchByteForByte",
                {"Run:idle ", "jump:fall"},
                {{"run", "idle ", kDefault},
                 {"Run", "idle", kDefault},
                 {"Run", "idle ", 0},
                 {"jump", "Fall", kDefault}},
                {}},
        SkipRow{"BadEntriesAreLoggedAndSkipped",
                {"", "nocolon", "a:b:c", ":", "*", "a:b"},
                {{"a", "b", 0}, {"b", "c", kDefault}, {"x", "nocolon", kDefault}},
                {"invalid skiplist entry ''", "invalid skiplist entry 'nocolon'",
                 "invalid skiplist entry 'a:b:c'", "invalid skiplist entry ':'",
                 "invalid skiplist entry '*'"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The call logs one error and returns, so the test can go on; the returned duration is
// deliberately left unchecked.
TEST(MixSkipList, AnEmptyTargetIsAnInternalError) {
  test::LogCapture log;
  const MixSkipList list({"a:b"}, kDefault);
  list.GetMixDuration("a", "");
  const std::vector<test::CapturedRecord> errors = log.AtLevel(logging::kError);
  // Fatal on a mismatch, because the lines below index the first record.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("'!to.empty()'"), std::string::npos) << errors[0].message;
  EXPECT_NE(errors[0].message.find("mixskiplist.cpp"), std::string::npos) << errors[0].message;
  EXPECT_NE(errors[0].message.find("the animation can not be empty"), std::string::npos);
}

}  // namespace
}  // namespace vantorq
