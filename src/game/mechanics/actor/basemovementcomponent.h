#pragma once
// The common base of every component that moves a character under its own
// control (the player's movement and every enemy behaviour). It holds the
// object's movement stats, which item effects modify, and posts every
// recomputed record as StatsChangedEvent (kind Movement) on its own object.
//
// A derived class registers itself so that looking up BaseMovementComponent
// finds it:
//   class X : public BaseMovementComponent, private ClassIdOverwriteBase<X, BaseMovementComponent>

#include "game/events/statrecords.h"
#include "game/gameobject/component.h"
#include "game/mechanics/fightsystem/modifiablestats.h"

namespace vantorq {

class BaseMovementComponent : public GameComponent<BaseMovementComponent> {
 public:
  explicit BaseMovementComponent(const ComponentCreationData& data);
  ~BaseMovementComponent() override;

  statsystem::ModifiableStats<statsystem::CommonMovementStats>& GetMovementStats() {
    return movementStats;
  }

 protected:
  statsystem::ModifiableStats<statsystem::CommonMovementStats> movementStats;
};

}  // namespace vantorq
