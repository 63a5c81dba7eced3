/*
 * Turns a skeleton's current pose into triangles and hands them to the renderer in draw order.
 * UpdateVertices walks the slots, gathers their quads into batches and makes one command per
 * batch; Render only copies those commands and fills in what varies per draw, such as the world
 * matrix and tint. A new pose therefore shows only after UpdateVertices has run again, and the
 * commands are usable only as long as the vertex list they point into is left unchanged.
 */
#include "graphics/systems/spine/spineanimationrenderer.h"

#include <algorithm>

#include <glad/gl.h>

#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/renderinterface.h"
#include "graphics/systems/spine/spineanimation.h"
#include "graphics/util/vertice/verticegenerator.h"

namespace vantorq::rendering {

namespace {

// Normal and screen take the source colour at full weight, which suits colours already multiplied
// by their alpha. A value that matches no case leaves the switch and blends like kNormal.
BlendState BlendStateOf(std::int32_t mode) {
  switch (static_cast<spine::BlendMode>(mode)) {
    case spine::BlendMode::kAdditive:
      return kAdditiveBlend;
    case spine::BlendMode::kMultiply:
      return {true, GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO};
    case spine::BlendMode::kScreen:
      return {true, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    case spine::BlendMode::kNormal:
      break;
  }
  return {true, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
}

// Colour products stay in [0, 1] in practice; clamped so that an animation
// keyed beyond that cannot produce an out-of-range byte.
std::uint8_t ColorByte(float value) {
  // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127, while 1.0 gives exactly 255.
  return static_cast<std::uint8_t>(static_cast<int>(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

SpineAnimationRenderer::SpineAnimationRenderer(Transform* transform,
                                               SpineAnimationInstanceData* instance,
                                               DrawLayer layer)
    : RenderNode("<spine_render_node>", layer), transform(transform), instance(instance) {
  // Room for one quad of two triangles per slot; bone markers come on top and may make the list
  // grow.
  vertices.reserve(instance->skeleton->slots.size() * 6);
  instance->skeleton->UpdateWorldTransform();
  instance->bounds->Update(*instance->skeleton, true);
  UpdateVertices();
}

// Uses the world transforms as they stand and refreshes neither them nor the bounds, so after a
// pose change UpdateWorldTransform has to run first.
void SpineAnimationRenderer::UpdateVertices() {
  vertices.clear();
  batches.clear();
  commands.clear();
  const spine::Skeleton& skeleton = *instance->skeleton;

  for (const spine::Slot* slot : skeleton.drawOrder) {
    // A skipped slot does not end the batch, so the slots before and after it can still share one.
    if (!slot->attachment || slot->attachment->type != spine::AttachmentType::kRegion) continue;
    const auto& region = static_cast<const spine::RegionAttachment&>(*slot->attachment);
    float world[8];
    spine::ComputeWorldVertices(region, *slot->bone, world);
    const auto* texture = static_cast<const glow::Texture*>(region.region->page->rendererObject);
    const spine::Color &sc = slot->color, &kc = skeleton.color, &ac = region.color;
    Vertice vertex;
    // Slot, skeleton and attachment tints multiply: 1.0 * 0.5 * 0.5 gives 0.25 and byte 63. All
    // corners of the quad get the same colour.
    vertex.color.rgba[0] = ColorByte(sc.r * kc.r * ac.r);
    vertex.color.rgba[1] = ColorByte(sc.g * kc.g * ac.g);
    vertex.color.rgba[2] = ColorByte(sc.b * kc.b * ac.b);
    vertex.color.rgba[3] = ColorByte(sc.a * kc.a * ac.a);
    const std::int32_t blend = static_cast<std::int32_t>(slot->data->blendMode);
    // Only the last batch is compared, because later slots must be drawn over earlier ones.
    // Textures A, B, A make three batches; joining the two A runs would change what covers what.
    if (batches.empty() || batches.back().texture != texture || batches.back().blendMode != blend) {
      // A page without a texture (skeleton data read without GL) is drawn
      // untextured; the sampler cache is a GL object and is not asked then.
      const glow::Sampler* sampler = texture ? GetSampler(GL_LINEAR) : nullptr;
      batches.push_back(Batch{vertices.size(), vertices.size(), blend, sampler, texture});
    }
    // Two triangles, 0-1-3 and 1-2-3, share the edge between corners 1 and 3. The v coordinate is
    // turned over on the way, so 0.25 becomes 0.75.
    for (int corner : {0, 1, 3, 1, 2, 3}) {
      vertex.position = {world[corner * 2], world[corner * 2 + 1]};
      vertex.uv = {region.uvs[corner * 2], 1.0f - region.uvs[corner * 2 + 1]};
      vertices.push_back(vertex);
    }
    batches.back().end = vertices.size();
  }

  if (showBones) {
    const std::size_t begin = vertices.size();
    for (const spine::Bone& bone : skeleton.bones) {
      vertice::GenerateRect(vertices, {bone.worldX - 2.0f, bone.worldY - 2.0f}, {5.0f, 5.0f},
                            vertice::kWhite);
    }
    // The markers form the last batch, so they are drawn over the slots, and they carry no
    // texture.
    batches.push_back(Batch{begin, vertices.size(), 0, nullptr, nullptr});
  }

  // Views into vertices are taken last: the list no longer grows.
  for (const Batch& batch : batches) {
    RenderCommand command = CreateDefaultRenderCommand(drawLayer);
    command.texture = batch.texture;
    command.sampler = batch.sampler;
    command.vertexData = VerticeView(vertices.data() + batch.begin, vertices.data() + batch.end);
    command.blend = BlendStateOf(batch.blendMode);
    commands.push_back(command);
  }
}

void SpineAnimationRenderer::Render(RenderInterface* renderInterface, RenderData data) {
  const glm::mat4& model = transform->GetWorldMatrix();
  // Each command is taken by copy, so the stored ones stay free of per-draw values and can be
  // rendered again with another matrix or tint.
  for (RenderCommand command : commands) {
    command.model = model;
    command.colorMultiply = {data.color.r, data.color.g, data.color.b, data.color.a * data.alpha};
    command.colorOverlay = data.overlayColor;
    command.lightInfluence = data.lightInfluence;
    renderInterface->AddCommand(command);
  }
}

// Returns the box of the last bounds update in the skeleton's own space; UpdateVertices does not
// renew it.
AABB SpineAnimationRenderer::GetLocalBounds() {
  const spine::SkeletonBounds& b = *instance->bounds;
  AABB box;
  box.min = {b.minX, b.minY};
  box.max = {b.maxX, b.maxY};
  return box;
}

// The world matrix is applied at the time of the call, so a moved node needs no bounds update.
AABB SpineAnimationRenderer::GetWorldBounds() {
  return TransformAABB(GetLocalBounds(), transform->GetWorldMatrix());
}

}  // namespace vantorq::rendering
