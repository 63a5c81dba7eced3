#pragma once
// Damages the objects that touch its object: spikes, hot plates, a toxic
// cloud. The first touch by an affected fixture hits at once; while the
// contact lasts it hits again every dotDelay seconds. A contact is kept for
// dotDelay seconds after its last hit, so leaving and touching again within
// that time does not hit earlier than the delay allows.
//
// Each hit asks its own object's DamageRouterComponent to attack the toucher
// (RequestAttackEvent of kind Touch) and, with throwBack set, kicks the
// toucher's body away from the object. The base knockBack is not used.

#include <string>
#include <vector>

#include "game/components/fight/damagecomponents.h"
#include "game/events/physicsevents.h"
#include "game/gameobject/safegameobjectptr.h"
#include "physics/fixtureid.h"

namespace vantorq {

class TouchDamageComponent
    : public BaseDamageComponent,
      private ClassIdOverwriteBase<TouchDamageComponent, BaseDamageComponent> {
 public:
  // Needs a PhysicsContactHandler created before it.
  explicit TouchDamageComponent(const ComponentCreationData& data);

  void HandleBeginContact(const BeginContactEvent& event);
  // The end of any fixture pair ends the object's touch.
  void HandleEndContact(const EndContactDetailEvent& event);
  void Update(float dt) override;
  // One hit on the target.
  void HitTarget(GameObject* target);

  struct Contact {
    float lastHitTime = 0.0f;  // clock of the last hit, seconds
    bool touching = false;
    // Reads as null once the toucher is destroyed; its contact is then dropped.
    SafeGameObjectPtr other;
  };

  float dotDelay = 0.0f;  // seconds between hits of one contact; 0: one hit per touch
  std::vector<FixtureID> affectedFixtureIds;
  std::string attackAnimation;
  bool resetVelocity = false;
  bool removeOnDamage = false;
  float clock = 0.0f;  // seconds of Update since creation
  std::vector<Contact> contacts;

 private:
  Contact* FindContact(const GameObject* other);
  void ThrowBack(GameObject* target);
};

}  // namespace vantorq
