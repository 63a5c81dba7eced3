/*
 * Gives particle tests two things: single-colour PNG files to serve as emitter images, and a run
 * of the engine's render sequence that leaves indices, vertices and render states in plain vectors
 * to assert on. The sequence has a fixed order: prepare, size the buffers, register the stream
 * pointers, fill, then walk the blocks. The context returned by the prepare step is passed to the
 * later calls.
 */
#pragma once
// Small particle files and images written into a test's temporary folder.

#include <stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/systems/particle/engine/particleengine.h"

namespace vantorq::particles::test {

// A w x h PNG of one colour (RGBA bytes).
inline void WritePng(const std::filesystem::path& path, int w, int h,
                     std::uint32_t rgba = 0xffffffffu) {
  std::filesystem::create_directories(path.parent_path());
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    // Red is the top byte and alpha the lowest: 0xff0000ff becomes 255, 0, 0, 255, an opaque red.
    pixels[i] = static_cast<std::uint8_t>(rgba >> 24);
    pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
    pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
    pixels[i + 3] = static_cast<std::uint8_t>(rgba);
  }
  stbi_write_png(path.string().c_str(), w, h, 4, pixels.data(), w * 4);
}

// Vertex in the node's layout, for filling render arrays in tests.
#pragma pack(push, 1)
struct TestVertex {
  // Packed, u starts at byte 8 and color at byte 16; Fill passes these offsets as plain numbers,
  // so change both together.
  float x, y, u, v;
  std::uint8_t color[4];
};
#pragma pack(pop)

struct Filled {
  RenderArraysInfo info;
  std::vector<std::uint16_t> indices;
  std::vector<TestVertex> vertices;
  struct Block {
    int start, count;
    std::vector<RenderState> states;
  };
  std::vector<Block> blocks;
};

inline Filled Fill(ParticleEngine& engine, EmitterHandle emitter) {
  Filled out;
  const RenderContext context = engine.PrepareRenderArrays(emitter, out.info, 0, 3, false);
  out.indices.resize(out.info.indices);
  out.vertices.resize(out.info.vertices);
  if (out.info.vertices == 0) return out;
  for (int i = 0; i < out.info.arrays; ++i) {
    const int kind = engine.GetRenderArrayData(context, i).kind;
    if (kind == kArrayIndices)
      engine.SetRenderArrayData(context, kStreamIndex, out.indices.data(), 0, 0);
    if (kind == kArrayVertices) {
      engine.SetRenderArrayData(context, kStreamPosition, out.vertices.data(), 0,
                                sizeof(TestVertex));
      engine.SetRenderArrayData(context, kStreamTexCoord, out.vertices.data(), 8,
                                sizeof(TestVertex));
      engine.SetRenderArrayData(context, kStreamColor, out.vertices.data(), 16, sizeof(TestVertex));
    }
  }
  // The streams are raw pointers into the vectors, so neither may be resized between registering
  // and filling.
  engine.FillRenderArrays(context);
  int start = 0;
  int count = 0;
  while (engine.GetVertices(context, start, count)) {
    Filled::Block block{start, count, {}};
    RenderState state;
    // The states belong to the block GetVertices just returned, so they are drained before the
    // next one is requested.
    while (engine.GetNextRenderState(context, state) != kNoMoreStates)
      block.states.push_back(state);
    out.blocks.push_back(block);
  }
  return out;
}

}  // namespace vantorq::particles::test
