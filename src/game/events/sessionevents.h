#pragma once
// Global events of the session's course.

#include "eventsystem/eventqueue.h"

namespace vantorq {

// A world has been built and its play starts.
struct WorldLoadDone : eventsystem::Event<WorldLoadDone> {
  // Whether the world is the game's first run: read when the world is done,
  // since the run's start clears the setting before the event is delivered.
  bool firstRun = false;
};

}  // namespace vantorq
