#pragma once
// The components that deal damage. Each decides whom it hits and how hard,
// pushes the victims and asks its own object's DamageRouterComponent to
// attack them (RequestAttackEvent). BaseDamageComponent holds what they
// share; a lookup of BaseDamageComponent finds whichever one an object has.
//
//   BulletDamageComponent   on contact: the touched object, or an area around the bullet
//   ExplodeDamageComponent  an area, when activated or used
//   HitRayDamageComponent   one ray through up to maxHits objects, at once
//   HitScanDamageComponent  a fan of rays, at once
//   AccelerateBodyComponent drives a projectile's body along its angle

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/statrecords.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"
#include "physics/fixturegroups.h"

class b2Body;

namespace vantorq {

class PhysicsBodyComponent;
namespace physics {
class PhysicsWorld;
}

class BaseDamageComponent : public GameComponent<BaseDamageComponent> {
 public:
  explicit BaseDamageComponent(const ComponentCreationData& data);

  // Shoots for instant-hit components; nothing for the others.
  virtual void ExecuteInstantHit() {}

  void OnSetReceiver(const SetAttackResultReceiverObject& event);
  // One draw from the thread's engine in [minDamage, maxDamage].
  float DrawDamage() const;
  GameObject* GetReceiver() const { return receiver.Get(); }

  float minDamage = 0.0f;
  float maxDamage = 0.0f;
  float knockBack = 0.0f;
  float throwBack = 0.0f;
  statsystem::AttackStats attack;
  SafeGameObjectPtr receiver;

 protected:
  // How one victim is struck: the push along `dir` (length 1) scaled by
  // `weight`, then the shooter told, the effects applied, the attack asked.
  struct Strike {
    glm::vec2 dir{1.0f, 0.0f};
    float damage = 0.0f;
    float weight = 1.0f;
    bool resetVelocity = false;
    bool tellReceiver = true;
    std::int32_t attackKind = AttackKind::Bullet;
  };
  void StrikeVictim(GameObject* victim, const Strike& strike);
  // BulletDeltDamageTo to the receiver, when it still exists.
  void TellReceiver(GameObject* victim);
  // AttackingGameObject, then RequestAttack.
  void AskAttack(GameObject* victim, float damage, std::int32_t attackKind);
  // RequestAttackEvent with the component's attack additions, to the own object.
  void RequestAttack(GameObject* victim, float damage, std::int32_t attackKind);

  struct AreaSettings {
    glm::vec2 centre{0.0f, 0.0f};  // pixels
    float radius = 0.0f;
    const physics::FixtureGroup* group = &physics::fixturegroups::empty;
    bool resetVelocity = false;
    bool tellReceiver = true;
    bool typeInWarning = false;  // name the shape type in the skip warning
    std::int32_t attackKind = AttackKind::Bullet;
  };
  // Strikes every visible victim in the area; true when one was struck.
  bool AreaHit(const AreaSettings& settings);

  // The object's world position (pixels) and angle.
  glm::vec2 WorldPosition() const;
  float WorldAngle() const;
  // A warning about both pushes set at once.
  void WarnBothPushes() const;
};

class BulletDamageComponent
    : public BaseDamageComponent,
      private ClassIdOverwriteBase<BulletDamageComponent, BaseDamageComponent> {
 public:
  explicit BulletDamageComponent(const ComponentCreationData& data);

  void OnBeginContact(const BeginContactEvent& event);
  void Execute(GameObject* other);
  void OnRelease() override;

  float aoeRadius = 0.0f;
  bool hit = false;
  std::int32_t maxHits = 1;
  std::int32_t hitCount = 0;
  bool disableBodyAfterHit = false;
  bool resetVelocity = false;
  std::string hitFixtureGroup;
  PhysicsBodyComponent* body = nullptr;
};

class ExplodeDamageComponent
    : public BaseDamageComponent,
      private ClassIdOverwriteBase<ExplodeDamageComponent, BaseDamageComponent> {
 public:
  explicit ExplodeDamageComponent(const ComponentCreationData& data);

  void OnActivate() override;
  void OnUse(const UseObjectEvent& event);
  // Strikes every visible victim in the radius; true when one was struck.
  bool Execute();

  float aoeRadius = 0.0f;
  bool delayedExecution = false;
  bool resetVelocity = false;
  std::string hitFixtureGroup;
};

class HitRayDamageComponent
    : public BaseDamageComponent,
      private ClassIdOverwriteBase<HitRayDamageComponent, BaseDamageComponent> {
 public:
  explicit HitRayDamageComponent(const ComponentCreationData& data);
  void ExecuteInstantHit() override;

  float length = 0.0f;
  std::int32_t maxHits = 0;
  physics::PhysicsWorld* world = nullptr;
  std::string visualRayObject;
  std::string hitFixtureGroup;
};

class HitScanDamageComponent
    : public BaseDamageComponent,
      private ClassIdOverwriteBase<HitScanDamageComponent, BaseDamageComponent> {
 public:
  explicit HitScanDamageComponent(const ComponentCreationData& data);
  void ExecuteInstantHit() override;

  physics::PhysicsWorld* world = nullptr;
  float length = 0.0f;
  std::int32_t rayCount = 1;
  float spread = 0.0f;
  float penetration = 0.0f;
};

class AccelerateBodyComponent : public GameComponent<AccelerateBodyComponent> {
 public:
  explicit AccelerateBodyComponent(const ComponentCreationData& data);
  void Update(float dt) override;

  float acceleration = 0.0f;  // metres per second squared
  float initialSpeed = 0.0f;  // metres per second
  float maxSpeed = 0.0f;
  b2Body* body = nullptr;
};

// Joins impact points (pixels) into clusters: a point joins every cluster
// holding a point within 32 px; one that joins none starts a new cluster.
// Returns the mean of each cluster, in order of creation.
std::vector<glm::vec2> ClusterImpacts(const std::vector<glm::vec2>& points);

}  // namespace vantorq
