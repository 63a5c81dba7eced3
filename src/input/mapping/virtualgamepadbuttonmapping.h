#pragma once
// Stick and trigger ranges as buttons: a press when an axis value enters a
// fixed range, a release when it leaves it. The virtual button events are
// posted into the queue while the axis event is being dispatched.

#include <cstdint>
#include <vector>

#include "input/systemeventqueue.h"

namespace vantorq {

struct VirtualButtonRange {
  std::int32_t axis;
  float low;   // included
  float high;  // included
  float lastValue;
  std::int32_t button;
};

class VirtualGamePadButtonMapping : public MessageTransformerInterface {
 public:
  explicit VirtualGamePadButtonMapping(SystemEventQueueInterface* queue);

  void Transform(SystemEvent& event) override;

  const std::vector<VirtualButtonRange>& GetRanges() const { return ranges_; }

 private:
  SystemEventQueueInterface* queue_;  // not owned
  // One last value per range, shared by all joysticks.
  std::vector<VirtualButtonRange> ranges_;
};

}  // namespace vantorq
