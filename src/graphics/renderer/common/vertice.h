#pragma once
// The vertex shared by every generator, drawing node and the GPU vertex
// buffer, the non-owning range of vertices a render command carries, and the
// render state records.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace vantorq {

#pragma pack(push, 1)
struct Vertice {
  glm::vec2 position{0.0f, 0.0f};
  glm::vec2 uv{0.0f, 0.0f};
  // Bytes in memory red, green, blue, alpha; as one little-endian 32-bit value
  // 0x800000FF is red at alpha 128.
  union {
    std::uint8_t rgba[4];
    std::uint32_t color;
  } color{{255, 255, 255, 255}};
};
#pragma pack(pop)

static_assert(sizeof(Vertice) == 20, "the vertex buffer layout is 20 packed bytes");
static_assert(offsetof(Vertice, position) == 0);
static_assert(offsetof(Vertice, uv) == 8);
static_assert(offsetof(Vertice, color) == 16);

// Whole triangles of vertices held elsewhere; the maker of a render command
// keeps them alive until the command is drawn.
class VerticeView {
 public:
  VerticeView() = default;
  VerticeView(const Vertice* begin, const Vertice* end);
  explicit VerticeView(const std::vector<Vertice>& vertices);

  const Vertice* begin() const { return begin_; }
  const Vertice* end() const { return end_; }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  bool empty() const { return begin_ == end_; }

 private:
  const Vertice* begin_ = nullptr;
  const Vertice* end_ = nullptr;
};

namespace rendering {

enum class VerticeSpace : std::int32_t { NDC = 0, Screen = 1, ScreenDirect = 2, World = 3 };

// GL enums are held as 32-bit values so that these records need no GL header.
struct BlendState {
  bool enabled = false;
  std::uint32_t equation = 0;
  std::uint32_t sourceFactor = 0;
  std::uint32_t destinationFactor = 0;
  bool operator==(const BlendState&) const = default;
};

struct DepthState {
  bool enabled = false;
  std::uint32_t function = 0;
  bool writeMask = false;
  bool operator==(const DepthState&) const = default;
};

struct ScissorState {
  bool enabled = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const ScissorState&) const = default;
};

}  // namespace rendering
}  // namespace vantorq
