#pragma once
// Sound backends installed for one test: the previous backend comes back
// afterwards.
//
//   test::ScopedRecordingBackend backend;   // a recording engine, not started
//   test::RecordedSound sound;              // a recording engine, started
//   sound->CallTexts("PostEvent");
//   sound.CallTexts({"PostEvent", "StopAll"});

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sound/engine/recordingbackend.h"
#include "sound/engine/soundengine.h"

namespace vantorq::test {

// Where the sound layer loads its banks from, below the working folder.
inline const std::filesystem::path kBankFolder =
    "assets/sounds/vantorq/GeneratedSoundBanks/Windows";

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
  // Texts of the calls of these operations, in the order they came.
  std::vector<std::string> CallTexts(std::initializer_list<std::string_view> operations) const {
    std::vector<std::string> texts;
    for (const auto& call : backend_->Calls()) {
      for (std::string_view operation : operations) {
        if (call.operation == operation) texts.push_back(call.Text());
      }
    }
    return texts;
  }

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

// Call texts written with "OBJ" for a sound game object, made concrete.
inline std::vector<std::string> WithObject(std::vector<std::string> calls, std::uint64_t object) {
  for (std::string& call : calls) {
    for (auto at = call.find("OBJ"); at != std::string::npos; at = call.find("OBJ")) {
      call.replace(at, 3, std::to_string(object));
    }
  }
  return calls;
}

}  // namespace vantorq::test
