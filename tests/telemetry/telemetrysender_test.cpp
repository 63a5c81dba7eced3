/*
 * Drives TelemetrySender over real HTTP, mostly against a server on loopback that answers each
 * path from a script. A test scripts its replies, calls SendInitEvent, and then looks at the
 * sender's state, the captured log and the requests that arrived. The init exchange has to come
 * first: SendTelemetryEvent sends only once an answer has enabled the sender, and returns 0
 * otherwise. The status is the HTTP status of the last exchange, or -1 when the transfer itself
 * failed. The settings test needs no server and reads environment variables instead.
 */
#include "telemetry/telemetrysender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/log/log.h"
#include "logcapture.h"
#include "loopbackhttpserver.h"
#include "telemetry/telemetryjson.h"
#include "telemetrytesthelpers.h"

namespace vantorq::telemetry {
namespace {

using namespace std::chrono_literals;
using telemetry::test::ExpectedAuthorization;
using telemetry::test::Inflate;
using telemetry::test::InitReply;
using telemetry::test::SettingsFor;
using vantorq::test::HttpReply;
using vantorq::test::HttpRequest;
using vantorq::test::LoopbackHttpServer;

// Fills in a default header by hand; platform, build and user id keep their default values. The
// timestamp comes from the clock, so two calls may give different records.
data::GameInfoEvent SampleRecord() {
  data::GameInfoEvent record;
  record.eventInfo.eventType = data::EventType::GameInfo;
  record.eventInfo.timestamp = data::SecondsSinceEpoch();
  record.eventInfo.eventId = "event-1";
  record.data = "window failed";
  return record;
}

// Checks what init and insert requests have in common. The signature covers the compressed body as
// sent, not the JSON inside it. A 32-byte HMAC is ten groups of 3 bytes plus 2 left over, so its
// Base64 has 11 * 4 = 44 characters and ends in one '='.
void ExpectSignedRequest(const HttpRequest& request, const std::string& path) {
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, path);
  EXPECT_EQ(request.Header("Content-Type"), "application/json");
  EXPECT_EQ(request.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(request.Header("User-Agent"), "libcurl-agent/1.0");
  EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
  std::string authorization = request.Header("Authorization");
  EXPECT_EQ(authorization.size(), 44u);
  EXPECT_EQ(authorization.back(), '=');
  EXPECT_EQ(authorization, ExpectedAuthorization(request.body));
  // Shows that the signature depends on the key and not on the body alone.
  EXPECT_NE(authorization, ExpectedAuthorization(request.body, "another key"));

  // Our three headers, in the order they were given.
  std::vector<std::string> ours;
  // Headers that the HTTP client adds itself, such as User-Agent, are passed over, so only the
  // relative order of these three counts.
  for (const auto& [name, value] : request.headers) {
    if (name == "Content-Type" || name == "Content-Encoding" || name == "Authorization") {
      ours.push_back(name);
    }
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"Content-Type", "Content-Encoding", "Authorization"}));
  // A zlib stream (RFC 1950): deflate method, window header, checked by inflating.
  ASSERT_GE(request.body.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(request.body[0]) & 0x0F, 8);
  // The first two bytes, read as one big-endian number, must divide by 31: 0x78 0x9C is 30876 = 31
  // * 996. The casts matter because a plain char may be signed, which would make 0x9C negative.
  EXPECT_EQ((static_cast<unsigned char>(request.body[0]) * 256 +
             static_cast<unsigned char>(request.body[1])) %
                31,
            0);
}

TEST(TelemetrySender, InitExchangeEnablesWithTheServerTimeOffset) {
  vantorq::test::LogCapture log;
  LoopbackHttpServer server;
  server.Script("/init", {InitReply(true, 5)});
  TelemetrySender sender(SettingsFor(server.BaseUrl()));
  sender.SendInitEvent();

  EXPECT_TRUE(sender.IsEnabled());
  EXPECT_EQ(sender.GetStatus(), 200);
  // The reply's time is fixed when the script is written and compared with the clock later, so a
  // second ticking over in between can turn 5 into 4.
  EXPECT_NEAR(sender.GetTimeOffset(), 5, 1);
  ASSERT_EQ(server.Requests().size(), 1u);
  const auto request = server.Requests()[0];
  ExpectSignedRequest(request, "/init");
  // Init carries no text, yet its body is not empty: it is a complete zlib stream of nothing.
  EXPECT_EQ(Inflate(request.body), "");
  EXPECT_TRUE(log.Contains("[telemetry] sender initialized for endpoint '" + server.BaseUrl() +
                           "' (enabled: 1, time_offset: "));
}

TEST(TelemetrySender, InsertSendsTheRecordAsAnArrayOfOne) {
  LoopbackHttpServer server;
  server.Script("/init", {InitReply()});
  server.Script("/insert", {{200, "", false}});
  TelemetrySender sender(SettingsFor(server.BaseUrl() + "/"));  // a trailing slash is dropped
  sender.SendInitEvent();
  // Kept in a variable because the same record is serialised again below for the comparison.
  TelemetryRecord record = SampleRecord();
  EXPECT_EQ(sender.SendTelemetryEvent(record), 200);

  auto inserts = server.RequestsTo("/insert");
  ASSERT_EQ(inserts.size(), 1u);
  ExpectSignedRequest(inserts[0], "/insert");
  std::string text = Inflate(inserts[0].body);
  EXPECT_EQ(text, ToInsertDocument(record));
  EXPECT_EQ(text.front(), '[');
  EXPECT_NE(text.find(R"("data":"window failed")"), std::string::npos);
}

TEST(TelemetrySender, InsertStatusesAreReturned) {
  struct Case {
    int status;
    std::string body;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {200, "", "[telemetry] successfully pushed event"},
      {400, "bad record", "[telemetry] unable to push event:bad record"},
      {500, "oops", "[telemetry] unable to push event:oops"},
      {503, "", "[telemetry] unable to push event:"},
  };
  // A new log capture for each case keeps a line logged by an earlier case from satisfying this
  // one. HTTP errors come back as plain statuses, and the server's body is appended to the log
  // line right after the colon.
  for (const auto& c : cases) {
    vantorq::test::LogCapture log;
    LoopbackHttpServer server;
    server.Script("/init", {InitReply()});
    server.Script("/insert", {{c.status, c.body, false}});
    TelemetrySender sender(SettingsFor(server.BaseUrl()));
    sender.SendInitEvent();
    EXPECT_EQ(sender.SendTelemetryEvent(SampleRecord()), c.status);
    EXPECT_TRUE(log.Contains(c.logged)) << c.status;
  }
}

TEST(TelemetrySender, InitAnswersThatLeaveTheSenderDisabled) {
  struct Case {
    HttpReply reply;
    std::string logged;  // empty: nothing about the init is logged
  };
  // Built by a function: GCC 12 at -O3 takes braced replies in a table for
  // possibly uninitialised.
  auto reply = [](int status, std::string body) {
    HttpReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
  };
  // Most of these answers have status 200, so it is their content that keeps the sender disabled.
  // The two oversized ones hit different limits: the padded answer exceeds 65536 bytes, while the
  // nested one has 30000 + 30000 = 60000 bytes, fits, and is refused for its depth.
  const Case cases[] = {
      {InitReply(false), "[telemetry] sender initialized"},
      {reply(200, R"({"enabled":true})"), ""},
      {reply(200, R"({"server_ts":1})"), ""},
      {reply(200, R"([true, 1])"), ""},
      {reply(200, R"({"enabled":"true","server_ts":1})"), "(enabled: 0"},
      // A server time that is no integer cannot be read as one.
      {reply(200, R"({"enabled":true,"server_ts":"1"})"), ""},
      {reply(200, R"({"enabled":true,"server_ts":1.5})"), ""},
      {reply(200, "not json"), "[telemetry] unable to handle init response:\n"},
      // A valid answer, but far larger than any the server gives: the
      // transfer is ended, nothing is kept.
      {reply(200, R"({"enabled":true,"server_ts":1,"pad":")" + std::string(70000, 'x') + "\"}"),
       "[telemetry] the server's answer is larger than 65536 bytes; the request is dropped"},
      // Small but deeply nested: refused before anything walks it.
      {reply(200, std::string(30000, '[') + std::string(30000, ']')),
       "arrays and objects nested more than 256 deep"},
      {reply(500, ""), "[telemetry] unable to initialize sender for endpoint '"},
  };
  for (const auto& c : cases) {
    vantorq::test::LogCapture log;
    LoopbackHttpServer server;
    server.Script("/init", {c.reply});
    server.Script("/insert", {{200, "", false}});
    TelemetrySender sender(SettingsFor(server.BaseUrl()));
    sender.SendInitEvent();
    EXPECT_FALSE(sender.IsEnabled()) << c.reply.body;
    // The server would answer 200 on this path, so 0 means that no request was made, which the
    // next check confirms.
    EXPECT_EQ(sender.SendTelemetryEvent(SampleRecord()), 0);
    EXPECT_TRUE(server.RequestsTo("/insert").empty());
    // The capture also spans the insert attempt, so these cases show that skipping a record while
    // disabled logs nothing either.
    if (c.logged.empty()) {
      EXPECT_FALSE(log.Contains("[telemetry]")) << c.reply.body;
    } else {
      EXPECT_TRUE(log.Contains(c.logged)) << c.reply.body;
    }
  }
}

TEST(TelemetrySender, RefusedConnectionGivesMinusOne) {
  vantorq::test::RefusingPort port;
  TelemetrySender sender(SettingsFor(port.BaseUrl()));
  sender.SendInitEvent();
  EXPECT_FALSE(sender.IsEnabled());
  EXPECT_EQ(sender.GetStatus(), -1);
  // Post is called directly, because SendTelemetryEvent would stop at the disabled sender and
  // never try to connect.
  sender.Post(port.BaseUrl() + "/insert", "[]");
  EXPECT_EQ(sender.GetStatus(), -1);
}

TEST(TelemetrySender, SilentServerTimesOut) {
  LoopbackHttpServer server;
  server.Script("/init", {{200, "", true}});
  auto settings = SettingsFor(server.BaseUrl());
  settings.transferTimeout = 1000ms;
  TelemetrySender sender(settings);
  auto start = std::chrono::steady_clock::now();
  sender.SendInitEvent();
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(sender.GetStatus(), -1);
  EXPECT_FALSE(sender.IsEnabled());
  // The lower bound shows that the 1000 ms transfer time-out ended the wait and not an early
  // failure; it leaves 100 ms of slack. The upper bound is wide to allow for slow machines.
  EXPECT_GE(elapsed, 900ms);
  EXPECT_LT(elapsed, 20s);
}

TEST(TelemetrySender, CancelAbortsARequestInProgress) {
  LoopbackHttpServer server;
  server.Script("/init", {{200, "", true}});
  auto settings = SettingsFor(server.BaseUrl());
  settings.transferTimeout = 60s;
  std::atomic<bool> cancel{false};
  TelemetrySender sender(settings, &cancel);
  // Waits for the request to reach the server before setting the flag, so that the cancel falls in
  // the middle of a transfer. With a transfer time-out of 60 s, finishing in under 30 s means the
  // flag ended it. The thread uses server and cancel by reference and is joined while both still
  // exist.
  std::thread canceller([&] {
    server.WaitForRequests(1, 20s);
    cancel = true;
  });
  auto start = std::chrono::steady_clock::now();
  sender.SendInitEvent();
  auto elapsed = std::chrono::steady_clock::now() - start;
  canceller.join();
  EXPECT_EQ(sender.GetStatus(), -1);
  EXPECT_LT(elapsed, 30s);
}

TEST(TelemetrySettings, EnvironmentGivesServerAndKey) {
  ::setenv("VANTORQ_TELEMETRY_URL", "https://telemetry.example:4568/", 1);
  ::setenv("VANTORQ_TELEMETRY_KEY", "secret", 1);
  auto settings = TelemetrySettings::FromEnvironment();
  EXPECT_EQ(settings.baseAddress, "https://telemetry.example:4568");
  EXPECT_EQ(settings.authorizationKey, "secret");
  EXPECT_TRUE(settings.allowTelemetry);
  EXPECT_TRUE(settings.HasServer());
  ::unsetenv("VANTORQ_TELEMETRY_KEY");
  // The address is still set at this point, so a server without a key does not count as
  // configured. Both variables belong to the whole process and are removed so that later tests do
  // not see them.
  EXPECT_FALSE(TelemetrySettings::FromEnvironment().HasServer());
  ::unsetenv("VANTORQ_TELEMETRY_URL");
}

}  // namespace
}  // namespace vantorq::telemetry
