#include "gui/cefgui/browserinstance.h"

#include <algorithm>
#include <cstring>

#include "common/log/log.h"
#include "gui/cef/cef.h"

namespace vantorq {

namespace {

constexpr const char* kDroppedConsoleTexts[] = {
    "XMLHttpRequest on the main thread is deprecated because of its detrimental effects to the "
    "end user's experience",
};

constexpr std::uint32_t kOutlineColor = 0xFFFF00FF;

const char* LevelName(browser::ConsoleLevel level) {
  switch (level) {
    case browser::ConsoleLevel::Debug:
      return "debug";
    case browser::ConsoleLevel::Info:
      return "info";
    case browser::ConsoleLevel::Warning:
      return "warn";
    case browser::ConsoleLevel::Error:
      return "error";
    default:
      return "log";
  }
}

// A one-pixel outline of the rectangle, clipped to the image: an empty
// rectangle draws nothing.
void DrawOutline(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
                 const BufferRect& rect) {
  if (rect.w <= 0 || rect.h <= 0) return;
  auto put = [&](std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x)] = kOutlineColor;
  };
  const std::int64_t right = std::int64_t{rect.x} + rect.w - 1;
  const std::int64_t bottom = std::int64_t{rect.y} + rect.h - 1;
  for (std::int64_t x = rect.x; x <= right; ++x) {
    put(x, rect.y);
    put(x, bottom);
  }
  for (std::int64_t y = rect.y; y <= bottom; ++y) {
    put(rect.x, y);
    put(right, y);
  }
}

}  // namespace

bool DefaultMessageRouter::OnQuery(std::int64_t, const std::string& request) {
  VANTORQ_LOG_WARN("canceling request (default handler cancels everything) [request: '" << request
                                                                                        << "']");
  return false;
}

BrowserInstance::BrowserInstance(std::unique_ptr<PageMessageHandler> handler,
                                 std::function<void()> loadFinished, std::function<void()> closed,
                                 std::int32_t width, std::int32_t height)
    : viewWidth(width),
      viewHeight(height),
      pixelBuffer(static_cast<std::size_t>(std::max(width, 0)) *
                      static_cast<std::size_t>(std::max(height, 0)),
                  0u),
      handler_(std::move(handler)),
      loadFinished_(std::move(loadFinished)),
      closed_(std::move(closed)) {}

void BrowserInstance::SetMessageHandler(std::unique_ptr<PageMessageHandler> handler) {
  handler_ = std::move(handler);
}

void BrowserInstance::RemoveMessageHandler() { handler_.reset(); }

void BrowserInstance::OnAfterCreated() { VANTORQ_LOG_INFO("[cef] Browser Instance Created"); }

void BrowserInstance::OnPopupShow(bool show) {
  // The engine draws no pop-up element of its own; the next frame is whole.
  popupVisible = show;
}

void BrowserInstance::OnPaint(PaintElement element, const std::vector<BufferRect>& dirtyRects,
                              const void* buffer, std::int32_t width, std::int32_t height,
                              std::int32_t bytesPerRow) {
  const BufferView source = BufferView::Of(const_cast<void*>(buffer), width, height, bytesPerRow);
  const BufferView target = BufferView::Of(pixelBuffer.data(), viewWidth, viewHeight);
  for (const BufferRect& rect : dirtyRects) {
    if (!paintSynced) {
      if (rect.w != viewWidth || rect.h != viewHeight) continue;
      paintSynced = true;
    }
    if (std::int64_t{rect.x} + rect.w > viewWidth || std::int64_t{rect.y} + rect.h > viewHeight) {
      VANTORQ_LOG_WARN("[cef] ignoring invalid paint rect from cef");
      continue;
    }
    BufferRect destination;
    if (element == PaintElement::View) destination = rect;
    if (element == PaintElement::Popup) destination = popupRect;
    BlitBuffer(source, rect, target, destination);
    if (showUpdateRects) DrawOutline(pixelBuffer, viewWidth, viewHeight, destination);
    if (paintListener != nullptr) paintListener->AddDirtyRect(destination, pixelBuffer);
  }
}

void BrowserInstance::OnFrame(const browser::Frame& frame) {
  BufferRect rect{0, 0, frame.width, frame.height};
  // Whole frames arrive; only the box around what changed is passed on, so
  // that only it travels to the texture.
  if (paintSynced && frame.width == viewWidth && frame.height == viewHeight) {
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 4;
    auto same = [&](std::int32_t y) {
      return std::memcmp(frame.pixels + static_cast<std::size_t>(y) * frame.bytesPerRow,
                         pixelBuffer.data() + static_cast<std::size_t>(y) * frame.width,
                         rowBytes) == 0;
    };
    std::int32_t top = 0;
    while (top < frame.height && same(top)) ++top;
    if (top == frame.height) return;
    std::int32_t bottom = frame.height - 1;
    while (bottom > top && same(bottom)) --bottom;
    // And within those rows, the columns that changed.
    std::int32_t left = frame.width;
    std::int32_t right = -1;
    for (std::int32_t y = top; y <= bottom; ++y) {
      const auto* incoming = reinterpret_cast<const std::uint32_t*>(
          frame.pixels + static_cast<std::size_t>(y) * frame.bytesPerRow);
      const std::uint32_t* current = pixelBuffer.data() + static_cast<std::size_t>(y) * frame.width;
      std::int32_t x = 0;
      while (x < left && incoming[x] == current[x]) ++x;
      left = std::min(left, x);
      x = frame.width - 1;
      while (x > right && incoming[x] == current[x]) --x;
      right = std::max(right, x);
    }
    rect = {left, top, right - left + 1, bottom - top + 1};
  }
  OnPaint(PaintElement::View, {rect}, frame.pixels, frame.width, frame.height, frame.bytesPerRow);
}

void BrowserInstance::OnConsoleMessage(const std::string& message, const std::string& source,
                                       int line, browser::ConsoleLevel level) {
  for (const char* dropped : kDroppedConsoleTexts) {
    if (message.find(dropped) != std::string::npos) return;
  }
  std::string lower = message;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  // The page's own warnings and errors, and messages that are only such a word.
  const bool warn = lower == "warn" || lower == "error" || lower == "fatal" ||
                    level == browser::ConsoleLevel::Warning ||
                    level == browser::ConsoleLevel::Error;
  const std::string text = "[cef] " + source + "(" + std::to_string(line) + ") " + message;
  if (warn) {
    VANTORQ_LOG_WARN(text);
  } else {
    VANTORQ_LOG_DEBUG(text);
  }
  cef::WriteBrowserLog(std::string("console ") + LevelName(level) + ": " + source + "(" +
                       std::to_string(line) + ") " + message);
}

void BrowserInstance::OnLoadEnd(bool mainFrame) {
  if (!mainFrame) return;
  if (host != nullptr) host->SetFocused(true);
  if (loadFinished_) loadFinished_();
}

void BrowserInstance::OnBeforeClose() {
  if (closed_) closed_();
}

void BrowserInstance::RouteQuery(std::int64_t queryId, const std::string& request) {
  if (handler_ == nullptr) {
    VANTORQ_LOG_DEBUG("[cef] page query without a handler dropped");
    return;
  }
  handler_->OnQuery(queryId, request);
}

void BrowserInstance::OnLoadFailed(const std::string& uri, const std::string& error) {
  VANTORQ_LOG_WARN("[cef] page load failed [url: '" << uri << "', error: '" << error << "']");
  cef::WriteBrowserLog("load failed: " + uri + ": " + error);
}

void BrowserInstance::OnWebProcessTerminated(const std::string& reason) {
  VANTORQ_LOG_ERROR("[cef] the browser's web process " << reason << "; reloading the page");
  cef::WriteBrowserLog("web process " + reason + "; reloading");
  // The last image would stay up frozen: clear it until the page is back.
  std::fill(pixelBuffer.begin(), pixelBuffer.end(), 0u);
  if (paintListener != nullptr && viewWidth > 0 && viewHeight > 0) {
    paintListener->AddDirtyRect({0, 0, viewWidth, viewHeight}, pixelBuffer);
  }
  if (host != nullptr) host->Reload(false);
}

void BrowserInstance::OnNavigationRefused(const std::string& uri) {
  VANTORQ_LOG_WARN("[cef] navigation refused, the interface stays on its own pages [url: '"
                   << uri << "']");
  cef::WriteBrowserLog("navigation refused: " + uri);
}

}  // namespace vantorq
