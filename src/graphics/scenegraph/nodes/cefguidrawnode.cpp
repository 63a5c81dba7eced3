#include "graphics/scenegraph/nodes/cefguidrawnode.h"

#include <glad/gl.h>

#include <cstddef>

#include <glm/common.hpp>

#include "coreinterface/coreinterface.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/opengl/sgl.h"
#include "graphics/scenegraph/visitor/renderinterface.h"
#include "graphics/util/vertice/quadgenerator.h"
#include "graphics/util/vertice/verticegenerator.h"
#include "gui/cefgui/cefgui.h"

namespace vantorq::rendering {

CefGuiDrawNode::CefGuiDrawNode(CoreInterface* core) : CefGuiDrawNode(core->GetGui()) {}

CefGuiDrawNode::CefGuiDrawNode(const CefGuiInterface& gui)
    : RenderNode("<cef_gui_node>", DrawLayer::GUI),
      command(CreateDefaultRenderCommand(DrawLayer::GUI)) {
  renderSpace = VerticeSpace::NDC;
  command.space = VerticeSpace::NDC;
  command.texture = &uiTexture;
  command.sampler = GetSampler(GL_NEAREST);
  size = gui.GetSize();
  sgl::SetTextureImage(uiTexture, size, nullptr, GL_RGBA8);
  // A framebuffer over an empty texture is incomplete and cannot be cleared;
  // the first real size gives it storage.
  if (size.x > 0 && size.y > 0) {
    sgl::AttachColorTexture(uiFramebuffer, uiTexture);
    sgl::ClearFramebuffer(uiFramebuffer, {0.0f, 0.0f, 0.0f, 0.0f});
  }
}

void CefGuiDrawNode::Render(RenderInterface* renderInterface, RenderData) {
  if (tilesFor_ != size) MatchTilesToSize(true);
  if (verticesStale_) BuildVertices();
  if (!vertices.empty()) renderInterface->AddCommand(command);
}

void CefGuiDrawNode::MatchTilesToSize(bool drawn) {
  tilesFor_ = size;
  const glm::ivec2 pixels = glm::max(size, glm::ivec2(0));
  tileCount_ = (pixels + (kTile - 1)) / kTile;
  tileDrawn_.assign(static_cast<std::size_t>(tileCount_.x) * static_cast<std::size_t>(tileCount_.y),
                    drawn ? 1 : 0);
  verticesStale_ = true;
}

bool CefGuiDrawNode::IsTileDrawn(glm::ivec2 tile) {
  if (tilesFor_ != size) MatchTilesToSize(true);
  if (tile.x < 0 || tile.y < 0 || tile.x >= tileCount_.x || tile.y >= tileCount_.y) return false;
  return tileDrawn_[static_cast<std::size_t>(tile.y) * tileCount_.x + tile.x] != 0;
}

void CefGuiDrawNode::TextureCleared() { MatchTilesToSize(false); }

void CefGuiDrawNode::ImageUploaded(const std::uint32_t* image, glm::ivec2 imageSize,
                                   glm::ivec2 origin, glm::ivec2 extent) {
  if (tilesFor_ != size) MatchTilesToSize(true);
  const glm::ivec2 first = glm::max(origin, glm::ivec2(0)) / kTile;
  const glm::ivec2 last = glm::min((origin + extent + (kTile - 1)) / kTile, tileCount_);
  // The image is read where it lies under the texture.
  const glm::ivec2 known = glm::clamp(imageSize, glm::ivec2(0), size);
  for (std::int32_t ty = first.y; ty < last.y; ++ty) {
    for (std::int32_t tx = first.x; tx < last.x; ++tx) {
      const glm::ivec2 from = glm::ivec2(tx, ty) * kTile;
      const glm::ivec2 to = glm::min(from + kTile, size);
      const glm::ivec2 readTo = glm::min(to, known);
      std::uint8_t& flag = tileDrawn_[static_cast<std::size_t>(ty) * tileCount_.x + tx];
      // Texture pixels beyond the image were not written from it: as they were.
      bool drawn = (readTo.x < to.x || readTo.y < to.y) && flag != 0;
      for (std::int32_t y = from.y; !drawn && y < readTo.y; ++y) {
        const std::uint32_t* row = image + static_cast<std::size_t>(y) * imageSize.x;
        for (std::int32_t x = from.x; x < readTo.x; ++x) {
          if (row[x] != 0) {
            drawn = true;
            break;
          }
        }
      }
      if (flag != (drawn ? 1 : 0)) verticesStale_ = true;
      flag = drawn ? 1 : 0;
    }
  }
}

// One quad per run of drawn tiles in a row of tiles, mapped as the whole
// screen would be: NDC -1..1 is texture 0..1, v running downward so that the
// image's first row shows at the top. Neighbouring quads share their edges
// exactly, so no pixel is blended twice.
void CefGuiDrawNode::BuildVertices() {
  verticesStale_ = false;
  vertices.clear();
  const glm::vec2 texels(size);
  const auto place = [&](glm::ivec2 at) {
    const glm::vec2 uv = glm::vec2(glm::min(at, size)) / texels;
    return vertice::MakeVertice({-1.0f + 2.0f * uv.x, 1.0f - 2.0f * uv.y}, uv, vertice::kWhite);
  };
  for (std::int32_t ty = 0; ty < tileCount_.y; ++ty) {
    const std::uint8_t* row = &tileDrawn_[static_cast<std::size_t>(ty) * tileCount_.x];
    for (std::int32_t tx = 0; tx < tileCount_.x;) {
      if (row[tx] == 0) {
        ++tx;
        continue;
      }
      const std::int32_t start = tx;
      while (tx < tileCount_.x && row[tx] != 0) ++tx;
      const glm::ivec2 topLeft(start * kTile, ty * kTile);
      const glm::ivec2 bottomRight(tx * kTile, (ty + 1) * kTile);
      const auto quad = vertice::MakeQuad(place({topLeft.x, bottomRight.y}), place(topLeft),
                                          place({bottomRight.x, topLeft.y}), place(bottomRight));
      vertices.insert(vertices.end(), quad.begin(), quad.end());
    }
  }
  // A page with nothing drawn (all clear, between two views) draws nothing.
  command.vertexData = vertices.empty() ? VerticeView() : VerticeView(vertices);
}

}  // namespace vantorq::rendering
