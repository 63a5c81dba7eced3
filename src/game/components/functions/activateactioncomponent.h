#pragma once
// Scripted moments of a level, done once when the object is created: change
// the ambient light, shake, flash or fade the screen, zoom the camera, switch
// the background image, hand the camera to another object or take it back,
// switch the parallax layer group, show or hide the HUD and give or take the
// player's controls. Each step is off while its key property holds its
// no-action value (-1, an empty text or the easing "none"), and then its other
// properties need not exist. AmbientChangeComponent is the light change alone.

#include "game/gameobject/component.h"

namespace vantorq {

class ActivateActionComponent : public GameComponent<ActivateActionComponent> {
 public:
  explicit ActivateActionComponent(const ComponentCreationData& data);
};

class AmbientChangeComponent : public GameComponent<AmbientChangeComponent> {
 public:
  explicit AmbientChangeComponent(const ComponentCreationData& data);
};

}  // namespace vantorq
