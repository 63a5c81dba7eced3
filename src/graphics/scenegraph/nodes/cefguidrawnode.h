#pragma once
// The image of the HTML interface as a full-screen textured quad in the GUI
// layer. The game GUI component writes the image into uiTexture.
// Only the tiles of the texture that may hold a visible pixel are drawn: the
// HUD covers little of the screen, and blending the empty rest cost the
// software renderer a screen of fragments a frame. Writers say what they wrote.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "graphics/opengl/glow.h"
#include "graphics/renderer/common/rendercommand.h"
#include "graphics/scenegraph/scenegraph.h"

namespace vantorq {
class CoreInterface;
class CefGuiInterface;
}  // namespace vantorq

namespace vantorq::rendering {

class CefGuiDrawNode : public RenderNode {
 public:
  // Needs a current context.
  explicit CefGuiDrawNode(CoreInterface* core);
  explicit CefGuiDrawNode(const CefGuiInterface& gui);

  void Render(RenderInterface* renderInterface, RenderData data) override;

  // Texture pixels a tile side.
  static constexpr std::int32_t kTile = 64;
  // The rectangle at `origin`, `extent` pixels large, of `image` (imageSize
  // pixels, rows top first) was copied into the texture at the same place.
  // A zero pixel adds nothing when blended: tiles holding only such are left out.
  void ImageUploaded(const std::uint32_t* image, glm::ivec2 imageSize, glm::ivec2 origin,
                     glm::ivec2 extent);
  // The texture (at its current size) was cleared to zero.
  void TextureCleared();
  // Whether the tile (column, row) is drawn. Until a writer says otherwise,
  // and after a change of size nobody told, every tile is.
  bool IsTileDrawn(glm::ivec2 tile);
  AABB GetLocalBounds() override { return AABB{}; }
  AABB GetWorldBounds() override { return AABB{}; }

  RenderCommand command;
  std::vector<Vertice> vertices;
  glm::ivec2 size{0, 0};
  glow::Texture uiTexture;
  glow::Framebuffer uiFramebuffer;

 private:
  // The tiles of the current size, each drawn or not.
  void MatchTilesToSize(bool drawn);
  void BuildVertices();

  glm::ivec2 tilesFor_{-1, -1};
  glm::ivec2 tileCount_{0, 0};
  std::vector<std::uint8_t> tileDrawn_;
  bool verticesStale_ = true;
};

}  // namespace vantorq::rendering
