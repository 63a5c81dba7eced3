/*
 * Builds the behaviour of the brawler, DrHover, hades, hercules, odin and guardian from their
 * object's properties. A constructor collects the siblings and values in a local context and moves
 * it into StartBehaviour, or StartBoss for the guardian. The ordinary enemies then push a first
 * waiting action onto the behaviour's list and subscribe to their events last. Hades and hercules
 * also hook into new stuns to drop an attack under way, and the guardian finds its arena once the
 * world is built. Actions and stun callbacks work on the behaviour's own list and context, so
 * these must outlive them.
 */
#include "game/components/movement/enemybehaviourcomponents.h"

#include <memory>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/misc/soundevents.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/requirecomponent.h"
#include "game/components/physics/wallsensoreventcomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/mechanics/enemies/bosstoolkit.h"
#include "game/mechanics/fightsystem/entitydiedevent.h"
#include "game/valueparsing/grammars.h"
#include "game/world/worldinfo.h"

namespace vantorq {

namespace {

using enemy::FillObjectPart;

// The required siblings, in the order they are checked; fills the context's
// object part.
void FillFrame(const ComponentCreationData& data, const char* requester,
               enemy::BaseContext& context) {
  // Only the presence of the damage router matters here: its pointer is not kept, while the wall
  // sensor's is stored in the context below. The requester name is passed to each check to tell
  // which constructor asked.
  RequireExactComponent<DamageRouterComponent>(data.gameObject, requester, "DamageRouterComponent");
  FillObjectPart(data, requester, context);
  context.wallSensor = RequireComponent<WallSensorEventComponent>(data.gameObject, requester,
                                                                  "WallSensorEventComponent");
}

// Reads the property as a GameObjectName, not as plain text, and keeps only its name, since the
// contexts hold object names as strings.
std::string ObjectName(const ComponentCreationData& data, const char* property) {
  return PropertyGet::as<GameObjectName>(data, property).name;
}

// The brawler's fourteen properties, in their order.
void ReadMelee(const ComponentCreationData& data, enemy::MeleeContext& context) {
  // Shared by the brawler and DrHover, so a property added here becomes one that both kinds of
  // enemy read from their data.
  context.moveSpeed = PropertyGet::as<float>(data, "moveSpeed");
  context.patrolSpeed = PropertyGet::as<float>(data, "patrolSpeed");
  context.damage = PropertyGet::as<float>(data, "damage");
  context.attackTimer = PropertyGet::as<float>(data, "attackTimer");
  context.attackCooldown = PropertyGet::as<float>(data, "attackCooldown");
  context.knockbackVector = PropertyGet::as<glm::vec2>(data, "knockbackVector");
  // The key differs from the field: the value is looked up under "walkeEffect". Changing the key
  // here means changing it in the object data as well; hercules reads the same key.
  context.walkEffect = ObjectName(data, "walkeEffect");
  context.runEffect = ObjectName(data, "runEffect");
  context.jumpEffect = ObjectName(data, "jumpEffect");
  context.hitEffect = ObjectName(data, "hitEffect");
  context.jumpPower = PropertyGet::as<float>(data, "jumpPower");
  context.jumpTimer = PropertyGet::as<float>(data, "jumpTimer");
  context.maxJumps = PropertyGet::as<int>(data, "maxJumps");
  context.damageDelay = PropertyGet::as<float>(data, "damageDelay");
}

// [Idle, Patrol, WaitBehaviour]: the WaitBehaviour pushes its sub-actions.
template <typename Tr>
void PushWaiting(actionlist::ActionList<typename Tr::ActionBase>& list,
                 typename Tr::Context& context) {
  // The action is handed pointers to both arguments, so callers must pass the behaviour's own list
  // and context. A constructor's local context would be gone as soon as the constructor returns.
  list.PushBack(std::make_unique<enemy::WaitBehaviour<Tr>>(&list, &context));
}

}  // namespace

// The steps depend on each other: the siblings and properties fill the context, StartBehaviour
// takes it over, and only then are there a list to push to and a live context to send through.
// Subscribing comes last, so the first action is already waiting when events can arrive.
BrawlerBehaviourComponent::BrawlerBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<BrawlerBehaviourComponent, BaseMovementComponent>(this) {
  enemy::brawler::ContextData context;
  FillFrame(data, "vantorq::BrawlerBehaviourComponent::BrawlerBehaviourComponent", context);
  ReadMelee(data, context);
  StartBehaviour(std::move(context));
  PushWaiting<enemy::BrawlerTraits>(behaviour->list, behaviour->context);
  // Sent through behaviour->context because the local context has been moved from. The switch
  // selects the enemy's sound set before any action has played a sound.
  behaviour->context.Send(WWiseSetSwitch(enemy::Sounds::kSwitchGroup, enemy::Sounds::kSwitchState));
  SubscribeFrame(this);
}

DrHoverBehaviourComponent::DrHoverBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<DrHoverBehaviourComponent, BaseMovementComponent>(this) {
  enemy::drhover::ContextData context;
  FillFrame(data, "vantorq::DrHoverBehaviourComponent::DrHoverBehaviourComponent", context);
  ReadMelee(data, context);
  // Read on top of the melee properties: DrHover has the brawler's whole set and this pattern of
  // number pairs.
  context.rangeAttackPattern = PropertyGet::as<std::vector<glm::vec2>>(data, "rangeAttackPattern");
  // The pattern is indexed and wrapped by its length: it cannot be empty.
  if (context.rangeAttackPattern.empty()) {
    // Thrown before StartBehaviour, so a refused object has neither a running behaviour nor event
    // subscriptions to undo. The message quotes the property as it stands in the data.
    VANTORQ_THROW("invalid property conversion [property: 'rangeAttackPattern', value: '"
                  << data.properties->at("rangeAttackPattern")
                  << "'] (the pattern needs at least one interval)");
  }
  StartBehaviour(std::move(context));
  PushWaiting<enemy::DrHoverTraits>(behaviour->list, behaviour->context);
  behaviour->context.Send(WWiseSetSwitch(enemy::Sounds::kSwitchGroup, enemy::Sounds::kSwitchState));
  SubscribeFrame(this);
}

HadesBehaviourComponent::HadesBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<HadesBehaviourComponent, BaseMovementComponent>(this) {
  // Hades does not use ReadMelee: it has no damage, attack timer or knockback properties, but a
  // distance and an object for its explosion.
  enemy::hades::ContextData context;
  FillFrame(data, "vantorq::HadesBehaviourComponent::HadesBehaviourComponent", context);
  context.moveSpeed = PropertyGet::as<float>(data, "moveSpeed");
  context.patrolSpeed = PropertyGet::as<float>(data, "patrolSpeed");
  context.jumpPower = PropertyGet::as<float>(data, "jumpPower");
  context.jumpTimer = PropertyGet::as<float>(data, "jumpTimer");
  context.maxJumps = PropertyGet::as<int>(data, "maxJumps");
  context.explosionDistance = PropertyGet::as<float>(data, "explosionDistance");
  context.explodeObject = ObjectName(data, "explodeObject");
  context.jumpEffect = ObjectName(data, "jumpEffect");
  StartBehaviour(std::move(context));
  PushWaiting<enemy::HadesTraits>(behaviour->list, behaviour->context);
  SubscribeFrame(this);
}

HerculesBehaviourComponent::HerculesBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<HerculesBehaviourComponent, BaseMovementComponent>(this) {
  // Reads its own set instead of ReadMelee: there are separate damage values for the hit and the
  // dash, and the dash has a speed, a start range and a cooldown of its own.
  enemy::hercules::ContextData context;
  FillFrame(data, "vantorq::HerculesBehaviourComponent::HerculesBehaviourComponent", context);
  context.moveSpeed = PropertyGet::as<float>(data, "moveSpeed");
  context.patrolSpeed = PropertyGet::as<float>(data, "patrolSpeed");
  context.damage = PropertyGet::as<float>(data, "damage");
  context.dashDamage = PropertyGet::as<float>(data, "dashDamage");
  context.hitCooldown = PropertyGet::as<float>(data, "hitCooldown");
  context.knockbackVector = PropertyGet::as<glm::vec2>(data, "knockbackVector");
  context.walkEffect = ObjectName(data, "walkeEffect");
  context.runEffect = ObjectName(data, "runEffect");
  context.chargeEffect = ObjectName(data, "chargeEffect");
  context.jumpEffect = ObjectName(data, "jumpEffect");
  context.dashEffect = ObjectName(data, "dashEffect");
  context.dashHitEffect = ObjectName(data, "dashHitEffect");
  context.hitEffect = ObjectName(data, "hitEffect");
  context.dashSpeed = PropertyGet::as<float>(data, "dashSpeed");
  context.jumpPower = PropertyGet::as<float>(data, "jumpPower");
  context.jumpTimer = PropertyGet::as<float>(data, "jumpTimer");
  context.maxJumps = PropertyGet::as<int>(data, "maxJumps");
  context.startDashRange = PropertyGet::as<float>(data, "startDashRange");
  context.dashCooldown = PropertyGet::as<float>(data, "dashCooldown");
  StartBehaviour(std::move(context));
  PushWaiting<enemy::HerculesTraits>(behaviour->list, behaviour->context);
  SubscribeFrame(this);
}

// Gives the stun a callback that takes the dash sequence out of the list, so that a dash cut short
// by the stun is not carried on afterwards. The lambda captures a plain pointer to the list, so
// the stun must not call it once the behaviour is gone.
void HerculesBehaviourComponent::OnStunCreated(Stun& stun) {
  auto* list = &behaviour->list;
  stun.afterActivated = [list] { enemy::hercules::RemoveDashSequence(*list); };
}

OdinBehaviourComponent::OdinBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<OdinBehaviourComponent, BaseMovementComponent>(this) {
  enemy::odin::ContextData context;
  // Calls FillObjectPart directly instead of FillFrame, so this constructor asks for neither a
  // damage router nor a wall sensor, and the context gets no wall sensor from it.
  FillObjectPart(data, "vantorq::OdinBehaviourComponent::OdinBehaviourComponent", context);
  context.moveSpeed = PropertyGet::as<float>(data, "moveSpeed");
  context.attackRange = PropertyGet::as<float>(data, "attackRange");
  context.aimOffset = PropertyGet::as<glm::vec2>(data, "aimOffset");
  StartBehaviour(std::move(context));
  // Odin starts from its own waiting action instead of the shared WaitBehaviour. Like the others
  // it gets the behaviour's list and context, which exist only after StartBehaviour.
  behaviour->list.PushBack(
      std::make_unique<enemy::odin::WaitForTargetAction>(&behaviour->list, &behaviour->context));
  SubscribeFrame(this);
}

// Cancels a running explosion when the stun takes hold. The callback keeps plain pointers into the
// behaviour, so it may run only while the behaviour exists.
void HadesBehaviourComponent::OnStunCreated(Stun& stun) {
  auto* list = &behaviour->list;
  auto* context = &behaviour->context;
  stun.afterActivated = [list, context] {
    const auto explodeType = actionlist::TypeIdOf<enemy::hades::ExplodeAction>();
    // Whether an explosion was running has to be found out before the removal below, as afterwards
    // the list no longer holds the evidence. A stun that hits a hades without an explosion leaves
    // its target alone, so a chase can go on.
    bool exploding = false;
    for (const auto& action : list->GetActions())
      exploding = exploding || action->GetTypeId() == explodeType;
    list->RemoveAllOfType(explodeType);
    // The chase had ended when the explosion began; with the target kept the
    // hades would ignore the player for good. Forgetting it lets the waiting
    // look find the player again once the stun is over.
    if (exploding) context->target.Reset();
  };
}

GuardianBehaviourComponent::GuardianBehaviourComponent(const ComponentCreationData& data)
    : BossBehaviourComponent(data),
      ClassIdOverwriteBase<GuardianBehaviourComponent, BaseMovementComponent>(this) {
  // Every value is read before StartBoss takes the context. The two short lambdas refer to the
  // creation data, which is valid during the constructor, so they must not be stored for later
  // use.
  enemy::guardian::ContextData c;
  FillObjectPart(data, "vantorq::GuardianBehaviourComponent::GuardianBehaviourComponent", c);
  auto text = [&data](const char* property) {
    return PropertyGet::as<std::string>(data, property);
  };
  auto number = [&data](const char* property) { return PropertyGet::as<float>(data, property); };
  c.wakeupAnimation = text("wakeupAnimation");
  c.moveAnimation = text("moveAnimation");
  c.plasmaAttackAnimation = text("plasmaAttackAnimation");
  c.rocketAttackAnimation = text("rocketAttackAnimation");
  c.jumpAnimation = text("jumpAnimation");
  c.fallAnimation = text("fallAnimation");
  c.stompAnimation = text("stompAnimation");
  c.indicatorInterval = number("indicatorInterval");
  c.indicatorDuration = number("indicatorDuration");
  c.floatHeight = number("floatHeight");
  c.floatTime = number("floatTime");
  c.jumpTargetObject = ObjectName(data, "jumpTargetObject");
  c.jumpDmgObject = ObjectName(data, "jumpDmgObject");
  c.swordSlashAnimation = text("swordSlashAnimation");
  c.spawnerAnimation = text("spawnerAnimation");
  c.spawnerEvent = text("spawnerEvent");
  c.spawnerObject = ObjectName(data, "spawnerObject");
  c.spawnerIndicatorObject = ObjectName(data, "spawnerIndicatorObject");
  c.swordSpawnerAnimation = text("swordSpawnerAnimation");
  c.swordSpawnerEvent = text("swordSpawnerEvent");
  c.swordSpawnerObject = ObjectName(data, "swordSpawnerObject");
  c.swordSpawnerSpawnBone = text("swordSpawnerSpawnBone");
  c.rocketStormAnimation = text("rocketStormAnimation");
  c.rocketStormEvent = text("rocketStormEvent");
  c.rocketStormSpawnDelay = number("rocketStormSpawnDelay");
  // The key is spelled "rocketStormHeigth", the same as the field. Renaming the field is harmless
  // to the data, renaming the key is not.
  c.rocketStormHeigth = number("rocketStormHeigth");
  c.rocketStormWidth = number("rocketStormWidth");
  c.rocketStormRocketCount = PropertyGet::as<std::int32_t>(data, "rocketStormRocketCount");
  c.rocketStormDirectionVariance = number("rocketStormDirectionVariance");
  c.rocketStormObject = ObjectName(data, "rocketStormObject");
  c.rocketStormSpawnSpeed = number("rocketStormSpawnSpeed");
  c.winAnimation = text("winAnimation");
  c.deathAnimation = text("deathAnimation");
  c.phaseChangeAnimation = text("phaseChangeAnimation");
  c.boundaryDoorObjectName = text("boundaryDoorObjectName");
  c.killObjectList = PropertyGet::as<std::vector<std::string>>(data, "killObjectList");
  c.moveSpeed = number("moveSpeed");
  c.introZoom = number("introZoom");
  c.introZoomDuration = number("introZoomDuration");
  c.intoCameraTargetSpeed = number("intoCameraTargetSpeed");
  c.phaseBorders = PropertyGet::as<std::vector<float>>(data, "phaseBorders");
  // The data lists only the borders above zero; the lower end is put in front here. Borders of 0.3
  // and 0.6 become 0, 0.3 and 0.6, and an empty list becomes the single border 0, so the list is
  // never empty after this line.
  c.phaseBorders.insert(c.phaseBorders.begin(), 0.0f);
  leftAreaBoundaryObject = text("leftAreaBoundaryObject");
  rightAreaBoundaryObject = text("rightAreaBoundaryObject");
  StartBoss(std::move(c));
}

// The guardian faces left at the start, whatever its data says. This is sent once the object's
// components have been created, not from the constructor.
void GuardianBehaviourComponent::OnComponentsCreated() {
  enemy::SendDirection(behaviour->context, ObjectDirection::Left);
}

// Sets the arena's limits as two positions. They are copied once, so a boundary object that moves
// later does not move the arena with it.
void GuardianBehaviourComponent::OnWorldBuildComplete() {
  enemy::guardian::ContextData& c = behaviour->context;
  GameObject* left =
      enemy::boss::FindArenaBoundary(*c.gameObjectList, leftAreaBoundaryObject, "left");
  GameObject* right =
      enemy::boss::FindArenaBoundary(*c.gameObjectList, rightAreaBoundaryObject, "right");
  // Both objects are needed: if only one is found, its position is ignored too and the fallback
  // below is used. A left object at x 900 and a right one at x 200 are swapped to give an arena
  // from 200 to 900.
  if (left != nullptr && right != nullptr) {
    c.leftBound = enemy::WorldPosition(left);
    c.rightBound = enemy::WorldPosition(right);
    // Bound objects placed the wrong way round still make an arena.
    if (c.leftBound.x > c.rightBound.x) std::swap(c.leftBound, c.rightBound);
  } else {
    VANTORQ_LOG_WARN("guardian is unrestricted");
    // Without both boundaries the arena is the whole level, from x 0 to the level's length. With a
    // length of 4000 the bounds are (0, 0) and (4000, 0).
    c.leftBound = {0.0f, 0.0f};
    c.rightBound = {static_cast<float>(c.core->GetWorldInfo().levelLength), 0.0f};
  }
}

}  // namespace vantorq
