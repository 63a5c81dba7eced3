#include "graphics/opengl/samplercache.h"

#include <glad/gl.h>

#include <unordered_map>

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
  // Never destroyed: at exit the context, and often the GL library, is gone,
  // and deleting through a dangling entry point crashes; the samplers go
  // with the context.
  static const auto* const cache =
      new std::unordered_map<std::uint32_t, glow::Sampler>(BuildSamplerCache());
  const auto it = cache->find(filter);
  return it == cache->end() ? nullptr : &it->second;
}

}  // namespace vantorq::rendering
