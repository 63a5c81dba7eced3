/*
 * Finds a named frame in an atlas and hangs it in the scene graph as a textured quad. The
 * constructor resolves the frame through the strict lookup, picks the quad by render space and
 * hands the finished renderer to the object's node, keeping a plain pointer to it. The destructor
 * uses that pointer to take the renderer out again. The two lookup functions differ in how they
 * treat an unknown frame: one throws, the other falls back.
 */
#include "game/components/graphics/atlasimagecomponent.h"

#include <glm/vec4.hpp>

#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/util/vertice/quadgenerator.h"
#include "graphics/util/vertice/verticegenerator.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

AtlasFrameRef LookUpAtlasFrame(CoreInterface* core, const std::string& resourceId,
                               const std::string& imageId) {
  const TextureAtlas& atlas = core->GetResourceLists().Get<TextureAtlas>().GetId(resourceId);
  const auto page = atlas.frameIndex.find(imageId);
  // A page whose texture is missing is refused like an unknown name, so a reference returned from
  // here has a texture.
  if (page == atlas.frameIndex.end() || page->second->texture == nullptr) {
    VANTORQ_THROW("invalid atlas entry '" << imageId << "' for atlas '" << resourceId << "'");
  }
  return AtlasFrameRef{TextureAtlas::GetFrame(*page->second, imageId), page->second->texture};
}

AtlasFrameRef LookUpAtlasFrameOrEmpty(CoreInterface* core, const std::string& resourceId,
                                      const std::string& imageId) {
  // An unknown atlas is left to the resource list, as in the strict lookup; only the frame name
  // may be unknown here.
  const TextureAtlas& atlas = core->GetResourceLists().Get<TextureAtlas>().GetId(resourceId);
  AtlasFrameRef image;
  if (const auto page = atlas.frameIndex.find(imageId); page != atlas.frameIndex.end()) {
    image.frame = TextureAtlas::GetFrame(*page->second, imageId);
    image.texture = page->second->texture;
  } else if (!atlas.pages.empty()) {
    // The frame keeps its defaults here. An atlas without pages skips this too, so the texture
    // stays null and callers must allow for that.
    image.texture = atlas.pages.front().texture;
  }
  return image;
}

AtlasImageComponent::AtlasImageComponent(const ComponentCreationData& data)
    : GameComponent<AtlasImageComponent>(data) {
  const auto resourceId = PropertyGet::as<std::string>(data, "resourceId");
  const auto imageId = PropertyGet::as<std::string>(data, "imageId");
  const auto renderSpace = PropertyGet::as<rendering::VerticeSpace>(data, "renderSpace");
  const auto color = PropertyGet::as<glm::vec4>(data, "color");
  const auto lightInfluence = PropertyGet::as<float>(data, "lightInfluence");

  const AtlasFrameRef image = LookUpAtlasFrame(core, resourceId, imageId);
  vertice::Quad quad;
  rendering::Transform* transform = nullptr;
  // The transform stays null for NDC, so the object's position, rotation and scale have no effect
  // on a full-target quad.
  if (renderSpace == rendering::VerticeSpace::NDC) {
    quad = vertice::GenerateUnitQuadWithUVs(image.frame, vertice::kWhite);
  } else {
    // Screen-direct images are placed like screen images, in unzoomed screen
    // pixels, rather than drawn as nothing.
    quad = vertice::GenerateQuadFromAtlasFrame(image.frame, vertice::kWhite);
    transform = data.transform;
  }
  auto renderer = std::make_unique<rendering::DefaultVerticeRenderer>(
      transform, image.texture, nullptr, VerticeView(quad.data(), quad.data() + quad.size()),
      data.drawLayer);
  renderer->samplerFilter = rendering::kLinearFilter;
  // The fourth property value goes to the renderer's separate alpha, and the colour's own alpha
  // stays 1, so transparency is not applied twice. For example (255, 51, 0, 127.5) gives colour
  // (1, 0.2, 0, 1) and alpha 0.5.
  renderer->color = {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f};
  renderer->alpha = color.a / 255.0f;
  renderer->lightInfluence = lightInfluence;
  renderer->renderSpace = renderSpace;
  node = data.objectNode->AddChild(std::move(renderer));
}

AtlasImageComponent::~AtlasImageComponent() {
  // The parent owns the node, so removal goes through it; a node without a parent is already out
  // of the tree.
  if (node != nullptr && node->parent != nullptr) node->parent->RemoveChild(node);
}

}  // namespace vantorq
