/*
 * Keeps a CPU copy of the page image and turns what the browser reports into image updates, log
 * lines and reloads. A frame comes in whole, is compared with what was last painted, and only the
 * box around the differences is blitted into the image and handed to the paint listener. While
 * update outlines may be visible, a second copy without them serves as the reference. Console
 * lines, failed loads, refused navigations and web-process deaths go to both the game log and the
 * browser log, with throttles on what a page could repeat endlessly. A web-process death also
 * blanks the image and schedules a reload.
 */
#include "gui/cefgui/browserinstance.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/log/log.h"
#include "common/log/outsidetext.h"
#include "common/profiler/framesteps.h"
#include "gui/cef/cef.h"

namespace vantorq {

namespace {

// Matched as substrings, so a message that has further text before or after one of these is
// dropped too.
constexpr const char* kDroppedConsoleTexts[] = {
    "XMLHttpRequest on the main thread is deprecated because of its detrimental effects to the "
    "end user's experience",
};

// Pixels are B, G, R, A bytes, so on a little-endian machine this is opaque magenta.
constexpr std::uint32_t kOutlineColor = 0xFFFF00FF;

// The label used in the browser log only; the level in the game log is chosen separately in
// OnConsoleMessage.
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
  // Clips pixel by pixel, so a rectangle partly outside the image still shows the edges that lie
  // inside.
  auto put = [&](std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x)] = kOutlineColor;
  };
  // The last column and row are inclusive: x = 10 with w = 5 ends at 14. Computed in 64 bits so
  // that a large x + w cannot overflow.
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

// The box around the pixels of a frame (of the reference's size) that differ
// from the reference image; none when nothing changed.
std::optional<BufferRect> ChangedBox(const browser::Frame& frame,
                                     const std::vector<std::uint32_t>& reference) {
  // Only the visible pixels of a row are compared. A frame's rows may be padded up to bytesPerRow,
  // while the reference is packed tightly.
  const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 4;
  auto row = [&](std::int32_t y) {
    return reinterpret_cast<const std::uint32_t*>(frame.pixels +
                                                  static_cast<std::size_t>(y) * frame.bytesPerRow);
  };
  // A whole-row memcmp finds the unchanged rows at the top and bottom cheaply; the slower column
  // scan then runs only between them.
  auto same = [&](std::int32_t y) {
    return std::memcmp(row(y), reference.data() + static_cast<std::size_t>(y) * frame.width,
                       rowBytes) == 0;
  };
  std::int32_t top = 0;
  while (top < frame.height && same(top)) ++top;
  if (top == frame.height) return std::nullopt;
  std::int32_t bottom = frame.height - 1;
  while (bottom > top && same(bottom)) --bottom;
  // And within those rows, the columns that changed.
  std::int32_t left = frame.width;
  // left and right start crossed, and each row can only widen the span. Row top is known to
  // differ, so both hold real columns after the first pass.
  std::int32_t right = -1;
  for (std::int32_t y = top; y <= bottom; ++y) {
    const std::uint32_t* incoming = row(y);
    const std::uint32_t* current = reference.data() + static_cast<std::size_t>(y) * frame.width;
    std::int32_t x = 0;
    while (x < left && incoming[x] == current[x]) ++x;
    // Each scan stops at the bound found so far, so pixels already inside the box are not compared
    // again.
    left = std::min(left, x);
    x = frame.width - 1;
    while (x > right && incoming[x] == current[x]) --x;
    right = std::max(right, x);
  }
  // Both ends are inclusive, hence the + 1. If only pixels (2,1) and (5,3) changed, top = 1,
  // bottom = 3, left = 2 and right = 5, which gives {2, 1, 4, 3}.
  return BufferRect{left, top, right - left + 1, bottom - top + 1};
}

// Logs the count of lines a throttle held back.
}  // namespace

DefaultMessageRouter::~DefaultMessageRouter() = default;

// Returning false says the query was not taken; the page gets no answer either way. The request is
// page text, so it passes through OutsideText before it is logged.
bool DefaultMessageRouter::OnQuery(std::int64_t, const std::string& request) {
  VANTORQ_LOG_THROTTLED(refusals_,
                        "canceling request (default handler cancels everything) [request: '"
                            << logging::OutsideText(request) << "']");
  return false;
}

// Records this death in the caller's deque and derives the wait from how many others remain in the
// window. Times must be added in ascending order, because only the front is checked for age.
std::chrono::milliseconds NextCrashReloadDelay(
    std::deque<std::chrono::steady_clock::time_point>& recentCrashes,
    std::chrono::steady_clock::time_point now) {
  constexpr auto kWindow = std::chrono::minutes(1);
  constexpr auto kLongest = std::chrono::milliseconds(30000);
  // A death exactly one minute old no longer counts.
  while (!recentCrashes.empty() && now - recentCrashes.front() >= kWindow) {
    recentCrashes.pop_front();
  }
  recentCrashes.push_back(now);
  const std::size_t earlier = recentCrashes.size() - 1;
  if (earlier == 0) return std::chrono::milliseconds(0);
  // Also keeps the shift below small, however many deaths pile up within the minute.
  if (earlier > 6) return kLongest;
  // One earlier death gives 1 s, two give 2 s, five give 16 s; six would give 32 s and are capped
  // at 30 s.
  return std::min(kLongest, std::chrono::milliseconds(1000) * (1 << (earlier - 1)));
}

// A negative size yields an empty image instead of a huge allocation. The image starts as all
// zeros, fully transparent.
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

// The previous handler is destroyed here, so a pointer obtained earlier from GetMessageHandler is
// no longer valid.
void BrowserInstance::SetMessageHandler(std::unique_ptr<PageMessageHandler> handler) {
  handler_ = std::move(handler);
}

void BrowserInstance::RemoveMessageHandler() { handler_.reset(); }

void BrowserInstance::OnAfterCreated() { VANTORQ_LOG_INFO("[cef] Browser Instance Created"); }

void BrowserInstance::OnPopupShow(bool show) {
  // The engine draws no pop-up element of its own; the next frame is whole.
  popupVisible = show;
}

// Copies each dirty rectangle into the image and reports it to the listener. View rectangles keep
// their position; pop-up pixels land at popupRect, which must have the same size as the dirty
// rectangle because the blit does not scale.
void BrowserInstance::OnPaint(PaintElement element, const std::vector<BufferRect>& dirtyRects,
                              const void* buffer, std::int32_t width, std::int32_t height,
                              std::int32_t bytesPerRow) {
  // The const_cast only satisfies BufferView, which holds a plain void pointer; the source is only
  // read.
  const BufferView source = BufferView::Of(const_cast<void*>(buffer), width, height, bytesPerRow);
  const BufferView target = BufferView::Of(pixelBuffer.data(), viewWidth, viewHeight);
  for (const BufferRect& rect : dirtyRects) {
    if (!paintSynced) {
      // While out of sync, partial updates would land on an image that does not match them. They
      // are skipped until a rectangle of the full view size arrives.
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
    // Drawn after the blit, which would otherwise overwrite it, and before the listener is told,
    // so that the outline travels with the rectangle.
    if (showUpdateRects) DrawOutline(pixelBuffer, viewWidth, viewHeight, destination);
    if (paintListener != nullptr) paintListener->AddDirtyRect(destination, pixelBuffer);
  }
}

void BrowserInstance::OnFrame(const browser::Frame& frame) {
  profiler::ScopedFrameStep step(profiler::FrameStep::BrowserCopy);
  // A frame of another size cannot be compared pixel by pixel, so it is passed on whole and
  // OnPaint decides whether it fits.
  const bool sameSize = frame.width == viewWidth && frame.height == viewHeight;
  const std::size_t count = static_cast<std::size_t>(std::max(viewWidth, 0)) *
                            static_cast<std::size_t>(std::max(viewHeight, 0));
  // An outline stays in the image until the page paints over it, also after
  // the outlines are switched off. While one may be there, what changed is
  // measured against the page's own last frame: against the image, every
  // outline would count as a change and be painted over at once.
  const bool outlinesMayShow = showUpdateRects || !cleanImage_.empty();
  // When outlines have just been switched on, the image holds none yet and is itself the page's
  // last frame.
  if (outlinesMayShow && cleanImage_.size() != count) cleanImage_ = pixelBuffer;
  const std::vector<std::uint32_t>& reference = outlinesMayShow ? cleanImage_ : pixelBuffer;
  std::optional<BufferRect> rect = BufferRect{0, 0, frame.width, frame.height};
  // Whole frames arrive; only the box around what changed is passed on, so
  // that only it travels to the texture.
  if (paintSynced && sameSize) rect = ChangedBox(frame, reference);
  // Must come after ChangedBox: copied earlier, the frame would equal its own reference and no
  // change would ever be found.
  if (outlinesMayShow && sameSize) {
    for (std::int32_t y = 0; y < frame.height; ++y) {
      std::memcpy(cleanImage_.data() + static_cast<std::size_t>(y) * frame.width,
                  frame.pixels + static_cast<std::size_t>(y) * frame.bytesPerRow,
                  static_cast<std::size_t>(frame.width) * 4);
    }
  }
  if (!rect) return;
  OnPaint(PaintElement::View, {*rect}, frame.pixels, frame.width, frame.height, frame.bytesPerRow);
  // A whole view painted without outlines leaves none behind.
  if (!showUpdateRects && paintSynced && sameSize && rect->w == viewWidth &&
      rect->h == viewHeight) {
    // From here the image itself is the page's last frame again, so later frames are compared with
    // it and the extra copy per frame ends.
    cleanImage_.clear();
  }
}

void BrowserInstance::OnConsoleMessage(const std::string& message, const std::string& source,
                                       int line, browser::ConsoleLevel level,
                                       std::size_t wholeBytes) {
  for (const char* dropped : kDroppedConsoleTexts) {
    if (message.find(dropped) != std::string::npos) return;
  }
  // Texts dropped above never reach the throttle, so they do not use up the page's allowance. A
  // line held back here is missing from both logs.
  if (!consoleLines_.Admit()) return;
  // Only a message that is such a word alone is a warning, whatever level the
  // page gave it.
  std::string lower = message.size() <= 5 ? message : std::string();
  // The longest of the three words has five letters, so longer messages were left as an empty
  // string above and are never lowered. Only ASCII letters change, independent of the locale.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  const bool warn = lower == "warn" || lower == "error" || lower == "fatal";
  // The page's text as an excerpt with nothing in it that could start a line.
  const std::string where = logging::OutsideText(source) + "(" + std::to_string(line) + ") ";
  const std::string text =
      where + logging::OutsideText(message, logging::kOutsideTextExcerptBytes, wholeBytes);
  if (warn) {
    VANTORQ_LOG_WARN("[cef] " << text);
  } else {
    VANTORQ_LOG_DEBUG("[cef] " << text);
  }
  cef::WriteBrowserLog(std::string("console ") + LevelName(level) + ": " + text);
}

// Subframes are ignored, so the callback runs for the main page only, and the view has been given
// focus by then.
void BrowserInstance::OnLoadEnd(bool mainFrame) {
  if (!mainFrame) return;
  if (host != nullptr) host->SetFocused(true);
  if (loadFinished_) loadFinished_();
}

void BrowserInstance::OnBeforeClose() {
  if (closed_) closed_();
}

// Without a handler the query is dropped silently. The handler's result is ignored, since queries
// are never answered.
void BrowserInstance::RouteQuery(std::int64_t queryId, const std::string& request) {
  if (handler_ == nullptr) return;
  handler_->OnQuery(queryId, request);
}

void BrowserInstance::OnLoadFailed(const std::string& uri, const std::string& error) {
  const std::string shownUri = logging::OutsideText(uri);
  const std::string shownError = logging::OutsideText(error);
  VANTORQ_LOG_WARN("[cef] page load failed [url: '" << shownUri << "', error: '" << shownError
                                                    << "']");
  cef::WriteBrowserLog("load failed: " + shownUri + ": " + shownError);
}

// The first death within a minute reloads at once; repeated ones wait longer each time, up to the
// cap.
void BrowserInstance::OnWebProcessTerminated(const std::string& reason) {
  const auto delay = NextCrashReloadDelay(recentCrashes_, std::chrono::steady_clock::now());
  if (delay.count() == 0) {
    VANTORQ_LOG_ERROR("[cef] the browser's web process " << reason << "; reloading the page");
    cef::WriteBrowserLog("web process " + reason + "; reloading");
  } else {
    // A page that kills its process at once would otherwise keep it busy.
    const std::string wait = std::to_string(delay.count() / 1000) + " s";
    // The count includes the present death, which NextCrashReloadDelay has just added.
    VANTORQ_LOG_ERROR("[cef] the browser's web process "
                      << reason << " again (" << recentCrashes_.size()
                      << " times in the last minute); reloading the page in " << wait);
    cef::WriteBrowserLog("web process " + reason + " again; reloading in " + wait);
  }
  // The last image would stay up frozen: clear it until the page is back.
  std::fill(pixelBuffer.begin(), pixelBuffer.end(), 0u);
  // The reference must be blanked too. Otherwise a reloaded page that looks as before would count
  // as unchanged and the image would stay empty.
  std::fill(cleanImage_.begin(), cleanImage_.end(), 0u);
  if (paintListener != nullptr && viewWidth > 0 && viewHeight > 0) {
    paintListener->AddDirtyRect({0, 0, viewWidth, viewHeight}, pixelBuffer);
  }
  // The delay is passed on rather than waited out here, so the caller is not blocked.
  if (host != nullptr) host->ReloadAfter(delay);
}

void BrowserInstance::OnNavigationRefused(const std::string& uri) {
  // One throttle decides for both logs, so they show the same refusals.
  if (!navigations_.Admit()) return;
  const std::string shown = logging::OutsideText(uri);
  VANTORQ_LOG_WARN("[cef] navigation refused, the interface stays on its own pages [url: '"
                   << shown << "']");
  cef::WriteBrowserLog("navigation refused: " + shown);
}

void BrowserInstance::OnPageMessagesDropped(std::uint64_t queries, std::uint64_t consoleLines) {
  // The page reports this at most once a second.
  VANTORQ_LOG_WARN("[cef] the page sends more than the game takes in a frame; dropped "
                   << queries << " queries and " << consoleLines << " console lines");
  cef::WriteBrowserLog("page messages dropped: " + std::to_string(queries) + " queries, " +
                       std::to_string(consoleLines) + " console lines");
}

void BrowserInstance::OnResponsivenessChanged(bool responsive) {
  if (responsive) {
    cef::WriteBrowserLog("page responds again");
    return;
  }
  // This is the fixed threshold, not the measured time the script has been busy.
  const auto seconds = std::chrono::seconds(browser::kUnresponsiveAfter).count();
  VANTORQ_LOG_WARN("[cef] the page does not respond: its script has been busy for " << seconds
                                                                                    << " s");
  cef::WriteBrowserLog("page unresponsive: script busy for " + std::to_string(seconds) + " s");
}

}  // namespace vantorq
