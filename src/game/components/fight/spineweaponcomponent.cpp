/*
 * Keeps the weapons and ammunition of one entity and fires the selected weapon from a bone of its
 * skeleton. At most one weapon object is current; MakeCurrentWeapon_ builds it from a definition
 * and hooks its callbacks to HandleShot and HandleOutOfAmmo. Events and direct calls change the
 * trigger, the selection or the inventory, and Update runs the weapon, copies its ammo count back
 * to the inventory and moves it to the bone. The count thus exists twice, in the weapon and in the
 * inventory, and a change to one has to reach the other.
 */
#include "game/components/fight/spineweaponcomponent.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/components/fight/damagecomponents.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/feedbackevents.h"
#include "game/events/guievents.h"
#include "game/events/physicsevents.h"
#include "game/events/soundevents.h"
#include "game/events/spineevents.h"
#include "game/events/userinputevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/gameobjectevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/fightsystem/weaponfactory.h"
#include "graphics/scenegraph/transform.h"
#include "input/mapping/gameactions.h"
#include "sound/engine/soundengine.h"
#include "util/random/easyrandom.h"

namespace vantorq {

namespace {

// Styles of the overlay themes used here.
constexpr std::size_t kOutOfAmmoStyle = 4;
constexpr std::size_t kLowAmmoStyle = 5;
constexpr glm::vec2 kOverlayTravel{0.0f, 100.0f};
constexpr float kOverlayDuration = 2.0f;

// The start, loop and stop animations of firing share this track, so MakeCurrentWeapon_ can clear
// them without touching the select and idle animations on track 1.
constexpr std::int32_t kMuzzleTrack = 2;

// count + amount within the range of a count.
std::int32_t AddCounts(std::int32_t count, std::int64_t amount) {
  // Limiting the amount first keeps the 64-bit sum itself from overflowing; the second clamp
  // brings the sum back into range. 2147483640 plus 100 gives 2147483647 instead of wrapping to a
  // negative count.
  const std::int64_t sum = count + std::clamp<std::int64_t>(amount, INT_MIN, INT_MAX);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX));
}

// The default ammo groups in name order.
std::vector<std::string> DefaultGroups(const WeaponDefinitions& definitions) {
  std::vector<std::string> groups(definitions.defaultAmmoGroups.begin(),
                                  definitions.defaultAmmoGroups.end());
  // Sorting the copy makes the order of the ammo changes, and of the announcements they cause,
  // independent of the container's own order.
  std::sort(groups.begin(), groups.end());
  return groups;
}

}  // namespace

SpineWeaponComponent::SpineWeaponComponent(const ComponentCreationData& data)
    : GameComponent<SpineWeaponComponent>(data) {
  graphics = RequireComponent<SpineGraphicsComponent>(
      gameObject, "vantorq::SpineWeaponComponent::SpineWeaponComponent", "SpineGraphicsComponent");
  animationData = &graphics->GetAnimationInstance();

  isActor = PropertyGet::as<bool>(data, "isActor");
  emitOverlayText = PropertyGet::as<bool>(data, "emmitOverlayText");
  overlayTextOffset = PropertyGet::as<glm::vec2>(data, "overlayTextOffset");
  ammoWeights = PropertyGet::as<std::map<std::string, std::int32_t>>(data, "ammoWeights");
  const std::string themeName = PropertyGet::as<std::string>(data, "overlayTextTheme");
  // An unknown theme costs only the overlay texts: the code that shows them tests overlayTheme
  // first.
  const auto theme = overlayTextThemes.find(themeName);
  if (theme != overlayTextThemes.end()) {
    overlayTheme = &theme->second;
  } else {
    VANTORQ_LOG_WARN("invalid overlay text theme '" << themeName << "'");
  }

  const std::string initWeapon = PropertyGet::as<std::string>(data, "initWeapon");
  const std::int32_t initAmmo = PropertyGet::as<int>(data, "initAmmo");
  const std::string muzzleBone = PropertyGet::as<std::string>(data, "muzzleBone");
  const std::string ejectionPortBone = PropertyGet::as<std::string>(data, "ejectionPortBone");

  // Each bone node acquired here has to be given back with ReleaseBoneTransformObject, by the
  // destructor or, if construction fails in the block below, by its catch clause.
  muzzleBoneNode = graphics->AcquireBoneTransformObject(muzzleBone, false, nullptr);
  if (!ejectionPortBone.empty()) {
    ejectionPortNode = graphics->AcquireBoneTransformObject(ejectionPortBone, false, nullptr);
    if (ejectionPortNode != nullptr) {
      ejectionPortNode->UpdateWorldTransform();
      // The port's angle at construction is the zero for shells: with 0.2 here and 0.5 at the time
      // of a shot, the shell is created at an angle of 0.3.
      ejectionPortReferenceAngle = ejectionPortNode->GetWorldAngle();
    } else {
      // Shells need the port; the weapon works without them.
      VANTORQ_LOG_WARN("invalid ejectionPortBone name '" << ejectionPortBone << "'");
    }
  }
  try {
    if (muzzleBoneNode == nullptr) {
      VANTORQ_THROW("invalid muzzleBone name '" << muzzleBone << "'");
    }
    const WeaponDefinitions& definitions = GlobalWeapons::Instance();
    for (const auto& [name, definition] : definitions.weapons) {
      orderedDefinitions.push_back(&definition);
    }
    // The order by name decides which weapon FirstDefinitionOfSlot_ finds and which one supplies a
    // default maximum in SetAmmoGroupCount. The list holds pointers into the global definitions,
    // which must therefore stay in place.
    std::sort(orderedDefinitions.begin(), orderedDefinitions.end(),
              [](const auto* a, const auto* b) { return a->name < b->name; });
    weaponDefinitions = &definitions;
  } catch (...) {
    // The destructor does not run for a failed constructor.
    if (ejectionPortNode != nullptr) graphics->ReleaseBoneTransformObject(ejectionPortNode);
    // A null muzzle node is one of the failures that lead here, hence the test; the destructor
    // needs none because a finished constructor implies a valid node.
    if (muzzleBoneNode != nullptr) graphics->ReleaseBoneTransformObject(muzzleBoneNode);
    throw;
  }

  if (!initWeapon.empty()) {
    EnableWeaponLevel(initWeapon, 0, false, false);
    // Selecting can fail and leave no weapon, in which case currentDefinition is null and must not
    // be read. The initial count is set after the level, whose maximum is known by then.
    if (currentWeapon) SetAmmoGroupCount(currentDefinition->ammoGroup, initAmmo);
  }

  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &SpineWeaponComponent::HandleGameActionEvent));
  connections.push_back(queue.Connect(this, &SpineWeaponComponent::HandleStatsChanged));
}

SpineWeaponComponent::~SpineWeaponComponent() {
  // The weapon goes first, while all that its callbacks use still exists. The muzzle effects
  // follow, because they hang on the bone node that is released last.
  ResetWeapon();
  EndMuzzleEffect_(muzzleStartObject);
  EndMuzzleEffect_(muzzleStopObject);
  if (ejectionPortNode != nullptr) graphics->ReleaseBoneTransformObject(ejectionPortNode);
  graphics->ReleaseBoneTransformObject(muzzleBoneNode);
}

// --- inventory --------------------------------------------------------------------

const WeaponDefinition* SpineWeaponComponent::FindDefinition_(const std::string& name) const {
  const auto it = weaponDefinitions->weapons.find(name);
  return it == weaponDefinitions->weapons.end() ? nullptr : &it->second;
}

const WeaponDefinition* SpineWeaponComponent::FirstDefinitionOfSlot_(std::int32_t slot) const {
  // Of several weapons in one slot, the first by name is returned; a slot without any weapon gives
  // nullptr.
  for (const WeaponDefinition* definition : orderedDefinitions) {
    if (definition->slot == slot) return definition;
  }
  return nullptr;
}

void SpineWeaponComponent::EnableWeaponLevel(const std::string& name, std::int32_t level,
                                             bool /*unused*/, bool showTooltip) {
  const WeaponDefinition* definition = FindDefinition_(name);
  if (definition == nullptr) {
    VANTORQ_LOG_WARN("invalid weapon name '" << name << "'");
    return;
  }
  // A weapon with three levels accepts 0 to 2. An upgrade from level 2 asks for 3 and ends here,
  // with the inventory unchanged.
  if (level < 0 || static_cast<std::size_t>(level) >= definition->levels.size()) {
    VANTORQ_LOG_WARN("invalid weapon level " << level << " for weapon '" << name << "'");
    return;
  }
  // The old level is read before it is overwritten, because the selection at the end compares the
  // two. Granting the level already held does nothing, so it is not announced again.
  const std::int32_t oldLevel = inventory.GetWeaponLevel(name);
  if (oldLevel == level) return;
  inventory.weaponLevels[name] = level;
  const WeaponLevelDefinition& levelDefinition = definition->levels[level];
  const std::int32_t count = inventory.SetMaxAmmo(definition->ammoGroup, levelDefinition.maxAmmo);
  // A lower maximum clamps the current weapon of the group too; else its count
  // would stay above the maximum and be stored anew every frame.
  if (currentWeapon && currentDefinition->ammoGroup == definition->ammoGroup) {
    currentWeapon->SetAmmo(count);
  }

  if (isActor) {
    AnnounceAmmo_(definition->ammoGroup, inventory.ammoCounts[definition->ammoGroup],
                  levelDefinition.maxAmmo);
    GuiNewWeapon added;
    added.weaponName = name;
    added.ammoGroup = definition->ammoGroup;
    added.level = static_cast<std::uint32_t>(level);
    added.slot = definition->slot;
    eventsystem::QueueGlobalEvent(added);
    const auto tooltip = levelDefinition.misc.find("pickupTooltip");
    if (showTooltip && tooltip != levelDefinition.misc.end()) {
      GuiShowTooltip show;
      show.tooltipId = tooltip->second;
      eventsystem::QueueGlobalEvent(show);
    }
  }

  // The weapon is taken in hand at once if none is current, or if its level rose and it shares the
  // current weapon's slot. With slot 2 in hand, a better weapon for slot 2 replaces it, while a
  // new one for slot 3 waits to be selected.
  if (!currentWeapon || (currentDefinition->slot == definition->slot && level > oldLevel)) {
    SetWeapon(name, level);
  }
}

void SpineWeaponComponent::UpgradeWeapon(const std::string& name, bool showTooltip) {
  if (FindDefinition_(name) == nullptr) {
    VANTORQ_LOG_WARN("invalid weapon type '" << name << "'");
    return;
  }
  EnableWeaponLevel(name, inventory.GetWeaponLevel(name) + 1, false, showTooltip);
}

void SpineWeaponComponent::SetWeapon(const std::string& name, std::int32_t level) {
  const WeaponDefinition* definition = FindDefinition_(name);
  if (definition == nullptr) {
    VANTORQ_LOG_WARN("invalid weapon name '" << name << "'");
    return;
  }
  // The held level is an upper bound: holding level 2 permits 0, 1 and 2 and refuses 3.
  if (inventory.GetWeaponLevel(name) < level) {
    VANTORQ_LOG_WARN("weapon level locked '" << name << "@" << level << "'");
    return;
  }
  if (level < 0 || static_cast<std::size_t>(level) >= definition->levels.size()) {
    VANTORQ_LOG_WARN("invalid weapon level " << level << " for weapon '" << name << "'");
    return;
  }
  // A failure anywhere from making the weapon to announcing it leaves the
  // holder without a weapon, the previous one included.
  try {
    MakeCurrentWeapon_(name, definition, level);
  } catch (const RuntimeError& error) {
    // The failure may come before or after the new weapon became current, so all three current
    // members are cleared. Only RuntimeError is handled; other exceptions pass on to the caller.
    ResetWeapon();
    VANTORQ_LOG_WARN("unable to set weapon, error: '" << error.GetMessage() << "'");
  }
}

void SpineWeaponComponent::MakeCurrentWeapon_(const std::string& name,
                                              const WeaponDefinition* definition,
                                              std::int32_t level) {
  // The level is used as an index unchecked; SetWeapon has tested its range.
  const WeaponLevelDefinition& levelDefinition = definition->levels[level];
  // This must be worked out while the old weapon is still current. It compares the weapon type,
  // not the name, so two different weapons of one type also hand over the trigger.
  const bool sameType = currentWeapon && currentDefinition->weaponType == definition->weaponType;

  WeaponCreationData creation;
  creation.core = core;
  creation.holder = gameObject;
  creation.definition = definition;
  creation.level = &levelDefinition;
  creation.ammo = inventory.ammoCounts[definition->ammoGroup];
  // The old weapon stays alive until the new one is complete: its trigger may still be needed, and
  // a failure in making the new one happens before anything was replaced.
  std::unique_ptr<weapon::WeaponBase> made = WeaponFactory::MakeWeapon(creation);
  if (sameType) {
    // An upgrade keeps the trigger's state (held, clock, warm-up).
    std::unique_ptr<weapon::TriggerInterface> trigger = currentWeapon->TakeTrigger();
    // The trigger still has the fire rate of the level it came from and needs that of the new one.
    trigger->SetFireRate(creation);
    made->SetTrigger(std::move(trigger));
  }
  currentWeapon = std::move(made);
  currentDefinition = definition;
  currentLevel = &levelDefinition;

  // The callbacks hold a plain this. That works because the component owns the weapon and drops it
  // first in its destructor.
  currentWeapon->SetShotCallback([this](const std::vector<GameObject*>& spawned, bool announce) {
    HandleShot(spawned, announce);
  });
  currentWeapon->SetOutOfAmmoCallback([this] { HandleOutOfAmmo(); });
  // Stat changes are sent only when they happen, so a new weapon gets the last values kept by
  // HandleStatsChanged.
  currentWeapon->SetAttackStats(attackStats);
  currentWeapon->GetTrigger().SetAttackSpeed(attackSpeed);
  // A trigger carried over may fire in the next update, before Update has
  // placed the weapon: place it now.
  PlaceWeapon_();

  // The switches are posted before the play event, so that the select sound is chosen for the new
  // weapon and level.
  SendSoundSwitches_(*definition, levelDefinition);
  gameObject->PostEvent(WWisePlayEvent(weaponsound::kSelect));

  PlayWeaponAnimation(levelDefinition.onSelect, false, false, 1, true);
  // Ends the firing animation of the previous weapon, whose loop would otherwise go on beside the
  // new select animation.
  ClearAnimationTrackEvent clear;
  clear.track = kMuzzleTrack;
  gameObject->PostEvent(clear);
  // With the trigger released, idle is queued behind the select animation. With it held, the
  // firing animations start again only if the trigger was carried over; a weapon of another type
  // gets none here.
  if (!triggerHeld) {
    PlayWeaponAnimation(levelDefinition.onIdle, true, true, 1, false);
  } else if (sameType) {
    PlayWeaponAnimation(levelDefinition.onStart, false, false, kMuzzleTrack, false);
    PlayWeaponAnimation(levelDefinition.onLoop, true, true, kMuzzleTrack, false);
  }

  if (isActor) {
    GuiSelectWeapon select;
    select.weaponName = name;
    select.level = static_cast<std::uint32_t>(level);
    select.slot = definition->slot;
    eventsystem::QueueGlobalEvent(select);
  }
}

void SpineWeaponComponent::ResetWeapon() {
  // The three members are set and cleared together, because the other methods test currentWeapon
  // alone before they use the definition or level. The inventory is left as it is.
  currentWeapon.reset();
  currentDefinition = nullptr;
  currentLevel = nullptr;
}

void SpineWeaponComponent::SendSoundSwitches_(const WeaponDefinition& definition,
                                              const WeaponLevelDefinition& level) {
  gameObject->PostEvent(WWiseSetSwitch(soundengine::GetIDFromString("weapon_type"),
                                       soundengine::GetIDFromString(definition.weaponType)));
  // Levels count from 0 in the definitions and from 1 in the switch names: index 0 becomes
  // "level_1".
  gameObject->PostEvent(
      WWiseSetSwitch(soundengine::GetIDFromString("weapon_level"),
                     soundengine::GetIDFromString("level_" + std::to_string(level.index + 1))));
}

// --- ammunition -------------------------------------------------------------------

void SpineWeaponComponent::SetAmmoGroupCount(const std::string& group, std::int32_t count) {
  // The group is checked before the subscripts below, which could otherwise add an entry for a
  // misspelt name.
  if (weaponDefinitions->ammoGroups.count(group) == 0) {
    VANTORQ_LOG_WARN("invalid ammo group '" << group << "'");
    return;
  }
  // A maximum of 0 counts as not set yet. If several weapons share the group, the first by name
  // supplies the value, and it must have at least one level for front().
  if (inventory.maxAmmoCounts[group] == 0) {
    // Ammunition for a weapon not held yet is capped by its first level.
    for (const WeaponDefinition* definition : orderedDefinitions) {
      if (definition->ammoGroup != group) continue;
      inventory.SetMaxAmmo(group, definition->levels.front().maxAmmo);
      break;
    }
  }
  // The inventory may keep another count than the one asked for, so the weapon and the interface
  // get the returned value. Passing the request on would make the two counts differ.
  const std::int32_t stored = inventory.SetAmmoCount(group, count);
  if (currentWeapon && currentDefinition->ammoGroup == group) currentWeapon->SetAmmo(stored);
  if (isActor) AnnounceAmmo_(group, stored, inventory.maxAmmoCounts[group]);
}

void SpineWeaponComponent::AnnounceAmmo_(const std::string& group, std::int32_t count,
                                         std::int32_t maximum) {
  GuiUpdateAmmo ammo;
  ammo.ammoGroup = group;
  ammo.ammo = count;
  ammo.maxAmmo = maximum;
  eventsystem::QueueGlobalEvent(ammo);
}

void SpineWeaponComponent::AddToGroups_(const std::string& group,
                                        const std::function<void(const std::string&)>& add) {
  // An empty group name stands for all default groups; the callback then runs once for each, in
  // name order.
  if (!group.empty()) {
    add(group);
    return;
  }
  for (const std::string& one : DefaultGroups(*weaponDefinitions)) add(one);
}

void SpineWeaponComponent::AddAmmo_(const std::string& group, std::int64_t amount) {
  const std::int32_t count = inventory.ammoCounts[group];
  // Unlimited stays unlimited: -1 plus a pickup would be a small count.
  SetAmmoGroupCount(group, count == -1 ? -1 : AddCounts(count, amount));
}

void SpineWeaponComponent::AddAmmoGroupCount(const std::string& group, std::int32_t amount) {
  AddToGroups_(group, [this, amount](const std::string& one) { AddAmmo_(one, amount); });
}

void SpineWeaponComponent::AddAmmoGroupCountNorm(const std::string& group, float fraction) {
  AddToGroups_(group, [this, fraction](const std::string& one) {
    const auto weight = ammoWeights.find(one);
    // The return leaves only the callback, so a group without a weight is skipped and the
    // remaining default groups still get their share.
    if (weight == ammoWeights.end()) {
      VANTORQ_LOG_WARN("missing ammo weight for ammo group '" << one << "'");
      return;
    }
    // Single precision, truncated toward zero.
    const float share = static_cast<float>(weight->second) * fraction;
    // A weight of 30 and a fraction of 0.25 give 7.5, hence 7 rounds. Converting a float outside
    // the integer's range is undefined, so the share is limited first, and infinity or NaN adds
    // nothing. AddCounts then narrows the amount to the range of a count.
    AddAmmo_(one, std::isfinite(share) ? static_cast<std::int64_t>(std::clamp(share, -1e18f, 1e18f))
                                       : 0);
  });
}

// --- selection --------------------------------------------------------------------

void SpineWeaponComponent::SelectSlot(std::int32_t slot) {
  // Choosing the slot already in hand is ignored, so the weapon is not rebuilt and its select
  // sound and animation do not start again.
  if (currentWeapon && currentDefinition->slot == slot) return;
  const WeaponDefinition* definition = FirstDefinitionOfSlot_(slot);
  if (definition == nullptr) return;
  const std::int32_t level = inventory.GetWeaponLevel(definition->name);
  // A negative level means that the weapon is not held.
  if (level < 0) return;
  SetWeapon(definition->name, level);
}

void SpineWeaponComponent::SelectNextSlot() { SelectNeighbourSlot_(true); }

void SpineWeaponComponent::SelectPreviousSlot() { SelectNeighbourSlot_(false); }

void SpineWeaponComponent::SelectNeighbourSlot_(bool next) {
  if (inventory.weaponLevels.empty() || !currentWeapon) return;
  std::vector<std::int32_t> slots;
  for (const auto& [name, level] : inventory.weaponLevels) {
    const WeaponDefinition* definition = FindDefinition_(name);
    slots.push_back(definition != nullptr ? definition->slot : -1);
  }
  // The levels are stored by weapon name, so the slots have to be sorted before neighbours mean
  // anything.
  std::stable_sort(slots.begin(), slots.end());
  const std::int32_t current = currentDefinition->slot;
  const auto found = std::find(slots.begin(), slots.end(), current);
  if (found == slots.end()) return;
  const std::size_t n = slots.size();
  const std::size_t p = static_cast<std::size_t>(found - slots.begin());
  // The step wraps at both ends: with slots 1, 3 and 7, next from 7 is (2 + 1) % 3 = 0, slot 1,
  // and previous from 1 is (0 + 3 - 1) % 3 = 2, slot 7. Adding n first keeps the unsigned index
  // from going below zero.
  const std::int32_t target = slots[next ? (p + 1) % n : (p + n - 1) % n];
  if (target != current) SelectSlot(target);
}

// --- events -----------------------------------------------------------------------

void SpineWeaponComponent::HandleGameActionEvent(const GameActionEvent& event) {
  const GameAction action = event.action;
  if (action == GameAction::FIRE_PRIMARY_START) {
    PullTrigger();
  } else if (action == GameAction::FIRE_PRIMARY_STOP) {
    ReleaseTrigger();
  } else if (action == GameAction::FIRE_SECONDARY_START) {
    if (currentWeapon) currentWeapon->OnSecondaryPressed();
  } else if (action == GameAction::FIRE_SECONDARY_STOP) {
    if (currentWeapon) currentWeapon->OnSecondaryReleased();
  } else if (action >= GameAction::SLOT0 && action <= GameAction::SLOT9) {
    // SLOT0 to SLOT9 must stay consecutive in the enumeration, since the distance from SLOT0 is
    // the slot number: SLOT3 selects slot 3.
    SelectSlot(static_cast<std::int32_t>(action) - static_cast<std::int32_t>(GameAction::SLOT0));
  } else if (action == GameAction::NEXT_SLOT) {
    SelectNextSlot();
  } else if (action == GameAction::PREV_SLOT) {
    SelectPreviousSlot();
  }
}

void SpineWeaponComponent::HandleStatsChanged(const StatsChangedEvent& event) {
  if (event.statsKind == statsystem::StatsKind::Attack) {
    // The values are kept even without a weapon, for MakeCurrentWeapon_ to pass to the next one.
    attackStats = event.As<statsystem::AttackStats>();
    if (currentWeapon) currentWeapon->SetAttackStats(attackStats);
  } else if (event.statsKind == statsystem::StatsKind::EntityCommon) {
    const auto common = event.As<statsystem::CommonStats>();
    attackSpeed = common.attackSpeed;
    healthMultiplier = common.healthMultiplier;
    if (currentWeapon) currentWeapon->GetTrigger().SetAttackSpeed(attackSpeed);
  }
}

// --- frame ------------------------------------------------------------------------

void SpineWeaponComponent::Update(float dt) {
  if (!currentWeapon) return;
  const auto armWeight = ammoWeights.find(currentDefinition->ammoGroup);
  // Arms the low ammo text before the weapon can spend rounds in this frame. With a weight of 30,
  // a count of 30 arms it and the drop to 29 shows it once; it stays silent until the count has
  // been back at 30 or more.
  if (armWeight != ammoWeights.end() && currentWeapon->GetAmmo() >= armWeight->second) {
    lowAmmoArmed = true;
  }

  currentWeapon->Update(dt);

  const std::int32_t count = currentWeapon->GetAmmo();
  const std::string& group = currentDefinition->ammoGroup;
  // The weapon spends from its own count, and the inventory follows here. Comparing first limits
  // the announcements to frames in which the count changed.
  if (count != inventory.ammoCounts[group]) {
    inventory.SetAmmoCount(group, count);
    if (isActor) {
      AnnounceAmmo_(group, count, inventory.maxAmmoCounts[group]);
      const auto weight = ammoWeights.find(group);
      // A weight of 0 switches the text off for the group.
      if (emitOverlayText && weight != ammoWeights.end() && weight->second != 0 &&
          count < weight->second && lowAmmoArmed && overlayTheme != nullptr) {
        ShowOverlayText_("low ammo", kLowAmmoStyle);
        lowAmmoArmed = false;
      }
    }
  }
  // The move comes after the weapon's update, so a shot within an update leaves from the position
  // set by the placement before it.
  PlaceWeapon_();
}

void SpineWeaponComponent::PlaceWeapon_() {
  // The node is brought up to date before its world values are read, since the animation may have
  // moved the bone since the last call. A current weapon is required; both callers see to that.
  muzzleBoneNode->UpdateWorldTransform();
  const glm::vec2 muzzle = muzzleBoneNode->GetWorldPosition();
  const float angle = muzzleBoneNode->GetWorldAngle();
  currentWeapon->SetPosition(muzzle);
  currentWeapon->SetAngle(angle);
}

void SpineWeaponComponent::ShowOverlayText_(const char* text, std::size_t style) {
  // The theme is dereferenced without a test, so callers must have checked overlayTheme.
  const OverlayTextStyle& look = (*overlayTheme)[style];
  AddDamageOverlayText overlay;
  overlay.text = text;
  overlay.position = gameObject->GetTransform()->GetWorldPosition() + overlayTextOffset;
  overlay.travel = kOverlayTravel;
  overlay.color = {look.red, look.green, look.blue, look.alpha};
  overlay.fontSize = look.fontSize;
  overlay.duration = kOverlayDuration;
  eventsystem::QueueGlobalEvent(overlay);
}

// --- firing -----------------------------------------------------------------------

void SpineWeaponComponent::PlayWeaponAnimation(const std::string& animation, bool loop, bool queue,
                                               std::int32_t track, bool recordEntry) {
  // An animation that is empty or unknown to the skeleton is skipped without a message, so a
  // weapon definition may leave out those it does not need.
  if (animation.empty() || !animationData->HasAnimation(animation)) return;
  SetAnimationEvent event;
  event.animation = animation;
  event.loop = loop;
  event.queue = queue;
  event.track = track;
  event.clearWhenComplete = recordEntry;
  event.clearTrack = false;
  event.mix = -1.0f;
  event.timeScale = 1.0f;
  gameObject->PostEvent(event);
}

GameObject* SpineWeaponComponent::CreateMuzzleEffect_(const std::string& type, const char* name) {
  // The bone node is the parent and the offset is zero, so the effect moves with the muzzle until
  // EndMuzzleEffect_ detaches it.
  EntityCreationData creation(core, type, rendering::DrawLayer::Effects, 1, {0.0f, 0.0f}, 0.0f,
                              {1.0f, 1.0f}, name, muzzleBoneNode, {}, {});
  return core->GetEntityFactory().CreateAndAddGameObject(creation);
}

void SpineWeaponComponent::EndMuzzleEffect_(SafeGameObjectPtr& effect) {
  GameObject* object = effect.Get();
  if (object == nullptr) return;
  // Handling the shutdown may already remove the object. The raw pointer is therefore not used
  // after this line, and the safe pointer is asked again.
  object->PostEvent(StartGameObjectShutdown());
  // It ends where it stands, not on the bone.
  if (GameObject* still = effect.Get()) still->DetachFromParent();
  effect.Reset();
}

void SpineWeaponComponent::PullTrigger() {
  // Without a weapon the pull is dropped entirely: triggerHeld stays as it was, and a weapon
  // selected later does not start by itself.
  if (!currentWeapon) return;
  currentWeapon->GetTrigger().Press();
  currentWeapon->OnTriggerPulled();
  gameObject->PostEvent(WWisePlayEvent(weaponsound::kTriggerPull));
  PlayWeaponAnimation(currentLevel->onStart, false, false, kMuzzleTrack, false);
  // The loop is queued on the same track, so it begins when the start animation has ended.
  PlayWeaponAnimation(currentLevel->onLoop, true, true, kMuzzleTrack, false);
  // MakeCurrentWeapon_ reads this flag to choose between idle and firing animations when the
  // weapon changes in mid-fire.
  triggerHeld = true;
  if (!currentLevel->activeTimeEffect.empty()) {
    // A pull without release in between: the earlier effect ends, else it
    // would burn on the bone for good.
    EndMuzzleEffect_(muzzleStartObject);
    muzzleStartObject.Watch(
        CreateMuzzleEffect_(currentLevel->activeTimeEffect, "<weapon_muzzle_start>"));
  }
}

void SpineWeaponComponent::ReleaseTrigger() {
  if (!currentWeapon) return;
  currentWeapon->GetTrigger().Release();
  currentWeapon->OnTriggerReleased();
  gameObject->PostEvent(WWisePlayEvent(weaponsound::kTriggerRelease));
  // This is not queued, so it cuts off the loop that PullTrigger left running on the track.
  PlayWeaponAnimation(currentLevel->onStop, false, false, kMuzzleTrack, false);
  triggerHeld = false;
  EndMuzzleEffect_(muzzleStartObject);
  // A new stop effect is made only when the last one is gone, so quick pulls and releases do not
  // pile them up on the bone.
  if (!currentLevel->stopEffect.empty() && !muzzleStopObject) {
    muzzleStopObject.Watch(CreateMuzzleEffect_(currentLevel->stopEffect, "<weapon_muzzle_stop>"));
  }
}

void SpineWeaponComponent::HandleShot(const std::vector<GameObject*>& spawned, bool announce) {
  if (spawned.empty() || !currentWeapon) return;
  // The definitions outlive any weapon a hearer below might select.
  const WeaponLevelDefinition& level = *currentLevel;
  const WeaponDefinition& definition = *currentDefinition;
  PlayWeaponAnimation(level.onBullet, false, false, 3, true);
  // The switches are set on the game object, which can carry several weapon holders, as
  // MultiWeaponComponent shows. Another holder may have set its own since, so they are sent again
  // before each shot sound.
  SendSoundSwitches_(definition, level);
  gameObject->PostEvent(WWisePlayEvent(weaponsound::kShot));
  if (announce) {
    WeaponTriggerRelease release;
    release.spawned = spawned;
    gameObject->PostEvent(release);
  }

  random::Engine& engine = random::GetThreadEngine();
  EntityFactory& factory = core->GetEntityFactory();
  if (!level.muzzleFlashTypes.empty()) {
    // The flash gets no parent but the bone's present world position and angle, so it stays where
    // the shot was fired. The node has to be updated first for that.
    muzzleBoneNode->UpdateWorldTransform();
    const std::string& type =
        level.muzzleFlashTypes[random::RandomIndex(level.muzzleFlashTypes, engine)];
    // An empty entry in the list is permitted and gives some shots no flash.
    if (!type.empty()) {
      factory.CreateAndAddGameObject(EntityCreationData(
          core, type, rendering::DrawLayer::Effects, 1, muzzleBoneNode->GetWorldPosition(),
          muzzleBoneNode->GetWorldAngle(), {1.0f, 1.0f}, type, nullptr, {}, {}));
    }
  }
  if (!level.shellType.empty() && ejectionPortNode != nullptr) {
    ejectionPortNode->UpdateWorldTransform();
    const float portAngle = ejectionPortNode->GetWorldAngle();
    GameObject* shell = factory.CreateAndAddGameObject(EntityCreationData(
        core, level.shellType, rendering::DrawLayer::InFrontOfActionLayers, 1,
        ejectionPortNode->GetWorldPosition(), portAngle - ejectionPortReferenceAngle, {1.0f, 1.0f},
        level.shellType, nullptr, {}, {}));
    // Creation can yield no object; then there is nothing to kick or turn.
    if (shell != nullptr) {
      // The magnitude: a negative spin in the data would give an empty range.
      const float spinLimit = std::fabs(level.shellSpin);
      const float spin = random::Range<float>(-spinLimit, spinLimit)(engine);
      const float offset = random::Range<float>(-0.1f, 0.1f)(engine);
      const float speed = random::Range<float>(0.5f, 0.7f)(engine);
      // The shell flies along the port's direction, spread by up to 0.1 radians to each side. With
      // a port angle of 0, no offset and a speed of 0.6, the kick is (0.6, 0).
      const float angle = portAngle + offset;
      ApplyPhysicsKickEvent kick;
      kick.kick = {std::cos(angle) * speed, std::sin(angle) * speed};
      kick.resetVelocity = true;
      kick.force = false;
      shell->PostEvent(kick);
      SetAngularVelocityEvent turn;
      turn.velocity = spin;
      shell->PostEvent(turn);
    }
  }
}

void SpineWeaponComponent::HandleOutOfAmmo() {
  gameObject->PostEvent(WWisePlayEvent(weaponsound::kOutOfAmmo));
  // The sound above plays for every holder, while the text needs both a valid theme and the
  // overlay property. Unlike the low ammo text, it does not depend on isActor.
  if (overlayTheme != nullptr && emitOverlayText) {
    ShowOverlayText_("out of ammo ", kOutOfAmmoStyle);
  }
}

}  // namespace vantorq
