// The browser GUI against the real browser: a WPE web process renders the
// test page off-screen; the tests pump its message loop as the frame loop does.

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>
#include <signal.h>

#include <chrono>

#include "browsertestsupport.h"
#include "fakecore.h"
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

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_ = std::make_unique<CefGui>(&core_, std::make_unique<DefaultMessageRouter>());
    gui_->SetPaintListener(&listener_);
  }
  void TearDown() override { gui_.reset(); }

  test::Bgra Pixel(int x, int y) const {
    return test::PixelAt(gui_->GetBrowserInstance().pixelBuffer, gui_->GetSize().x, x, y);
  }
  // Loads the test page and pumps until it has loaded and painted.
  void LoadPage() {
    const auto page = test::SourceDir() / "tests/gui/cefgui/pages/paint.html";
    gui_->Load(page.string(), [this] { ++loads_; });
    ASSERT_TRUE(gui_->IsLoading());
    ASSERT_TRUE(test::PumpUntil([&] { return loads_ > 0 && Pixel(15, 15) == kRed; }));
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
  // The reloaded page's query arrives and is dropped: nothing else may follow.
  ASSERT_TRUE(
      test::PumpUntil([&] { return log.Contains("[cef] page query without a handler dropped"); }));
  EXPECT_EQ(requests_.size(), before);
  EXPECT_FALSE(log.Contains("canceling request"));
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
  EXPECT_TRUE(at(log4cplus::WARN_LOG_LEVEL, ") careful now"));
  EXPECT_TRUE(at(log4cplus::WARN_LOG_LEVEL, ") broken thing"));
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

TEST_F(Browser, NavigationAwayFromTheInterfaceIsRefused) {
  Record();
  LoadPage();
  test::LogCapture log;
  gui_->ExecuteJavaScript(
      "window.stayed = 'same document'; window.location.href = "
      "'http://127.0.0.1:58231/elsewhere';");
  ASSERT_TRUE(test::PumpUntil([&] { return log.Contains("navigation refused"); }));
  // A script run after the refusal answers from the page that asked to
  // leave: it is still the current document (a new one would not know the
  // mark), and nothing replaced it.
  gui_->ExecuteJavaScript(R"js(GameState.injectMessage("echo", window.stayed);)js");
  EXPECT_TRUE(Received(R"js({"messageId":"echo","data":"same document"})js"));
  EXPECT_EQ(Pixel(15, 15), kRed);
  EXPECT_FALSE(log.Contains("page load failed"));
}

TEST_F(Browser, LoadsAPageOverHttpAsItStands) {
  test::LoopbackHttpServer server;
  server.Script("/ui/paint.html",
                {{200, test::ReadWholeFile(test::SourceDir() / "tests/gui/cefgui/pages/paint.html"),
                  false, "text/html"}});
  Record();
  gui_->Load(server.BaseUrl() + "/ui/paint.html", [this] { ++loads_; });
  EXPECT_EQ(gui_->GetUrl(), server.BaseUrl() + "/ui/paint.html");
  ASSERT_TRUE(test::PumpUntil([&] { return loads_ == 1 && Pixel(15, 15) == kRed; }));
  EXPECT_TRUE(Received(R"js({"messageId":"test.loaded"})js"));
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
