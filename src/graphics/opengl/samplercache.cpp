#include "graphics/opengl/samplercache.h"

#include <glad/gl.h>

#include <memory>
#include <unordered_map>

#include "graphics/opengl/contextresources.h"
#include "graphics/opengl/glow.h"
#include "graphics/opengl/sgl.h"

namespace vantorq::rendering {

namespace {

std::unordered_map<std::uint32_t, glow::Sampler> BuildSamplerCache() {
  std::unordered_map<std::uint32_t, glow::Sampler> cache;
  for (const std::uint32_t filter : {GL_NEAREST, GL_LINEAR}) {
    glow::Sampler sampler;
    sgl::SetSamplerFilter(sampler, filter, filter);
    cache.emplace(filter, std::move(sampler));
  }
  return cache;
}

}  // namespace

const glow::Sampler* GetSampler(std::uint32_t filter) {
  // Made under the current context and released with it (before the window
  // drops it); made again on the next use under a new one.
  static std::unique_ptr<std::unordered_map<std::uint32_t, glow::Sampler>> cache;
  static const bool registered = [] {
    sgl::AddContextRelease([] { cache.reset(); });
    return true;
  }();
  (void)registered;
  if (!cache) {
    cache = std::make_unique<std::unordered_map<std::uint32_t, glow::Sampler>>(BuildSamplerCache());
  }
  const auto it = cache->find(filter);
  return it == cache->end() ? nullptr : &it->second;
}

}  // namespace vantorq::rendering
