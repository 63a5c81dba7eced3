/*
 * Ties a heap record to an object's destroy listener, which nulls the record when the object goes.
 * Reset removes the listener but keeps the record for the next Watch.
 */
#include "game/gameobject/safegameobjectptr.h"

#include "common/log/log.h"
#include "game/gameobject/gameobject.h"

namespace vantorq {

SafeGameObjectPtr::~SafeGameObjectPtr() { Reset(); }

SafeGameObjectPtr::SafeGameObjectPtr(SafeGameObjectPtr&& other) noexcept
    : record_(std::move(other.record_)) {}

SafeGameObjectPtr& SafeGameObjectPtr::operator=(SafeGameObjectPtr&& other) noexcept {
  // The old listener must go before the assignment frees the record it points at.
  Reset();
  if (&other == this) return *this;
  record_ = std::move(other.record_);
  return *this;
}

void SafeGameObjectPtr::Watch(GameObject* object) {
  if (object == nullptr) {
    VANTORQ_LOG_WARN("invalid GameObject (null) for SafeGameObjectPtr");
    return;
  }
  if (record_ != nullptr) {
    Reset();
  } else {
    record_ = std::make_unique<Record>();
  }
  Record* record = record_.get();
  record->object = object;
  // Captures the record and not this, because a move changes the owner of the record but not its
  // address.
  record->listenerId = object->AddDestroyListener([record](GameObject*) {
    record->object = nullptr;
    record->listenerId = 0;
  });
}

void SafeGameObjectPtr::Reset() {
  if (record_ == nullptr || record_->object == nullptr) return;
  record_->object->RemoveDestroyListener(record_->listenerId);
  record_->object = nullptr;
  record_->listenerId = 0;
}

}  // namespace vantorq
