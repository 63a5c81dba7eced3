#pragma once
// A slot machine played with circuits. Each play costs the next Fibonacci
// number up to 55; when its use animation completes, a draw with `chance`
// picks the win or the lose animation. A loss makes the machine playable again
// and shows the next price through the idle animation named prefix + price;
// a win ends the machine for good. Whenever the skeleton fires the spawn
// event, loot from the spawn table is thrown out at the spawn bone.

#include <cstdint>
#include <string>

#include "game/events/spineevents.h"
#include "game/events/useevents.h"
#include "game/gameobject/component.h"
#include "game/mechanics/drops/spawntable.h"

namespace vantorq {

class SpineGraphicsComponent;

class OneArmBanditComponent : public GameComponent<OneArmBanditComponent> {
 public:
  static constexpr std::int32_t kMaxPrice = 55;

  explicit OneArmBanditComponent(const ComponentCreationData& data);

  void OnUseObject(const UseObjectEvent& event);
  void OnTimelineEvent(const SpineTimelineEvent& event);

  SpineGraphicsComponent* graphics;
  const SpawnTableSet* tables;
  std::string useAnimation;
  std::string winAnimation;
  std::string loseAnimation;
  std::string idleAnimation;  // prefix; the price follows in decimal
  std::string spawnEvent;
  std::string spawnBone;
  std::string spawnTable;
  float chance = 0.0f;

  std::int32_t price = 1;
  std::int32_t previousPrice = 1;
  bool busy = false;
  bool usable = true;

 private:
  void SpawnLoot_();
};

}  // namespace vantorq
