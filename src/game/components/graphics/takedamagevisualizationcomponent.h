#pragma once
// Shows what happens to its object's hit points: the object's skeleton and
// picture (those made before it) blink in a colour when it loses hit points,
// a damage number pops up at it for every hit and a "+" text for every heal,
// and, where postDamageOverlayMessage is set (the player), the damage
// overlay shows and the screen shakes by the share of hit points lost. The
// requests go out on the global queue; number styles come from the
// overlay-text theme.

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "common/datetime/eventtimer.h"
#include "common/overlaytext/overlaytextthemes.h"
#include "game/events/fightevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

namespace rendering {
class BaseNode;
}
class AtlasImageComponent;
class SpineGraphicsComponent;

class TakeDamageVisualizationComponent : public GameComponent<TakeDamageVisualizationComponent> {
 public:
  explicit TakeDamageVisualizationComponent(const ComponentCreationData& data);

  // Advances the blink's timer.
  void Update(float dt) override;

  void HandleHitpointsChange(const HitpointsChangeEvent& event);
  void HandleReceivedDamage(const ReceivedDamageEvent& event);
  void HandleReceivedHeal(const ReceivedHealEvent& event);

  bool IsBlinking() const { return blinking; }

 private:
  // Where a number or text starts: the object plus the offset and a spread.
  glm::vec2 BasePoint();
  // The nodes of the object's skeleton and first picture, those it has.
  std::vector<rendering::BaseNode*> GraphicsNodes() const;
  void EndBlink();

  glm::vec4 blinkColor{0.0f, 0.0f, 0.0f, 0.0f};  // 0 to 1
  float blinkDuration = 0.0f;
  glm::vec2 damageNumberOffset{0.0f, 0.0f};
  glm::vec2 damageNumberRandomDist{0.0f, 0.0f};
  bool postDamageOverlayMessage = false;
  float shakeStrength = 0.0f;
  float shakeDuration = 0.0f;

  const OverlayTextTheme* theme = nullptr;
  // The object's skeleton and first picture, those made before this
  // component; they live as long as the object.
  SpineGraphicsComponent* skeleton = nullptr;
  AtlasImageComponent* picture = nullptr;
  EventTimer timer;
  bool blinking = false;
};

}  // namespace vantorq
