#pragma once
// Box2D's debug drawing turned into coloured lines and triangles over the
// scene, in pixels (64 per metre), drawn as one command.

#include <cstdint>
#include <random>
#include <vector>

#include <box2d/b2_draw.h>

#include "graphics/renderer/common/rendercommand.h"
#include "graphics/scenegraph/scenegraph.h"

class b2World;

namespace vantorq::rendering {

class Box2dDebugRenderer : public RenderNode, public b2Draw {
 public:
  static constexpr float kPixelsPerMetre = 64.0f;

  Box2dDebugRenderer();

  // One frame's refill: the colour mode, an empty vertex list, the random
  // colours reseeded so that every shape keeps its colour, then the world's
  // debug drawing.
  void DrawWorld(b2World& world, bool colorizeShapes);
  // Drops the last frame's vertices and reseeds the random colours.
  void Clear();

  void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
  void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
  void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                       const b2Color& color) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
  void DrawTransform(const b2Transform& xf) override;
  void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

  void Render(RenderInterface* renderInterface, RenderData data) override;
  AABB GetLocalBounds() override { return AABB{}; }
  AABB GetWorldBounds() override { return AABB{}; }

  bool colorize = false;
  RenderCommand command;
  std::vector<Vertice> vertices;
  std::mt19937 randomEngine{0};

 private:
  glm::u8vec4 ColorOf(const b2Color& color);
};

}  // namespace vantorq::rendering
