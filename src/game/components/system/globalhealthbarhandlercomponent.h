#pragma once
// Keeps the boss health bars of the HUD: turns the bars' reports into the
// HUD's show and hit-point messages, sending a bar's hit points at most once
// every 0.2 s, and lets the music follow the bar shown last (its sound state,
// the default one when no shown bar has one). One lives on the core's
// "<global_healthbar_handler>" object.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/events/healthbarevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

class GlobalHealthbarHandlerComponent : public GameComponent<GlobalHealthbarHandlerComponent> {
 public:
  static constexpr std::uint32_t kSoundStateGroup = 1653973645u;
  static constexpr std::uint32_t kDefaultSoundState = 782826392u;
  // Seconds between two hit-point messages of one bar.
  static constexpr float kHpUpdateInterval = 0.2f;

  explicit GlobalHealthbarHandlerComponent(const ComponentCreationData& data);

  void Update(float dt) override;

  void HandleEntityShow(const HealthbarEntityShow& event);
  void HandleEntityHpChange(const HealthbarEntityHpChange& event);

  struct Bar {
    std::string uuid;
    std::string bossId;
    float hitpoints = 0.0f;
    float maxHitpoints = 0.0f;
    std::vector<std::string> effectIds;
    std::string soundState;  // empty: the bar leaves the music alone
    float lastUpdate = 0.0f;
    bool changed = false;
  };

  std::map<std::string, Bar> bars;
  std::vector<std::string> shown;  // oldest first
  float clock = 0.0f;

 private:
  bool IsShown(const std::string& uuid) const;
  void Show(const HealthbarEntityShow& event);
  void Hide(const std::string& uuid);
};

}  // namespace vantorq
