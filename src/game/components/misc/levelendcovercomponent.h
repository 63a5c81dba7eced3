#pragma once
// A plain coloured rectangle at its object: the cover over the end of a level.

#include "game/gameobject/component.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

class LevelEndCoverComponent : public GameComponent<LevelEndCoverComponent> {
 public:
  // Throws when `size` is not positive on both axes.
  explicit LevelEndCoverComponent(const ComponentCreationData& data);

  rendering::DefaultVerticeRenderer* node = nullptr;  // owned by the object's node
};

}  // namespace vantorq
