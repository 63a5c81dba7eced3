/*
 * Checks how the wwise wrapper starts and stops the sound modules, by comparing the calls a
 * recording backend has noted as text. The fixture captures the log and swaps the backend in
 * before a test body calls InitWWise. The failure cases make one module refuse to start, then
 * compare the error, the stops that follow and what is left running. Module values double as
 * indices into the list of start texts, so the two must keep the same order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "logcapture.h"
#include "sound/thinwrapper/wwisewrapper.h"
#include "sound/wwiseplatform.h"
#include "soundtestsupport.h"

namespace vantorq {
namespace {

using soundengine::Module;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Position i holds the text for the Module with value i; the failure test looks its last start up
// that way.
const std::vector<std::string> kAllStarts = {"Start(memory manager)", "Start(stream manager)",
                                             "Start(stream device)",  "Start(sound engine)",
                                             "Start(music engine)",   "Start(authoring link)"};

// Asks the backend for its state instead of reading the calls, so a module without a stop call of
// its own, such as the stream device, is covered too.
bool AnyRunning(const soundengine::RecordingBackend& backend) {
  for (int i = 0; i < soundengine::kModuleCount; ++i) {
    if (backend.IsRunning(static_cast<Module>(i))) return true;
  }
  return false;
}

class WWisePlatformTest : public ::testing::Test {
 protected:
  test::LogCapture log;
  test::ScopedRecordingBackend backend;
};

TEST_F(WWisePlatformTest, InitStartsTheModulesInOrderAndLogsTheVersion) {
  wwise::InitWWise();
  EXPECT_THAT(backend->CallTexts(), ElementsAreArray(kAllStarts));
  auto info = log.AtLevel(logging::kInfo);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].message, "[wwise] Initialized (v2016.2.2)");
}

TEST_F(WWisePlatformTest, TermStopsTheModulesInReverseOrderOnce) {
  wwise::InitWWise();
  // Drops the six starts, so that the exact list below holds stops only.
  backend->ClearCalls();
  wwise::TermWWise();
  EXPECT_THAT(backend->CallTexts(),
              ElementsAre("Stop(authoring link)", "Stop(music engine)", "Stop(sound engine)",
                          "Stop(stream manager)", "Stop(memory manager)"));
  EXPECT_FALSE(AnyRunning(*backend));
  // With the list emptied again, a second TermWWise has to leave it empty: nothing is running, so
  // nothing may be stopped twice.
  backend->ClearCalls();
  wwise::TermWWise();
  EXPECT_TRUE(backend->CallTexts().empty());
}

TEST_F(WWisePlatformTest, TheAuthoringLinkOpensNoSocket) {
  auto countSockets = [] {
    int sockets = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      // The error_code form skips a descriptor whose link cannot be read, where the plain form
      // would throw and end the test.
      std::error_code error;
      auto target = std::filesystem::read_symlink(fd.path(), error);
      if (!error && target.string().rfind("socket:", 0) == 0) ++sockets;
    }
    return sockets;
  };
  // Only the difference counts, since the test program may already hold sockets of its own.
  int before = countSockets();
  wwise::InitWWise();
  EXPECT_TRUE(backend->IsRunning(Module::kAuthoringLink));
  EXPECT_EQ(countSockets(), before);
}

struct FailureCase {
  const char* name;
  Module failing;
  const char* message;
  std::vector<std::string> stops;  // what the failed start-up leaves stopped, in order
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class WWisePlatformFailureTest : public WWisePlatformTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

// The backend is told to refuse one module before InitWWise runs; the exception is checked first,
// then the calls and the log it left behind.
TEST_P(WWisePlatformFailureTest, ThrowsStopsWhatStartedAndDoesNotReportSuccess) {
  const auto& c = GetParam();
  backend->FailStart(c.failing);
  try {
    wwise::InitWWise();
    // FAIL also returns from the test, so the checks after the try block run only when the
    // exception came.
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.GetMessage(), c.message);
    EXPECT_STREQ(e.function, "vantorq::WWisePlatform::Init");
    EXPECT_NE(std::string(e.file).find("sound/wwiseplatform"), std::string::npos);
  }
  auto starts = backend->CallTexts("Start");
  auto failedAt = static_cast<std::size_t>(c.failing);
  // The refused start is recorded as well, hence the one extra: with the sound engine, index 3,
  // four starts are expected and the last is "Start(sound engine)".
  ASSERT_EQ(starts.size(), failedAt + 1);  // nothing is tried after the failure
  EXPECT_EQ(starts.back(), kAllStarts[failedAt]);
  // The refused module is not in the list of stops, only those that started before it, last one
  // first.
  EXPECT_THAT(backend->CallTexts("Stop"), ElementsAreArray(c.stops));
  EXPECT_FALSE(AnyRunning(*backend));
  EXPECT_FALSE(log.Contains("[wwise] Initialized"));
}

INSTANTIATE_TEST_SUITE_P(
    Modules, WWisePlatformFailureTest,
    ::testing::Values(
        FailureCase{
            "MemoryManager", Module::kMemoryManager, "Could not create the memory manager.", {}},
        FailureCase{"StreamManager",
                    Module::kStreamManager,
                    "Could not create the Streaming Manager",
                    {"Stop(memory manager)"}},
        FailureCase{"StreamDevice",
                    Module::kStreamDevice,
                    "Could not create the streaming device and Low-Level I/O system",
                    {"Stop(stream manager)", "Stop(memory manager)"}},
        FailureCase{"SoundEngine",
                    Module::kSoundEngine,
                    "Could not initialize the Sound Engine.",
                    {"Stop(stream manager)", "Stop(memory manager)"}},
        FailureCase{"MusicEngine",
                    Module::kMusicEngine,
                    "Could not initialize the Music Engine.",
                    {"Stop(sound engine)", "Stop(stream manager)", "Stop(memory manager)"}},
        FailureCase{"AuthoringLink",
                    Module::kAuthoringLink,
                    "Could not initialize communication.",
                    {"Stop(music engine)", "Stop(sound engine)", "Stop(stream manager)",
                     "Stop(memory manager)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WWisePlatformTest, ASecondStartFailsWithoutStoppingTheRunningEngine) {
  wwise::InitWWise();
  EXPECT_THROW(wwise::InitWWise(), RuntimeError);
  // No stop may be recorded at all: the failed second call must not clean up modules that the
  // first one started.
  EXPECT_TRUE(backend->CallTexts("Stop").empty());
  EXPECT_TRUE(backend->IsRunning(Module::kSoundEngine));
}

}  // namespace
}  // namespace vantorq
