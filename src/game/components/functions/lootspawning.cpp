/*
 * Turns rolls on spawn tables into objects in the world, and decides when this happens for two
 * components. SpawnFromTable rolls one item; SpawnItem creates its copies, adds them to the object
 * list and hands each to a callback, where the components apply their LootKick. SpawnLootComponent
 * drops at most once, on death or on release. ChestSpawnLootComponent uses up one of spawnsLeft
 * with each drop, either at once or when an animation event arrives; opening, spawnPending and
 * clock carry that wait from Open through OnTimelineEvent to Update.
 */
#include "game/components/functions/lootspawning.h"

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/misc/soundobjectcomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/requirecomponent.h"
#include "graphics/scenegraph/transform.h"
#include "sound/engine/soundengine.h"
#include "util/random/easyrandom.h"

namespace vantorq {

void SpawnFromTable(CoreInterface* core, const SpawnTableSet& tables, const std::string& table,
                    const LootPlacement& placement,
                    const std::function<void(GameObject*)>& spawned) {
  // The table is rolled once: item.count is a number of copies of one entity, not of further
  // rolls.
  const SpawnTableItem item = RollSpawnTable(tables, table);
  if (!item.present) {
    VANTORQ_LOG_WARN("unable to spawn slot '" << table << "' missing droptable definition");
    return;
  }
  SpawnItem(core, item, placement, spawned);
}

void SpawnItem(CoreInterface* core, const SpawnTableItem& item, const LootPlacement& placement,
               const std::function<void(GameObject*)>& spawned) {
  EntityFactory& factory = core->GetEntityFactory();
  for (std::int32_t i = 0; i < item.count; ++i) {
    const EntityCreationData creation(core, item.name, placement.layer, 1, placement.position,
                                      placement.angle, {1.0f, 1.0f}, "", nullptr, {}, {});
    std::unique_ptr<GameObject> object = factory.CreateGameObject(creation);
    // One failed creation does not stop the remaining copies, and the callback never gets a null
    // object.
    if (!object) continue;
    // The plain pointer is taken before the move, which leaves the unique_ptr empty. The callback
    // runs only after the list has taken over the object.
    GameObject* raw = object.get();
    core->GetGameObjectList().AddGameObject(std::move(object));
    spawned(raw);
  }
}

// --- kick ---------------------------------------------------------------------------

void LootKick::Read(const ComponentCreationData& data) {
  spawnOffset = PropertyGet::as<glm::vec2>(data, "spawnOffset");
  linearKickRange = PropertyGet::as<glm::vec4>(data, "linearKickRange");
  angularVelocityRange = PropertyGet::as<glm::vec2>(data, "angularVelocityRange");
}

// The range holds the limits for x in its first two numbers and those for y in its last two: (-50,
// 50, -200, -100) gives x between -50 and 50 and y between -200 and -100. Each call draws anew, so
// the copies of one item fly apart.
void LootKick::Apply(GameObject* object) const {
  random::Engine& engine = random::GetThreadEngine();
  ApplyPhysicsKickEvent kickEvent;
  kickEvent.kick.y = random::Range<float>(linearKickRange.z, linearKickRange.w)(engine);
  kickEvent.kick.x = random::Range<float>(linearKickRange.x, linearKickRange.y)(engine);
  object->PostEvent(kickEvent);
  SetAngularVelocityEvent spin;
  spin.velocity = random::Range<float>(angularVelocityRange.x, angularVelocityRange.y)(engine);
  object->PostEvent(spin);
}

// The offset is added as it stands and does not turn with the source's angle.
LootPlacement LootKick::PlacementAt(GameObject* source) const {
  const rendering::Transform* transform = source->GetTransform();
  return {transform->GetPosition() + spawnOffset, transform->GetAngle(),
          rendering::DrawLayer::Loot};
}

namespace {
std::vector<LootSlot> ReadSlots(const ComponentCreationData& data, const char* name) {
  return PropertyGet::as<std::vector<LootSlot>>(data, name);
}

// Each winning slot spawns its table.
void RollSlots(const std::vector<LootSlot>& slots,
               const std::function<void(const std::string&)>& spawn) {
  // Slots are drawn independently of each other, so several may win, or none.
  for (const LootSlot& slot : slots) {
    if (random::Chance(slot.first, random::GetThreadEngine())) spawn(slot.second);
  }
}
}  // namespace

// --- SpawnLootComponent ---------------------------------------------------------------

SpawnLootComponent::SpawnLootComponent(const ComponentCreationData& data)
    : GameComponent<SpawnLootComponent>(data), tables(&GlobalSpawnTable::Instance()) {
  spawnOnDeath = PropertyGet::as<bool>(data, "spawnOnDeath");
  spawnOnRemove = PropertyGet::as<bool>(data, "spawnOnRemove");
  lootSlots = ReadSlots(data, "lootSlots");
  dropSlots = ReadSlots(data, "dropSlots");
  spawnTables = PropertyGet::as<std::vector<std::string>>(data, "spawnTables");
  kick.Read(data);
  inheritance.Read(data);

  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  inheritance.Connect(queue, connections);
  if (spawnOnDeath || spawnOnRemove) {
    connections.push_back(queue.Connect(this, &SpawnLootComponent::OnEntityDied));
  }
  // A component without a table to draw from, or without a moment to do so, could never drop
  // anything; both cases stop the creation with an exception naming the object.
  if (lootSlots.empty() && dropSlots.empty() && spawnTables.empty()) {
    VANTORQ_THROW("all possible loot/drop/spawn slots are empty at '" << gameObject->GetName()
                                                                      << "'");
  }
  if (!spawnOnDeath && !spawnOnRemove) {
    VANTORQ_THROW("neither 'spawnOnDeath' or 'spawnOnRemove' was set, never spawning");
  }
}

void SpawnLootComponent::OnEntityDied(const EntityDiedEvent&) {
  if (spawnOnDeath) SpawnLoot();
}

// Covers objects that go without dying. If the loot already fell on death, the flag in SpawnLoot
// makes this do nothing.
void SpawnLootComponent::OnRelease() {
  if (spawnOnRemove) SpawnLoot();
}

void SpawnLootComponent::SpawnLoot() {
  // With both triggers set, death and the later release each end up here; the flag lets only the
  // first through.
  if (spawned) return;
  spawned = true;
  auto spawn = [this](const std::string& table) { SpawnTable_(table); };
  // Loot and drop slots depend on their chance, while the tables in spawnTables are used without
  // one.
  RollSlots(lootSlots, spawn);
  RollSlots(dropSlots, spawn);
  for (const std::string& table : spawnTables) SpawnTable_(table);
}

void SpawnLootComponent::SpawnTable_(const std::string& table) {
  // The placement is taken at the time of the drop, so loot falls where the object is then and not
  // where it was created.
  SpawnFromTable(core, *tables, table, kick.PlacementAt(gameObject), [this](GameObject* object) {
    kick.Apply(object);
    inheritance.PassOn(object);
  });
}

// --- ChestSpawnLootComponent -------------------------------------------------------------

ChestSpawnLootComponent::ChestSpawnLootComponent(const ComponentCreationData& data)
    : GameComponent<ChestSpawnLootComponent>(data), tables(&GlobalSpawnTable::Instance()) {
  constexpr const char* kFunction = "vantorq::ChestSpawnLootComponent::ChestSpawnLootComponent";
  // The results are not kept, since the chest reaches its sound and animation by posted events;
  // the calls are there to demand the components.
  RequireExactComponent<SoundObjectComponent>(gameObject, kFunction, "SoundObjectComponent");
  RequireComponent<SpineGraphicsComponent>(gameObject, kFunction, "SpineGraphicsComponent");
  lootSlots = ReadSlots(data, "lootSlots");
  kick.Read(data);
  spawnsLeft = PropertyGet::as<unsigned int>(data, "maxSpawns");
  playSoundOnUse = PropertyGet::as<std::string>(data, "playSoundOnUse");
  spawnOnSpineEvent = PropertyGet::as<std::string>(data, "spawnOnSpineEvent");
  playAnimationOnUse = PropertyGet::as<std::string>(data, "playAnimationOnUse");
  playAnimationOnEnterActiveRange =
      PropertyGet::as<std::string>(data, "playAnimationOnEnterActiveRange");
  playAnimationOnLeaveActiveRange =
      PropertyGet::as<std::string>(data, "playAnimationOnLeaveActiveRange");
  useTimeout = PropertyGet::as<float>(data, "useTimeout");
  startInUse = PropertyGet::as<bool>(data, "startInUse");

  // The loot then waits for an event in the opening animation. Without that animation, Open would
  // set opening and nothing it started could lead to the event.
  if (!spawnOnSpineEvent.empty() && playAnimationOnUse.empty()) {
    VANTORQ_THROW(
        "property 'spawnOnSpineEvent' can only be used if property 'playAnimationOnUse' "
        "is set at object '"
        << gameObject->GetName() << "'");
  }
  // Does what a use does, but during construction, so it has to stand after all the properties
  // that Open reads.
  if (startInUse) {
    Open();
    gameObject->PostEvent(SetObjectUsableState(false));
  }
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &ChestSpawnLootComponent::OnExecuteUse));
  connections.push_back(queue.Connect(this, &ChestSpawnLootComponent::OnTimelineEvent));
  connections.push_back(queue.Connect(this, &ChestSpawnLootComponent::OnBeginContact));
  connections.push_back(queue.Connect(this, &ChestSpawnLootComponent::OnEndContact));
}

// Starts one opening; a chest that is empty or still opening ignores the call. Without a named
// animation event the loot falls right here and opening stays false; otherwise the flag is set and
// OnTimelineEvent drops the loot later.
void ChestSpawnLootComponent::Open() {
  if (spawnsLeft == 0 || opening) return;
  if (!playAnimationOnUse.empty())
    gameObject->PostEvent(SetAnimationEvent(playAnimationOnUse, false));
  if (!playSoundOnUse.empty()) {
    gameObject->PostEvent(WWisePlayEvent(soundengine::GetIDFromString(playSoundOnUse)));
  }
  if (spawnOnSpineEvent.empty()) {
    SpawnLootSlots();
  } else {
    opening = true;
  }
}

void ChestSpawnLootComponent::SpawnLootSlots() {
  // spawnsLeft is unsigned: taking one from 0 would wrap round to a huge number of spawns.
  if (spawnsLeft == 0) return;
  RollSlots(lootSlots, [this](const std::string& table) {
    SpawnFromTable(core, *tables, table, kick.PlacementAt(gameObject),
                   [this](GameObject* object) { kick.Apply(object); });
  });
  // Counts the attempt, even when no slot won.
  --spawnsLeft;
}

void ChestSpawnLootComponent::OnExecuteUse(const ExecuteObjectUseEvent&) {
  Open();
  gameObject->PostEvent(SetObjectUsableState(false));
}

void ChestSpawnLootComponent::OnTimelineEvent(const SpineTimelineEvent& event) {
  // The pointers are tested from left to right before the name is read; other kinds of timeline
  // events and other names are passed over.
  if (event.type != spine::EventType::kEvent || event.event == nullptr ||
      event.event->data == nullptr || event.event->data->name != spawnOnSpineEvent) {
    return;
  }
  // The timeout runs from the moment the loot falls, not from the use that started the animation.
  spawnTime = clock;
  spawnPending = true;
  SpawnLootSlots();
}

// Ends an opening once useTimeout has passed since the loot fell: with the event at clock 4 and a
// timeout of 1.5, that is the first Update with clock above 5.5. While spawnPending is false the
// chest is still waiting for its event, and no time is counted.
void ChestSpawnLootComponent::Update(float dt) {
  clock += dt;
  if (!opening || !spawnPending || !(clock > spawnTime + useTimeout)) return;
  opening = false;
  spawnPending = false;
  spawnTime = 0.0f;
  // With maxSpawns 2 the chest becomes usable again after its first opening, when one spawn is
  // left, and stays unusable after its second.
  if (spawnsLeft > 0) gameObject->PostEvent(SetObjectUsableState(true));
}

// Serves both contact handlers, which differ only in the animation they pass; contacts with
// fixtures other than ACTOR have no effect.
void ChestSpawnLootComponent::ReachAnimation_(FixtureID other, const std::string& animation) {
  // The reach animations belong to a closed chest with loot left. An empty
  // name is not asked for.
  if (other != FixtureID::ACTOR || spawnsLeft == 0 || opening || animation.empty()) return;
  gameObject->PostEvent(SetAnimationEvent(animation, true));
}

void ChestSpawnLootComponent::OnBeginContact(const BeginContactEvent& event) {
  ReachAnimation_(event.otherFixture, playAnimationOnEnterActiveRange);
}

void ChestSpawnLootComponent::OnEndContact(const EndContactEvent& event) {
  ReachAnimation_(event.otherFixture, playAnimationOnLeaveActiveRange);
}

}  // namespace vantorq
