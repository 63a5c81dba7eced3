#pragma once
// The client of the one off-screen browser: keeps a CPU copy of the painted
// page, tells a paint listener which rectangles changed, routes the page's
// queries to the game's current page-message handler and writes the page's
// console output to the game log and the browser log.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/log/logthrottle.h"
#include "gui/browser/browser.h"
#include "gui/cefgui/buffercopy.h"

namespace vantorq {

// Told about every rectangle copied into the page image.
class GuiTextureUpdateHandler {
 public:
  // `pixels`: the whole page image (B, G, R, A bytes, rows top to bottom).
  virtual void AddDirtyRect(const BufferRect& rect, const std::vector<std::uint32_t>& pixels) = 0;
  virtual void Resize(std::int32_t width, std::int32_t height) = 0;

 protected:
  ~GuiTextureUpdateHandler() = default;
};

// Receives the page's queries: cefQuery({request: "<text>"}). Queries are
// never answered; a handler only says whether it took the query.
class PageMessageHandler {
 public:
  virtual ~PageMessageHandler() = default;
  virtual bool OnQuery(std::int64_t queryId, const std::string& request) = 0;
};

// Installed before the game states install theirs: refuses every query.
// A page that keeps sending gets the first lines of each period, then a
// count of what was refused without a line.
class DefaultMessageRouter : public PageMessageHandler {
 public:
  ~DefaultMessageRouter() override;
  bool OnQuery(std::int64_t queryId, const std::string& request) override;

 private:
  ThrottledLog refusals_{logging::kWarn, "[cef] ",
                         "refused requests (default handler cancels everything)"};
};

// The wait before the page is loaded again after its web process died,
// given the earlier deaths (kept here, the last minute's): at once the first
// time, then 1 s, doubling up to 30 s while the process keeps dying.
std::chrono::milliseconds NextCrashReloadDelay(
    std::deque<std::chrono::steady_clock::time_point>& recentCrashes,
    std::chrono::steady_clock::time_point now);

enum class PaintElement { View, Popup, Other };

class BrowserInstance final : public browser::ViewClient {
 public:
  BrowserInstance(std::unique_ptr<PageMessageHandler> handler, std::function<void()> loadFinished,
                  std::function<void()> closed, std::int32_t width, std::int32_t height);

  // Puts the handler in place of the current one; none only removes it.
  void SetMessageHandler(std::unique_ptr<PageMessageHandler> handler);
  // Afterwards no page query reaches the game.
  void RemoveMessageHandler();
  PageMessageHandler* GetMessageHandler() const { return handler_.get(); }

  // What the browser reports.
  void OnAfterCreated();
  void OnPopupShow(bool show);
  void OnPopupSize(const BufferRect& rect) { popupRect = rect; }
  // `buffer`: the browser's whole image of the element, width x height.
  void OnPaint(PaintElement element, const std::vector<BufferRect>& dirtyRects, const void* buffer,
               std::int32_t width, std::int32_t height, std::int32_t bytesPerRow = 0);
  // `wholeBytes`: the size of the whole line when `message` is only its head.
  void OnConsoleMessage(const std::string& message, const std::string& source, int line,
                        browser::ConsoleLevel level = browser::ConsoleLevel::Log,
                        std::size_t wholeBytes = 0);
  void OnLoadEnd(bool mainFrame);
  void OnBeforeClose();
  void RouteQuery(std::int64_t queryId, const std::string& request);

  // browser::ViewClient
  void OnFrame(const browser::Frame& frame) override;
  void OnLoadFinished() override { OnLoadEnd(true); }
  void OnLoadFailed(const std::string& uri, const std::string& error) override;
  void OnQuery(std::int64_t queryId, const std::string& request) override {
    RouteQuery(queryId, request);
  }
  void OnConsoleMessage(browser::ConsoleLevel level, const std::string& source, int line,
                        const std::string& message, std::size_t wholeBytes) override {
    OnConsoleMessage(message, source, line, level, wholeBytes);
  }
  void OnWebProcessTerminated(const std::string& reason) override;
  void OnNavigationRefused(const std::string& uri) override;
  void OnPageMessagesDropped(std::uint64_t queries, std::uint64_t consoleLines) override;
  void OnResponsivenessChanged(bool responsive) override;

  // Set directly by the browser GUI.
  std::int32_t viewWidth = 0;
  std::int32_t viewHeight = 0;
  std::vector<std::uint32_t> pixelBuffer;  // viewWidth x viewHeight
  GuiTextureUpdateHandler* paintListener = nullptr;
  bool showUpdateRects = false;
  bool paintSynced = true;
  bool popupVisible = false;
  BufferRect popupRect;
  // The browser itself, once created; the instance gives it focus and
  // reloads it after its web process died.
  browser::View* host = nullptr;

 private:
  std::unique_ptr<PageMessageHandler> handler_;
  std::function<void()> loadFinished_;
  std::function<void()> closed_;
  // While outlines may be in the image, the last frame as the page painted
  // it; empty otherwise.
  std::vector<std::uint32_t> cleanImage_;
  std::deque<std::chrono::steady_clock::time_point> recentCrashes_;
  ThrottledLog consoleLines_{logging::kWarn, "[cef] ", "console lines of the page", 100,
                             std::chrono::seconds(1)};
  ThrottledLog navigations_{logging::kWarn, "[cef] ", "refused navigations"};
};

}  // namespace vantorq
