/*
 * Pins the byte layout of a vertex, the range checks made while a vertex view is built, and the
 * values a fresh render command starts with. A view points into vertices the caller owns; a range
 * that fails a check leaves it empty and logs one assertion.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/renderer/common/rendercommand.h"
#include "graphics/renderer/common/vertice.h"
#include "logcapture.h"

namespace vantorq {
namespace {

TEST(VerticeTest, DefaultIsOpaqueWhiteAtTheOriginAndColorBytesAreRgba) {
  Vertice v;
  EXPECT_EQ(v.position, glm::vec2(0.0f, 0.0f));
  EXPECT_EQ(v.uv, glm::vec2(0.0f, 0.0f));
  EXPECT_EQ(v.color.color, 0xFFFFFFFFu);

  // On a little-endian machine the lowest byte comes first: 0xFF is red, and the top byte 0x80 is
  // alpha 128.
  v.color.color = 0x800000FFu;
  EXPECT_EQ(v.color.rgba[0], 255);
  EXPECT_EQ(v.color.rgba[1], 0);
  EXPECT_EQ(v.color.rgba[2], 0);
  EXPECT_EQ(v.color.rgba[3], 128);

  // The buffer layout: the colour bytes sit right after the uv at offset 16.
  unsigned char bytes[sizeof(Vertice)];
  std::memcpy(bytes, &v, sizeof v);
  EXPECT_EQ(bytes[16], 255);
  EXPECT_EQ(bytes[19], 128);
}

struct ViewCase {
  int count;
  const char* failure;  // null when the view is fine
};

// A count can break several rules, and the first in order reports. 2 is no multiple of three
// either, yet fails as too short; 0 is too short as well, yet fails as not moving forward.
TEST(VerticeTest, ViewChecksItsRangeInOrder) {
  const ViewCase cases[] = {
      {6, nullptr},
      {3, nullptr},
      {5, "triangle packs (groups of tree)"},
      {2, "range must have at least three vertices"},
      {0, "range must move forward"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<Vertice> vertices(static_cast<std::size_t>(c.count));
    // The view checks its range in its constructor, so the capture has to exist first.
    test::LogCapture log;
    VerticeView view(vertices.data(), vertices.data() + vertices.size());
    if (c.failure) {
      EXPECT_TRUE(view.empty()) << "a broken range is dropped";
      EXPECT_TRUE(log.Contains(c.failure));
      EXPECT_EQ(log.Count("Assertion"), 1u) << "only the first failing check fires";
    } else {
      EXPECT_FALSE(log.Contains("Assertion"));
      EXPECT_EQ(view.size(), static_cast<std::size_t>(c.count));
    }
  }
}

TEST(RenderCommandTest, DefaultsMatchTheDocumentedRecord) {
  const auto command = rendering::CreateDefaultRenderCommand(rendering::DrawLayer::INVALID);
  // INVALID is stored as given; the factory does not refuse it.
  EXPECT_EQ(static_cast<int>(command.layer), 71);
  EXPECT_EQ(command.space, rendering::VerticeSpace::World);
  EXPECT_EQ(command.primitive, 0x0004u);
  EXPECT_TRUE(command.vertexData.empty());
  EXPECT_EQ(command.model, glm::mat4(1.0f));
  EXPECT_EQ(command.texture, nullptr);
  EXPECT_EQ(command.sampler, nullptr);
  EXPECT_EQ(command.colorMultiply, glm::vec4(1.0f));
  EXPECT_EQ(command.colorOverlay, glm::vec4(0.0f));
  EXPECT_EQ(command.blend, (rendering::BlendState{true, 0x8006, 1, 0x0303}));
  EXPECT_FALSE(command.depth.enabled);
  EXPECT_FALSE(command.scissor.enabled);
  EXPECT_EQ(command.polygonMode, 0x1B02u);
  EXPECT_EQ(command.lightInfluence, 1.0f);
}

}  // namespace
}  // namespace vantorq
