#pragma once
// Flat, untextured shapes with a soft edge that fades to transparent: a
// rectangle or ellipse of configured size (ShapeComponent, which hit rays
// stretch to their length), the same drawn as light (LightShapeComponent), and
// the shape the object was placed with in the map (ShapeFromBoundsComponent).
// Each fades in after creation and fades out when its object shuts down,
// holding the shutdown until the fade-out has run. Main thread only.

#include <glm/vec2.hpp>

#include "common/tween/tween.h"
#include "game/events/fightevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/gameobjectevents.h"
#include "game/valueparsing/namedenums.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

// The fade and shutdown handshake the three share.
class ShapeFade {
 public:
  // Starts the fade-in towards the alpha and sets the node's alpha at once.
  void Start(GameObject* object, ComponentBase* component, rendering::DefaultVerticeRenderer* node,
             float fadeInSeconds, float fadeOutSeconds, float alpha);
  // Advances the fade; reports the end of the fade-out once.
  void Update(float dt);
  // Fades out from the present alpha and holds the object's shutdown.
  void OnShutdown();

  TimedEase<float> fade;
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  bool shuttingDown = false;
  bool shutdownReported = false;

 private:
  GameObject* object_ = nullptr;
  ComponentBase* component_ = nullptr;
  rendering::DefaultVerticeRenderer* node_ = nullptr;
};

class ShapeComponent : public GameComponent<ShapeComponent> {
 public:
  explicit ShapeComponent(const ComponentCreationData& data);
  ~ShapeComponent() override;

  void Update(float dt) override;
  // Rebuilds the geometry with the half extents around the offset.
  void BuildShape(glm::vec2 halfExtents);
  void OnShutdown(const ShutdownComponentEvent& event);
  void OnScaleLength(const ScaleObjectLength& event);

  rendering::DefaultVerticeRenderer* node = nullptr;  // owned by the object's node
  ShapeFade fading;
  TMXObjectShapeType shape = TMXObjectShapeType::Rect;
  float falloff = 0.0f;
  glm::vec2 offset{0.0f};
  glm::vec2 dimension{0.0f};
};

class LightShapeComponent : public ShapeComponent,
                            private ClassIdOverwriteBase<LightShapeComponent, ShapeComponent> {
 public:
  explicit LightShapeComponent(const ComponentCreationData& data);
};

class ShapeFromBoundsComponent : public GameComponent<ShapeFromBoundsComponent> {
 public:
  // Throws RuntimeError when the object has no shape points.
  explicit ShapeFromBoundsComponent(const ComponentCreationData& data);
  ~ShapeFromBoundsComponent() override;

  void Update(float dt) override;
  void OnShutdown(const ShutdownComponentEvent& event);

  rendering::DefaultVerticeRenderer* node = nullptr;  // owned by the object's node
  ShapeFade fading;
};

}  // namespace vantorq
