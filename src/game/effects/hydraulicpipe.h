#pragma once
// Hydraulic Pipe: a hard landing of the owner sends a shock wave that throws
// every enemy in reach and in sight away from the owner.

#include <string>

#include <glm/vec2.hpp>

#include "eventsystem/eventqueue.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"

namespace vantorq {

struct BeginContactDetailEvent;
class PhysicsBodyComponent;

namespace effectsystem {

struct HydraulicPipeData {
  float releaseHeight = 0.0f;  // pixels of fall for a shock wave
  float aoeSize = 0.0f;        // reach in pixels
  float throwBack = 0.0f;      // kick given to each enemy hit
  std::string visualEffect;
};

class HydraulicPipe : public EffectBase,
                      public EffectData<HydraulicPipeData>,
                      public eventsystem::ScopedEventHandler {
 public:
  HydraulicPipe(EffectList& list, EffectContext& context, const EffectCreationData& data);
  void SetStacks(std::int32_t count) override;
  const char* GetName() const override { return "HydraulicPipe"; }
  void BuildParams(EffectQuery::Info& info) const override;

  void OnBeginContact(const BeginContactDetailEvent& event);
  // The landing at the velocity (metres per second).
  void OnHitFloor(glm::vec2 velocity);

  PhysicsBodyComponent* body = nullptr;  // the owner's; not owned
  glm::vec2 lastWallContactVelocity{0.0f, 0.0f};
};

}  // namespace effectsystem
}  // namespace vantorq
