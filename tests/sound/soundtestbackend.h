/*
 * Holds both sides of the swap: a plain pointer into the backend handed to the engine, and the
 * owning pointer to the one it replaced.
 */
#pragma once
// Installs a fresh recording backend for one test and restores the previous
// one afterwards.

#include <memory>

#include "sound/engine/recordingbackend.h"
#include "sound/engine/soundengine.h"

namespace vantorq::test {

class ScopedRecordingBackend {
 public:
  ScopedRecordingBackend() {
    auto backend = std::make_unique<soundengine::RecordingBackend>(true);
    // Taken before the move, which leaves the local pointer empty.
    backend_ = backend.get();
    previous_ = soundengine::ReplaceBackend(std::move(backend));
  }
  // Nested scopes must end in reverse order, since each puts back the backend it found.
  ~ScopedRecordingBackend() { soundengine::ReplaceBackend(std::move(previous_)); }
  ScopedRecordingBackend(const ScopedRecordingBackend&) = delete;
  ScopedRecordingBackend& operator=(const ScopedRecordingBackend&) = delete;

  soundengine::RecordingBackend& operator*() const { return *backend_; }
  soundengine::RecordingBackend* operator->() const { return backend_; }

 private:
  soundengine::RecordingBackend* backend_;
  std::unique_ptr<soundengine::SoundBackend> previous_;
};

}  // namespace vantorq::test
