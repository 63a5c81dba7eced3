#pragma once
// Arms an enemy with several weapons on different bones of its skeleton: one
// child weapon holder per entry of `weapons` (bone -> weapon definition), each
// with unlimited ammunition and no heads-up display. The skeleton's timeline
// events "attack_start" and "attack_stop" pull and release the triggers of
// the bones their text names (separated by ',' or ' '), so that the
// animations decide which weapons fire when. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "game/gameobject/component.h"

namespace vantorq {

class SpineWeaponComponent;
struct SpineTimelineEvent;
struct ReleaseMultiWeaponTriggers;

class MultiWeaponComponent : public GameComponent<MultiWeaponComponent> {
 public:
  explicit MultiWeaponComponent(const ComponentCreationData& data);
  ~MultiWeaponComponent() override;

  void HandleSpineAnimationEvent(const SpineTimelineEvent& event);
  void HandleReleaseTriggers(const ReleaseMultiWeaponTriggers& event);

  // The children by bone; the holder's component container owns them.
  const std::map<std::string, SpineWeaponComponent*>& GetWeapons() const {
    return componentsByBone;
  }

 private:
  void CreateWeaponComponent_(const ComponentCreationData& holder, const std::string& bone,
                              const std::string& definition);

  std::map<std::string, std::string> weaponsByBone;
  std::map<std::string, SpineWeaponComponent*> componentsByBone;
  std::vector<std::string> pieces;
};

}  // namespace vantorq
