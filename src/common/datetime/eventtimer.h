#pragma once
// Timed callbacks on the owner's game time: the owner advances the timer from
// its own per-frame update. Main thread only.
//
// An action fires at most once per Update, however large dt is; after a late
// firing its next run counts from the current total time. Callbacks receive
// their own record and may change its repeat count and interval.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

// The process clock lives beside the timer; see common/platform/platform.h.
#include "common/platform/platform.h"

namespace vantorq {

struct EventAction {
  using Callback = std::function<void(EventAction&)>;
  using SimpleCallback = std::function<void()>;

  EventAction(float interval, Callback action, int repeatCount, Callback finished = {});

  static EventAction FromSimpleCallbacks(float interval, SimpleCallback action, int repeatCount,
                                         SimpleCallback finished = {});
  static EventAction Repeat(float interval, Callback action);
  static EventAction RepeatSimple(float interval, SimpleCallback action);
  static EventAction OnceSimple(float interval, SimpleCallback action);

  int repeatCount;    // runs left; -1 means forever
  float interval;     // seconds before the first run and between runs
  Callback action;    // must not be empty
  Callback finished;  // once after the last run; may be empty
};

class EventTimer {
 public:
  EventTimer();
  ~EventTimer();  // drops every entry; no callback runs
  EventTimer(const EventTimer&) = delete;
  EventTimer& operator=(const EventTimer&) = delete;

  // Returns the action's id; a repeat count of 0 drops it and returns 0.
  // Adding from inside one of this timer's callbacks is a caller's error: it is
  // reported, and the action is added after the running callbacks.
  std::int64_t AddCallback(EventAction action);
  // dt in seconds.
  void Update(float dt);

  std::size_t PendingCount() const { return entries_.size() + deferred_.size(); }
  float GetTotalTime() const { return totalTime_; }

 private:
  struct Entry {
    EventAction action;
    float due;  // seconds of total time
  };

  float totalTime_ = 0.0f;
  bool lock_ = false;  // set while Update runs callbacks
  std::unordered_map<std::int64_t, Entry> entries_;
  std::int64_t nextId_ = 0;
  std::vector<std::pair<std::int64_t, EventAction>> deferred_;  // added during Update
};

}  // namespace vantorq
