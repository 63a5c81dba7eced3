#pragma once
// Turns feedback requests into short-lived effect objects and sounds for its
// object: VisualFeedbackEvent creates the named effect entity at the object,
// at an offset or at a skeleton bone, once in world space or attached so that
// it moves along. Skeleton timeline events map to effects and sounds; wall
// and floor contacts play a sound, an animation and effects; a low-health
// effect lives while the hit points are below a share of the maximum.
//
// Effects belong to the object list; this component only watches them. Every
// attached effect hangs under the owner's transform (or a bone's or the
// counter-rotated node's), which owns its children: the component takes each
// live one out of that tree before the owner can go, so that no effect is
// left with a freed transform. Needs a SoundObjectComponent before it; effects
// at bones need the object's skeleton, built before it (it is looked up once,
// when this component is made).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "game/events/feedbackevents.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/spineevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

namespace rendering {
class Transform;
}
class SpineGraphicsComponent;

class GameFeedbackComponent : public GameComponent<GameFeedbackComponent> {
 public:
  explicit GameFeedbackComponent(const ComponentCreationData& data);
  ~GameFeedbackComponent() override;

  // Drops the entries of effects that are gone and releases their bones.
  void Update(float dt) override;
  // Counter-rotates the node of the effects that keep no rotation.
  void LateUpdate(float dt) override;

  void HandleVisualFeedbackEvent(const VisualFeedbackEvent& event);
  void HandleStopVisualFeedbackEvent(const StopVisualFeedbackEvent& event);
  void HandleSpineTimelineEvent(const SpineTimelineEvent& event);
  void HandleBeginContactEvent(const BeginContactEvent& event);
  void HandleHitpointsChangeEvent(const HitpointsChangeEvent& event);

  // The new effect object (already handed to the object list), or null.
  GameObject* CreateEffect(const std::string& type, glm::vec2 position, float angle,
                           rendering::Transform* parent);

  struct ActiveEffect {
    SafeGameObjectPtr effect;
    rendering::Transform* bone = nullptr;  // the bone node it hangs on, or none
  };
  const std::vector<ActiveEffect>& GetActiveEffects() const { return active; }
  GameObject* GetLowHealthEffect() const { return lowHealth.Get(); }
  rendering::Transform* GetUnrotatedNode() const { return unrotated; }

 private:
  // Takes the effect out of its parent's tree and starts its shutdown.
  static void DetachAndShutDown(GameObject* effect);

  // The object's skeleton when it was built before this component, or null.
  SpineGraphicsComponent* graphics = nullptr;

  std::map<std::string, std::pair<std::string, bool>> eventEffects;
  std::map<std::string, std::string> eventSounds;
  std::string lowHealthEffect;
  float lowHealthTreshold = 0.0f;
  std::string floorSound;
  std::string floorAnimation;
  bool floorAnimationLoops = false;
  std::vector<std::string> floorEffects;
  bool onFloorOnce = false;
  std::string stopAllEffectsEvent;

  rendering::Transform* unrotated = nullptr;  // owned by the owner's transform
  std::vector<ActiveEffect> active;
  SafeGameObjectPtr lowHealth;
  bool floorReacted = false;
};

}  // namespace vantorq
