#pragma once
// Sound backends installed for one test: the previous backend comes back
// afterwards.
//
//   test::ScopedRecordingBackend backend;   // a recording engine, not started
//   test::RecordedSound sound;              // a recording engine, started
//   sound->CallTexts("PostEvent");

#include <memory>

#include "sound/engine/recordingbackend.h"
#include "sound/engine/soundengine.h"

namespace vantorq::test {

class ScopedRecordingBackend {
 public:
  ScopedRecordingBackend() {
    auto backend = std::make_unique<soundengine::RecordingBackend>(true);
    backend_ = backend.get();
    previous_ = soundengine::ReplaceBackend(std::move(backend));
  }
  ~ScopedRecordingBackend() { soundengine::ReplaceBackend(std::move(previous_)); }
  ScopedRecordingBackend(const ScopedRecordingBackend&) = delete;
  ScopedRecordingBackend& operator=(const ScopedRecordingBackend&) = delete;

  soundengine::RecordingBackend& operator*() const { return *backend_; }
  soundengine::RecordingBackend* operator->() const { return backend_; }
  soundengine::RecordingBackend& Backend() const { return *backend_; }

 private:
  soundengine::RecordingBackend* backend_;
  std::unique_ptr<soundengine::SoundBackend> previous_;
};

// With the modules a game needs to register, place and play running.
class RecordedSound : public ScopedRecordingBackend {
 public:
  RecordedSound() {
    for (soundengine::Module module :
         {soundengine::Module::kMemoryManager, soundengine::Module::kStreamManager,
          soundengine::Module::kStreamDevice, soundengine::Module::kSoundEngine}) {
      Backend().Start(module);
    }
  }
};

}  // namespace vantorq::test
