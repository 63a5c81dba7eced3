#pragma once
// A 256 x 256 half-transparent green square centred on its object, to see
// that an object is drawn at all.

#include "game/gameobject/component.h"

namespace vantorq {

class TestComponent : public GameComponent<TestComponent> {
 public:
  explicit TestComponent(const ComponentCreationData& data);
  ~TestComponent() override;
};

}  // namespace vantorq
