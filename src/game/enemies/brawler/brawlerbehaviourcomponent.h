#pragma once
// The behaviour components of the simple enemies: the brawler (waits,
// patrols, chases and hits), the drhover (the brawler with a gun) and the
// hades (chases and blows itself up). Each answers to BaseMovementComponent's
// class id as well, so that effects find its movement stats. Each requires a
// DamageRouterComponent, a PhysicsBodyComponent and a WallSensorEventComponent
// before it on its object. Main thread only.

#include "game/mechanics/enemies/bosscomponent.h"
#include "game/mechanics/enemies/brawler.h"
#include "game/mechanics/enemies/enemycomponent.h"
#include "game/mechanics/enemies/guardian.h"
#include "game/mechanics/enemies/hades.h"
#include "game/mechanics/enemies/hercules.h"
#include "game/mechanics/enemies/odin.h"

namespace vantorq {

class BrawlerBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::brawler::BrawlerActionBase,
                                            enemy::brawler::ContextData>,
      private ClassIdOverwriteBase<BrawlerBehaviourComponent, BaseMovementComponent> {
 public:
  explicit BrawlerBehaviourComponent(const ComponentCreationData& data);
};

class DrHoverBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::drhover::DrHoverActionBase,
                                            enemy::drhover::ContextData>,
      private ClassIdOverwriteBase<DrHoverBehaviourComponent, BaseMovementComponent> {
 public:
  explicit DrHoverBehaviourComponent(const ComponentCreationData& data);
};

class HadesBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::hades::HadesActionBase,
                                            enemy::hades::ContextData>,
      private ClassIdOverwriteBase<HadesBehaviourComponent, BaseMovementComponent> {
 public:
  explicit HadesBehaviourComponent(const ComponentCreationData& data);

 protected:
  // A stun cancels a pending explosion.
  void OnStunCreated(Stun& stun) override;
};

class HerculesBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::hercules::HerculesActionBase,
                                            enemy::hercules::ContextData>,
      private ClassIdOverwriteBase<HerculesBehaviourComponent, BaseMovementComponent> {
 public:
  explicit HerculesBehaviourComponent(const ComponentCreationData& data);

 protected:
  // A stun removes every charge, dash and daze.
  void OnStunCreated(Stun& stun) override;
};

// The odin needs only a PhysicsBodyComponent before it; it flies by setting
// its body's transform.
class OdinBehaviourComponent
    : public enemy::EnemyBehaviourComponent<enemy::odin::OdinActionBase, enemy::odin::ContextData>,
      private ClassIdOverwriteBase<OdinBehaviourComponent, BaseMovementComponent> {
 public:
  explicit OdinBehaviourComponent(const ComponentCreationData& data);
};

// The guardian boss needs only a PhysicsBodyComponent before it. It sleeps
// until "wakeup" and fights inside the arena between the two bound objects
// it finds once the level is built. It takes no stuns.
class GuardianBehaviourComponent
    : public enemy::BossBehaviourComponent<
          enemy::guardian::GuardianActionBase, enemy::guardian::ContextData,
          enemy::guardian::WinAction, enemy::guardian::FrozenAction, enemy::guardian::DeathAction>,
      private ClassIdOverwriteBase<GuardianBehaviourComponent, BaseMovementComponent> {
 public:
  explicit GuardianBehaviourComponent(const ComponentCreationData& data);

  void OnComponentsCreated() override;
  void OnWorldBuildComplete() override;

 private:
  std::string leftAreaBoundaryObject;
  std::string rightAreaBoundaryObject;
};

}  // namespace vantorq
