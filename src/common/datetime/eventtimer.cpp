/*
 * Builds timed actions and runs them from a map keyed by id, against a clock that sums the frame
 * times. AddCallback stamps an action with its due time; Update advances the clock, then walks the
 * map and runs what is due, in no particular order. During that walk a flag sends new actions to a
 * side list, which joins the map once the walk has ended.
 */
#include "common/datetime/eventtimer.h"

#include <utility>

#include "common/platform/assert.h"

namespace vantorq {

namespace {
EventAction::Callback Wrap(EventAction::SimpleCallback callback) {
  // An empty callback must stay empty: a lambda around it would pass Update's test for a finished
  // callback and then throw when called.
  if (!callback) return {};
  return [callback = std::move(callback)](EventAction&) { callback(); };
}
}  // namespace

EventAction::EventAction(float interval, Callback action, int repeatCount, Callback finished)
    : repeatCount(repeatCount),
      interval(interval),
      action(std::move(action)),
      finished(std::move(finished)) {}

EventAction EventAction::FromSimpleCallbacks(float interval, SimpleCallback action, int repeatCount,
                                             SimpleCallback finished) {
  return EventAction(interval, Wrap(std::move(action)), repeatCount, Wrap(std::move(finished)));
}

EventAction EventAction::Repeat(float interval, Callback action) {
  return EventAction(interval, std::move(action), -1);
}

EventAction EventAction::RepeatSimple(float interval, SimpleCallback action) {
  return EventAction(interval, Wrap(std::move(action)), -1);
}

EventAction EventAction::OnceSimple(float interval, SimpleCallback action) {
  return EventAction(interval, Wrap(std::move(action)), 1);
}

EventTimer::EventTimer() { entries_.max_load_factor(0.5f); }

EventTimer::~EventTimer() = default;

std::int64_t EventTimer::AddCallback(EventAction action) {
  const bool lock = lock_;
  VANTORQ_ASSERT(!lock, "unable to add callbacks inside a callback");
  if (action.repeatCount == 0) return 0;
  const std::int64_t id = nextId_++;
  if (lock) {
    // Inserting now could rehash the map being walked and end the walk in
    // freed memory: the action joins the entries once the walk is over.
    deferred_.emplace_back(id, std::move(action));
    return id;
  }
  const float due = totalTime_ + action.interval;
  entries_.emplace(id, Entry{std::move(action), due});
  return id;
}

void EventTimer::Update(float dt) {
  totalTime_ += dt;
  lock_ = true;
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& entry = it->second;
    if (entry.due > totalTime_) {
      ++it;
      continue;
    }
    EventAction& action = entry.action;
    action.action(action);
    // Tested after the callback, so a callback that sets the count to -1 keeps its action in the
    // map.
    if (action.repeatCount != -1) {
      // A count set to 0 by the callback ends the action too.
      --action.repeatCount;
      if (action.repeatCount <= 0) {
        if (action.finished) action.finished(action);
        it = entries_.erase(it);
        continue;
      }
    }
    // With an interval of 1, an action due at 1.0 but reached at 2.5 runs once and is next due at
    // 3.5.
    entry.due = action.interval + totalTime_;
    ++it;
  }
  lock_ = false;
  for (auto& [id, action] : deferred_) {
    const float due = totalTime_ + action.interval;
    entries_.emplace(id, Entry{std::move(action), due});
  }
  deferred_.clear();
}

}  // namespace vantorq
