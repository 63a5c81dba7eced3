/*
 * Pins down the text format in which telemetry records are saved, and shows what the reader makes
 * of sound and damaged files. Save turns records into a Boost text archive in memory; the format
 * tests compare it with tokens written out by hand, and others send such texts through LoadRecords
 * and compare the fields that come back. Outcome reduces a read to a short string, so that one
 * table covers good and refused texts. Two tests go through real files in a temporary folder, and
 * a closing one bounds the memory a small file may claim.
 */
#include <gtest/gtest.h>
#include <boost/archive/archive_exception.hpp>
#include <boost/archive/basic_archive.hpp>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "common/platform/runtimeerror.h"
#include "logcapture.h"
#include "telemetry/telemetrycollector.h"
#include "telemetrytesthelpers.h"

namespace vantorq::telemetry {
namespace {

using namespace data;

// The archive header carries the version of the linked Boost library, so a number written into the
// expected texts would break them on an upgrade.
std::string Version() {
  return std::to_string(static_cast<unsigned>(boost::archive::BOOST_ARCHIVE_VERSION()));
}

EventInfo Header(EventType type, std::string eventId = "e-1") {
  return test::FixedHeader(type, std::move(eventId));
}

std::string Save(const std::vector<TelemetryRecord>& records) {
  std::ostringstream out;
  SaveRecords(out, records);
  return out.str();
}

// Tokens of a GameInfo header with the default id. The leading 2 is the event type; each text
// follows its length, so "9 Debian 12" is one text of nine characters, blank included. Records of
// another type must drop that 2 and supply their own.
const std::string kHeaderTokens = "2 1546300800 9 Debian 12 11 1.2.3+4/x64 3 u-1 3 e-1";

TEST(UnsentFile, OneGameInfoRecordTokens) {
  GameInfoEvent record;
  record.eventInfo = Header(EventType::GameInfo);
  record.data = "hello";
  // After the signature, whose length is 22, the numbers read: 0 0 class information of the list,
  // 1 0 count and item version, 0 0 2 class information and index of the variant, then 0 0 0 0
  // class information of the record and its header.
  EXPECT_EQ(Save({record}), "22 serialization::archive " + Version() + " 0 0 1 0 0 0 2 0 0 0 0 " +
                                kHeaderTokens + " 5 hello\n");
}

TEST(UnsentFile, EmptyTextAtTheEndAndInside) {
  GameInfoEvent record;
  record.eventInfo = Header(EventType::GameInfo);
  record.eventInfo.build = "";
  std::string text = Save({record});
  // An empty text is written as length 0, a blank and nothing, and the next token brings its own
  // blank, which gives the two blanks before "3 u-1".
  EXPECT_NE(text.find(" 9 Debian 12 0  3 u-1"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 7), "e-1 0 \n") << text;
}

TEST(UnsentFile, ClassInformationOnlyOnTheFirstObjectOfAType) {
  HardwareInfo first;
  first.eventInfo = Header(EventType::HardwareInfo);
  first.openglExtensions = {"A"};
  first.resolutions = {{800, 600}};
  first.ramSize = 2048;
  HardwareInfo second = first;
  second.resolutions = {{1024, 768}};
  std::string text = Save({first, second});
  const std::string header = "1546300800 9 Debian 12 11 1.2.3+4/x64 3 u-1 3 e-1";
  const std::string emptyTexts = " 0  0  0  0  ";  // the four OpenGL texts
  std::string expected = "22 serialization::archive " + Version() +
                         " 0 0 2 0"       // list of records: class information, count 2
                         " 0 0 0"         // first record: class information, index 0
                         " 0 0 0 0 0 " +  // hardware and header class information, type 0
                         header +
                         emptyTexts +
                         "0 0 1 0 1 A"           // list of texts: class information, one item
                         " 0  2048"              // empty processor name, memory
                         " 0 0 1 0 0 0 800 600"  // list and 2-vector class information
                         " 0 0 " +               // second record: index and type only
                         header +
                         emptyTexts + "1 0 1 A 0  2048 1 0 1024 768\n";
  EXPECT_EQ(text, expected);
}

TEST(UnsentFile, RunRecordListsAndNumbers) {
  GameSession run;
  run.eventInfo = Header(EventType::GameSession);
  run.pickups = {{1.5f, -0.25f, 2.0f, "coin"}};
  run.health = {100.0f};
  run.dps = {};
  run.fps = {60, 59};
  run.runDuration = 1.5f;
  run.runCompleted = true;
  run.levelLength = -3;
  run.runNumber = 4;
  run.seed = 18446744073709551615ull;
  std::string text = Save({run});
  // enemysKilled carries the list's class information, the first pickup the element's.
  std::string expectedRun =
      "0 0 0 0 1 0 0 0 1.500000000e+00 -2.500000000e-01 2.000000000e+00 4 coin";
  // substr(1) drops the 2 of GameInfo, because this record is of another type; the match then
  // begins at the blank before the timestamp.
  EXPECT_NE(text.find(kHeaderTokens.substr(1) + " " + expectedRun), std::string::npos) << text;
  // Lists of numbers: count, item version, values, never class information.
  EXPECT_NE(text.find(" 1 0 1.000000000e+02 0 0 2 0 60 59 1.500000000e+00 1 -3 4 "
                      "18446744073709551615\n"),
            std::string::npos)
      << text;

  auto loaded = LoadRecords(text);
  ASSERT_EQ(loaded.size(), 1u);
  const auto& back = std::get<GameSession>(loaded[0]);
  EXPECT_EQ(back.pickups[0].v, "coin");
  // -0.25 is exact in binary, and ten significant digits are written where a float needs nine, so
  // plain equality holds.
  EXPECT_EQ(back.pickups[0].y, -0.25f);
  EXPECT_EQ(back.fps, (std::vector<std::int32_t>{60, 59}));
  EXPECT_EQ(back.seed, 18446744073709551615ull);
  EXPECT_EQ(back.levelLength, -3);
  EXPECT_TRUE(back.runCompleted);
}

TEST(UnsentFile, EveryKindRoundTripsWithRawText) {
  HardwareInfo hardware;
  hardware.eventInfo = Header(EventType::HardwareInfo, "h");
  hardware.openglExtensions = {"one", "", "two words"};
  hardware.cpuName = "cpu";
  hardware.resolutions = {{1, 2}, {3, 4}};
  GameSession run;
  run.eventInfo = Header(EventType::GameSession, "r");
  run.progressBought = {{"dash", 3}, {"", -1}};
  run.moneySpend = {{0.0f, 0.0f, 0.0f, -5}};
  run.positions = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
  GameInfoEvent info;
  info.eventInfo = Header(EventType::GameInfo, "i");
  // The closing "5 x" looks like a length and a text of its own. It must come back as data,
  // because the length in front covers it, line breaks included.
  info.data = "two  spaces\nline break\r\n and \"quotes\" 5 x";

  // The same GameInfoEvent is stored twice: the fourth record comes without class information, so
  // reading it relies on what the reader remembered from the third.
  auto loaded = LoadRecords(Save({hardware, run, info, info}));
  ASSERT_EQ(loaded.size(), 4u);
  const auto& h = std::get<HardwareInfo>(loaded[0]);
  EXPECT_EQ(h.eventInfo.eventId, "h");
  EXPECT_EQ(h.openglExtensions, hardware.openglExtensions);
  EXPECT_EQ(h.resolutions, hardware.resolutions);
  const auto& r = std::get<GameSession>(loaded[1]);
  EXPECT_EQ(r.progressBought, run.progressBought);
  EXPECT_EQ(r.moneySpend[0].v, -5);
  EXPECT_EQ(r.positions.size(), 2u);
  EXPECT_EQ(r.positions[1].t, 6.0f);
  EXPECT_EQ(std::get<GameInfoEvent>(loaded[2]).data, info.data);
  EXPECT_EQ(std::get<GameInfoEvent>(loaded[3]).eventInfo.eventType, EventType::GameInfo);
  EXPECT_EQ(std::get<GameInfoEvent>(loaded[3]).eventInfo.timestamp, 1546300800);
}

TEST(UnsentFile, NonFiniteFloatsRoundTrip) {
  GameSession run;
  run.health = {std::nanf(""), std::numeric_limits<float>::infinity(),
                -std::numeric_limits<float>::infinity()};
  auto loaded = LoadRecords(Save({run}));
  const auto& back = std::get<GameSession>(loaded.at(0));
  ASSERT_EQ(back.health.size(), 3u);
  // NaN is not equal to itself, so the list cannot be compared with the original as a whole.
  EXPECT_TRUE(std::isnan(back.health[0]));
  EXPECT_EQ(back.health[1], std::numeric_limits<float>::infinity());
  EXPECT_EQ(back.health[2], -std::numeric_limits<float>::infinity());
}

// What the reader makes of a text: the records' data, or the documented error.
std::string Outcome(const std::string& text) {
  // Only the two documented kinds are caught. A std::bad_alloc or std::length_error from an
  // oversized request leaves this function and fails the test, which is how the table below
  // detects a reader that allocates by an unchecked count.
  try {
    std::string out = "loaded";
    for (const auto& record : LoadRecords(text)) {
      const auto* info = std::get_if<GameInfoEvent>(&record);
      out += info ? " " + info->data + " of " + info->eventInfo.userUuid : " <other>";
    }
    return out;
  } catch (const RuntimeError& e) {
    return std::string("error: ") + e.what() + " in " + e.function + " of " +
           std::filesystem::path(e.file).filename().string();
  } catch (const boost::archive::archive_exception&) {
    return "archive error";
  }
}

TEST(UnsentFile, ArchiveTextsReadOrFailWithoutHugeAllocations) {
  struct Case {
    const char* name;
    std::string text;
    const char* outcome;  // null: one of the documented errors
  };
  // Follows a count of 1: item version 0, variant class information 0 0, index 2, then 0 0 0 0 for
  // the record and its header.
  const std::string record = " 0 0 0 2 0 0 0 0 " + kHeaderTokens + " 5 hello";
  // The archive version is fixed at 16 instead of taken from Version(), so the texts stay the same
  // whichever Boost is linked. The huge numbers announce far more than follows: 1099511627777 is
  // 2^40 + 1 characters before a single x, so a length must be checked before memory is reserved
  // for it.
  const Case cases[] = {
      {"good", "22 serialization::archive 16 0 0 1" + record + "\n", "loaded hello of u-1"},
      {"older version without a final line feed", "22 serialization::archive 16 0 0 1" + record,
       "loaded hello of u-1"},
      {"count zero", "22 serialization::archive 16 0 0 0 0\n", "loaded"},
      {"variant index above two",
       "22 serialization::archive 16 0 0 1 0 0 0 3 0 0 0 0 " + kHeaderTokens + " 5 hello\n",
       "error: Invalid 'index' selector when deserializing std::variant in "
       "boost::serialization::load of telemetrycollector.cpp"},
      {"empty", "", nullptr},
      {"wrong signature", "22 serialization::archivX 16 0 0 0 0\n", nullptr},
      {"future version", "22 serialization::archive 99 0 0 0 0\n", nullptr},
      {"ends early", "22 serialization::archive 16 0 0 1 0 0 0 2 0 0", nullptr},
      // counts far beyond the text
      {"count of 2^64-1", "22 serialization::archive 16 0 0 18446744073709551615 0\n", nullptr},
      {"count of four billion",
       "22 serialization::archive 16 0 0 4000000000 0 0 0 2 0 0 0 0 2 1 0  0  0  0  0 \n", nullptr},
      // string lengths far beyond the text
      {"string of 2^64-1",
       "22 serialization::archive 16 0 0 1 0 0 0 2 0 0 0 0 2 1 18446744073709551615 x\n", nullptr},
      {"string of ten billion",
       "22 serialization::archive 16 0 0 1 0 0 0 2 0 0 0 0 2 1 9999999999 x\n", nullptr},
      // more than any allocator will hand out; must fail before asking for it
      {"string of a terabyte",
       "22 serialization::archive 16 0 0 1 0 0 0 2 0 0 0 0 2 1 1099511627777 x\n", nullptr},
      {"a list inside a record with a huge count",
       "22 serialization::archive 16 0 0 1 0 0 0 0 0 0 0 0 0 1 0  0  0  0  0  0  0  0  "
       "99999999999 0 x\n",
       nullptr},
      {"class version above 0", "22 serialization::archive 16 0 5 1 0\n", nullptr},
      {"a word for a number", "22 serialization::archive 16 0 0 1 0 0 0 2 0 0 0 0 2 abc\n",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string outcome = Outcome(c.text);
    if (c.outcome) {
      EXPECT_EQ(outcome, c.outcome);
    } else {
      // rfind from position 0 is a prefix test. A text that loads gives "loaded" and fails it, so
      // a damaged archive may not pass as a shorter list.
      EXPECT_TRUE(outcome == "archive error" || outcome.rfind("error: ", 0) == 0) << outcome;
    }
  }
}

TEST(UnsentFile, FileIsReplacedWholeAndNamedInErrors) {
  vantorq::test::TempWorkdir dir;
  std::filesystem::create_directories("tmp");
  GameInfoEvent record;
  record.eventInfo = Header(EventType::GameInfo);
  record.data = "first";
  // Two records first, then one: appending would load three, and overwriting without truncation
  // would leave the tail of the longer file behind.
  WriteRecordsFile(UnsentFilePath(), {record, record});
  record.data = "second";
  WriteRecordsFile(UnsentFilePath(), {record});
  auto loaded = ReadRecordsFile(UnsentFilePath());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(std::get<GameInfoEvent>(loaded[0]).data, "second");
  // No temporary files are left beside it.
  std::size_t files = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("tmp")) ++files;
  EXPECT_EQ(files, 1u);

  dir.WriteFile("tmp/unsend_telemetry.txt", "garbage");
  try {
    ReadRecordsFile(UnsentFilePath());
    FAIL() << "no exception";
  } catch (const RuntimeError& e) {
    EXPECT_NE(e.message.find("tmp/unsend_telemetry.txt"), std::string::npos) << e.message;
  }
}

TEST(UnsentFile, FailedWriteKeepsTheOldFile) {
  vantorq::test::TempWorkdir dir;
  GameInfoEvent record;
  record.data = "kept";
  std::filesystem::create_directories("tmp");
  WriteRecordsFile(UnsentFilePath(), {record});
  std::string before = dir.ReadFile("tmp/unsend_telemetry.txt");
  // A folder where the file should go makes the final step fail.
  std::filesystem::create_directories("blocked/unsend_telemetry.txt/inner");
  EXPECT_ANY_THROW(WriteRecordsFile("blocked/unsend_telemetry.txt", {record}));
  EXPECT_EQ(dir.ReadFile("tmp/unsend_telemetry.txt"), before);
  std::size_t files = 0;
  // The one entry expected is the folder unsend_telemetry.txt itself; the iterator does not
  // descend, so inner is not counted.
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("blocked")) ++files;
  EXPECT_EQ(files, 1u);  // the temporary file was removed
}

}  // namespace
}  // namespace vantorq::telemetry

namespace vantorq::telemetry {
namespace {

// Empty texts cost two bytes in the file but a whole string in memory: a
// file made of them is refused before it costs far more than its size.
TEST(UnsentFile, ListsCostMemoryInProportionToTheirText) {
  data::HardwareInfo record;
  // A std::string object takes 32 bytes in libstdc++ on 64-bit systems, so 200000 empty texts need
  // about 6.4 MB for the objects alone.
  record.openglExtensions.assign(200000, "");
  std::ostringstream text;
  SaveRecords(text, {record});
  EXPECT_THROW(LoadRecords(text.str()), std::exception);

  // Real records are far within the bound.
  record.openglExtensions.assign(2000, "GL_ARB_some_extension");
  // A fresh stream is needed, as the first one already holds an archive. Each text here has 21
  // characters, 25 with its length and blanks, so 2000 of them make some 50 KB.
  std::ostringstream real;
  SaveRecords(real, {record});
  EXPECT_EQ(std::get<data::HardwareInfo>(LoadRecords(real.str()).at(0)).openglExtensions.size(),
            2000u);
}

}  // namespace
}  // namespace vantorq::telemetry
