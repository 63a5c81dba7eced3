/*
 * Checks the JSON text that ToInsertDocument makes from telemetry records, and how record headers
 * get their ids and times. The document tests fill a record by hand, mostly with the fixed header
 * from FixedHeader, and compare the result with literal text, for which Header gives the matching
 * JSON. The header tests let the constructors fill in the fields instead. They read and write the
 * user id through SetUserIdAccess, which is shared state, so a test that sets it clears it again
 * at its end.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <limits>

#include "common/platform/paths.h"
#include "telemetry/telemetryjson.h"
#include "telemetrytesthelpers.h"

namespace vantorq::telemetry {
namespace {

using namespace data;

using test::FixedHeader;

// Spells out as text the values that FixedHeader sets, so the two must change together. Member
// order is part of the expectation.
std::string Header(const std::string& type) {
  return R"({"timestamp":1546300800,"platform":"Debian 12","build":"1.2.3+4/x64",)"
         R"("userUuid":"u-1","eventId":"e-1","eventType":")" +
         type + R"("})";
}

TEST(TelemetryJson, HardwareRecordWithEmptyLists) {
  HardwareInfo record;
  record.eventInfo = FixedHeader(EventType::HardwareInfo);
  record.openglVersion = "4.5 (Core Profile) Mesa (normal)";
  record.openglVendor = "Mesa";
  record.openglRenderer = "llvmpipe";
  record.openglGlslVersion = "4.50";
  record.cpuName = "";
  record.ramSize = 16384;
  // The version text contains )" which would end a plain raw string early, hence the j delimiter.
  // Empty lists and the empty cpuName are still written, as [] and "".
  EXPECT_EQ(ToInsertDocument(record),
            R"([{"eventInfo":)" + Header("HardwareInfo") +
                R"j(,"openglVersion":"4.5 (Core Profile) Mesa (normal)","openglVendor":"Mesa",)j"
                R"("openglRenderer":"llvmpipe","openglGlslVersion":"4.50","openglExtensions":[],)"
                R"("cpuName":"","ramSize":16384,"resolutions":[]}])");
}

TEST(TelemetryJson, HardwareRecordLists) {
  HardwareInfo record;
  record.eventInfo = FixedHeader(EventType::HardwareInfo);
  record.openglExtensions = {"GL_KHR_debug", "GL_ARB_x"};
  record.cpuName = "Some CPU";
  record.ramSize = -1;
  record.resolutions = {{2560, 1440}, {1920, 1080}};
  std::string text = ToInsertDocument(record);
  // The closing brace right after the list pins resolutions as the last member. The RAM size is
  // signed, so -1 stays -1.
  EXPECT_NE(text.find(R"("openglExtensions":["GL_KHR_debug","GL_ARB_x"],"cpuName":"Some CPU",)"
                      R"("ramSize":-1,"resolutions":[{"x":2560,"y":1440},{"x":1920,"y":1080}]})"),
            std::string::npos)
      << text;
}

// circuitsCollected stays unset here and must still appear as [] between its neighbours. Floats
// are printed at double precision, so 0.1f becomes 0.10000000149011612, and whole floats keep
// their decimal point (100.0), while the integers in fps have none.
TEST(TelemetryJson, RunRecordAllMembersInOrder) {
  GameSession record;
  record.eventInfo = FixedHeader(EventType::GameSession);
  record.enemysKilled = {{1.5f, -2.0f, 3.0f, "brawler"}};
  record.pickups = {{0.0f, 0.0f, 0.5f, ""}};
  record.progressBought = {{"armor", 2}};
  record.moneyCollected = {{1.0f, 2.0f, 3.0f, 25}};
  record.moneySpend = {{1.0f, 2.0f, 3.0f, -40}};
  record.circuitsSpend = {{1.0f, 2.0f, 3.0f, -1}};
  record.positions = {{64.0f, 128.0f, 1.0f}};
  record.health = {100.0f};
  record.dps = {0.1f};
  record.fps = {60};
  record.runDuration = 12.25f;
  record.runCompleted = true;
  record.levelLength = 4096;
  record.runNumber = 7;
  record.seed = 0;
  EXPECT_EQ(ToInsertDocument(record),
            R"([{"eventInfo":)" + Header("GameSession") +
                R"(,"enemysKilled":[{"x":1.5,"y":-2.0,"t":3.0,"v":"brawler"}],)"
                R"("pickups":[{"x":0.0,"y":0.0,"t":0.5,"v":""}],)"
                R"("progressBought":[{"id":"armor","level":2}],)"
                R"("moneyCollected":[{"x":1.0,"y":2.0,"t":3.0,"v":25}],)"
                R"("moneySpend":[{"x":1.0,"y":2.0,"t":3.0,"v":-40}],"circuitsCollected":[],)"
                R"("circuitsSpend":[{"x":1.0,"y":2.0,"t":3.0,"v":-1}],)"
                R"("positions":[{"x":64.0,"y":128.0,"t":1.0}],"health":[100.0],)"
                R"("dps":[0.10000000149011612],"fps":[60],"runDuration":12.25,)"
                R"("runCompleted":true,"levelLength":4096,"runNumber":7,"seed":"0"}])");
}

// Quoted digits keep all 64 bits: a JSON reader that holds numbers as doubles is exact only up to
// 2^53, far below the 2^64 - 1 tried here.
TEST(TelemetryJson, SeedIsUnsignedDecimalText) {
  GameSession record;
  record.seed = std::numeric_limits<std::uint64_t>::max();
  EXPECT_NE(ToInsertDocument(record).find(R"("seed":"18446744073709551615"})"), std::string::npos);
  record.seed = 1000;
  EXPECT_NE(ToInsertDocument(record).find(R"("seed":"1000"})"), std::string::npos);
}

TEST(TelemetryJson, GameInfoEscapesText) {
  GameInfoEvent record;
  record.eventInfo = FixedHeader(EventType::GameInfo);
  record.data = "line one\nsaid \"no\"\t\\ / \x01 \xc3\xa4";
  EXPECT_EQ(ToInsertDocument(record), R"([{"eventInfo":)" + Header("GameInfo") +
                                          R"(,"data":"line one\nsaid \"no\"\t\\ / \u0001 )"
                                          "\xc3\xa4\"}]");
}

TEST(TelemetryJson, EventTypeNames) {
  EXPECT_EQ(EventTypeToString(EventType::HardwareInfo), "HardwareInfo");
  EXPECT_EQ(EventTypeToString(EventType::GameSession), "GameSession");
  EXPECT_EQ(EventTypeToString(EventType::GameInfo), "GameInfo");
  // Values outside the enum give an empty name, not an error, and the document keeps its eventType
  // member with "" as the value.
  EXPECT_EQ(EventTypeToString(static_cast<EventType>(3)), "");
  EXPECT_EQ(EventTypeToString(static_cast<EventType>(-1)), "");

  GameInfoEvent record;
  record.eventInfo = FixedHeader(static_cast<EventType>(9));
  EXPECT_NE(ToInsertDocument(record).find(R"("eventType":"")"), std::string::npos);
}

TEST(TelemetryJson, NonFiniteNumbersBecomeNullAndTheTextStaysValid) {
  GameSession record;
  record.eventInfo = FixedHeader(EventType::GameSession);
  record.positions = {{std::nanf(""), 1.0f, 2.0f}};
  record.health = {std::numeric_limits<float>::infinity(), 5.0f};
  record.dps = {-std::numeric_limits<float>::infinity()};
  record.runDuration = std::nanf("");
  std::string text = ToInsertDocument(record);

  rapidjson::Document parsed;
  parsed.Parse(text.c_str());
  // Stops the test on a parse error, because parsed[0] needs a valid array. JSON has no NaN or
  // infinity, so a bare nan in the text would fail here.
  ASSERT_FALSE(parsed.HasParseError()) << text;
  const auto& run = parsed[0];
  EXPECT_TRUE(run["positions"][0]["x"].IsNull());
  EXPECT_EQ(run["positions"][0]["y"].GetDouble(), 1.0);
  EXPECT_TRUE(run["health"][0].IsNull());
  EXPECT_EQ(run["health"][1].GetDouble(), 5.0);
  EXPECT_TRUE(run["dps"][0].IsNull());
  EXPECT_TRUE(run["runDuration"].IsNull());
  EXPECT_EQ(run["seed"].GetString(), std::string("0"));  // the text goes on to the end
}

TEST(TelemetryHeader, NewHeadersShareOneUserIdAndHaveTheirOwnEventIds) {
  std::string stored;
  int writes = 0;
  // The store starts empty, so the first header creates an id and writes it; a single write shows
  // that the second header reused it. The lambdas refer to locals, so the access must be cleared
  // before the test returns.
  SetUserIdAccess([&] { return stored; },
                  [&](const std::string& id) {
                    stored = id;
                    ++writes;
                  });
  // Read on both sides of the constructors, since the second may change while they run and an
  // equality check would then fail.
  std::int64_t before = SecondsSinceEpoch();
  EventInfo first(EventType::GameInfo);
  EventInfo second(EventType::HardwareInfo);
  std::int64_t after = SecondsSinceEpoch();

  EXPECT_EQ(writes, 1);
  EXPECT_EQ(stored.size(), 36u);
  EXPECT_EQ(first.userUuid, stored);
  EXPECT_EQ(second.userUuid, stored);
  EXPECT_NE(first.eventId, second.eventId);
  EXPECT_EQ(first.eventId.size(), 36u);
  EXPECT_EQ(first.eventType, EventType::GameInfo);
  EXPECT_EQ(second.eventType, EventType::HardwareInfo);
  EXPECT_GE(first.timestamp, before);
  EXPECT_LE(first.timestamp, after);
  EXPECT_EQ(first.build, config::GetVersionString());
  EXPECT_EQ(first.platform, config::GetPlatformInfo().windowsVersion);
  SetUserIdAccess(nullptr, nullptr);
}

TEST(TelemetryHeader, StoredUserIdIsKept) {
  int writes = 0;
  SetUserIdAccess([] { return std::string("stored-id"); }, [&](const std::string&) { ++writes; });
  // kNewRecord asks for a filled header, where a plain GameSession has an empty one. A stored id
  // that is not empty is taken as it is, even at 9 characters, and not written back.
  GameSession run(kNewRecord);
  EXPECT_EQ(run.eventInfo.userUuid, "stored-id");
  EXPECT_EQ(run.eventInfo.eventType, EventType::GameSession);
  EXPECT_TRUE(run.enemysKilled.empty());
  EXPECT_EQ(writes, 0);
  SetUserIdAccess(nullptr, nullptr);
}

TEST(TelemetryHeader, EmptyRecordsHaveEmptyHeaders) {
  GameInfoEvent record;
  // An empty header still carries a real type, HardwareInfo, so the type cannot tell it from a
  // filled one; the zero timestamp and empty event id can.
  EXPECT_EQ(record.eventInfo.eventType, EventType::HardwareInfo);
  EXPECT_EQ(record.eventInfo.timestamp, 0);
  EXPECT_TRUE(record.eventInfo.eventId.empty());
  EXPECT_EQ(CurrentGameSession.eventInfo.timestamp, 0);
  EXPECT_TRUE(CurrentGameSession.positions.empty());
}

}  // namespace
}  // namespace vantorq::telemetry
