/*
 * Collects the shapes that Box2D reports and draws them as one node of the scene. DrawWorld
 * empties the list and has the world call back into the Draw methods, which scale to pixels and
 * append to the shared vertices; Render later submits whatever has gathered. DrawWorld therefore
 * comes before Render in a frame, and without a new DrawWorld the old shapes are drawn again. The
 * empty bounds keep the node out of CullingVisitor's union.
 */
#include "graphics/systems/box2ddebug/box2ddebugrenderer.h"

#include <box2d/b2_world.h>

#include "graphics/scenegraph/visitor/renderinterface.h"
#include "graphics/util/vertice/verticegenerator.h"
#include "util/text/stringhelper.h"

namespace vantorq::rendering {

namespace {
glm::vec2 Pixels(const b2Vec2& v) {
  return {v.x * Box2dDebugRenderer::kPixelsPerMetre, v.y * Box2dDebugRenderer::kPixelsPerMetre};
}
}  // namespace

Box2dDebugRenderer::Box2dDebugRenderer()
    : RenderNode("<box2d_debug_node>", DrawLayer::SceneOverlay),
      command(CreateDefaultRenderCommand(DrawLayer::SceneOverlay)) {
  // Box2D calls only for the kinds flagged here; e_aabbBit is left out, so no bounding boxes
  // appear.
  SetFlags(e_shapeBit | e_jointBit | e_pairBit | e_centerOfMassBit);
}

void Box2dDebugRenderer::DrawWorld(b2World& world, bool colorizeShapes) {
  colorize = colorizeShapes;
  Clear();
  // The world keeps this pointer after the call, so the renderer must stay alive for as long as
  // the world may debug draw.
  world.SetDebugDraw(this);
  world.DebugDraw();
}

void Box2dDebugRenderer::Clear() {
  vertices.clear();
  randomEngine.seed(0);
}

glm::u8vec4 Box2dDebugRenderer::ColorOf(const b2Color& color) {
  if (colorize) {
    // Every call takes one number from the engine, so a colour depends on its place in the drawing
    // order. Dividing by 2^32 brings it to the 0 to 1 range: 2147483648 gives 0.5.
    const float hue = static_cast<float>(static_cast<double>(randomEngine()) / 4294967296.0);
    glm::u8vec4 rgba = HueToRgba(hue);
    rgba.a = 128;
    return rgba;
  }
  // Channels are truncated, so 0.5 becomes 127. The alpha Box2D passes is ignored for a fixed one.
  return {static_cast<std::uint8_t>(static_cast<int>(color.r * 255.0f)),
          static_cast<std::uint8_t>(static_cast<int>(color.g * 255.0f)),
          static_cast<std::uint8_t>(static_cast<int>(color.b * 255.0f)), 127};
}

void Box2dDebugRenderer::DrawPolygon(const b2Vec2* points, int32 count, const b2Color& color) {
  // Taken once for the whole outline; asking per edge would give each edge its own random colour.
  const glm::u8vec4 rgba = ColorOf(color);
  for (int32 i = 0; i < count; ++i) {
    // The modulo closes the outline: with 4 points the last edge runs from point 3 to point 0.
    vertice::GenerateLine(vertices, Pixels(points[i]), Pixels(points[(i + 1) % count]), 1, rgba);
  }
}

void Box2dDebugRenderer::DrawSolidPolygon(const b2Vec2* points, int32 count, const b2Color& color) {
  const glm::u8vec4 rgba = ColorOf(color);
  std::vector<glm::vec2> pixels;
  // A negative count would turn into a huge size_t here.
  pixels.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int32 i = 0; i < count; ++i) pixels.push_back(Pixels(points[i]));
  // A fan fills only convex shapes correctly, which Box2D's polygons are.
  vertice::GenerateTriangleFan(vertices, pixels.begin(), pixels.end(), rgba);
}

void Box2dDebugRenderer::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
  vertice::GenerateCircleOutline(vertices, Pixels(center), radius * kPixelsPerMetre,
                                 ColorOf(color));
}

void Box2dDebugRenderer::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2&,
                                         const b2Color& color) {
  vertice::GenerateCircle(vertices, Pixels(center), radius * kPixelsPerMetre, ColorOf(color));
}

void Box2dDebugRenderer::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
  vertice::GenerateLine(vertices, Pixels(p1), Pixels(p2), 1, ColorOf(color));
}

// Marks the position only: the rotation is not used, so both 20-pixel lines stay parallel to the
// axes. Fixed colours leave the random sequence untouched.
void Box2dDebugRenderer::DrawTransform(const b2Transform& xf) {
  const glm::vec2 p = Pixels(xf.p);
  vertice::GenerateLine(vertices, p + glm::vec2(10, 0), p - glm::vec2(10, 0), 1, {255, 0, 0, 128});
  vertice::GenerateLine(vertices, p + glm::vec2(0, 10), p - glm::vec2(0, 10), 1, {0, 255, 0, 128});
}

void Box2dDebugRenderer::DrawPoint(const b2Vec2& p, float, const b2Color& color) {
  vertice::GenerateRect(vertices, Pixels(p) - glm::vec2(1, 1), {3, 3}, ColorOf(color));
}

void Box2dDebugRenderer::Render(RenderInterface* renderInterface, RenderData) {
  // A command without vertices would fail ValidateRenderCommand and be reported.
  if (vertices.empty()) return;
  command.vertexData = VerticeView(vertices);
  renderInterface->AddCommand(command);
}

}  // namespace vantorq::rendering
