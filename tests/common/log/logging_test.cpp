/*
 * Runs the logging set-up against the live configuration and checks which outputs end up on the
 * root logger and which records reach them. A test stores its settings as text, lets the set-up
 * read them and attach outputs, logs through the macros, then reads the result back from the log
 * file, a redirected std::cout, a log capture or a loopback socket. The root logger, the live
 * configuration and std::cout are shared by the whole process, so tests must put them back. Where
 * std::cout is redirected, the outputs are removed before its buffer is restored.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <regex>

#include "common/log/log.h"
#include "common/platform/paths.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "logcapture.h"

namespace vantorq::logging {
namespace {

std::vector<std::string> OutputNames() {
  std::vector<std::string> names;
  for (auto& appender : log4cplus::Logger::getRoot().getAllAppenders()) {
    names.push_back(appender->getName());
  }
  return names;
}

// Every test starts and ends with a root logger without outputs, and with the
// default configuration in the live store, from which the full set-up reads.
class LoggingSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log4cplus::Logger::getRoot().removeAllAppenders();
    config::detail::ResetToDefaults(config::LiveConfig);
  }
  void TearDown() override {
    log4cplus::Logger::getRoot().removeAllAppenders();
    config::detail::ResetToDefaults(config::LiveConfig);
  }
  // The full set-up as the game runs it, after these keys are given these texts.
  static void Configure(const std::vector<std::pair<std::string, std::string>>& values = {}) {
    // Values go in as plain text and are converted only when the set-up reads them, which lets a
    // test store a text that does not convert.
    for (const auto& [key, text] : values) config::GetValue(key) = DataValue(text);
    ConfigureLogging(config::LiveLogValues());
  }
  // Destroyed with the fixture, after TearDown, so the outputs are already detached when the
  // directory object goes.
  test::TempWorkdir dir_;
};

// Names match by exact case. An unknown name yields 0, the same as "trace", so only the warning
// tells the two apart; a fresh capture for each case keeps the warnings from adding up.
TEST_F(LoggingSetupTest, LevelNames) {
  struct Case {
    const char* name;
    int level;
    bool valid;
  } cases[] = {{"trace", 0, true},    {"debug", 10000, true}, {"info", 20000, true},
               {"warn", 30000, true}, {"error", 40000, true}, {"fatal", 50000, true},
               {"Info", 0, false},    {"INFO", 0, false},     {"", 0, false},
               {"verbose", 0, false}};
  for (const auto& c : cases) {
    test::LogCapture capture;
    EXPECT_EQ(GetLevelForString(c.name), c.level) << c.name;
    auto warnings = capture.AtLevel(kWarn);
    if (c.valid) {
      EXPECT_TRUE(warnings.empty()) << c.name;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << c.name;
      EXPECT_EQ(warnings[0].message, std::string("invalid log level [level: ") + c.name + "]");
    }
  }
}

TEST_F(LoggingSetupTest, DefaultsAttachOnlyTheFileOutput) {
  Configure();
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"file"});
}

// The programs the game starts (the browser's processes, the link opener)
// must not inherit the log file open for writing.
TEST_F(LoggingSetupTest, TheLogFileIsOpenedCloseOnExecAndGetsEveryRecord) {
  Configure();
  VANTORQ_LOG_INFO("a record for the file");
  // The links in /proc/self/fd hold resolved absolute paths, so the log path must be resolved too
  // before comparing. This needs the file to exist, hence after the set-up.
  const auto logFile = std::filesystem::canonical(config::GetLogFilePath());
  int descriptors = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // With an error code, a link that cannot be read gives an empty path and is skipped instead of
    // throwing.
    if (std::filesystem::read_symlink(entry.path(), error) != logFile) continue;
    ++descriptors;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd;
  }
  // Also fails when no descriptor matched, in which case the flag check above would never have
  // run.
  EXPECT_EQ(descriptors, 1);
  // Read while the output is still attached, so the record must have reached the file without
  // waiting for a close.
  EXPECT_NE(test::ReadWholeFile(logFile).find("a record for the file"), std::string::npos);
}

TEST_F(LoggingSetupTest, EverySwitchOffAttachesNothing) {
  Configure({{"log.file.enabled", "false"}});
  EXPECT_TRUE(OutputNames().empty());
  // Nothing to compare here: the call just has to return with no output attached.
  VANTORQ_LOG_ERROR("dropped without an output");
}

TEST_F(LoggingSetupTest, ConsoleThresholdDropsLowerLevels) {
  std::ostringstream captured;
  // Console records land in the local stream from here on. The old buffer must be put back before
  // that stream is destroyed, or std::cout would be left with a dangling pointer.
  auto* old = std::cout.rdbuf(captured.rdbuf());
  Configure({{"log.console.enabled", "true"}, {"log.console.level", "warn"}});
  VANTORQ_LOG_INFO("quiet info");
  VANTORQ_LOG_WARN("loud warning");
  VANTORQ_LOG_FATAL("loud fatal");
  log4cplus::Logger::getRoot().removeAllAppenders();
  std::cout.rdbuf(old);
  auto text = captured.str();
  EXPECT_EQ(text.find("quiet info"), std::string::npos);
  EXPECT_NE(text.find("loud warning"), std::string::npos);
  EXPECT_NE(text.find("loud fatal"), std::string::npos);
  // The file still takes every record.
  auto file = test::ReadWholeFile(config::GetLogFilePath());
  EXPECT_NE(file.find("quiet info"), std::string::npos);
}

TEST_F(LoggingSetupTest, EarlyAndFullSetUpShareOneFileAndRestartTheCounter) {
  auto path = config::GetLogFilePath();
  // The path stays the same from call to call although it is made of a time stamp; that is how
  // both set-ups come to write to one file.
  EXPECT_EQ(path, config::GetLogFilePath());
  EXPECT_TRUE(std::regex_match(path.filename().string(),
                               std::regex(R"(\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.\d{3}\.log)")));
  std::ostringstream console;
  auto* old = std::cout.rdbuf(console.rdbuf());
  InitializeDefaultLogging();
  VANTORQ_LOG_DEBUG("early one");
  VANTORQ_LOG_DEBUG("early two");
  RemoveAllOutputs();
  VANTORQ_LOG_DEBUG("between set-ups");
  Configure();
  VANTORQ_LOG_INFO("full one");
  log4cplus::Logger::getRoot().removeAllAppenders();
  std::cout.rdbuf(old);

  EXPECT_NE(console.str().find("DEBUG - early one\n"), std::string::npos);
  auto file = test::ReadWholeFile(path);
  std::istringstream lines(file);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // Two early records and one full one: the second set-up appends instead of truncating, and the
  // record logged between them went nowhere. The third line starts at 0 again because the full
  // set-up counts afresh.
  ASSERT_EQ(all.size(), 3u) << file;
  EXPECT_EQ(all[0].rfind("0    ", 0), 0u);
  EXPECT_NE(all[0].find(" DEBUG early one"), std::string::npos);
  EXPECT_EQ(all[1].rfind("1    ", 0), 0u);
  EXPECT_EQ(all[2].rfind("0    ", 0), 0u);
  EXPECT_NE(all[2].find(" INFO full one"), std::string::npos);
  EXPECT_EQ(file.find("between set-ups"), std::string::npos);
}

TEST_F(LoggingSetupTest, InvalidFileLevelWarnsAndTakesEverything) {
  std::ostringstream console;
  auto* old = std::cout.rdbuf(console.rdbuf());
  // The console is on so that the warning can be seen. The unknown level becomes 0, so the debug
  // record at 10000 passes the file's threshold.
  Configure({{"log.console.enabled", "true"}, {"log.file.level", "verbose"}});
  VANTORQ_LOG_DEBUG("low record");
  log4cplus::Logger::getRoot().removeAllAppenders();
  std::cout.rdbuf(old);
  EXPECT_NE(console.str().find("invalid log level [level: verbose]"), std::string::npos);
  EXPECT_NE(test::ReadWholeFile(config::GetLogFilePath()).find("low record"), std::string::npos);
}

// Each output is attached before the next switch is read: the warning of a
// value that does not convert reaches the outputs attached before it, and
// only those (the file output comes second).
TEST_F(LoggingSetupTest, AValueThatDoesNotConvertWarnsToTheOutputsAttachedBeforeIt) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> values;
    std::string badText;
    // Whether the warning is expected in the log file, that is, whether the value is read after
    // the file output was attached.
    bool inFile;
  };
  const Case cases[] = {
      {{{"log.console.enabled", "maybe"}}, "maybe", false},
      {{{"log.pipe.enabled", "perhaps"}}, "perhaps", true},
      {{{"log.network.enabled", "sometimes"}}, "sometimes", true},
      {{{"log.network.enabled", "true"},
        {"log.network.host", "127.0.0.1"},
        {"log.network.port", "none"}},
       "none",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.badText);
    // SetUp runs once for the whole test, so without this the keys of one case would still be set
    // in the next.
    config::detail::ResetToDefaults(config::LiveConfig);
    Configure(c.values);
    log4cplus::Logger::getRoot().removeAllAppenders();
    const std::string file = test::ReadWholeFile(config::GetLogFilePath());
    // Each case has its own bad text, so a warning left in the file by an earlier case cannot be
    // taken for this one.
    EXPECT_EQ(file.find("unable to parse datastore value '" + c.badText + "'") != std::string::npos,
              c.inFile)
        << file;
  }
}

TEST_F(LoggingSetupTest, RecordsCarryFileLineAndSignature) {
  test::LogCapture capture;
  VANTORQ_LOG_INFO("where " << 1);
  auto records = capture.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "where 1");
  EXPECT_NE(records[0].file.find("logging_test.cpp"), std::string::npos);
  EXPECT_GT(records[0].line, 0);
  // GoogleTest puts the fixture's name in front of this class name, so the check looks for the
  // tail of the signature.
  EXPECT_NE(records[0].function.find("RecordsCarryFileLineAndSignature_Test::TestBody()"),
            std::string::npos);
}

TEST_F(LoggingSetupTest, NetworkOutputReachesALoopbackListener) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then reads back the number that goes into
  // the configuration.
  address.sin_port = 0;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening before the set-up matters: the system completes the connection in the backlog, so
  // one thread can connect first and accept later.
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  Configure({{"log.file.enabled", "false"},
             {"log.network.enabled", "true"},
             {"log.network.level", "info"},
             {"log.network.host", "127.0.0.1"},
             {"log.network.port", std::to_string(ntohs(address.sin_port))}});
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"network"});

  pollfd waiting{listener, POLLIN, 0};
  // Waits up to 10 seconds, so a connection that never comes fails the test instead of blocking in
  // accept.
  ASSERT_EQ(::poll(&waiting, 1, 10000), 1);
  int peer = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  VANTORQ_LOG_WARN("over the wire");
  std::string received;
  pollfd reading{peer, POLLIN, 0};
  // TCP keeps no record boundaries, so pieces are gathered until the text is complete. A timeout,
  // a closed connection or a read error also ends the loop, and the last check then fails.
  while (received.find("over the wire") == std::string::npos && ::poll(&reading, 1, 10000) == 1) {
    char buffer[1024];
    ssize_t n = ::read(peer, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  log4cplus::Logger::getRoot().removeAllAppenders();
  ::close(peer);
  ::close(listener);
  EXPECT_NE(received.find("over the wire"), std::string::npos);
}

}  // namespace
}  // namespace vantorq::logging
