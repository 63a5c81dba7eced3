#pragma once
// The system components that turn one-shot requests of the global queue into
// changes of the view lasting several frames: the screen overlays (fade,
// flash, damage image), the screen shake, the ambient light colour and the
// camera zoom. One of each lives on its own core system object.

#include <cstdint>
#include <random>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "common/tween/tween.h"
#include "game/events/screeneffectevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

// Three full-screen quads in device coordinates: the damage image (the frame
// "dmg_overlay.png" of the atlas "texture.atlas.common") and the additive
// flash under the interface, the fade over it.
class ScreenOverlayEffectHandlerComponent
    : public GameComponent<ScreenOverlayEffectHandlerComponent> {
 public:
  // Throws RuntimeError when the atlas is not loaded.
  explicit ScreenOverlayEffectHandlerComponent(const ComponentCreationData& data);

  void HandleScreenFlashEvent(const ScreenFlashEvent& event);
  void HandleShowDamageTakenOverlay(const ShowDamageTakenOverlay& event);
  void HandleScreenFadeEvent(const ScreenFadeEvent& event);
  void Update(float dt) override;

  TimedEase<glm::vec4> flash;
  TimedEase<float> damage;
  TimedEase<glm::vec4> fade;
  rendering::DefaultVerticeRenderer* flashQuad = nullptr;
  rendering::DefaultVerticeRenderer* damageQuad = nullptr;
  rendering::DefaultVerticeRenderer* fadeQuad = nullptr;
};

// Moves the camera offset in small random steps while shakes run; shakes add
// up and are felt less the farther they are from the player.
class ScreenShakeHandlerComponent : public GameComponent<ScreenShakeHandlerComponent> {
 public:
  struct ActiveShake {
    float start = 0.0f;
    float duration = 0.0f;
    float strength = 0.0f;
    glm::vec2 position{0.0f, 0.0f};
  };

  explicit ScreenShakeHandlerComponent(const ComponentCreationData& data);

  // The largest offset on either axis: 5 px below level 1, 10 at 1, 30 above.
  void SetIntensity(int level);
  void HandleScreenShakeEvent(const ScreenShakeEvent& event);
  void HandleStopScreenShakeEvent(const StopScreenShakeEvent& event);
  void Update(float dt) override;

  float GetIntensity() const { return intensity_; }
  // The strength of all shakes at the latest update.
  float GetSummedStrength() const { return summedStrength_; }
  const std::vector<ActiveShake>& GetShakes() const { return shakes_; }

 private:
  float Draw();

  glm::vec2 reference_{0.0f, 0.0f};
  std::mt19937 random_{5489u};
  std::vector<ActiveShake> shakes_;
  float clock_ = 0.0f;
  float intensity_ = 5.0f;
  float falloffDistance_ = 1200.0f;
  float stepDuration_ = 1.0f / 60.0f;
  TimedEase<glm::vec2> offset_;
  glm::vec2 lastTarget_{0.0f, 0.0f};
  float summedStrength_ = 0.0f;
};

// Eases the ambient light colour of the game data towards requested colours.
class AmbientLightHandlerComponent : public GameComponent<AmbientLightHandlerComponent> {
 public:
  explicit AmbientLightHandlerComponent(const ComponentCreationData& data);
  void HandleSetAmbientLightEvent(const SetAmbientLightEvent& event);
  void Update(float dt) override;
  const Tween<glm::vec3>& GetTween() const { return tween_; }

 private:
  Tween<glm::vec3> tween_;
};

// Eases the camera view's zoom towards requested zooms.
class CameraZoomHandlerComponent : public GameComponent<CameraZoomHandlerComponent> {
 public:
  explicit CameraZoomHandlerComponent(const ComponentCreationData& data);
  void HandleSetCameraZoomEvent(const SetCameraZoomEvent& event);
  void Update(float dt) override;
  const Tween<float>& GetTween() const { return tween_; }

 private:
  Tween<float> tween_;
};

}  // namespace vantorq
