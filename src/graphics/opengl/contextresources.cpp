/*
 * Keeps the release callbacks in one list and runs them backwards without emptying it, so a later
 * call runs them all again.
 */
#include "graphics/opengl/contextresources.h"

#include <vector>

namespace vantorq::sgl {

namespace {
std::vector<std::function<void()>>& Releases() {
  static std::vector<std::function<void()>> releases;
  return releases;
}
}  // namespace

void AddContextRelease(std::function<void()> release) { Releases().push_back(std::move(release)); }

void ReleaseContextResources() {
  auto& releases = Releases();
  // A callback must not register another: growing the vector would invalidate these iterators.
  for (auto it = releases.rbegin(); it != releases.rend(); ++it) (*it)();
}

}  // namespace vantorq::sgl
