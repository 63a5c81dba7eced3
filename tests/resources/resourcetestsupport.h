#pragma once
// What the resource tests share: pumping the global event queue as the frame
// loop does, and recording the four callbacks of a load item.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "eventsystem/eventqueue.h"
#include "resources/core/loaditem.h"

namespace vantorq::test {

// Dispatches the global queue until the condition holds (generous limit).
inline bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Every call of the four callbacks, as text in call order.
struct CallbackRecorder {
  std::vector<std::string> calls;

  LoadCallbacks Make(const std::string& tag = "") {
    LoadCallbacks callbacks;
    callbacks.onItemLoaded = [this, tag](const std::string& id) {
      calls.push_back(tag + "itemLoaded " + id);
    };
    callbacks.onItemFailed = [this, tag](const std::string& id) {
      calls.push_back(tag + "itemFailed " + id);
    };
    callbacks.onLoaded = [this, tag](const std::string& id, const PathList& paths) {
      calls.push_back(tag + "loaded " + id + " " + paths.ToString());
    };
    callbacks.onFailed = [this, tag](const std::string& id, const PathList& paths,
                                     const std::string& error, int code) {
      calls.push_back(tag + "failed " + id + " " + paths.ToString() + " " + error + " " +
                      std::to_string(code));
    };
    return callbacks;
  }
  // Whether the item was told its outcome (one of the two full callbacks).
  bool Done() const {
    for (const auto& call : calls) {
      if (call.find("loaded ") != std::string::npos && call.find("itemLoaded") == std::string::npos)
        return true;
      if (call.find("failed ") != std::string::npos && call.find("itemFailed") == std::string::npos)
        return true;
    }
    return false;
  }
};

}  // namespace vantorq::test
