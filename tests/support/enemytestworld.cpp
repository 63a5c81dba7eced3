/*
 * Builds a world for enemy tests from a small set of entity definitions and records what an object
 * sends. The spawn functions fill an EntityCreationData, let the entity factory create the object
 * and apply the list's pending changes at once, so no frame has to run in between. SendComplete
 * and SendEvent stand in for a playing skeleton by posting its timeline events. EventProbe listens
 * on one object's event queue and turns the events it is connected to into short text lines for
 * tests to compare or count.
 */
#include "enemytestworld.h"

#include <gtest/gtest.h>

#include <box2d/b2_body.h>

#include <sstream>

#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/feedbackevents.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/soundevents.h"
#include "game/events/targetevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq::test {

// The player's box is 48 wide and 112 high, that of EnemyBase 48 by 96, both with the lower left
// corner at the object's origin; Odin's 48 by 48 box is centred on it and its body is kinematic.
// The types derived from EnemyBase add one behaviour component named after the type, as Odin has
// too, and SpawnEnemy relies on that naming. The effects named in the properties are entities of
// their own at the end, so those names resolve.
const char* const kEnemyTestDefinitions = R"(
[TestPlayer] (layer=Actor, updateGroup=Always)
@PhysicsBodyComponent
    type = Actor
    shapeData = <(0, 0), (0, 112), (48, 112), (48, 0)>
    fixture = ACTOR
    collisionLayer = Actor
    bodyType = b2_dynamicBody
    allowSleep = false
@PhysicsContactHandler
@WallSensorEventComponent
@DamageRouterComponent
@EntityStatsComponent
    hp = 1000
    isActor = true

[EnemyBase] (layer=Mobs, updateGroup=Always)
@PhysicsBodyComponent
    type = Enemy
    shapeData = <(0, 0), (0, 96), (48, 96), (48, 0)>
    fixture = NPC
    collisionLayer = Npc
    bodyType = b2_dynamicBody
    allowSleep = false
@PhysicsContactHandler
@WallSensorEventComponent
@SoundObjectComponent
@DamageRouterComponent
@EntityStatsComponent
    hp = 60
@GameFeedbackComponent
@TakeDamageVisualizationComponent

[Brawler : EnemyBase] (layer=Mobs, updateGroup=Always)
@BrawlerBehaviourComponent
    moveSpeed = 4
    patrolSpeed = 1.5
    damage = 10
    attackTimer = 1
    attackCooldown = 0
    knockbackVector = (2, 1)
    walkeEffect = [WalkDust]
    runEffect = [RunDust]
    jumpEffect = [JumpPuff]
    hitEffect = [HitSpark]
    jumpPower = 2
    jumpTimer = 2
    maxJumps = 2
    damageDelay = 0.25

[DrHover : EnemyBase] (layer=Mobs, updateGroup=Always)
@DrHoverBehaviourComponent
    moveSpeed = 3
    patrolSpeed = 1
    damage = 5
    attackTimer = 1
    attackCooldown = 0
    knockbackVector = (1, 1)
    walkeEffect = [WalkDust]
    runEffect = [RunDust]
    jumpEffect = [JumpPuff]
    hitEffect = [HitSpark]
    jumpPower = 2
    jumpTimer = 2
    maxJumps = 1
    damageDelay = 0.25
    rangeAttackPattern = <(0.125, 0.625), (1, 1)>

[Hades : EnemyBase] (layer=Mobs, updateGroup=Always)
@HadesBehaviourComponent
    moveSpeed = 5
    patrolSpeed = 1
    jumpPower = 2
    jumpTimer = 2
    maxJumps = 1
    explosionDistance = 100
    explodeObject = [Explosion]
    jumpEffect = [JumpPuff]

[Hercules : EnemyBase] (layer=Mobs, updateGroup=Always)
@HerculesBehaviourComponent
    moveSpeed = 4
    patrolSpeed = 1.5
    damage = 10
    dashDamage = 25
    hitCooldown = 0.5
    knockbackVector = (3, 2)
    walkeEffect = [WalkDust]
    runEffect = [RunDust]
    chargeEffect = [ChargeGlow]
    jumpEffect = [JumpPuff]
    dashEffect = [DashStreak]
    dashHitEffect = [DashHit]
    hitEffect = [HitSpark]
    dashSpeed = 10
    jumpPower = 2
    jumpTimer = 2
    maxJumps = 1
    startDashRange = 300
    dashCooldown = 2

[Odin] (layer=Mobs, updateGroup=Always)
@PhysicsBodyComponent
    type = Enemy
    shapeData = <(-24, -24), (-24, 24), (24, 24), (24, -24)>
    fixture = NPC
    collisionLayer = Npc
    bodyType = b2_kinematicBody
    allowSleep = false
@DamageRouterComponent
@OdinBehaviourComponent
    moveSpeed = 5
    attackRange = 500
    aimOffset = (0, 0)

[WalkDust] (layer=Effects)
[ChargeGlow] (layer=Effects)
[DashStreak] (layer=Effects)
[DashHit] (layer=Effects)
[RunDust] (layer=Effects)
[JumpPuff] (layer=Effects)
[HitSpark] (layer=Effects)
[Explosion] (layer=Effects)
@DamageRouterComponent
)";

// The extra text is joined to the shared definitions and loaded with them in one go.
EnemyTestWorld::EnemyTestWorld(const std::string& more) {
  LoadDefinitions(std::string(kEnemyTestDefinitions) + more);
}

EnemyTestWorld::~EnemyTestWorld() {
  // The registry is global and outlives this world, so it must let go of the player first.
  GlobalObjectRegistry::Get().player.Reset();
  // The objects go while the skeleton records they were sent still exist.
  GetGameObjectList().Clear();
}

GameObject* EnemyTestWorld::SpawnPlayer(glm::vec2 at, float hp, float gravityScale) {
  EntityCreationData data;
  data.core = this;
  data.type = "TestPlayer";
  data.position = at;
  // Overwrites are text, keyed by the component's name with its @ and then the property; to_string
  // turns 0.5 into "0.500000".
  data.propertyOverwrites["@EntityStatsComponent"]["hp"] = std::to_string(hp);
  data.propertyOverwrites["@PhysicsBodyComponent"]["gravityScale"] = std::to_string(gravityScale);
  GameObject* player = GetEntityFactory().CreateAndAddGameObject(data);
  GetGameObjectList().HandleObjectChanges();
  // Registers the player globally, for code that looks it up there instead of being handed a
  // pointer.
  if (player != nullptr) GlobalObjectRegistry::Get().player.Watch(player);
  return player;
}

void EnemyTestWorld::PlaceOn(GameObject* object, GameObject* other) {
  const glm::vec2 at = other->GetTransform()->GetWorldPosition();
  if (auto* body = object->GetComponent<PhysicsBodyComponent>()) {
    // Box2D works in units of 64 world pixels: (128, 320) becomes (2, 5). Body and transform are
    // both set so that they agree; an object without a body only gets the transform.
    body->GetBody()->SetTransform({at.x / 64.0f, at.y / 64.0f}, 0.0f);
  }
  object->GetTransform()->SetPosition(at);
}

GameObject* EnemyTestWorld::SpawnEnemy(const std::string& type, glm::vec2 at,
                                       const PropertyMap& behaviour, const PropertyMap& body) {
  EntityCreationData data;
  data.core = this;
  data.type = type;
  data.position = at;
  // "Brawler" gives "@BrawlerBehaviourComponent". A type whose behaviour component is named
  // otherwise cannot get its overwrites through this function.
  const std::string component = "@" + type + "BehaviourComponent";
  for (const auto& [key, value] : behaviour) data.propertyOverwrites[component][key] = value;
  for (const auto& [key, value] : body)
    data.propertyOverwrites["@PhysicsBodyComponent"][key] = value;
  GameObject* enemy = GetEntityFactory().CreateAndAddGameObject(data);
  GetGameObjectList().HandleObjectChanges();
  return enemy;
}

GameObject* EnemyTestWorld::SpawnNamed(const std::string& type, const std::string& name,
                                       glm::vec2 at) {
  EntityCreationData data;
  data.core = this;
  data.type = type;
  data.name = name;
  data.position = at;
  GameObject* object = GetEntityFactory().CreateAndAddGameObject(data);
  GetGameObjectList().HandleObjectChanges();
  return object;
}

// The top edge lies at y = 0, so an object whose box starts at its origin stands on the floor when
// spawned at y = 0.
void EnemyTestWorld::AddFloor() { AddWall({{-3000.0f, -100.0f}, {3000.0f, 0.0f}}); }

void EnemyTestWorld::SendComplete(GameObject* object, const std::string& animation) {
  // The world keeps the animation, so a receiver may hold its pointer after this call; being on
  // the heap, it stays at its address when more are added. The entry and the event are locals and
  // must not be used once this function has returned.
  auto& kept = animations_.emplace_back(std::make_unique<spine::Animation>());
  kept->name = animation;
  spine::TrackEntry entry;
  entry.animation = kept.get();
  SpineTimelineEvent event;
  event.type = spine::EventType::kComplete;
  event.entry = &entry;
  object->PostEvent(event);
}

void EnemyTestWorld::SendEvent(GameObject* object, const std::string& name, spine::EventType type) {
  auto& data = eventData_.emplace_back(std::make_unique<spine::EventData>());
  data->name = name;
  spine::Event keyed;
  keyed.data = data.get();
  // This entry carries no animation, unlike the one in SendComplete; the receiver is meant to go
  // by the event's name and type.
  spine::TrackEntry entry;
  SpineTimelineEvent event;
  event.type = type;
  event.entry = &entry;
  event.event = &keyed;
  object->PostEvent(event);
}

namespace {
std::string NameOf(GameObject* object) { return object != nullptr ? object->GetName() : "none"; }
}  // namespace

// Has one On overload per event type, each writing a single line into the probe's own vector
// through a reference. The prefix up to the colon tells the kinds apart, so changing a format
// breaks the tests that compare it.
struct EventProbe::Listener {
  explicit Listener(std::vector<std::string>& lines) : out(lines) {}

  void Write(const std::string& line) { out.push_back(line); }
  void On(const SetAnimationEvent& e) {
    std::ostringstream line;
    // Only what differs from a plain call is added: "run" looping on track 1 gives "anim:run loop
    // track=1", and "run" alone gives "anim:run".
    line << "anim:" << e.animation;
    if (e.loop) line << " loop";
    if (e.track != 0) line << " track=" << e.track;
    if (e.clearWhenComplete) line << " record";
    Write(line.str());
  }
  void On(const SetObjectDirectionEvent& e) {
    Write("dir:" + std::to_string(static_cast<int>(e.direction)));
  }
  void On(const WWisePlayEvent& e) { Write("sound:" + std::to_string(e.eventId)); }
  void On(const WWiseSetSwitch& e) {
    Write("switch:" + std::to_string(e.switchGroupId) + "," + std::to_string(e.switchStateId));
  }
  void On(const VisualFeedbackEvent& e) { Write("vfx:" + e.effect); }
  void On(const StopVisualFeedbackEvent&) { Write("stopvfx"); }
  void On(const TargetSeenEvent& e) { Write("seen:" + NameOf(e.target)); }
  void On(const RequestAttackEvent& e) {
    std::ostringstream line;
    line << "attack:" << NameOf(e.target) << " dmg=" << e.damage << " kind=" << e.attackKind;
    Write(line.str());
  }
  void On(const GameActionEvent& e) {
    Write("action:" + std::to_string(static_cast<int>(e.action)));
  }
  void On(const EnableAimingEvent& e) { Write(std::string("aim:") + (e.enabled ? "1" : "0")); }
  void On(const AimAtTargetEvent& e) { Write("aimat:" + NameOf(e.target)); }
  void On(const ApplyPhysicsKickEvent& e) {
    std::ostringstream line;
    // A stream prints whole numbers without trailing zeros, so a kick of (2, 1) reads "kick:2,1",
    // where to_string on floats would write six decimals.
    line << "kick:" << e.kick.x << "," << e.kick.y;
    Write(line.str());
  }

  template <typename E>
  void Connect(eventsystem::EventQueue& queue) {
    // The cast picks the On overload for E. A further event type needs both its overload and a
    // Connect line in the probe's constructor.
    connections.push_back(
        queue.Connect(this, static_cast<void (Listener::*)(const E&)>(&Listener::On)));
  }

  std::vector<std::string>& out;
  std::vector<eventsystem::ScopedConnection> connections;
};

// Recording starts here, so events the object sent while it was being spawned are not in the
// lines.
EventProbe::EventProbe(GameObject* object) : listener_(std::make_unique<Listener>(lines_)) {
  eventsystem::EventQueue& queue = object->GetEventQueue();
  listener_->Connect<SetAnimationEvent>(queue);
  listener_->Connect<SetObjectDirectionEvent>(queue);
  listener_->Connect<WWisePlayEvent>(queue);
  listener_->Connect<WWiseSetSwitch>(queue);
  listener_->Connect<VisualFeedbackEvent>(queue);
  listener_->Connect<StopVisualFeedbackEvent>(queue);
  listener_->Connect<TargetSeenEvent>(queue);
  listener_->Connect<RequestAttackEvent>(queue);
  listener_->Connect<GameActionEvent>(queue);
  listener_->Connect<EnableAimingEvent>(queue);
  listener_->Connect<AimAtTargetEvent>(queue);
  listener_->Connect<ApplyPhysicsKickEvent>(queue);
}

// Defined here because destroying the unique_ptr needs the complete Listener type.
EventProbe::~EventProbe() = default;

// Hands over the lines and leaves the vector empty but in place, so the listener's reference stays
// good and the next call returns only newer lines.
std::vector<std::string> EventProbe::Take() { return std::exchange(lines_, {}); }

int EventProbe::Count(const std::string& prefix) const {
  int count = 0;
  // Matches at the start of the line only, so "anim:run" also counts "anim:run loop". Lines
  // already taken are not counted.
  for (const std::string& line : lines_) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

}  // namespace vantorq::test
