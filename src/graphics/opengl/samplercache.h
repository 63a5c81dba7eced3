#pragma once
// The two GL samplers every textured render command points at: nearest and
// linear filtering, both clamped to the edge. Made at the first call, which
// needs a current context; released with the context's resources.

#include <cstdint>

namespace vantorq::glow {
class Sampler;
}

namespace vantorq::rendering {

// GL_LINEAR, for code that does not include the GL headers.
inline constexpr std::uint32_t kLinearFilter = 0x2601;

// GL_NEAREST or GL_LINEAR; null for any other filter.
const glow::Sampler* GetSampler(std::uint32_t filter);

}  // namespace vantorq::rendering
