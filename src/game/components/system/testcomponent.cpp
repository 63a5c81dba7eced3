/*
 * Gives its object a visible marker by adding one coloured quad to the object's scene node on
 * construction.
 */
#include "game/components/system/testcomponent.h"

#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/util/vertice/quadgenerator.h"

namespace vantorq {

TestComponent::TestComponent(const ComponentCreationData& data)
    : GameComponent<TestComponent>(data) {
  // The first pair is half the size: 128 each way spans -128 to 128. Alpha 128 of 255 is about
  // half.
  const vertice::Quad quad =
      vertice::GenerateQuadFromCenter({128.0f, 128.0f}, {0.0f, 0.0f}, {0, 255, 0, 128});
  // The object's node owns the drawing node from here on.
  data.objectNode->AddChild<rendering::DefaultVerticeRenderer>(
      data.transform, nullptr, nullptr, VerticeView(quad.data(), quad.data() + quad.size()),
      data.drawLayer);
}

TestComponent::~TestComponent() = default;

}  // namespace vantorq
