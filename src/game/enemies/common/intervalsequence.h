#pragma once
// A repeating pattern of intervals, each (start, end) in seconds counted from
// the end of the previous interval: the start callback runs once `start`
// seconds have passed, the end callback once more than `end` have, never both
// in one update. An interval whose start equals its end is a pause. After the
// last interval the pattern wraps to the first and calls the wrap callback.

#include <cstddef>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

namespace vantorq {

class IntervalSequence {
 public:
  using Callback = std::function<void()>;

  // An empty list is a caller's error: the sequence then never calls anything.
  IntervalSequence(std::vector<glm::vec2> intervals, Callback onIntervalStart,
                   Callback onIntervalEnd, Callback onWrap);

  void Update(float dt);  // seconds
  void Next();
  // Back to the first interval; ends an open interval first.
  void Reset();

  std::size_t GetIndex() const { return index; }
  bool IsWaitingForStart() const { return waitingForStart; }

 private:
  std::vector<glm::vec2> intervals;
  Callback onIntervalStart;
  Callback onIntervalEnd;
  Callback onWrap;
  float elapsed = 0.0f;
  std::size_t index = 0;
  bool waitingForStart = true;
};

}  // namespace vantorq
