// The browser GUI against the real browser: a WPE web process renders the
// test page off-screen; the tests pump its message loop as the frame loop does.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "browsertestsupport.h"
#include "childprocess.h"
#include "fakecore.h"
#include "gui/browser/browser.h"
#include "gui/cef/cef.h"
#include "gui/cefgui/cefgui.h"
#include "logcapture.h"
#include "loopbackhttpserver.h"

namespace vantorq {
namespace {

static auto* const browserEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::BrowserEnvironment);

constexpr int kWidth = 320;
constexpr int kHeight = 240;
const test::Bgra kRed{0, 0, 255, 255};
const test::Bgra kGreen{0, 255, 0, 255};

const std::filesystem::path kPages = "tests/gui/cefgui/pages";

// Records the page's queries with their ids.
class IdRecordingHandler : public PageMessageHandler {
 public:
  explicit IdRecordingHandler(std::vector<std::pair<std::int64_t, std::string>>* queries)
      : queries_(queries) {}
  bool OnQuery(std::int64_t id, const std::string& request) override {
    queries_->emplace_back(id, request);
    return true;
  }

 private:
  std::vector<std::pair<std::int64_t, std::string>>* queries_;
};

// The request's "data" member when its messageId is `messageId`.
std::string DataOf(const std::string& request, const std::string& messageId) {
  const std::string head = R"({"messageId":")" + messageId + R"(","data":)";
  if (request.rfind(head, 0) != 0 || request.back() != '}') return {};
  return request.substr(head.size(), request.size() - head.size() - 1);
}

// The messages at the level that hold the text.
std::vector<std::string> MessagesWith(const test::LogCapture& log, int level,
                                      const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& message : log.MessagesAtLevel(level)) {
    if (message.find(text) != std::string::npos) found.push_back(message);
  }
  return found;
}

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_ = std::make_unique<CefGui>(&core_, std::make_unique<DefaultMessageRouter>());
    gui_->SetInterfaceFolder(test::SourceDir() / kPages);
    gui_->SetPaintListener(&listener_);
  }
  void TearDown() override { gui_.reset(); }

  test::Bgra Pixel(int x, int y) const {
    return test::PixelAt(gui_->GetBrowserInstance().pixelBuffer, gui_->GetSize().x, x, y);
  }
  // Loads a test page and pumps until it has loaded (and, for the paint
  // page, painted its block).
  void LoadPage(const std::filesystem::path& page = test::SourceDir() / kPages / "paint.html") {
    gui_->Load(page.string(), [this] { ++loads_; });
    ASSERT_TRUE(gui_->IsLoading());
    const bool paintPage = page.filename() == "paint.html";
    ASSERT_TRUE(
        test::PumpUntil([&] { return loads_ > 0 && (!paintPage || Pixel(15, 15) == kRed); }));
    EXPECT_FALSE(gui_->IsLoading());
  }
  void Handle(SystemEvent event) { gui_->HandleSystemEvent(event); }
  void ClickAt(int x, int y) {
    SystemEvent move(SystemEventType::CursorPos);
    move.x = x;
    move.y = kHeight - 1 - y;  // window events count rows from the bottom
    Handle(move);
    SystemEvent button(SystemEventType::MouseButton);
    button.mouseAction = 1;
    Handle(button);
    button.mouseAction = 0;
    Handle(button);
  }
  void Key(int key, int action) {
    SystemEvent event(SystemEventType::Key);
    event.key = key;
    event.keyAction = action;
    Handle(event);
  }
  // The page's reports {"what": ..., "result": ...} of a message, by what.
  std::map<std::string, std::string> Reports(const std::string& messageId) const {
    std::map<std::string, std::string> reports;
    for (const auto& request : requests_) {
      const std::string data = DataOf(request, messageId);
      const auto what = data.find(R"("what":")");
      const auto result = data.find(R"(","result":")");
      if (what == std::string::npos || result == std::string::npos) continue;
      reports[data.substr(what + 8, result - what - 8)] =
          data.substr(result + 12, data.size() - result - 14);
    }
    return reports;
  }
  std::vector<std::string>* Record() {
    gui_->GetBrowserInstance().SetMessageHandler(
        std::make_unique<test::RecordingHandler>(&requests_));
    return &requests_;
  }
  bool Received(const std::string& request) {
    return test::PumpUntil(
        [&] { return std::find(requests_.begin(), requests_.end(), request) != requests_.end(); });
  }

  test::FakeCore core_{{kWidth, kHeight}};
  test::RecordingPaintListener listener_;
  std::unique_ptr<CefGui> gui_;
  std::vector<std::string> requests_;
  int loads_ = 0;
};

TEST_F(Browser, PaintsTheBlockInPlaceAndLeavesTheRestTransparent) {
  test::LogCapture log;
  LoadPage();
  EXPECT_EQ(Pixel(10, 10), kRed);
  EXPECT_EQ(Pixel(29, 29), kRed);
  EXPECT_EQ(Pixel(30, 30).a, 0);
  EXPECT_EQ(Pixel(200, 200), (test::Bgra{0, 0, 0, 0}));
  // The half-transparent button arrives premultiplied.
  const test::Bgra button = Pixel(140, 120);
  EXPECT_NEAR(button.a, 128, 2);
  EXPECT_NEAR(button.b, 128, 2);
  EXPECT_EQ(button.r, 0);
  // Hit tests count rows from the bottom.
  EXPECT_TRUE(gui_->IsOpaqueAt(15, kHeight - 1 - 15));
  EXPECT_FALSE(gui_->IsOpaqueAt(200, 20));
  // Only the box that differs from the empty image travels on: around the
  // block and the button.
  ASSERT_FALSE(listener_.rects.empty());
  EXPECT_EQ(listener_.rects.front(), (BufferRect{10, 10, 170, 130}));
  EXPECT_EQ(loads_, 1);
  // Until the game states install theirs, the default handler refuses queries.
  EXPECT_TRUE(test::PumpUntil([&] {
    return log.Contains(
        R"js(canceling request (default handler cancels everything) [request: '{"messageId":"test.loaded"}'])js");
  }));
}

TEST_F(Browser, QueriesReachTheCurrentHandlerAndNoneAfterItsRemoval) {
  Record();
  LoadPage();
  EXPECT_TRUE(Received(R"js({"messageId":"test.loaded"})js"));
  gui_->ExecuteJavaScript(R"js(GameState.injectMessage("echo", { v: 3, text: "a\"b" });)js");
  EXPECT_TRUE(Received(R"js({"messageId":"echo","data":{"v":3,"text":"a\"b"}})js"));

  gui_->GetBrowserInstance().RemoveMessageHandler();
  const std::size_t before = requests_.size();
  test::LogCapture log;
  gui_->Reload(false);
  ASSERT_TRUE(test::PumpUntil([&] { return loads_ == 2; }));
  // The reloaded page's query, and one more, are dropped: the console line
  // the page writes after that query arrives after both.
  gui_->ExecuteJavaScript(
      R"js(cefQuery({ request: "unheard" }); console.log("query sent without a handler");)js");
  ASSERT_TRUE(test::PumpUntil([&] { return log.Contains("query sent without a handler"); }));
  EXPECT_EQ(requests_.size(), before);
  EXPECT_FALSE(log.Contains("canceling request"));
  // A handler put in place later hears only the queries made after it.
  Record();
  gui_->ExecuteJavaScript(R"js(GameState.injectMessage("echo", { v: 4 });)js");
  ASSERT_TRUE(test::PumpUntil([&] { return requests_.size() > before; }));
  EXPECT_EQ(std::vector<std::string>(requests_.begin() + before, requests_.end()),
            (std::vector<std::string>{R"js({"messageId":"echo","data":{"v":4}})js"}));
}

TEST_F(Browser, InjectedMessageChangesThePixels) {
  LoadPage();
  listener_.rects.clear();
  gui_->ExecuteJavaScript(R"js(GameState.injectMessage("color", { css: "rgb(0, 255, 0)" });)js");
  ASSERT_TRUE(test::PumpUntil([&] { return Pixel(15, 15) == kGreen; }));
  EXPECT_EQ(Pixel(200, 200).a, 0);
  // Only the changed rows travel on.
  ASSERT_FALSE(listener_.rects.empty());
  const BufferRect last = listener_.rects.back();
  EXPECT_LE(last.y, 10);
  EXPECT_GE(last.y + last.h, 30);
  EXPECT_LT(last.h, kHeight);
}

TEST_F(Browser, ClicksAndKeysReachThePageHandlers) {
  Record();
  LoadPage();
  ClickAt(140, 120);
  EXPECT_TRUE(Received(R"js({"messageId":"test.click","data":{"x":140,"y":120}})js"));
  Key(65, 1);
  Key(65, 2);  // repeats are not sent
  Key(65, 0);
  EXPECT_TRUE(
      Received(R"js({"messageId":"test.key","data":{"key":"a","code":"KeyA","shift":false}})js"));
  Key(340, 1);
  Key(66, 1);
  Key(66, 0);
  Key(340, 0);
  EXPECT_TRUE(
      Received(R"js({"messageId":"test.key","data":{"key":"B","code":"KeyB","shift":true}})js"));
  const auto keys = std::count_if(requests_.begin(), requests_.end(), [](const std::string& r) {
    return r.find("test.key") != std::string::npos && r.find("KeyA") != std::string::npos;
  });
  EXPECT_EQ(keys, 1);
}

TEST_F(Browser, ConsoleLinesArriveAtTheirLevelsWithSourceAndLine) {
  test::LogCapture log;
  LoadPage();
  ASSERT_TRUE(test::PumpUntil([&] { return log.Contains("broken thing"); }));
  auto at = [&](int level, const std::string& text) {
    for (const auto& record : log.AtLevel(level)) {
      if (record.message.size() >= text.size() &&
          record.message.compare(record.message.size() - text.size(), text.size(), text) == 0 &&
          record.message.find("paint.html(") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(at(log4cplus::DEBUG_LOG_LEVEL, ") plain line"));
  EXPECT_TRUE(at(log4cplus::WARN_LOG_LEVEL, ") ERROR"));
  // The page's own warning and error levels do not count: only the text does.
  EXPECT_TRUE(at(log4cplus::DEBUG_LOG_LEVEL, ") careful now"));
  EXPECT_TRUE(at(log4cplus::DEBUG_LOG_LEVEL, ") broken thing"));
  EXPECT_FALSE(at(log4cplus::WARN_LOG_LEVEL, ") careful now"));
  EXPECT_TRUE(at(log4cplus::DEBUG_LOG_LEVEL, ") error: only begins with it"));
  const std::string browserLog = test::ReadWholeFile(cef::GetBrowserLogPath());
  EXPECT_NE(browserLog.find("console warn: "), std::string::npos);
  EXPECT_NE(browserLog.find("careful now"), std::string::npos);
}

TEST_F(Browser, ResizeRepaintsTheWholeViewAtItsNewSize) {
  LoadPage();
  listener_.events.clear();
  gui_->Resize(200, 150);
  ASSERT_EQ(listener_.events, std::vector<std::string>{"resize 200x150"});
  ASSERT_TRUE(test::PumpUntil([&] {
    return std::find(listener_.events.begin(), listener_.events.end(), "rect 0,0 200x150") !=
           listener_.events.end();
  }));
  EXPECT_EQ(gui_->GetBrowserInstance().pixelBuffer.size(), 200u * 150u);
  EXPECT_EQ(Pixel(15, 15), kRed);
  EXPECT_EQ(Pixel(199, 149).a, 0);
}

TEST_F(Browser, DeadWebProcessIsLoggedClearedAndReloaded) {
  LoadPage();
  const auto processes = test::ChildProcesses("WPEWebProcess");
  ASSERT_FALSE(processes.empty());
  test::LogCapture log;
  for (int pid : processes) kill(pid, SIGKILL);
  ASSERT_TRUE(test::PumpUntil([&] { return !log.AtLevel(log4cplus::ERROR_LOG_LEVEL).empty(); }));
  EXPECT_EQ(log.AtLevel(log4cplus::ERROR_LOG_LEVEL)[0].message,
            "[cef] the browser's web process crashed; reloading the page");
  // No frozen image while the page comes back.
  EXPECT_EQ(Pixel(15, 15).a, 0);
  ASSERT_TRUE(test::PumpUntil([&] { return loads_ == 2 && Pixel(15, 15) == kRed; }));
}

// WebKit starts a new network process when the old one died and says nothing
// of it: the game's log does.
TEST_F(Browser, DeadNetworkProcessIsLoggedAndThePageLoadsAgain) {
  LoadPage();
  const auto processes = test::ChildProcesses("WPENetworkProcess");
  ASSERT_EQ(processes.size(), 1u);
  // The browser finds its network process within a second of passes.
  test::PumpFor(std::chrono::milliseconds(1500));
  test::LogCapture log;
  kill(processes[0], SIGKILL);
  const std::string said =
      "[cef] the browser's network process (" + std::to_string(processes[0]) + ") ";
  ASSERT_TRUE(test::PumpUntil([&] { return log.Contains(said); }, std::chrono::seconds(10)));
  const auto errors = log.AtLevel(log4cplus::ERROR_LOG_LEVEL);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].message.ends_with("; a new one starts when the page needs it"))
      << errors[0].message;
  gui_->Reload(true);
  EXPECT_TRUE(test::PumpUntil([&] { return loads_ == 2 && Pixel(15, 15) == kRed; }));
}

// A file of the folder is opened only as it was checked: a link put in its
// place, or in the place of a folder on its way, is not followed out.
TEST(ContentFile, OpensOnlyARegularFileThatStillLiesInsideTheFolder) {
  namespace fs = std::filesystem;
  test::TempWorkdir workdir;
  const fs::path folder = fs::absolute("ui");
  workdir.WriteFile("ui/page.html", "page");
  workdir.WriteFile("ui/sub/style.css", "style");
  workdir.WriteFile("outside/page.html", "secret");
  workdir.WriteFile("outside/style.css", "secret");
  const auto page = browser::ContentFileOf(folder, "page.html");
  const auto style = browser::ContentFileOf(folder, "sub/style.css");
  ASSERT_TRUE(page && style);
  const int opened = browser::OpenContentFile(folder, *page);
  ASSERT_GE(opened, 0);
  EXPECT_NE(::fcntl(opened, F_GETFD) & FD_CLOEXEC, 0);
  ::close(opened);

  // Swapped after the check.
  fs::remove(*page);
  fs::create_symlink(fs::absolute("outside/page.html"), *page);
  EXPECT_EQ(browser::OpenContentFile(folder, *page), -1);
  fs::remove_all(folder / "sub");
  fs::create_directory_symlink(fs::absolute("outside"), folder / "sub");
  EXPECT_EQ(browser::OpenContentFile(folder, *style), -1);
  fs::remove(folder / "sub");
  fs::create_directory(folder / "sub");
  ASSERT_EQ(::mkfifo(style->c_str(), 0600), 0);
  EXPECT_EQ(browser::OpenContentFile(folder, *style), -1);
}

// A copy of the test pages as the interface folder "ui", with a link inside
// that leads out of it, and files beside it that the page must never reach.
class Reach : public Browser {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = fs::current_path() / ("reach-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "ui");
    for (const auto& entry : fs::directory_iterator(test::SourceDir() / kPages)) {
      fs::copy_file(entry.path(), root_ / "ui" / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
    Write("secret.txt", "game secret");
    Write("secret.svg", test::ReadWholeFile(test::SourceDir() / kPages / "reach.svg"));
    Write("outside.html", R"(<!DOCTYPE html><html><body><script>
      if (parent !== window) parent.postMessage("outside frame", "*");
      if (window.cefQuery) cefQuery({ request: "outside page" });
      try {
        window.webkit.messageHandlers.vantorqQuery.postMessage({ id: 1, request: "outside direct" });
      } catch (e) {}
    </script></body></html>)");
    fs::create_symlink(root_ / "secret.txt", root_ / "ui" / "leak.txt");
    Browser::SetUp();
    gui_->SetInterfaceFolder(root_ / "ui");
  }
  void TearDown() override {
    Browser::TearDown();
    std::filesystem::remove_all(root_);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name) << text;
  }
  std::string FileUri(const std::string& name) const { return "file://" + (root_ / name).string(); }

  std::filesystem::path root_;
};

TEST_F(Reach, ThePageReadsLoadsAndPostsOnlyWithinItsFolder) {
  test::LoopbackHttpServer server;
  server.SetDefault({200, "reached", false, "text/plain"});
  server.Script("/frame", {{200,
                            "<script>parent.postMessage('http frame', '*');"
                            "cefQuery({request: 'http frame'});</script>",
                            false, "text/html"}});
  Record();
  LoadPage(root_ / "ui" / "reach.html");
  gui_->ExecuteJavaScript("runReach({ http: '" + server.BaseUrl() + "', file: '" +
                          FileUri("secret.txt") + "', image: '" + FileUri("secret.svg") + "' });");
  ASSERT_TRUE(test::PumpUntil([&] { return Reports("reach").count("frames") > 0; }));
  const auto reports = Reports("reach");
  // The page's own files all load.
  for (const char* own : {"own script", "own style", "own image", "own fetch", "own request"}) {
    EXPECT_TRUE(reports.count(own) > 0 && reports.at(own) != "refused") << own;
  }
  EXPECT_EQ(reports.at("own fetch"), "ok");
  // Nothing else: no file outside the folder, no network address.
  for (const char* outside :
       {"file fetch", "file request", "file image", "link out of the folder", "dot segments",
        "folder", "http fetch", "http request", "http image", "websocket"}) {
    ASSERT_TRUE(reports.count(outside) > 0) << outside;
    EXPECT_EQ(reports.at(outside), "refused") << outside;
  }
  // Only the folder's own frame loaded, and it cannot post to the game.
  EXPECT_EQ(reports.at("frames"), "frame cannot reach the game,own frame");
  EXPECT_EQ(server.Connections(), 0u);
  EXPECT_TRUE(server.Requests().empty());
  for (const auto& request : requests_) {
    EXPECT_EQ(request.find("outside"), std::string::npos) << request;
    EXPECT_EQ(request.find("http frame"), std::string::npos) << request;
  }
}

// A listener where the old refusing proxy was (127.0.0.1:1).
class PortOneListener {
 public:
  PortOneListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(1);
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 16) == 0;
  }
  ~PortOneListener() { ::close(fd_); }
  bool Listening() const { return listening_; }
  // Takes what came in so far; the count of connections.
  int Accept() {
    for (int client; (client = ::accept(fd_, nullptr, nullptr)) >= 0;) {
      ::close(client);
      ++accepted_;
    }
    return accepted_;
  }

 private:
  int fd_;
  bool listening_ = false;
  int accepted_ = 0;
};

// The refusal of the network process does not rest on a free port: a
// listener where a proxy could be gets no connection from the page's hints
// or requests to a foreign host.
TEST_F(Reach, ThePagesHintsReachNoListenerOnTheMachine) {
  PortOneListener listener;
  ASSERT_TRUE(listener.Listening())
      << "port 1 of 127.0.0.1 cannot be taken: " << std::strerror(errno);
  Write("ui/hints.html", R"(<!DOCTYPE html><html><head>
    <link rel="preconnect" href="http://foreign.example/">
    <link rel="preconnect" href="https://foreign.example/" crossorigin>
    <link rel="dns-prefetch" href="http://foreign.example/">
    </head><body><script>
    fetch("http://foreign.example/fetch").catch(function () {});
    </script></body></html>)");
  LoadPage(root_ / "ui" / "hints.html");
  test::PumpFor(std::chrono::milliseconds(2000));
  EXPECT_EQ(listener.Accept(), 0);
}

TEST_F(Reach, NavigationsOutOfTheFolderAreRefusedAndOtherPagesCannotReachTheGame) {
  test::LoopbackHttpServer server;
  Record();
  LoadPage(root_ / "ui" / "paint.html");
  const std::vector<std::string> away = {FileUri("outside.html"), server.BaseUrl() + "/elsewhere",
                                         "about:blank", "data:text/html,<p>away</p>"};
  int echo = 0;
  for (const std::string& uri : away) {
    // Refused here, or by the engine before it asks (a file address from a
    // page that is not a file); either way the page stays.
    test::LogCapture log;
    gui_->ExecuteJavaScript("window.location.href = '" + uri + "';");
    test::PumpUntil([&] { return log.Contains("[url: '" + uri + "']"); }, std::chrono::seconds(1));
    ++echo;
    gui_->ExecuteJavaScript("GameState.injectMessage(\"echo\", " + std::to_string(echo) + ");");
    EXPECT_TRUE(Received(R"({"messageId":"echo","data":)" + std::to_string(echo) + "}")) << uri;
  }
  // No second window either.
  gui_->ExecuteJavaScript("cefQuery({ request: 'window ' + window.open('paint.html') });");
  EXPECT_TRUE(Received("window null"));
  test::PumpFor(std::chrono::milliseconds(500));
  // Still the interface's page, and still talking to the game.
  EXPECT_EQ(Pixel(15, 15), kRed);
  gui_->ExecuteJavaScript(R"js(GameState.injectMessage("echo", "last");)js");
  EXPECT_TRUE(Received(R"js({"messageId":"echo","data":"last"})js"));
  for (const auto& request : requests_) EXPECT_EQ(request.find("outside"), std::string::npos);
  EXPECT_EQ(server.Connections(), 0u);
  // Loading anything but a file of the folder is refused before the browser.
  test::LogCapture log;
  gui_->Load(FileUri("outside.html"), {});
  gui_->Load((root_ / "outside.html").string(), {});
  gui_->Load(server.BaseUrl() + "/ui/paint.html", {});
  EXPECT_FALSE(gui_->IsLoading());
  EXPECT_EQ(log.Count("unable to load html file"), 3u);
}

TEST_F(Browser, QueriesKeepTheirTextAndIdsRunOnThroughTheRun) {
  std::vector<std::pair<std::int64_t, std::string>> queries;
  gui_->GetBrowserInstance().SetMessageHandler(std::make_unique<IdRecordingHandler>(&queries));
  auto received = [&](const std::string& request) {
    return test::PumpUntil([&] {
      return std::any_of(queries.begin(), queries.end(),
                         [&](const auto& q) { return q.second == request; });
    });
  };
  LoadPage();
  // NUL inside, a lone surrogate, a pair: the text and its length arrive.
  gui_->ExecuteJavaScript(
      R"js(cefQuery({ request: "a\u0000b" }); cefQuery({ request: "x\uD800y" });
           cefQuery({ request: "pair \uD83D\uDE00" });
           var id = cefQuery({ request: "which id" }); cefQuery({ request: "id " + id });)js");
  ASSERT_TRUE(received(std::string("a\0b", 3)));
  EXPECT_TRUE(received("x\xEF\xBF\xBDy"));
  EXPECT_TRUE(received("pair \xF0\x9F\x98\x80"));
  ASSERT_TRUE(test::PumpUntil(
      [&] { return !queries.empty() && queries.back().second.rfind("id ", 0) == 0; }));
  // The id the page got is the id the game got.
  const auto which = std::find_if(queries.begin(), queries.end(),
                                  [](const auto& q) { return q.second == "which id"; });
  ASSERT_NE(which, queries.end());
  EXPECT_EQ(queries.back().second, "id " + std::to_string(which->first));

  // A new page's ids go on from the last ones: never one twice in a run.
  gui_->Reload(false);
  ASSERT_TRUE(test::PumpUntil([&] { return loads_ == 2; }));
  gui_->ExecuteJavaScript(R"js(cefQuery({ request: "after reload" });)js");
  ASSERT_TRUE(received("after reload"));
  std::set<std::int64_t> ids;
  std::int64_t previous = 0;
  for (const auto& [id, request] : queries) {
    EXPECT_TRUE(ids.insert(id).second) << id;
    EXPECT_GT(id, previous) << request;
    previous = id;
  }
}

TEST_F(Browser, AFloodOfQueriesIsBoundedPerPassAndItsWarningsAreCounted) {
  LoadPage();
  test::LogCapture log;
  gui_->ExecuteJavaScript(R"js(
    (function flood() {
      for (var i = 0; i < 10000; i++) cefQuery({ request: "flood " + i });
      requestAnimationFrame(flood);
    })();)js");
  std::vector<std::string>* requests = &requests_;
  gui_->GetBrowserInstance().SetMessageHandler(std::make_unique<test::RecordingHandler>(requests));
  std::size_t largestPass = 0;
  // Every pass meets a flood of thousands: the watch ends once the passes
  // have let some through and dropped the rest, or one took too many (the
  // time limit is for a slow machine).
  const char* const dropped = "[cef] the page sends more than the game takes in a frame; dropped";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto bound = static_cast<std::size_t>(browser::kMaxPageMessagesPerPass);
  while (std::chrono::steady_clock::now() < end && largestPass <= bound &&
         !(requests_.size() > 100u && log.Contains(dropped))) {
    const std::size_t before = requests_.size();
    cef::DoMessageLoopWork();
    largestPass = std::max(largestPass, requests_.size() - before);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  // Some arrive each frame, never the whole flood.
  EXPECT_GT(requests_.size(), 100u);
  EXPECT_LE(largestPass, bound);
  EXPECT_TRUE(log.Contains(dropped));

  // Refused queries: the first lines, then a count.
  gui_->GetBrowserInstance().SetMessageHandler(std::make_unique<DefaultMessageRouter>());
  test::PumpFor(std::chrono::seconds(2));
  const std::size_t lines =
      log.Count("canceling request (default handler cancels everything) [request: 'flood ");
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, 10u);
  gui_->GetBrowserInstance().RemoveMessageHandler();
  EXPECT_TRUE(
      log.Contains("more refused requests (default handler cancels everything) not logged"));
}

// Records the size and the beginning of each query (but the test page's
// own), and takes a while for each one when asked to (a busy game).
class SizeRecordingHandler : public PageMessageHandler {
 public:
  struct Query {
    std::size_t size;
    std::string head;
  };
  explicit SizeRecordingHandler(std::vector<Query>* queries,
                                std::chrono::milliseconds cost = std::chrono::milliseconds(0))
      : queries_(queries), cost_(cost) {}
  bool OnQuery(std::int64_t, const std::string& request) override {
    if (request.rfind(R"({"messageId":"test.)", 0) == 0) return true;
    queries_->push_back({request.size(), request.substr(0, 32)});
    if (cost_.count() > 0) std::this_thread::sleep_for(cost_);
    return true;
  }

 private:
  std::vector<Query>* queries_;
  std::chrono::milliseconds cost_;
};

// The queries the game's reports of dropped page messages count.
std::uint64_t DroppedQueries(const test::LogCapture& log) {
  const std::string said = "[cef] the page sends more than the game takes in a frame; dropped ";
  std::uint64_t dropped = 0;
  for (const std::string& message : MessagesWith(log, log4cplus::WARN_LOG_LEVEL, said)) {
    dropped += std::stoull(message.substr(message.find(said) + said.size()));
  }
  return dropped;
}

// The frames of a game that run the browser's pass and wait for the rest of
// each 16 ms; the longest pass, and the number of queries of each pass.
struct Frames {
  std::chrono::steady_clock::duration longestPass{};
  std::vector<std::size_t> queriesPerPass;
  // Until done() or the limit; `queries` holds those handled so far.
  void Run(const std::vector<SizeRecordingHandler::Query>& queries,
           const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      const std::size_t before = queries.size();
      const auto start = std::chrono::steady_clock::now();
      cef::DoMessageLoopWork();
      longestPass = std::max(longestPass, std::chrono::steady_clock::now() - start);
      queriesPerPass.push_back(queries.size() - before);
      std::this_thread::sleep_until(start + std::chrono::milliseconds(16));
    }
  }
};

// The flood that froze the game while it copied each query: one of 10 MiB
// every 10 ms. The page refuses them before they are sent and counts them;
// the page's small queries still arrive, the passes stay short and the
// game's memory stays where it was.
TEST_F(Browser, AFloodOfBigQueriesIsRefusedInThePageWhileSmallOnesAndTheFramesGoOn) {
  std::vector<SizeRecordingHandler::Query> queries;
  gui_->GetBrowserInstance().SetMessageHandler(std::make_unique<SizeRecordingHandler>(&queries));
  LoadPage();
  test::LogCapture log;
  const std::size_t residentBefore = test::ResidentKiB(getpid());
  gui_->ExecuteJavaScript(R"js(
    setInterval(() => cefQuery({ request: JSON.stringify({ messageId: "no.such.id",
                                                           data: { s: "x".repeat(10 << 20) } }) }),
                10);
    var alive = 0;
    setInterval(() => cefQuery({ request: "alive " + alive++ }), 50);)js");
  // Frames until five small queries have arrived and a refusal was counted:
  // the page asks for one every 50 ms, busy as it is making its 10 MiB texts,
  // and on a loaded machine fewer go out. A game that takes the flood in
  // grows by hundreds of MiB a second, and the watch ends early then.
  constexpr std::size_t kGrowthKiB = 384 * 1024;
  std::size_t residentMost = residentBefore;
  const auto aliveCount = [&] {
    return static_cast<std::size_t>(
        std::count_if(queries.begin(), queries.end(),
                      [](const auto& query) { return query.head.rfind("alive ", 0) == 0; }));
  };
  Frames frames;
  frames.Run(
      queries,
      [&] {
        residentMost = std::max(residentMost, test::ResidentKiB(getpid()));
        return residentMost > residentBefore + kGrowthKiB ||
               (aliveCount() >= 5 && DroppedQueries(log) >= 1);
      },
      std::chrono::seconds(30));
  EXPECT_LT(residentMost - residentBefore, kGrowthKiB);
  EXPECT_LT(frames.longestPass, std::chrono::milliseconds(250));
  for (const auto& query : queries) {
    EXPECT_LE(query.size, static_cast<std::size_t>(browser::kMaxPageQueryBytes)) << query.head;
  }
  EXPECT_GE(aliveCount(), 5u);
  EXPECT_GE(DroppedQueries(log), 1u);
}

// Sizes count in UTF-8 bytes, as the game gets the text: a query of the
// largest size arrives whole, one a byte (or a character) larger is refused
// and counted, and the queries after it arrive in order.
TEST_F(Browser, AQueryArrivesUpToTheLargestSizeInUtf8BytesAndALargerOneIsCounted) {
  std::vector<SizeRecordingHandler::Query> queries;
  gui_->GetBrowserInstance().SetMessageHandler(std::make_unique<SizeRecordingHandler>(&queries));
  LoadPage();
  test::LogCapture log;
  constexpr std::size_t kLargest = browser::kMaxPageQueryBytes;
  // The text after the marker is that many times the character: "x" one
  // byte, "\u20ac" three, a surrogate pair four; a lone surrogate arrives as
  // U+FFFD, three bytes.
  const struct {
    const char* marker;
    const char* character;
    std::size_t bytesEach;
    bool arrives;
  } cases[] = {
      {"x:", "x", 1, true},
      {"x+:", "x", 1, false},
      {"euro:", "\\u20ac", 3, true},
      {"euro+:", "\\u20ac", 3, false},
      {"pair:", "\\uD83D\\uDE00", 4, true},
      {"lone+:", "\\uD800", 3, false},
  };
  std::string script;
  std::size_t refused = 0;
  for (const auto& c : cases) {
    const std::string marker = c.marker;
    // Filled to the largest size, or a character beyond it.
    std::size_t count = (kLargest - marker.size()) / c.bytesEach;
    if (!c.arrives) count += 1;
    if (!c.arrives) ++refused;
    script += "cefQuery({ request: \"" + marker + "\" + \"" + c.character + "\".repeat(" +
              std::to_string(count) + ") });\n";
  }
  script += "cefQuery({ request: \"last\" });\n";
  gui_->ExecuteJavaScript(script);
  ASSERT_TRUE(test::PumpUntil([&] { return !queries.empty() && queries.back().head == "last"; },
                              std::chrono::seconds(60)));
  std::vector<std::string> arrived;
  for (const auto& query : queries) {
    const auto colon = query.head.find(':');
    const std::string marker =
        colon == std::string::npos ? query.head : query.head.substr(0, colon + 1);
    arrived.push_back(marker);
    for (const auto& c : cases) {
      if (marker != c.marker) continue;
      EXPECT_LE(query.size, kLargest) << marker;
      EXPECT_GT(query.size + c.bytesEach, kLargest) << marker;
    }
  }
  EXPECT_EQ(arrived, (std::vector<std::string>{"x:", "euro:", "pair:", "last"}));
  ASSERT_TRUE(test::PumpUntil([&] { return DroppedQueries(log) >= refused; }));
  EXPECT_EQ(DroppedQueries(log), refused);
}

// While the game took no frame, the page sent thirty queries of 800 KB, one
// every 20 ms: a pass hands on no more bytes than a pass takes, and the game
// keeps no more than its waiting bytes for the passes after; it drops the
// rest at once, and counts them. What it hands on keeps its order.
TEST_F(Browser, QueriesThatPiledUpAreHandedOnWithinTheBytesOfAPassAndTheRestCounted) {
  std::vector<SizeRecordingHandler::Query> queries;
  gui_->GetBrowserInstance().SetMessageHandler(std::make_unique<SizeRecordingHandler>(&queries));
  LoadPage();
  test::LogCapture log;
  constexpr std::size_t kSize = 800 * 1000;
  constexpr std::size_t kSent = 30;
  // Each begins with its number, two digits.
  gui_->ExecuteJavaScript(
      "var n = 0, timer = setInterval(function () {"
      "  cefQuery({ request: String(100 + n).slice(1) + \"x\".repeat(" +
      std::to_string(kSize - 2) + ") });" + "  if (++n === " + std::to_string(kSent) +
      ") clearInterval(timer);" + "}, 20);");
  // Once the first has come, the game takes no frame while the others are
  // on their way (0.6 s).
  ASSERT_TRUE(test::PumpUntil([&] { return !queries.empty(); }));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Frames frames;
  frames.Run(
      queries, [&] { return queries.size() + DroppedQueries(log) >= kSent; },
      std::chrono::seconds(30));
  ASSERT_FALSE(frames.queriesPerPass.empty());
  const std::size_t perPass = browser::kMaxPageBytesPerPass / kSize;
  EXPECT_LE(*std::max_element(frames.queriesPerPass.begin(), frames.queriesPerPass.end()), perPass);
  // Those that came in time (the page's timer may lag on a busy machine) were
  // more than a pass and the waiting bytes hold.
  EXPECT_GE(DroppedQueries(log), 1u);
  EXPECT_EQ(queries.size() + DroppedQueries(log), kSent);
  for (std::size_t i = 1; i < queries.size(); ++i) {
    EXPECT_LT(queries[i - 1].head.substr(0, 2), queries[i].head.substr(0, 2)) << i;
  }
}

// The game takes 2 ms for each query; 300 of them piled up. A pass hands
// them on while it has time left, and the rest wait for the next passes: no
// frame waits for hundreds of them, and all arrive in order.
TEST_F(Browser, APassHandsOnWaitingQueriesOnlyWithinItsTime) {
  std::vector<SizeRecordingHandler::Query> queries;
  LoadPage();
  gui_->GetBrowserInstance().SetMessageHandler(
      std::make_unique<SizeRecordingHandler>(&queries, std::chrono::milliseconds(2)));
  constexpr std::size_t kSent = 300;
  gui_->ExecuteJavaScript("for (var i = 0; i < " + std::to_string(kSent) +
                          "; i++) cefQuery({ request: \"q\" + i });");
  Frames frames;
  frames.Run(
      queries, [&] { return queries.size() >= kSent; }, std::chrono::seconds(60));
  ASSERT_EQ(queries.size(), kSent);
  for (std::size_t i = 0; i < kSent; ++i) EXPECT_EQ(queries[i].head, "q" + std::to_string(i));
  // The pass's 6 ms, one query beyond it, and the slack of a busy machine;
  // hundreds of queries take 200 ms and more.
  EXPECT_LT(frames.longestPass, std::chrono::milliseconds(100));
}

TEST_F(Browser, ConsoleLineBreaksCannotForgeBrowserLogLines) {
  LoadPage();
  test::LogCapture log;
  gui_->ExecuteJavaScript(
      R"js(console.warn("first\n2030-01-01 00:00:00 console error: forged\rsecond\r\nthird" +
                        "\u2028fourth\u0085fifth\u000bsixth\u001b[2J\u0000seventh");)js");
  ASSERT_TRUE(test::PumpUntil([&] {
    return test::ReadWholeFile(cef::GetBrowserLogPath()).find("third") != std::string::npos;
  }));
  // Every break and control character is an escape: the line stays one line.
  const std::string escaped =
      R"(first\n2030-01-01 00:00:00 console error: forged\rsecond\r\nthird\u2028fourth)"
      R"(\u0085fifth\x0bsixth\x1b[2J\x00seventh)";
  std::istringstream lines(test::ReadWholeFile(cef::GetBrowserLogPath()));
  std::string line;
  int found = 0;
  while (std::getline(lines, line)) {
    EXPECT_NE(line.rfind("2030-01-01", 0), 0u) << line;
    EXPECT_NE(line.rfind(std::string(20, ' ') + "> ", 0), 0u) << line;
    if (line.find(escaped) != std::string::npos) ++found;
  }
  EXPECT_EQ(found, 1);
  const std::vector<std::string> logged = MessagesWith(log, log4cplus::DEBUG_LOG_LEVEL, "first");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].substr(logged[0].size() - escaped.size()), escaped);
}

TEST_F(Browser, ALongConsoleLineIsLoggedAsAnExcerptWithItsSize) {
  LoadPage();
  test::LogCapture log;
  gui_->ExecuteJavaScript(R"js(console.warn("big " + "x".repeat(8 * 1024 * 1024));)js");
  ASSERT_TRUE(test::PumpUntil([&] { return log.Contains("big xxx"); }));
  const std::vector<std::string> logged = MessagesWith(log, log4cplus::DEBUG_LOG_LEVEL, "big xxx");
  ASSERT_EQ(logged.size(), 1u);
  const std::string tail = "big " + std::string(196, 'x') + "... (8388612 bytes)";
  EXPECT_EQ(logged[0].substr(logged[0].size() - tail.size()), tail);
  EXPECT_LT(logged[0].size(), 600u);
  const std::string browserLog = test::ReadWholeFile(cef::GetBrowserLogPath());
  EXPECT_NE(browserLog.find(tail), std::string::npos);
  EXPECT_LT(browserLog.size(), 100000u);
}

TEST_F(Browser, AQueryIdMadeUpByThePageIsRefusedAndLaterQueriesArrive) {
  std::vector<std::pair<std::int64_t, std::string>> queries;
  gui_->GetBrowserInstance().SetMessageHandler(std::make_unique<IdRecordingHandler>(&queries));
  LoadPage();
  // The page posts to the bridge as its query function does, with ids of
  // its own making: beyond any integer, not whole, beyond its block.
  gui_->ExecuteJavaScript(R"js(
    ["1e300", "1.5", "-1", "NaN", "Infinity", "9007199254740993", "1e18"].forEach(function (id) {
      document.dispatchEvent(new CustomEvent("vantorq-query", { detail: id + ":made up " + id }));
    });
    cefQuery({ request: "after" });)js");
  ASSERT_TRUE(test::PumpUntil([&] {
    return std::any_of(queries.begin(), queries.end(),
                       [](const auto& q) { return q.second == "after"; });
  }));
  test::PumpFor(std::chrono::milliseconds(200));
  for (const auto& [id, request] : queries) {
    EXPECT_EQ(request.find("made up"), std::string::npos) << id << " " << request;
  }
}

TEST(QueryIds, OnlyWholeNumbersOfTheIdRangeAreIds) {
  const std::pair<double, std::optional<std::int64_t>> cases[] = {
      {1.0, 1},
      {4294967297.0, 4294967297},
      {-0x1p63, std::numeric_limits<std::int64_t>::min()},
      {0x1p63, std::nullopt},
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
      {1.5, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const auto& [number, id] : cases) EXPECT_EQ(browser::QueryIdOf(number), id) << number;
}

TEST_F(Browser, ASpinningPageIsReportedAndItsProcessEndsWithTheBrowser) {
  LoadPage();
  const auto processes = test::ChildProcesses("WPEWebProcess");
  ASSERT_FALSE(processes.empty());
  test::LogCapture log;
  gui_->ExecuteJavaScript("setTimeout(function () { for (;;) {} }, 0);");
  ASSERT_TRUE(test::PumpUntil(
      [&] { return log.Contains("[cef] the page does not respond: its script has been busy"); },
      std::chrono::seconds(20)));
  gui_->Halt();
  // Ended with the browser, not seconds after the game.
  auto running = [&] {
    for (int pid : processes) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string text;
      std::getline(stat, text);
      const auto close = text.rfind(')');
      if (close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z') {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(test::PumpUntil([&] { return !running(); }, std::chrono::seconds(3)));
}

TEST_F(Browser, WheelAndTypedTextReachThePageAsTheWindowReportsThem) {
  Record();
  LoadPage();
  // Up, away from the user: the page scrolls up (a negative deltaY).
  SystemEvent scroll(SystemEventType::Scroll);
  scroll.y = 1;
  Handle(scroll);
  EXPECT_TRUE(Received(R"js({"messageId":"test.wheel","data":{"deltaY":-120}})js"));

  // Text comes from the window's character input after the key's press:
  // Shift+1 types "!", and characters without keys of their own arrive too.
  auto type = [&](int key, std::uint32_t codepoint, int mods) {
    SystemEvent press(SystemEventType::Key);
    press.key = key;
    press.keyAction = 1;
    press.keyMods = mods;
    Handle(press);
    SystemEvent character(SystemEventType::Char);
    character.codepoint = codepoint;
    Handle(character);
    press.keyAction = 0;
    Handle(press);
  };
  Key(340, 1);
  type(49, '!', 1);
  Key(340, 0);
  EXPECT_TRUE(
      Received(R"js({"messageId":"test.key","data":{"key":"!","code":"Digit1","shift":true}})js"));
  type(39, 0xE4, 0);  // the key beside L on a German layout
  EXPECT_TRUE(
      Received(R"js({"messageId":"test.key","data":{"key":"ä","code":"Quote","shift":false}})js"));
  type(59, 0xE9, 0);
  SystemEvent euro(SystemEventType::Char);
  euro.codepoint = 0x20AC;
  Handle(euro);
  EXPECT_TRUE(Received(R"js({"messageId":"test.text","data":"!äé€"})js"));

  // Lock states: the keypad's 1 is End without Num Lock; Caps Lock makes
  // a letter without a character capital.
  type(321, '1', 0x20);
  EXPECT_TRUE(Received(
      R"js({"messageId":"test.key","data":{"key":"1","code":"Numpad1","shift":false}})js"));
  SystemEvent keypad(SystemEventType::Key);
  keypad.key = 321;
  keypad.keyAction = 1;
  keypad.keyMods = 0;
  Handle(keypad);
  EXPECT_TRUE(Received(
      R"js({"messageId":"test.key","data":{"key":"End","code":"Numpad1","shift":false}})js"));
  keypad.keyAction = 0;
  Handle(keypad);
  SystemEvent letter(SystemEventType::Key);
  letter.key = 67;
  letter.keyAction = 1;
  letter.keyMods = 0x10;
  Handle(letter);
  EXPECT_TRUE(
      Received(R"js({"messageId":"test.key","data":{"key":"C","code":"KeyC","shift":false}})js"));
}

TEST_F(Browser, HaltClosesTheBrowserPromptly) {
  Record();
  LoadPage();
  test::LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  gui_->Halt();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(gui_->IsClosed());
  EXPECT_EQ(gui_->GetBrowser(), nullptr);
  EXPECT_TRUE(log.Contains("browser closed"));
  // Nothing reaches a closed browser, and nothing of it reaches the game: a
  // script finds no page to send a query from, a resize only sizes the
  // game's own image and tells no listener.
  const std::vector<std::string> events = listener_.events;
  const std::vector<std::string> requests = requests_;
  gui_->ExecuteJavaScript(R"js(GameState.injectMessage("echo", 2);)js");
  gui_->Resize(100, 100);
  test::PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(listener_.events, events);
  EXPECT_EQ(requests_, requests);
  EXPECT_EQ(gui_->GetSize(), glm::ivec2(100, 100));
  EXPECT_EQ(gui_->GetBrowserInstance().pixelBuffer.size(), 100u * 100u);
  EXPECT_TRUE(gui_->IsClosed());
  EXPECT_TRUE(log.AtLevel(log4cplus::WARN_LOG_LEVEL).empty());
  EXPECT_TRUE(log.AtLevel(log4cplus::ERROR_LOG_LEVEL).empty());
}

}  // namespace
}  // namespace vantorq
