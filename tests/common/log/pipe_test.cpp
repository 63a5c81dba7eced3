#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <log4cplus/logger.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "common/ipcpipe/namedpipeserver.h"
#include "common/log/log.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "logcapture.h"

namespace vantorq::util {
namespace {

// Each test gets its own runtime folder, so pipes never collide.
class PipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    oldRuntime_ = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
  }
  void TearDown() override {
    log4cplus::Logger::getRoot().removeAllAppenders();
    if (oldRuntime_.empty())
      ::unsetenv("XDG_RUNTIME_DIR");
    else
      ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
  }

  // Reads until the text holds `count` terminators or nothing more comes.
  static std::string ReadRecords(int fd, std::size_t count) {
    std::string text;
    auto records = [&] {
      std::size_t n = 0;
      for (auto at = text.find("#$#(#()"); at != std::string::npos;
           at = text.find("#$#(#()", at + 1))
        ++n;
      return n;
    };
    pollfd waiting{fd, POLLIN, 0};
    while (records() < count && ::poll(&waiting, 1, 5000) == 1) {
      char buffer[4096];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

  test::TempWorkdir dir_;
  std::string oldRuntime_;
};

TEST_F(PipeTest, RecordsReachAReaderFramedByLevelAndTerminator) {
  config::detail::ResetToDefaults(config::LiveConfig);
  config::GetValue("log.file.enabled") = DataValue("false");
  config::GetValue("log.pipe.enabled") = DataValue("true");
  config::GetValue("log.pipe.name") = DataValue("records");
  logging::ConfigureLogging(config::LiveLogValues());
  auto path = NamedPipeServer::PathForName("records");
  EXPECT_EQ(path, (dir_.Path() / "records").string());

  VANTORQ_LOG_INFO("before any reader");  // lost: nobody listens yet
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  VANTORQ_LOG_WARN("first\nsecond");
  VANTORQ_LOG_ERROR("third");
  auto text = ReadRecords(reader, 2);
  ::close(reader);

  EXPECT_EQ(text.find("before any reader"), std::string::npos);
  auto firstEnd = text.find("#$#(#()");
  ASSERT_NE(firstEnd, std::string::npos) << text;
  std::string first = text.substr(0, firstEnd);
  // The lost record was formatted too: the layout numbers what it formats.
  EXPECT_EQ(first.rfind("30000 1    ", 0), 0u) << first;
  EXPECT_NE(first.find("first\n" + std::string(59, ' ') + "> second\n"), std::string::npos);
  std::string second = text.substr(firstEnd + 7);
  EXPECT_EQ(second.rfind("40000 2    ", 0), 0u) << second;
  EXPECT_EQ(second.substr(second.size() - 7), "#$#(#()");
}

// Longer than the pipe's atomic write size: the record is cut to fit, with a
// marker, and the next record is framed as it should be.
TEST_F(PipeTest, AnOverlongRecordIsCutAndNeverArrivesTorn) {
  NamedPipeServer server("long");
  auto path = NamedPipeServer::PathForName("long");
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(server.Write(std::string(10000, 'x'), "20000"));
  ASSERT_TRUE(server.Write("next", "30000"));
  auto text = ReadRecords(reader, 2);
  ::close(reader);
  auto firstEnd = text.find("#$#(#()");
  ASSERT_NE(firstEnd, std::string::npos);
  std::string first = text.substr(0, firstEnd + 7);
  EXPECT_LE(first.size(), static_cast<std::size_t>(PIPE_BUF));
  EXPECT_EQ(first.rfind("20000 xxx", 0), 0u);
  EXPECT_NE(first.find("x [...record cut]#$#(#()"), std::string::npos) << first.substr(4000);
  EXPECT_EQ(text.substr(firstEnd + 7), "30000 next#$#(#()");
}

TEST_F(PipeTest, ASecondServerOfTheSameNameIsRefused) {
  NamedPipeServer first("taken");
  ASSERT_TRUE(first.Valid());
  test::LogCapture capture;
  NamedPipeServer second("taken");
  EXPECT_FALSE(second.Valid());
  EXPECT_TRUE(capture.Contains("unable to create named pipe [error: 17]"));
  EXPECT_FALSE(second.Write("m", "1"));
}

TEST_F(PipeTest, AReaderThatStopsReadingNeverBlocksTheWriter) {
  NamedPipeServer server("slow");
  int reader = ::open(server.Path().c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string message(1000, 'x');
  int delivered = 0, dropped = 0;
  for (int i = 0; i < 2000; ++i) (server.Write(message, "10000") ? delivered : dropped)++;
  EXPECT_GT(delivered, 0);
  EXPECT_GT(dropped, 0);
  // What arrived is whole records only.
  std::string text = ReadRecords(reader, static_cast<std::size_t>(delivered));
  EXPECT_EQ(text.size(), static_cast<std::size_t>(delivered) * (6 + 1000 + 7));
  ::close(reader);
  // Once the reader has gone, records are dropped without harm.
  EXPECT_FALSE(server.Write("after", "10000"));
}

TEST_F(PipeTest, AStaleFifoFromAKilledRunIsReplaced) {
  auto path = NamedPipeServer::PathForName("stale");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // A reader left on the stale FIFO: had the server kept that FIFO, the
  // record would reach this reader.
  int staleReader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(staleReader, 0);
  NamedPipeServer server("stale");
  EXPECT_TRUE(server.Valid());
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(server.Write("fresh", "1"));
  EXPECT_EQ(ReadRecords(reader, 1), "1 fresh#$#(#()");
  char byte = 0;
  EXPECT_LE(::read(staleReader, &byte, 1), 0);
  ::close(reader);
  ::close(staleReader);
}

}  // namespace
}  // namespace vantorq::util
