#pragma once
// Varies the look of entities built from one definition: at creation every
// slot of the skeleton shows one of the attachments the skeleton's skin has
// for it, drawn at random. Must come after the SpineGraphicsComponent. A
// skeleton without a skin of its own keeps its looks.

#include "game/gameobject/component.h"

namespace vantorq {

class SpineRandomizerComponent : public GameComponent<SpineRandomizerComponent> {
 public:
  explicit SpineRandomizerComponent(const ComponentCreationData& data);
};

}  // namespace vantorq
