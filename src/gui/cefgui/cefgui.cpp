#include "gui/cefgui/cefgui.h"

#include <atomic>

#include "common/log/log.h"
#include "common/platform/platform.h"
#include "core/coreinterface.h"

namespace vantorq {

namespace {
std::atomic<std::uint64_t> nextLoadId{1};
}  // namespace

bool DefaultMessageRouter::OnQuery(const std::string&) { return false; }

CefGui::CefGui(CoreInterface* core, std::unique_ptr<DefaultMessageRouter> router)
    : core_(core), router_(std::move(router)) {
  const glm::ivec2 size = core_->GetWindowSize();
  width_ = static_cast<unsigned>(size.x);
  height_ = static_cast<unsigned>(size.y);
  pageLoaded_ = eventsystem::GlobalEventQueue::Connect(this, &CefGui::OnPageLoaded);
}

CefGui::~CefGui() {
  pageLoaded_.Reset();
  VANTORQ_LOG_DEBUG("[cef] browser closed");
}

void CefGui::Resize(unsigned width, unsigned height) {
  width_ = width;
  height_ = height;
}

void CefGui::HandleSystemEvent(SystemEvent& event) {
  const auto now = static_cast<float>(GetGlobalStopwatch().GetElapsedSeconds());
  keyboard_.now = now;
  mouse_.now = now;
  keyboard_.OnSystemEvent(event);
  mouse_.OnSystemEvent(event);
}

void CefGui::LoadPage(const std::string& url, std::function<void()> loaded) {
  url_ = url;
  const std::uint64_t id = nextLoadId++;
  pendingLoads_[id] = std::move(loaded);
  CefPageLoadedEvent event;
  event.loadId = id;
  eventsystem::QueueGlobalEvent(event);
}

void CefGui::OnPageLoaded(const CefPageLoadedEvent& event) {
  auto it = pendingLoads_.find(event.loadId);
  if (it == pendingLoads_.end()) return;
  auto callback = std::move(it->second);
  pendingLoads_.erase(it);
  if (callback) callback();
}

}  // namespace vantorq
