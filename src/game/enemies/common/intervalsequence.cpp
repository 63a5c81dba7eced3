/*
 * Plays a repeating list of timed intervals: Update advances a clock that Next sets back to zero,
 * and waitingForStart tells whether the current interval has yet to open.
 */
#include "game/enemies/common/intervalsequence.h"

#include <utility>

namespace vantorq {

IntervalSequence::IntervalSequence(std::vector<glm::vec2> intervalList, Callback start,
                                   Callback end, Callback wrap)
    : intervals(std::move(intervalList)),
      onIntervalStart(std::move(start)),
      onIntervalEnd(std::move(end)),
      onWrap(std::move(wrap)) {}

void IntervalSequence::Update(float dt) {
  if (intervals.empty()) return;
  elapsed += dt;
  const glm::vec2 interval = intervals[index];
  if (interval.x != interval.y) {
    // For (1, 3), a single step from 0.5 to 5 s only opens the interval; the next update closes
    // it.
    if (elapsed >= interval.x && waitingForStart) {
      waitingForStart = false;
      if (onIntervalStart) onIntervalStart();
    } else if (elapsed > interval.y && !waitingForStart) {
      waitingForStart = true;
      // Called before Next, so the callback still sees the finished interval's index.
      if (onIntervalEnd) onIntervalEnd();
      Next();
    }
  } else if (elapsed > interval.x) {
    Next();
  }
}

void IntervalSequence::Next() {
  // Time past the end is dropped, not carried into the next interval.
  elapsed = 0.0f;
  if (intervals.empty()) return;
  index = (index + 1) % intervals.size();
  if (index == 0 && onWrap) onWrap();
}

void IntervalSequence::Reset() {
  elapsed = 0.0f;
  index = 0;
  if (!waitingForStart && onIntervalEnd) onIntervalEnd();
  waitingForStart = true;
}

}  // namespace vantorq
