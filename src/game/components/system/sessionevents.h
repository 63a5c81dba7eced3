#pragma once
// Global events of the session's course.

#include "eventsystem/eventqueue.h"

namespace vantorq {

// A world has been built and its play starts.
struct WorldLoadDone : eventsystem::Event<WorldLoadDone> {};

}  // namespace vantorq
