/*
 * Draws a beam as up to three quads in one renderer's vertex list and drives its opacity with a
 * single fade that serves both directions. The constructor looks up the frames and makes the node,
 * and BuildLine fills it from the frame widths and the current length, again after each
 * ScaleObjectLength. Update advances the fade. OnShutdown turns that fade round towards zero, and
 * Update then reports the end, which answers the wait posted by OnShutdown.
 */
#include "game/components/graphics/hitraylinecomponent.h"

#include <string>

#include <glm/vec4.hpp>

#include "game/components/graphics/atlasimagecomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/util/vertice/quadgenerator.h"
#include "graphics/util/vertice/verticegenerator.h"

namespace vantorq {

HitRayBulletLineComponent::HitRayBulletLineComponent(const ComponentCreationData& data)
    : GameComponent<HitRayBulletLineComponent>(data),
      fadeIn(PropertyGet::as<float>(data, "fadeIn")),
      fadeOut(PropertyGet::as<float>(data, "fadeOut")) {
  const auto color = PropertyGet::as<glm::vec4>(data, "color");
  const auto waitForBuildEvent = PropertyGet::as<bool>(data, "waitForBuildEvent");
  const auto lightInfluence = PropertyGet::as<float>(data, "lightInfluence");
  const auto resourceId = PropertyGet::as<std::string>(data, "resourceId");
  const auto start = PropertyGet::as<std::string>(data, "start");
  const auto middle = PropertyGet::as<std::string>(data, "middle");
  const auto end = PropertyGet::as<std::string>(data, "end");
  length = PropertyGet::as<float>(data, "length");

  // The renderer gets the texture of the start frame alone, so all three names are looked up in
  // the same atlas.
  const AtlasFrameRef startImage = LookUpAtlasFrameOrEmpty(core, resourceId, start);
  startFrame = startImage.frame;
  middleFrame = LookUpAtlasFrameOrEmpty(core, resourceId, middle).frame;
  endFrame = LookUpAtlasFrameOrEmpty(core, resourceId, end).frame;

  // The colour comes in as 0 to 255, so an alpha of 51 makes the fade end at 0.2.
  const float alpha = color.a / 255.0f;
  fade.from = 0.0f;
  fade.to = alpha;
  fade.duration = fadeIn;

  auto renderer = std::make_unique<rendering::DefaultVerticeRenderer>(
      gameObject->GetTransform(), startImage.texture, nullptr, VerticeView(), data.drawLayer);
  if (startImage.texture != nullptr) renderer->samplerFilter = rendering::kLinearFilter;
  renderer->alpha = alpha;  // the first update replaces it with the fade's value
  renderer->color = color / 255.0f;
  renderer->lightInfluence = lightInfluence;
  node = data.objectNode->AddChild(std::move(renderer));

  shutdownConnection =
      gameObject->GetEventQueue().Connect(this, &HitRayBulletLineComponent::OnShutdown);
  scaleConnection = gameObject->GetEventQueue().Connect(this, &HitRayBulletLineComponent::OnScale);
  // When the build is left to the event, the node has no vertices until a ScaleObjectLength
  // arrives or BuildLine is called from outside.
  if (!waitForBuildEvent) BuildLine();
}

HitRayBulletLineComponent::~HitRayBulletLineComponent() {
  if (node != nullptr && node->parent != nullptr) node->parent->RemoveChild(node);
}

void HitRayBulletLineComponent::BuildLine() {
  // A rebuild starts from an empty list; otherwise every new length would add its pieces to the
  // old ones.
  node->vertices.clear();
  node->bounds = AABB{};
  const auto wS = static_cast<float>(startFrame.size.x);
  const auto wM = static_cast<float>(middleFrame.size.x);
  const auto wE = static_cast<float>(endFrame.size.x);
  vertice::Quad startQuad = vertice::GenerateQuadFromAtlasFrameSize(startFrame, vertice::kWhite);
  vertice::Quad endQuad = vertice::GenerateQuadFromAtlasFrameSize(endFrame, vertice::kWhite);
  auto append = [this](const vertice::Quad& quad) {
    node->vertices.insert(node->vertices.end(), quad.begin(), quad.end());
    node->UpdateBounds();
  };

  if (length < wS + wE) {
    // Too short for a middle: both ends squeezed to share the length.
    const float s = length / (wS + wE);
    // With widths 20 and 40 and a length of 30, s is 0.5: the start covers 0 to 10 and the end 10
    // to 30. For a length of zero or more this branch needs a positive width sum, so the division
    // is never by zero.
    for (Vertice& v : startQuad) v.position.x *= s;
    for (Vertice& v : endQuad) v.position.x = v.position.x * s + wS * s;
    append(startQuad);
    append(endQuad);
    return;
  }
  append(startQuad);
  // A middle piece without width cannot be stretched; the ends still sit at
  // both ends of the line.
  if (wM > 0.0f) {
    // With a length of 100 and widths 10, 35 and 20, k is 2: the middle covers 10 to 80 and the
    // end is moved by 80 to cover 80 to 100. If the ends fill the length exactly, k is 0 and the
    // middle shrinks to nothing.
    const float k = (length - (wS + wE)) / wM;
    vertice::Quad middleQuad =
        vertice::GenerateQuadFromAtlasFrameSize(middleFrame, vertice::kWhite);
    for (Vertice& v : middleQuad) v.position.x = v.position.x * k + wS;
    append(middleQuad);
  }
  for (Vertice& v : endQuad) v.position.x += length - wE;
  append(endQuad);
}

void HitRayBulletLineComponent::OnScale(const ScaleObjectLength& event) {
  length = event.length;
  BuildLine();
}

void HitRayBulletLineComponent::OnShutdown(const ShutdownComponentEvent&) {
  // A repeated shutdown event would restart the fade-out and post a second wait.
  if (shuttingDown) return;
  gameObject->PostEvent(WaitForComponentShutdown(this));
  // Starting from the alpha shown now avoids a jump when the shutdown comes in the middle of the
  // fade-in.
  fade.from = node->alpha;
  fade.to = 0.0f;
  fade.duration = fadeOut;
  fade.elapsed = 0.0f;
  shuttingDown = true;
}

void HitRayBulletLineComponent::Update(float dt) {
  fade.elapsed += dt;
  node->alpha = fade.Value();
  // Updates go on after the fade has ended, so the flag keeps the completion to a single post.
  if (fade.elapsed >= fade.duration && shuttingDown && !shutdownReported) {
    shutdownReported = true;
    gameObject->PostEvent(ComponentShutdownComplete(this));
  }
}

}  // namespace vantorq
