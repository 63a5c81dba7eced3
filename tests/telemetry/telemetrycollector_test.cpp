/*
 * Drives a TelemetryCollector against a loopback HTTP server and checks three traces: the inserts
 * the server received, the file of unsent records and the captured log. A typical test plants a
 * file or pushes records, calls Start_, waits for a log line or request that proves the send
 * thread got far enough, and calls Shutdown_ before it looks at the file. The waiting matters
 * because sending runs on its own thread. The collector reads the file when constructed, so
 * planted records must be written before that.
 */
#include "telemetry/telemetrycollector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "logcapture.h"
#include "loopbackhttpserver.h"
#include "telemetry/telemetryjson.h"
#include "telemetrytesthelpers.h"

namespace vantorq::telemetry {
namespace {

using namespace std::chrono_literals;
using telemetry::test::Inflate;
using telemetry::test::InitReply;
using telemetry::test::SettingsFor;
using vantorq::test::HttpReply;
using vantorq::test::LogCapture;
using vantorq::test::LoopbackHttpServer;
using vantorq::test::TempWorkdir;

// An upper bound for slow machines, not a delay: the waits return as soon as their condition
// holds.
constexpr auto kWait = 20s;

// The age is in seconds and is taken off the current time, so Info("a", 3600) was made an hour ago
// with the id "id-a". The text also becomes the data field, by which the tests recognise the
// record later.
TelemetryRecord Info(const std::string& text, std::int64_t age = 0) {
  data::GameInfoEvent record;
  record.eventInfo.eventType = data::EventType::GameInfo;
  record.eventInfo.timestamp = data::SecondsSinceEpoch() - age;
  record.eventInfo.eventId = "id-" + text;
  record.data = text;
  return record;
}

// Works for GameInfoEvent records only; std::get throws on another kind, which fails the test.
std::string DataOf(const TelemetryRecord& record) {
  return std::get<data::GameInfoEvent>(record).data;
}

std::vector<std::string> FileTexts() {
  std::vector<std::string> texts;
  for (const auto& record : ReadRecordsFile(UnsentFilePath())) texts.push_back(DataOf(record));
  return texts;
}

// The "data" texts of every insert the server received, in order.
std::vector<std::string> InsertedTexts(const LoopbackHttpServer& server) {
  std::vector<std::string> texts;
  for (const auto& request : server.RequestsTo("/insert")) {
    std::string json = Inflate(request.body);
    // The marker "data":" is 8 characters long, so start lands on the first character of the
    // value, and the text runs to the next quote. Texts used with this helper must therefore
    // contain no quotes or escapes.
    auto start = json.find(R"("data":")") + 8;
    texts.push_back(json.substr(start, json.find('"', start) - start));
  }
  return texts;
}

// Polls every 5 ms, so the predicate runs many times and should only observe. It runs on the
// test's thread while the collector works on its own.
template <typename Predicate>
bool WaitFor(Predicate predicate, std::chrono::milliseconds timeout = kWait) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look after the deadline catches a condition that came true during the final sleep.
  return predicate();
}

// Records the sender has finished with, as its log lines tell.
std::size_t Finished(const LogCapture& log) {
  // Tests wait for this and not for the server's request count, because a request that has arrived
  // says nothing yet about whether the collector has handled the answer. The count grows until the
  // log is cleared, so a test with two exchanges waits for the total of both.
  return log.Count("[telemetry] successfully pushed event") +
         log.Count("[telemetry] unable to push event:");
}

// Gives each test a fresh folder and a fresh log capture, with telemetry switched on.
class TelemetryCollectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switches are global to the process and some tests turn this one on, so it is reset
    // before each test.
    config::commandLineSwitches[config::option::kDisableTelemetry] = false;
    std::filesystem::create_directories("tmp");
  }
  // Plants the file as an earlier run would leave it, with records stamped now and therefore far
  // from the age limit. Call it before constructing the collector.
  void WriteHeld(const std::vector<std::string>& texts) {
    std::vector<TelemetryRecord> records;
    for (const auto& text : texts) records.push_back(Info(text));
    WriteRecordsFile(UnsentFilePath(), records);
  }

  TempWorkdir dir_;
  LogCapture log_;
};

TEST_F(TelemetryCollectorTest, NoFileLoadsNothingQuietly) {
  TelemetryCollector collector(UnsentFilePath());
  EXPECT_FALSE(log_.Contains("unsend"));
  collector.Shutdown_();
  EXPECT_FALSE(std::filesystem::exists(UnsentFilePath()));
}

// Held records (from the file) go first, then new ones; what each answer
// does to a record, and what the next start finds in the file.
TEST_F(TelemetryCollectorTest, WhatEachAnswerDoesToTheRecord) {
  // One row is one run: what lies in the file, the status the server gives to inserts, and the
  // results. The length of inserted is also the number of records the test waits for, so a row
  // must list every attempt, failed ones included.
  struct Case {
    std::string name;
    std::vector<std::string> held;
    int status;
    std::int64_t age;  // of the new record
    bool withNew;
    std::vector<std::string> inserted;
    std::vector<std::string> kept;  // in the file afterwards; empty: no file
  };
  // The rows pin two rules. A 200 or 400 ends a record's life, while a 5xx keeps it if it is
  // younger than 604800 seconds, which is seven days. An age of exactly 604800 is already too old;
  // the row just below the limit leaves an hour of room, so the time the test takes cannot push it
  // over.
  const std::vector<Case> cases = {
      {"accepted", {}, 200, 0, true, {"record"}, {}},
      {"refused", {}, 400, 0, true, {"record"}, {}},
      {"server error", {}, 500, 0, true, {"record"}, {"record"}},
      {"unavailable", {}, 503, 0, true, {"record"}, {"record"}},
      {"server error, almost a week old", {}, 500, 604800 - 3600, true, {"record"}, {"record"}},
      {"server error, a week old", {}, 500, 604800, true, {"record"}, {}},
      {"server error, older", {}, 500, 604800 * 2, true, {"record"}, {}},
      {"held records go first and leave the file once delivered",
       {"held-0", "held-1", "held-2"},
       200,
       0,
       true,
       {"held-0", "held-1", "held-2", "record"},
       {}},
      {"held records delivered without new ones", {"held"}, 200, 0, false, {"held"}, {}},
      {"a held record failing again is not duplicated",
       {"held"},
       500,
       0,
       false,
       {"held"},
       {"held"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(UnsentFilePath());
    if (!c.held.empty()) WriteHeld(c.held);
    // Starts the count of finished records at zero for this row; lines from the row before would
    // satisfy the wait too early.
    log_.Clear();
    LoopbackHttpServer server;
    server.Script("/init", {InitReply()});
    server.Script("/insert", {{c.status, "", false}});
    {
      TelemetryCollector collector(UnsentFilePath());
      EXPECT_EQ(
          log_.Contains("[telemetry] loaded " + std::to_string(c.held.size()) + " unsend items"),
          !c.held.empty());
      // Pushed before the start, so both held and new records are waiting when the send thread
      // begins, and the order of the inserts is fixed.
      if (c.withNew) collector.Push(Info("record", c.age));
      collector.Start_(SettingsFor(server.BaseUrl()));
      // Shutting down earlier could cut off a record still being sent, and the row would then see
      // a kept record instead of the server's answer.
      ASSERT_TRUE(WaitFor([&] { return Finished(log_) == c.inserted.size(); }));
      collector.Shutdown_();
    }
    EXPECT_EQ(InsertedTexts(server), c.inserted);
    if (!c.kept.empty()) {
      EXPECT_EQ(FileTexts(), c.kept);
    } else {
      EXPECT_FALSE(std::filesystem::exists(UnsentFilePath()));
    }
    // The next start loads what was kept, and nothing else.
    log_.Clear();
    // A second collector on the same file stands for the next run; its load message appears only
    // if there was something to load.
    TelemetryCollector next(UnsentFilePath());
    EXPECT_EQ(log_.Contains("loaded"), !c.kept.empty());
    next.Shutdown_();
  }
}

TEST_F(TelemetryCollectorTest, UnreachableServerKeepsHeldAndNewRecords) {
  WriteHeld({"held-0", "held-1"});
  vantorq::test::RefusingPort port;
  TelemetryCollector collector(UnsentFilePath());
  collector.Start_(SettingsFor(port.BaseUrl()));
  // The send thread may give up before or after this push; the record has to be kept either way.
  collector.Push(Info("new"));
  ASSERT_TRUE(WaitFor([&] {
    return log_.Contains("[telemetry] unable to initialize sender, stopping send thread");
  }));
  collector.Shutdown_();
  // Records from the file stay ahead of the new one, so repeated failed runs keep the order in
  // which they were gathered.
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"held-0", "held-1", "new"}));
}

TEST_F(TelemetryCollectorTest, RefusedInitKeepsRecords) {
  LoopbackHttpServer server;
  server.Script("/init", {{500, "", false}});
  TelemetryCollector collector(UnsentFilePath());
  collector.Start_(SettingsFor(server.BaseUrl()));
  collector.Push(Info("a"));
  // Waits for the init request, so the refusal is really exercised and not skipped by a quick
  // shutdown.
  ASSERT_TRUE(server.WaitForRequests(1, kWait));
  collector.Shutdown_();
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(server.RequestsTo("/insert").empty());
}

TEST_F(TelemetryCollectorTest, DisableSwitchDropsRecordsAndLeavesTheFileAlone) {
  WriteHeld({"held"});
  std::string before = dir_.ReadFile(UnsentFilePath());
  // Set after the file is planted and before the collector exists, so construction, start, push
  // and shutdown all run with the switch on.
  config::commandLineSwitches[config::option::kDisableTelemetry] = true;
  LoopbackHttpServer server;
  server.Script("/init", {InitReply()});
  {
    TelemetryCollector collector(UnsentFilePath());
    collector.Start_(SettingsFor(server.BaseUrl()));
    EXPECT_TRUE(log_.Contains("[telemetry] disabled"));
    collector.Push(Info("dropped"));
    collector.Shutdown_();
  }
  // Compared after the collector is destroyed, so a write from its destructor would show too.
  EXPECT_EQ(dir_.ReadFile(UnsentFilePath()), before);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(log_.Contains("send thread started"));
}

TEST_F(TelemetryCollectorTest, WithoutAServerNothingIsSentAndRecordsAreKept) {
  LoopbackHttpServer server;
  server.Script("/init", {InitReply()});
  // Each case takes working settings and clears one of the two values, which shows that either one
  // missing is enough to stop sending. The server is up and scripted, so a stray request would be
  // recorded and fail the last check.
  std::vector<std::pair<std::string, TelemetrySettings>> cases;
  auto noAddress = SettingsFor(server.BaseUrl());
  noAddress.baseAddress.clear();
  cases.emplace_back("no address", noAddress);
  auto noKey = SettingsFor(server.BaseUrl());
  noKey.authorizationKey.clear();
  cases.emplace_back("no key", noKey);

  for (const auto& [name, settings] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::remove(UnsentFilePath());
    log_.Clear();
    TelemetryCollector collector(UnsentFilePath());
    collector.Start_(settings);
    collector.Push(Info(name));
    // The send thread decides at its start; past that point it sends nothing.
    ASSERT_TRUE(WaitFor([&] { return log_.Contains("[telemetry] no telemetry server set"); }));
    collector.Shutdown_();
    EXPECT_EQ(FileTexts(), (std::vector<std::string>{name}));
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TelemetryCollectorTest, ShutdownWithNothingNewLeavesTheFileUntouched) {
  WriteHeld({"held"});
  // Equal content alone would not reveal a rewrite with the same bytes, so the modification time
  // is compared as well.
  auto before = std::filesystem::last_write_time(UnsentFilePath());
  std::string content = dir_.ReadFile(UnsentFilePath());
  TelemetryCollector collector(UnsentFilePath());
  auto settings = SettingsFor("");
  collector.Start_(settings);  // no server: the thread ends at once
  collector.Shutdown_();
  EXPECT_EQ(std::filesystem::last_write_time(UnsentFilePath()), before);
  EXPECT_EQ(dir_.ReadFile(UnsentFilePath()), content);
  EXPECT_FALSE(log_.Contains("[telemetry] saving"));
}

TEST_F(TelemetryCollectorTest, SilentServerDoesNotHoldUpShutdown) {
  struct Case {
    std::string name;
    bool initStalls;
  };
  for (const Case& c : {Case{"init", true}, Case{"insert", false}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(UnsentFilePath());
    LoopbackHttpServer server;
    // The third field of a reply set to true makes the server take the request and stay silent.
    // The first case hangs in init, the second gets past it and hangs in insert.
    server.Script("/init", {c.initStalls ? HttpReply{200, "", true} : InitReply()});
    server.Script("/insert", {{200, "", true}});
    auto settings = SettingsFor(server.BaseUrl());
    settings.connectTimeout = 60s;
    settings.transferTimeout = 60s;  // longer than any test bound: shutdown must cut it short
    TelemetryCollector collector(UnsentFilePath());
    collector.Start_(settings);
    collector.Push(Info("stuck"));
    // Init alone is one request, init and insert are two. Waiting for the stalled one makes sure
    // the shutdown meets a transfer in progress.
    ASSERT_TRUE(server.WaitForRequests(c.initStalls ? 1 : 2, kWait));
    auto start = std::chrono::steady_clock::now();
    collector.Shutdown_();
    // Far below the 60 second timeouts set above, so passing means the transfer was interrupted
    // and did not simply run out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    // A record whose answer never came counts as unsent and must survive.
    EXPECT_EQ(FileTexts(), (std::vector<std::string>{"stuck"}));
  }
}

TEST_F(TelemetryCollectorTest, DamagedFileIsDeletedAndTheRunStartsEmpty) {
  dir_.WriteFile(UnsentFilePath(), "22 serialization::archive 16 0 0 99999999999 0 garbage");
  TelemetryCollector collector(UnsentFilePath());
  auto warnings = log_.AtLevel(logging::kWarn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "[telemetry] unable to load unsend telemetry data");
  EXPECT_FALSE(std::filesystem::exists(UnsentFilePath()));
  // The damaged file is removed outright; no renamed copy may stay behind.
  EXPECT_FALSE(std::filesystem::exists("tmp/unsend_telemetry.txt.corrupt"));

  // The same collector must still work after the failed load: it takes a record and writes a
  // readable file.
  collector.Push(Info("fresh"));
  collector.Shutdown_();
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"fresh"}));
}

TEST_F(TelemetryCollectorTest, RestartRunsASecondExchangeAndSavesFailuresOfBoth) {
  LoopbackHttpServer server;
  server.Script("/init", {InitReply()});
  server.Script("/insert", {{500, "", false}});
  TelemetryCollector collector(UnsentFilePath());
  collector.Start_(SettingsFor(server.BaseUrl()));
  collector.Push(Info("first"));
  ASSERT_TRUE(WaitFor([&] { return Finished(log_) == 1; }));
  collector.Shutdown_();
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"first"}));

  collector.Start_(SettingsFor(server.BaseUrl()));
  collector.Push(Info("second"));
  // The log is not cleared between the two exchanges, so 2 means one record from each.
  ASSERT_TRUE(WaitFor([&] { return Finished(log_) == 2; }));
  collector.Shutdown_();
  EXPECT_EQ(server.RequestsTo("/init").size(), 2u);
  // The first record failed in the first exchange and is not sent again by the second start of the
  // same collector, though the file still holds it. Only a record that was never tried goes out
  // after a restart, as the stop and start test below shows.
  EXPECT_EQ(InsertedTexts(server), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(TelemetryCollectorTest, StartTakesSettingsFromItsSourceEachTime) {
  LoopbackHttpServer server;
  server.Script("/init", {InitReply()});
  bool allowed = false;
  TelemetryCollector collector(UnsentFilePath());
  // The lambda captures the flag by reference, so changing it below alters what the next Start_
  // gets without setting the source again.
  collector.SetSettingsSource([&] {
    auto settings = SettingsFor(server.BaseUrl());
    settings.allowTelemetry = allowed;
    return settings;
  });
  collector.Start_();
  collector.Shutdown_();
  EXPECT_TRUE(server.Requests().empty());

  allowed = true;
  collector.Start_();
  // No record was pushed: the init exchange happens at the start and does not wait for something
  // to send.
  EXPECT_TRUE(server.WaitForRequests(1, kWait));
  collector.Shutdown_();
  EXPECT_EQ(server.RequestsTo("/init").size(), 1u);
}

// The options start and stop telemetry at every save, as often as the page
// saves: the lines of the starts and stops and of the send threads are held
// to a few each ten seconds, and the counts held back are told at the end.
TEST_F(TelemetryCollectorTest, StartsAndStopsAgainAndAgainLogAFewLines) {
  vantorq::test::RefusingPort port;
  const struct {
    const char* what;
    bool disabled;
    TelemetrySettings settings;
    // Lines that must each appear at least once, word for word; others may appear beside them.
    std::vector<std::string> lines;
  } cases[] = {
      {"without a server",
       false,
       TelemetrySettings{},
       {"[telemetry] send thread started",
        "[telemetry] no telemetry server set (VANTORQ_TELEMETRY_URL, VANTORQ_TELEMETRY_KEY), "
        "stopping send thread",
        "[telemetry] stopping telemetry"}},
      {"with a server that cannot be reached",
       false,
       SettingsFor(port.BaseUrl()),
       {"[telemetry] unable to initialize sender for endpoint '" + port.BaseUrl() + "'",
        "[telemetry] unable to initialize sender, stopping send thread"}},
      {"disabled for the run", true, TelemetrySettings{}, {"[telemetry] disabled"}},
  };
  constexpr int kRounds = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    config::commandLineSwitches[config::option::kDisableTelemetry] = c.disabled;
    log_.Clear();
    const auto start = std::chrono::steady_clock::now();
    {
      TelemetryCollector collector(UnsentFilePath());
      for (int i = 0; i < kRounds; ++i) {
        collector.Start_(c.settings);
        collector.Shutdown_();
      }
      // Called after the last shutdown, so the summary of suppressed lines comes last in the log,
      // where the final check looks for it.
      collector.ReportHeldBackLines();
    }
    std::vector<std::string> lines;
    for (const auto& record : log_.Records()) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test
      // that drops lines of other parts.
      if (record.message.rfind("[telemetry] ", 0) == 0) lines.push_back(record.message);
    }
    for (const auto& line : c.lines) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    // Dividing durations gives a whole number, so the started ten-second periods are counted: a
    // run of 4 s has 1 and may log 22 lines, one of 25 s has 1 + 2 = 3 and may log 66.
    const auto periods = 1 + (std::chrono::steady_clock::now() - start) / 10s;
    EXPECT_LE(lines.size(), static_cast<std::size_t>(periods * 22));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" not logged"), std::string::npos) << lines.back();
  }
}

TEST_F(TelemetryCollectorTest, PushesFromManyThreadsAreAllDelivered) {
  LoopbackHttpServer server;
  server.Script("/init", {InitReply()});
  server.Script("/insert", {{200, "", false}});
  TelemetryCollector collector(UnsentFilePath());
  collector.Start_(SettingsFor(server.BaseUrl()));
  constexpr int kThreads = 4;
  constexpr int kEach = 10;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&collector, t] {
      // Thread t uses the texts t * 100 to t * 100 + 9, so 0 to 9, 100 to 109 and so on. All 40
      // differ as long as kEach stays at 100 or below.
      for (int i = 0; i < kEach; ++i) collector.Push(Info(std::to_string(t * 100 + i)));
    });
  }
  // The threads hold a reference to the collector and must end before it shuts down; a std::thread
  // destroyed while joinable would also end the program.
  for (auto& producer : producers) producer.join();
  ASSERT_TRUE(WaitFor([&] { return Finished(log_) == kThreads * kEach; }));
  collector.Shutdown_();
  auto texts = InsertedTexts(server);
  // The threads interleave freely, so the order of arrival is not fixed. Sorting puts repeated
  // texts side by side, which std::unique needs to find them; it returns the end only if there are
  // none.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_FALSE(std::filesystem::exists(UnsentFilePath()));
}

}  // namespace
}  // namespace vantorq::telemetry

namespace vantorq::telemetry {
namespace {

// The player's choice covers the time it was made: nothing gathered while
// telemetry is not allowed is kept or sent later; earlier runs' records stay.
TEST_F(TelemetryCollectorTest, NothingIsGatheredWhileTelemetryIsNotAllowed) {
  WriteHeld({"earlier"});
  LoopbackHttpServer server;
  server.Script("/init", {InitReply()});
  server.Script("/insert", {{200, "", false}});
  auto notAllowed = SettingsFor(server.BaseUrl());
  notAllowed.allowTelemetry = false;
  TelemetryCollector collector(UnsentFilePath());
  // At this point the collector has not been told the player's choice. The start that follows with
  // telemetry not allowed must discard this record as well.
  collector.Push(Info("before the choice"));
  collector.Start_(notAllowed);
  collector.Push(Info("while not allowed"));
  collector.Shutdown_();
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"earlier"}));

  collector.Start_(SettingsFor(server.BaseUrl()));
  collector.Push(Info("allowed"));
  // Two records are expected: the one from the earlier run and the one pushed after permission was
  // given. A leaked one would show up in the list below.
  ASSERT_TRUE(WaitFor([&] { return Finished(log_) == 2; }));
  collector.Shutdown_();
  EXPECT_EQ(InsertedTexts(server), (std::vector<std::string>{"earlier", "allowed"}));
  EXPECT_FALSE(std::filesystem::exists(UnsentFilePath()));
}

// A stop saves the queue to the file; the next start takes those records
// back, so the save after it neither drops nor repeats them.
TEST_F(TelemetryCollectorTest, AStopAndStartLosesNoRecord) {
  TelemetryCollector collector(UnsentFilePath());
  collector.Start_(SettingsFor(""));  // no server: the records wait
  collector.Push(Info("A"));
  collector.Shutdown_();
  collector.Start_(SettingsFor(""));
  collector.Push(Info("B"));
  collector.Shutdown_();
  // The second save must hold both: without A the restart would have lost it, and with A twice the
  // queue and the file would have been added together.
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"A", "B"}));

  LoopbackHttpServer server;
  server.Script("/init", {InitReply()});
  server.Script("/insert", {{200, "", false}});
  collector.Start_(SettingsFor(server.BaseUrl()));
  // Nothing was pushed since the last start, so both records come from the earlier stops. They
  // were never tried, which is why this start sends them.
  ASSERT_TRUE(WaitFor([&] { return Finished(log_) == 2; }));
  collector.Shutdown_();
  EXPECT_EQ(InsertedTexts(server), (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(std::filesystem::exists(UnsentFilePath()));
}

// Records load in file order, however old (the week applies to failed sends
// only), and past the bound the first in the file give way.
TEST_F(TelemetryCollectorTest, LoadingKeepsFileOrderAndTheFileIsBounded) {
  // The first record is 691200 seconds old, past the week of 604800 that would drop it after a
  // failed send.
  WriteRecordsFile(UnsentFilePath(), {Info("old", 8 * 24 * 3600), Info("recent", 3600)});
  {
    TelemetryCollector collector(UnsentFilePath());
    // The collector is never started here: pushing and shutting down is enough to save, without a
    // send thread.
    collector.Push(Info("new"));
    collector.Shutdown_();
  }
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"old", "recent", "new"}));

  // One record past the bound: only the first in the file gives way.
  std::vector<TelemetryRecord> records{Info("first"), Info("second")};
  // Two records before the loop, kMaxUnsentRecords - 2 in it and one after make kMaxUnsentRecords
  // + 1, exactly one too many.
  for (std::size_t i = 0; i < kMaxUnsentRecords - 2; ++i)
    records.push_back(Info(std::to_string(i), 60));
  // The oldest by time stands last in the file and must stay, which shows that position and not
  // age decides what is dropped.
  records.push_back(Info("last", 8 * 24 * 3600));
  WriteRecordsFile(UnsentFilePath(), records);
  {
    TelemetryCollector collector(UnsentFilePath());
    collector.Shutdown_();
  }
  auto texts = FileTexts();
  ASSERT_EQ(texts.size(), kMaxUnsentRecords);
  EXPECT_EQ(texts.front(), "second");
  EXPECT_EQ(texts.back(), "last");
}

// The writer keeps the reader's size bound: the newest records that fit are
// saved, and the next start can read them.
TEST_F(TelemetryCollectorTest, TheSavedFileNeverExceedsWhatTheReaderAccepts) {
  // Each text is a little over a third of the size limit, so two records fit and three cannot. The
  // extra 1024 bytes also outweigh what the division by 3 rounds off.
  const std::string big(kMaxUnsentFileSize / 3 + 1024, 'x');
  TelemetryCollector collector(UnsentFilePath());
  for (const char* name : {"a", "b", "c"}) {
    data::GameInfoEvent record;
    record.eventInfo.eventType = data::EventType::GameInfo;
    record.eventInfo.timestamp = data::SecondsSinceEpoch();
    record.data = name + big;
    collector.Push(record);
  }
  collector.Shutdown_();
  EXPECT_LE(std::filesystem::file_size(UnsentFilePath()), kMaxUnsentFileSize);
  auto kept = ReadRecordsFile(UnsentFilePath());
  // The record pushed first is the one given up; the two newer ones keep their order. Their first
  // letters are enough to tell them apart, as the rest is the same filler.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(DataOf(kept[0]).substr(0, 1), "b");
  EXPECT_EQ(DataOf(kept[1]).substr(0, 1), "c");
}

// A failed save is logged once by the shutdown step; destroying the
// collector afterwards does not try again.
TEST_F(TelemetryCollectorTest, AFailedSaveIsLoggedAndNotRetriedByTheDestructor) {
  // SetUp made this folder; it has to go before a plain file can take its name. With a file there,
  // nothing can be created below that path.
  std::filesystem::remove_all("tmp");
  dir_.WriteFile("tmp", "a file where the folder should be");
  {
    TelemetryCollector collector(UnsentFilePath());
    collector.Push(Info("kept in memory"));
    collector.Shutdown_();
    EXPECT_EQ(log_.Count("[telemetry] unable to save unsend telemetry data"), 1u);
  }
  // Counted after the block, so a second attempt by the destructor would raise the number to 2.
  // The message must come at debug level, and the last check makes sure no warning is logged with
  // it.
  const auto debug = log_.AtLevel(logging::kDebug);
  EXPECT_EQ(std::count_if(debug.begin(), debug.end(),
                          [](const auto& r) {
                            return r.message == "[telemetry] unable to save unsend telemetry data";
                          }),
            1);
  EXPECT_TRUE(log_.AtLevel(logging::kWarn).empty());
}

}  // namespace
}  // namespace vantorq::telemetry
