/*
 * Keeps the process's one sound backend in a function-local static, creates the OpenAL one when
 * none is installed, and returns the previous one on replacement.
 */
#include "sound/engine/openalbackend.h"
#include "sound/engine/soundengine.h"

namespace vantorq::soundengine {

namespace {
std::unique_ptr<SoundBackend>& Installed() {
  static std::unique_ptr<SoundBackend> backend;
  return backend;
}
}  // namespace

SoundBackend& GetBackend() {
  auto& backend = Installed();
  if (!backend) backend = std::make_unique<OpenALBackend>();
  return *backend;
}

std::unique_ptr<SoundBackend> ReplaceBackend(std::unique_ptr<SoundBackend> backend) {
  std::swap(Installed(), backend);
  return backend;
}

}  // namespace vantorq::soundengine
