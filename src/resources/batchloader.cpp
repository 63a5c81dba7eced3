#include "resources/batchloader.h"

#include <algorithm>
#include <atomic>

#include "common/log/log.h"

namespace vantorq {

namespace {
// Process-wide, so that late outcomes of an ended batch never match a new one.
std::atomic<std::uint64_t> nextRequestId{1};
}  // namespace

ResourceLists::ResourceLists() = default;
ResourceLists::~ResourceLists() = default;

BatchLoader::BatchLoader(ResourceLists& lists) : lists_(lists) {}

BatchLoader::~BatchLoader() {
  if (request_ != nullptr) {
    VANTORQ_LOG_WARN("[resources] batch loader destroyed while " << request_->outstanding
                                                                 << " item(s) are still loading");
  }
}

void BatchLoader::Add(std::unique_ptr<LoadItemBase> item) {
  if (started_) {
    VANTORQ_LOG_WARN("[resources] batch already started, item '" << item->GetId() << "' ignored");
    return;
  }
  if (items_.count(item->GetId()) != 0) {
    VANTORQ_LOG_WARN("[resources] item id '" << item->GetId() << "' used twice, ignored");
    return;
  }
  order_.push_back(item->GetId());
  items_.emplace(item->GetId(), std::move(item));
}

void BatchLoader::Start() {
  if (started_) {
    VANTORQ_LOG_WARN("[resources] batch already started");
    return;
  }
  started_ = true;
  if (items_.empty()) {
    if (finished_) finished_(true);
    return;
  }
  auto request = std::make_unique<LoadRequest>(nextRequestId++);
  request_ = request.get();
  request_->outstanding = items_.size();
  request_->items = std::move(items_);
  {
    std::lock_guard lock(lists_.mutex);
    lists_.requests.push_back(std::move(request));
  }
  connection_ = eventsystem::GlobalEventQueue::Connect(this, &BatchLoader::OnResourceLoaded);
  for (const auto& id : order_) request_->items.at(id)->Request(lists_, request_->GetId());
}

void BatchLoader::OnResourceLoaded(const ResourceLoadedEvent& event) {
  if (request_ == nullptr || event.requestId != request_->GetId()) return;
  auto it = request_->items.find(event.itemId);
  if (it == request_->items.end()) return;
  --request_->outstanding;
  if (event.success) {
    it->second->OnLoaded(lists_);
  } else {
    request_->success = false;
    if (error_) {
      // A throwing error callback ends the batch: nothing waits for it any more.
      try {
        error_(event.itemId, it->second->GetPaths(), event.error);
      } catch (...) {
        if (request_->outstanding == 0) Finish_();
        throw;
      }
    }
  }
  if (request_->outstanding == 0) {
    const bool success = request_->success;
    Finish_();
    if (finished_) finished_(success);
  }
}

void BatchLoader::Finish_() {
  connection_.Reset();
  std::lock_guard lock(lists_.mutex);
  auto& requests = lists_.requests;
  requests.erase(std::remove_if(requests.begin(), requests.end(),
                                [this](const auto& r) { return r.get() == request_; }),
                 requests.end());
  request_ = nullptr;
}

}  // namespace vantorq
