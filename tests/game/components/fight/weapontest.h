#pragma once
// The weapon holders' test bench on the headless game: a skeleton with a
// muzzle, an ejection port and two gun bones, a weapons.toml of a firing
// probe type and a second type over three slots, the effect, flash and shell
// objects, and a log of everything a holder sends.

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "coreinterface/coreinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/feedbackevents.h"
#include "game/events/guievents.h"
#include "game/events/physicsevents.h"
#include "game/events/soundevents.h"
#include "game/events/spineevents.h"
#include "game/events/weaponevents.h"
#include "game/mechanics/fightsystem/triggers.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "game/mechanics/fightsystem/weaponfactory.h"
#include "game/mechanics/fightsystem/weapons.h"
#include "sound/engine/enginemodules.h"
#include "testcore.h"

namespace vantorq::test::weapons {

// Bones: root; arm (100, 50) with muzzle 40 further along it and port
// (10, 10) on it; gun_l (-60, 80) and gun_r (60, 80) on the root. The weapon
// animations are still poses; "attack" fires gun_l from 0.1 s to 0.3 s.
inline const char* const kSkeleton = R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 100, "y": 50},
    {"name": "muzzle", "parent": "arm", "x": 40},
    {"name": "port", "parent": "arm", "x": 10, "y": 10},
    {"name": "gun_l", "parent": "root", "x": -60, "y": 80},
    {"name": "gun_r", "parent": "root", "x": 60, "y": 80}
  ],
  "events": {"attack_start": {}, "attack_stop": {}, "footstep": {}},
  "animations": {
    "idle": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}]}}},
    "select": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}]}}},
    "hold": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}]}}},
    "start": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}]}}},
    "loop": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}]}}},
    "shoot": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}]}}},
    "stop": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}]}}},
    "attack": {
      "bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}},
      "events": [{"time": 0.1, "name": "attack_start", "string": "gun_l"},
                 {"time": 0.2, "name": "footstep", "string": "gun_r"},
                 {"time": 0.3, "name": "attack_stop", "string": "gun_l"}]
    }
  }
})";

// "probe" fires Shot objects; "otherprobe" is a second type of the same
// class. Fire rates are powers of two, so that shots fall due on exact frames
// of kFrame. blaster (slot 0, cells: 50, 30, unlimited maximum; 8, 16 and 32
// shots a second), cannon (slot 2,
// shells: 8, 16), launcher (slot 5, rockets, no maximum, not default);
// broken and spinner cannot be made; the spin weapons differ in shellSpin;
// noslot has no slot (-1).
inline const char* const kWeaponsToml = R"(
[blaster]
weaponType = "probe"
ammoGroup = "cells"
weaponCategory = "default"
slot = 0
  [[blaster.level]]
  ammoType = "Shot"
  shellType = "Shell"
  fireRate = 8
  maxAmmo = 50
  animations = { onSelect = "select", onIdle = "hold", onStart = "start", onLoop = "loop", onBullet = "shoot", onStop = "stop" }
  effects = { activeTimeEffect = "MuzzleStart", stopEffect = "MuzzleStop", muzzleFlashTypes = ["Flash"] }
  misc = { pickupTooltip = "tip.blaster" }
  [[blaster.level]]
  ammoType = "Shot"
  shellType = "Shell"
  fireRate = 16
  maxAmmo = 30
  animations = { onSelect = "select", onIdle = "hold", onStart = "start", onLoop = "loop", onBullet = "shoot", onStop = "stop" }
  effects = { activeTimeEffect = "MuzzleStart", stopEffect = "MuzzleStop", muzzleFlashTypes = ["Flash"] }
  [[blaster.level]]
  ammoType = "Shot"
  fireRate = 32

[cannon]
weaponType = "otherprobe"
ammoGroup = "shells"
weaponCategory = "default"
slot = 2
  [[cannon.level]]
  ammoType = "Shot"
  fireRate = 2
  maxAmmo = 8
  animations = { onSelect = "select", onIdle = "hold", onStart = "start", onLoop = "loop", onStop = "stop" }
  [[cannon.level]]
  ammoType = "Shot"
  fireRate = 4
  maxAmmo = 16

[launcher]
weaponType = "otherprobe"
ammoGroup = "rockets"
weaponCategory = "special"
slot = 5
  [[launcher.level]]
  ammoType = "Shot"
  fireRate = 1

[broken]
weaponType = "nosuchtype"
ammoGroup = "cells"
weaponCategory = "special"
slot = 7
  [[broken.level]]
  ammoType = "Shot"
  fireRate = 1

[spinner]
weaponType = "gatling"
ammoGroup = "cells"
weaponCategory = "special"
slot = 7
  [[spinner.level]]
  ammoType = "Shot"
  fireRate = 1

[spin0]
weaponType = "probe"
ammoGroup = "cells"
weaponCategory = "special"
slot = 8
  [[spin0.level]]
  ammoType = "Shot"
  shellType = "Shell"
  shellSpin = 0
  fireRate = 8

[noslot]
weaponType = "probe"
ammoGroup = "cells"
weaponCategory = "special"
  [[noslot.level]]
  ammoType = "Shot"
  fireRate = 8

[spinback]
weaponType = "probe"
ammoGroup = "cells"
weaponCategory = "special"
slot = 9
  [[spinback.level]]
  ammoType = "Shot"
  shellType = "Shell"
  shellSpin = -3
  fireRate = 8
)";

inline const char* const kEntities = R"(
[Shot] (layer=Mobs, updateGroup=Always)
@TestComponent
[MuzzleStart] (layer=Effects, updateGroup=Always)
@TestComponent
[MuzzleStop] (layer=Effects, updateGroup=Always)
@TestComponent
[Flash] (layer=Effects, updateGroup=Always)
@TestComponent
[Shell] (layer=InFrontOfActionLayers, updateGroup=Always)
@PhysicsBodyComponent
    shapeData = <(0, 0), (0, 4), (8, 4), (8, 0)>
    fixture = BULLET_SHELL
    collisionLayer = Shells
    bodyType = b2_dynamicBody
    gravityScale = 0
    fixedRotation = false
)";

// A weapon class that fires: one Shot object per shot at the muzzle, and a
// record of where each shot left.
class ProbeWeapon : public weapon::WeaponBase {
 public:
  explicit ProbeWeapon(const WeaponCreationData& data)
      : WeaponBase(data, std::make_unique<weapon::AutomaticTrigger>(data.level->fireRate)) {}
  void Fire() override {
    Shots().push_back(position_);
    EntityCreationData creation(core_, ammoType_, rendering::DrawLayer::Mobs, 1, position_, angle_,
                                {1.0f, 1.0f}, ammoType_, nullptr, {}, {});
    if (GameObject* shot = core_->GetEntityFactory().CreateAndAddGameObject(creation)) {
      shotObjects_.push_back(shot);
    }
  }
  const char* ClassName() const override { return "test::ProbeWeapon"; }
  static std::vector<glm::vec2>& Shots() {
    static std::vector<glm::vec2> shots;
    return shots;
  }
};

// The engine's id text without its "0x".
inline std::string Hex(std::uint32_t id) { return soundengine::HexId(id).substr(2); }

// Everything a holder sends, as texts in order: on its own queue "sound",
// "switch", "anim", "clear" and "release"; on the global queue (after
// DispatchGlobalEvents) "ammo", "new", "select", "tooltip" and "text".
class WeaponLog {
 public:
  explicit WeaponLog(GameObject* holder) {
    // What was queued before is not this log's.
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    eventsystem::EventQueue& queue = holder->GetEventQueue();
    connections_.push_back(queue.Connect(this, &WeaponLog::OnPlay));
    connections_.push_back(queue.Connect(this, &WeaponLog::OnSwitch));
    connections_.push_back(queue.Connect(this, &WeaponLog::OnAnimation));
    connections_.push_back(queue.Connect(this, &WeaponLog::OnClear));
    connections_.push_back(queue.Connect(this, &WeaponLog::OnRelease));
    using Global = eventsystem::GlobalEventQueue;
    connections_.push_back(Global::Connect(this, &WeaponLog::OnAmmo));
    connections_.push_back(Global::Connect(this, &WeaponLog::OnNewWeapon));
    connections_.push_back(Global::Connect(this, &WeaponLog::OnSelect));
    connections_.push_back(Global::Connect(this, &WeaponLog::OnTooltip));
    connections_.push_back(Global::Connect(this, &WeaponLog::OnText));
  }

  // The entries so far; the log starts empty again.
  std::vector<std::string> Take() {
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    std::vector<std::string> taken;
    taken.swap(entries);
    return taken;
  }
  // Only the entries that start with one of the words.
  std::vector<std::string> Take(std::initializer_list<std::string_view> words) {
    std::vector<std::string> kept;
    for (std::string& entry : Take()) {
      for (std::string_view word : words) {
        if (entry.compare(0, word.size() + 1, std::string(word) + " ") == 0) {
          kept.push_back(std::move(entry));
          break;
        }
      }
    }
    return kept;
  }

  void OnPlay(const WWisePlayEvent& event) { entries.push_back("sound " + Hex(event.eventId)); }
  void OnSwitch(const WWiseSetSwitch& event) {
    const auto& [group, state] = event;
    entries.push_back("switch " + Hex(group) + " " + Hex(state));
  }
  void OnAnimation(const SetAnimationEvent& event) {
    entries.push_back("anim " + event.animation + " track " + std::to_string(event.track) +
                      (event.loop ? " loop" : "") + (event.queue ? " queue" : "") +
                      (event.clearWhenComplete ? " record" : ""));
  }
  void OnClear(const ClearAnimationTrackEvent& event) {
    entries.push_back("clear " + std::to_string(event.track));
  }
  void OnRelease(const WeaponTriggerRelease& event) {
    entries.push_back("release " + std::to_string(event.spawned.size()));
  }
  void OnAmmo(const GuiUpdateAmmo& event) {
    entries.push_back("ammo " + event.ammoGroup + " " + std::to_string(event.ammo) + "/" +
                      std::to_string(event.maxAmmo));
  }
  void OnNewWeapon(const GuiNewWeapon& event) {
    entries.push_back("new " + event.weaponName + " " + event.ammoGroup + " " +
                      std::to_string(event.level) + " " + std::to_string(event.slot));
  }
  void OnSelect(const GuiSelectWeapon& event) {
    entries.push_back("select " + event.weaponName + " " + std::to_string(event.level) + " " +
                      std::to_string(event.slot));
  }
  void OnTooltip(const GuiShowTooltip& event) { entries.push_back("tooltip " + event.tooltipId); }
  void OnText(const AddDamageOverlayText& event) { texts.push_back(event); }

  std::vector<std::string> entries;
  std::vector<AddDamageOverlayText> texts;

 private:
  std::vector<eventsystem::ScopedConnection> connections_;
};

// Properties of a holder on the muzzle bone (and the port bone).
inline PropertyMap HolderProperties(const std::string& initWeapon, int initAmmo, bool isActor,
                                    PropertyMap more = {}) {
  PropertyMap properties = {{"isActor", isActor ? "true" : "false"},
                            {"emmitOverlayText", "true"},
                            {"overlayTextOffset", "(0, 40)"},
                            {"ammoWeights", "{}"},
                            {"overlayTextTheme", "actor"},
                            {"initWeapon", initWeapon},
                            {"initAmmo", std::to_string(initAmmo)},
                            {"muzzleBone", "muzzle"},
                            {"ejectionPortBone", "port"}};
  for (auto& [key, value] : more) properties[key] = value;
  return properties;
}

// The headless game with the fixture weapons, skeleton and objects; the
// probe types registered with the weapon factory while it lives.
class WeaponBench {
 public:
  // Exact in binary, like the fixture's shot intervals.
  static constexpr float kFrame = 1.0f / 64.0f;

  WeaponBench() {
    core.Workdir().WriteFile("assets/config/weapons.toml", kWeaponsToml);
    GlobalWeapons::ResetForTests();
    core.LoadDefinitions(kEntities);
    WeaponFactory::creators["probe"] = Probe;
    WeaponFactory::creators["otherprobe"] = Probe;
    ProbeWeapon::Shots().clear();
    // Nothing left over from earlier tests.
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  }
  ~WeaponBench() {
    WeaponFactory::creators.erase("probe");
    WeaponFactory::creators.erase("otherprobe");
    GlobalWeapons::ResetForTests();
  }
  WeaponBench(const WeaponBench&) = delete;
  WeaponBench& operator=(const WeaponBench&) = delete;

  GameObject* SpawnHolder(const PropertyMap& properties, glm::vec2 at = {200.0f, 100.0f}) {
    return core.Spawn("holder",
                      {{"@SpineGraphicsComponent", fixtures::SpineGraphics(skeleton.Id())},
                       {"@SpineWeaponComponent", properties}},
                      at);
  }

  void Frames(int count) { core.Frames(count, kFrame); }

  static std::unique_ptr<weapon::WeaponBase> Probe(const WeaponCreationData& data) {
    return std::make_unique<ProbeWeapon>(data);
  }

  TestCore core;
  fixtures::SkeletonFixture skeleton{core, "skeleton.weapons", kSkeleton};
};

inline SpineWeaponComponent& Weapons(GameObject* holder) {
  return *holder->GetComponent<SpineWeaponComponent>();
}

}  // namespace vantorq::test::weapons
