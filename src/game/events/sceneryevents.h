#pragma once
// Global events that change the scenery behind the action: the background
// image (cross-faded) and the active group of parallax layers.

#include <string>
#include <utility>

#include "eventsystem/eventqueue.h"

namespace vantorq {

// Fades the atlas frame `imageId` of the atlas `resourceId` in over the
// background in `fadeDuration` seconds (0: at the next update).
struct BgTransitionEvent : eventsystem::Event<BgTransitionEvent> {
  std::string resourceId;
  std::string imageId;
  float fadeDuration = 0.0f;
};

// Creates the layers of the group and removes those of the group before; also
// heard on the parallax builder's own queue.
struct ActivateParallaxLayerGroupEvent : eventsystem::Event<ActivateParallaxLayerGroupEvent> {
  ActivateParallaxLayerGroupEvent() = default;
  explicit ActivateParallaxLayerGroupEvent(std::string group) : groupName(std::move(group)) {}
  std::string groupName;
};

}  // namespace vantorq
