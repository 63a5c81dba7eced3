#pragma once
// The weapon holder of an object with a skeleton: the player's robot, towers
// and armed enemies. Keeps the holder's weapon inventory (weapons by level,
// ammunition per ammo group), makes the current weapon and drives it every
// frame from the muzzle bone, turns game actions into trigger pulls, releases
// and slot selection, passes the holder's stats on to the weapon and presents
// every shot: animations, sounds, muzzle effects, flashes and ejected shells.
// For the player it reports every inventory change to the heads-up display.
//
// Definitions are looked at in name order wherever "the first definition of
// a slot or an ammo group" is asked for, so that the answer does not depend
// on how the definitions are stored. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "common/overlaytext/overlaytextthemes.h"
#include "game/events/statrecords.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "game/mechanics/fightsystem/weaponinventory.h"
#include "game/mechanics/fightsystem/weapons.h"

namespace vantorq {

struct GameActionEvent;
class SpineGraphicsComponent;
namespace rendering {
class SpineAnimationInstanceData;
class Transform;
}  // namespace rendering

// Sound events of the holder's weapon: the ids of "weapon_switch",
// "weapon_attack_start", "weapon_attack_stop", "weapon_muzzle_flash" (played
// by the switches "weapon_type" and "weapon_level") and "weapon_out_of_ammo".
namespace weaponsound {
constexpr std::uint32_t kSelect = 0x10EC3684u;
constexpr std::uint32_t kTriggerPull = 0xAFC20D19u;
constexpr std::uint32_t kTriggerRelease = 0xA77AFEF3u;
constexpr std::uint32_t kShot = 0xC5C0C3A4u;
constexpr std::uint32_t kOutOfAmmo = 0xEDACEFA1u;
}  // namespace weaponsound

class SpineWeaponComponent : public GameComponent<SpineWeaponComponent> {
 public:
  explicit SpineWeaponComponent(const ComponentCreationData& data);
  ~SpineWeaponComponent() override;

  void Update(float dt) override;

  // The definition `name` at `level` becomes the current weapon. An unknown
  // name, or a level not held or not defined, changes nothing; a weapon that
  // cannot be made leaves the holder without one, the previous one gone too.
  void SetWeapon(const std::string& name, std::int32_t level);
  // Gives the holder `name` at `level`; selects it when the holder has no
  // weapon, or when it sits in the current weapon's slot at a higher level
  // than held before. The third argument is not read.
  void EnableWeaponLevel(const std::string& name, std::int32_t level, bool unused,
                         bool showTooltip);
  // One level more (level 0 when not held).
  void UpgradeWeapon(const std::string& name, bool showTooltip);
  // The count is clamped to the group's maximum; a negative one is unlimited.
  void SetAmmoGroupCount(const std::string& group, std::int32_t count);
  // To one group, or to every default group when `group` is empty. An
  // unlimited group stays unlimited.
  void AddAmmoGroupCount(const std::string& group, std::int32_t amount);
  // Adds the share `fraction` of each group's ammo weight.
  void AddAmmoGroupCountNorm(const std::string& group, float fraction);
  void SelectSlot(std::int32_t slot);
  void SelectNextSlot();
  void SelectPreviousSlot();
  void ResetWeapon();
  // Plays the animation when the holder's skeleton has it; else nothing.
  void PlayWeaponAnimation(const std::string& animation, bool loop, bool queue, std::int32_t track,
                           bool recordEntry);

  void PullTrigger();
  void ReleaseTrigger();
  // Presents one shot; `announce` false for extra shots of item effects.
  void HandleShot(const std::vector<GameObject*>& spawned, bool announce);
  void HandleOutOfAmmo();

  void HandleGameActionEvent(const GameActionEvent& event);
  void HandleStatsChanged(const StatsChangedEvent& event);

  weapon::WeaponBase* GetCurrentWeapon() const { return currentWeapon.get(); }
  const WeaponDefinition* GetCurrentDefinition() const { return currentDefinition; }
  const WeaponLevelDefinition* GetCurrentLevel() const { return currentLevel; }
  const WeaponDefinitions* GetWeaponDefinitions() const { return weaponDefinitions; }
  const WeaponInventory& GetInventory() const { return inventory; }
  bool IsTriggerHeld() const { return triggerHeld; }
  GameObject* GetMuzzleStartObject() const { return muzzleStartObject.Get(); }
  GameObject* GetMuzzleStopObject() const { return muzzleStopObject.Get(); }
  rendering::Transform* GetMuzzleBoneNode() const { return muzzleBoneNode; }

 private:
  const WeaponDefinition* FindDefinition_(const std::string& name) const;
  // The first definition, in name order, with the slot; null when none.
  const WeaponDefinition* FirstDefinitionOfSlot_(std::int32_t slot) const;
  void SelectNeighbourSlot_(bool next);
  // SetWeapon from making the weapon on: it becomes the current one and is
  // voiced, shown and announced. Throws what the factory or a hearer throws.
  void MakeCurrentWeapon_(const std::string& name, const WeaponDefinition* definition,
                          std::int32_t level);
  // The group, or every default ammo group in name order when it is empty.
  void AddToGroups_(const std::string& group, const std::function<void(const std::string&)>& add);
  void AddAmmo_(const std::string& group, std::int64_t amount);
  // Sets the weapon's position and angle from the muzzle bone's node.
  void PlaceWeapon_();
  // Shuts down a muzzle effect object and leaves it where it stands.
  static void EndMuzzleEffect_(SafeGameObjectPtr& effect);
  GameObject* CreateMuzzleEffect_(const std::string& type, const char* name);
  void ShowOverlayText_(const char* text, std::size_t style);
  // GuiUpdateAmmo for the heads-up display.
  void AnnounceAmmo_(const std::string& group, std::int32_t count, std::int32_t maximum);
  void SendSoundSwitches_(const WeaponDefinition& definition, const WeaponLevelDefinition& level);

  SpineGraphicsComponent* graphics = nullptr;
  rendering::SpineAnimationInstanceData* animationData = nullptr;
  const WeaponDefinitions* weaponDefinitions = nullptr;
  // The definitions in name order.
  std::vector<const WeaponDefinition*> orderedDefinitions;
  std::unique_ptr<weapon::WeaponBase> currentWeapon;
  const WeaponDefinition* currentDefinition = nullptr;
  const WeaponLevelDefinition* currentLevel = nullptr;
  bool triggerHeld = false;
  statsystem::AttackStats attackStats;
  float attackSpeed = 1.0f;
  float healthMultiplier = 1.0f;
  SafeGameObjectPtr muzzleStartObject;
  SafeGameObjectPtr muzzleStopObject;
  WeaponInventory inventory;
  rendering::Transform* muzzleBoneNode = nullptr;
  rendering::Transform* ejectionPortNode = nullptr;
  float ejectionPortReferenceAngle = 0.0f;
  bool isActor = false;
  bool emitOverlayText = false;
  const OverlayTextTheme* overlayTheme = nullptr;
  glm::vec2 overlayTextOffset{0.0f, 0.0f};
  std::map<std::string, std::int32_t> ammoWeights;
  bool lowAmmoArmed = true;
};

}  // namespace vantorq
