#pragma once
// Stationary turrets. TowerComponent switches its object on and off (by the
// player's distance, by the user events "tower_enable"/"tower_disable" or by
// a seen target), plays its activate, active, deactivate and idle animations,
// turns bone aiming on and off, and while active fires its weapon by a
// repeating pattern of time ranges. BoneAimComponent turns chosen bones of
// its object's skeleton towards a target after the animations are applied.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "game/events/spineevents.h"
#include "game/events/targetevents.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

namespace spine {
struct Bone;
}

namespace vantorq {

class SpineGraphicsComponent;

class TowerComponent : public GameComponent<TowerComponent> {
 public:
  enum class State : std::int32_t { Idle = 0, Activating = 1, Active = 2, Deactivating = 3 };

  explicit TowerComponent(const ComponentCreationData& data);

  // Throws RuntimeError for an empty pattern or a range that goes back.
  static void ValidatePattern(const std::vector<glm::vec2>& pattern);

  void Update(float dt) override;
  void Enable();
  void Disable();
  void OnCustomUserEvent(const CustomUserEvent& event);
  void OnTargetSeen(const TargetSeenEvent& event);
  void OnTimeline(const SpineTimelineEvent& event);

  std::string idleAnimation;
  std::string activeAnimation;
  std::string activateAnimation;
  std::string deactivateAnimation;
  std::vector<glm::vec2> attackPattern;
  SafeGameObjectPtr player;
  std::size_t patternIndex = 0;
  float patternTime = 0.0f;
  float activateDistance = 0.0f;
  bool triggerPulled = false;
  State state = State::Idle;
  bool aimTargetSent = false;

 private:
  void Animate_(const std::string& oneShot, const std::string& looped);
  void Fire_(bool pull);
  void BecomeIdle_();
  void Advance_();
};

class BoneAimComponent : public GameComponent<BoneAimComponent> {
 public:
  explicit BoneAimComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnAimAtTarget(const AimAtTargetEvent& event);
  void OnEnableAiming(const EnableAimingEvent& event);

  SafeGameObjectPtr target;
  SpineGraphicsComponent* graphics = nullptr;
  std::vector<spine::Bone*> bones;
  glm::vec2 aimOffset{0.0f, 0.0f};
  bool enabled = false;
};

}  // namespace vantorq
