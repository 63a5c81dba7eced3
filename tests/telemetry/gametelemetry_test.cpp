// The game itself against a loopback telemetry server: with an address and a
// key it posts its hardware record; without them it sends nothing and keeps
// the record in the file of unsent records.

#include <gtest/gtest.h>

#include <filesystem>

#include "childprocess.h"
#include "logcapture.h"
#include "loopbackhttpserver.h"
#include "telemetry/telemetrycollector.h"
#include "telemetrytesthelpers.h"

namespace vantorq {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class GameTelemetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(test::SourceDir() / "assets", dir_.Path() / "assets", fs::copy_options::recursive);
    fs::remove(dir_.Path() / "assets/config/userconfig.json");
    fs::create_directories(dir_.Path() / "run");
  }

  test::ChildResult RunGame(const std::string& url, const std::string& key,
                            const std::string& untilLogContains) {
    test::ChildProcess game(test::BinaryDir() / "bin" / "vantorq", {"--disable-crash-report"});
    game.WorkingDirectory(dir_.Path())
        .Env("XDG_RUNTIME_DIR", (dir_.Path() / "run").string())
        .Env("VANTORQ_TELEMETRY_URL", url)
        .Env("VANTORQ_TELEMETRY_KEY", key);
    return test::RunGameUntilStarted(game, dir_.Path(), 120s, untilLogContains);
  }

  test::TempWorkdir dir_;
};

TEST_F(GameTelemetryTest, AConfiguredServerReceivesTheSignedHardwareRecord) {
  test::LoopbackHttpServer server(120s);
  server.Script("/init", {telemetry::test::InitReply()});
  server.Script("/insert", {{200, "", false}});
  auto result = RunGame(server.BaseUrl(), telemetry::test::kTestKey, "[core] startup complete");
  ASSERT_EQ(result.exitCode, 0) << result.err;

  ASSERT_TRUE(server.WaitForRequests(2, 30s));
  auto inserts = server.RequestsTo("/insert");
  ASSERT_FALSE(inserts.empty());
  const auto& insert = inserts.front();
  EXPECT_EQ(insert.Header("Authorization"), telemetry::test::ExpectedAuthorization(insert.body));
  const std::string json = telemetry::test::Inflate(insert.body);
  EXPECT_NE(json.find(R"("eventType":"HardwareInfo")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("openglVersion":")"), std::string::npos) << json;
  // The key never reaches the log.
  for (const auto& entry : fs::directory_iterator(dir_.Path() / "logs")) {
    EXPECT_EQ(test::ReadWholeFile(entry.path()).find(telemetry::test::kTestKey), std::string::npos);
  }
}

TEST_F(GameTelemetryTest, WithoutAServerNothingIsSentAndTheRecordIsKept) {
  auto result = RunGame("", "", "[core] startup complete");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto kept = telemetry::ReadRecordsFile(dir_.Path() / "tmp" / "unsend_telemetry.txt");
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(std::holds_alternative<telemetry::data::HardwareInfo>(kept.front()));
}

// The file of unsent records cannot be saved (a file stands where "tmp/"
// should be): the shutdown logs it once and the game still ends cleanly.
TEST_F(GameTelemetryTest, AnUnsavableFileIsLoggedAndTheGameEndsCleanly) {
  dir_.WriteFile("tmp", "not a folder");
  auto result = RunGame("", "", "[core] startup complete");
  EXPECT_EQ(result.signal, 0) << result.err;
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string log;
  for (const auto& entry : fs::directory_iterator(dir_.Path() / "logs"))
    log += test::ReadWholeFile(entry.path());
  EXPECT_NE(log.find("[telemetry] unable to save unsend telemetry data"), std::string::npos) << log;
}

}  // namespace
}  // namespace vantorq
