/*
 * Keeps a stack of full-target images and cross-fades between them. The constructor and the
 * transition event both add layers through AddNewLayer, and Update sets their alpha from a clock
 * that it advances itself. A layer that reaches full opacity lets Update drop what lies beneath
 * it. A file-wide flag, set at the end of construction and cleared in the destructor, enforces the
 * single instance.
 */
#include "game/components/graphics/bgimagecomponent.h"

#include <algorithm>
#include <cmath>

#include "common/platform/runtimeerror.h"
#include "game/components/graphics/atlasimagecomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/util/vertice/quadgenerator.h"

namespace vantorq {

namespace {
constexpr std::uint32_t kNearest = 0x2600;  // GL_NEAREST
bool gExists = false;

void DestroyNode(rendering::DefaultVerticeRenderer* node) {
  if (node != nullptr && node->parent != nullptr) node->parent->RemoveChild(node);
}
}  // namespace

bool BgImageComponent::Exists() { return gExists; }

BgImageComponent::BgImageComponent(const ComponentCreationData& data)
    : GameComponent<BgImageComponent>(data) {
  if (gExists) VANTORQ_THROW("only one bg image component can exist at a time");
  const auto resourceId = PropertyGet::as<std::string>(data, "resourceId");
  const auto imageId = PropertyGet::as<std::string>(data, "imageId");
  // The first image has no fade, so it starts at full alpha.
  AddNewLayer(resourceId, imageId, 0.0f);
  transition_ = eventsystem::GlobalEventQueue::Connect(this, &BgImageComponent::OnTransition);
  // Set last because a throwing constructor runs no destructor: if the atlas lookup fails, the
  // flag stays false and another background can still be made.
  gExists = true;
}

BgImageComponent::~BgImageComponent() {
  // Disconnected first, so no transition can add a layer while the layers are being taken down.
  transition_.Reset();
  for (const Layer& layer : layers) DestroyNode(layer.node);
  layers.clear();
  gExists = false;
}

void BgImageComponent::AddNewLayer(const std::string& resourceId, const std::string& imageId,
                                   float fadeDuration) {
  const AtlasFrameRef image = LookUpAtlasFrame(core, resourceId, imageId);
  const vertice::Quad quad =
      vertice::GenerateUnitQuadWithUVs(image.frame, glm::u8vec4(255, 255, 255, 255));
  auto node = std::make_unique<rendering::DefaultVerticeRenderer>(
      nullptr, image.texture, nullptr, VerticeView(quad.data(), quad.data() + quad.size()),
      gameObject->GetDrawLayer());
  node->samplerFilter = kNearest;
  node->renderSpace = rendering::VerticeSpace::NDC;
  node->lightInfluence = 0.0f;
  // Whole at once only without a fade; any other duration starts unseen.
  node->alpha = fadeDuration == 0.0f ? 1.0f : 0.0f;
  Layer layer;
  layer.node = gameObject->GetObjectNode()->AddChild(std::move(node));
  layer.fadeDuration = fadeDuration;
  // The fade counts from the component's own clock. A fade of 2 started at time 10 has alpha 0.25
  // at 10.5 and is whole at 12.
  layer.startTime = time;
  layers.push_back(layer);
}

void BgImageComponent::OnTransition(const BgTransitionEvent& event) {
  AddNewLayer(event.resourceId, event.imageId, event.fadeDuration);
}

void BgImageComponent::Update(float dt) {
  time += dt;
  // Runs from newest to oldest, because the topmost opaque layer decides what is hidden. With
  // layers A, B, C where C is at 0.4 and B reaches 1, A is freed while B and C stay.
  for (std::size_t i = layers.size(); i-- > 0;) {
    Layer& layer = layers[i];
    // The share of the fade that has passed, held to [0, 1]; a share that is
    // no number counts as 0. A fade of 0 is whole once any time has passed
    // (x / 0 is infinite) and not before (0 / 0).
    const float elapsed = time - layer.startTime;
    float alpha = elapsed > 0.0f ? 1.0f : 0.0f;
    if (layer.fadeDuration != 0.0f) {
      const float share = elapsed / layer.fadeDuration;
      alpha = std::isnan(share) ? 0.0f : std::clamp(share, 0.0f, 1.0f);
    }
    layer.node->alpha = alpha;
    if (alpha == 1.0f) {
      // A layer holds a plain pointer, so the nodes must leave the scene before their entries are
      // erased; erasing alone would leave the images drawn.
      for (std::size_t older = 0; older < i; ++older) DestroyNode(layers[older].node);
      layers.erase(layers.begin(), layers.begin() + static_cast<std::ptrdiff_t>(i));
      // The erase shifts the indices and nothing older is left, so the loop must end here.
      break;
    }
  }
}

}  // namespace vantorq
