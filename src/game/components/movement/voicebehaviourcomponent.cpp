/*
 * Turns an object's properties into a running boss enemy. The constructor gathers the settings
 * into one ContextData, has them checked and moves them into the inherited behaviour, whose action
 * list then runs the boss from Update. Teleport targets are resolved by name in
 * OnWorldBuildComplete, because they are objects of the level. An EntityDiedEvent puts a
 * DeathAction on the same list, and the updating flag tells that handler whether it was called
 * from inside the list's own update.
 */
#include "game/components/movement/voicebehaviourcomponent.h"

#include <memory>
#include <utility>

#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/requirecomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/mechanics/fightsystem/entitydiedevent.h"
#include "game/valueparsing/grammars.h"

namespace vantorq {

namespace {
// Reads a two-component property as a range, x into the first bound and y into the second. For an
// integer T the cast cuts the fraction: (2.7, 5.0) becomes 2 and 5.
template <typename T>
enemy::voice::Bounds<T> ReadBounds(const ComponentCreationData& data, const char* property) {
  const glm::vec2 pair = PropertyGet::as<glm::vec2>(data, property);
  return {static_cast<T>(pair.x), static_cast<T>(pair.y)};
}
}  // namespace

VoiceBehaviourComponent::VoiceBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<VoiceBehaviourComponent, BaseMovementComponent>(this) {
  const char* self = "vantorq::VoiceBehaviourComponent::VoiceBehaviourComponent";
  // The body component has to be on the object before this one is built, since its body pointer is
  // copied into the context just below.
  auto* body =
      RequireComponent<PhysicsBodyComponent>(data.gameObject, self, "PhysicsBodyComponent");
  enemy::voice::ContextData c;
  c.core = data.core;
  c.gameObject = data.gameObject;
  c.body = body->GetBody();
  c.eventQueue = &data.gameObject->GetEventQueue();
  c.gameObjectList = &data.core->GetGameObjectList();
  // These helpers hold data by reference, so they must not outlive the constructor.
  auto text = [&data](const char* property) {
    return PropertyGet::as<std::string>(data, property);
  };
  auto number = [&data](const char* property) { return PropertyGet::as<float>(data, property); };
  auto object = [&data](const char* property) {
    return PropertyGet::as<GameObjectName>(data, property).name;
  };
  c.attackAnimations = PropertyGet::as<std::vector<std::string>>(data, "attackAnimations");
  c.winAnimation = text("winAnimation");
  c.deathAnimation = text("deathAnimation");
  c.wakeupAnimation = text("wakeupAnimation");
  c.healAnimation = text("healAnimation");
  c.healAmount = number("healAmount");
  c.healTickRate = number("healTickRate");
  c.rocketStormAnimation = text("rocketStormAnimation");
  c.rocketStormHeigth = number("rocketStormHeigth");
  c.rocketStormWidth = number("rocketStormWidth");
  c.rocketStormRocketCount = number("rocketStormRocketCount");
  c.rocketStormDirectionVariance = number("rocketStormDirectionVariance");
  c.rocketStormSpawnSpeed = number("rocketStormSpawnSpeed");
  c.rocketStormObject = object("rocketStormObject");
  c.shieldAnimation = text("shieldAnimation");
  c.shieldObject = object("shieldObject");
  c.shieldObjectAmount = number("shieldObjectAmount");
  c.shieldCircleSize = number("shieldCircleSize");
  c.shieldCircleOffset = PropertyGet::as<glm::vec2>(data, "shieldCircleOffset");
  c.shieldRotationSpeed = number("shieldRotationSpeed");
  c.orbitalLaserAnimation = text("orbitalLaserAnimation");
  c.orbitaLaserObject = object("orbitaLaserObject");
  c.oribtalLaserAmount = ReadBounds<std::int32_t>(data, "oribtalLaserAmount");
  c.oribtalLaserWidth = number("oribtalLaserWidth");
  c.oribtalLaserCreateDelay = ReadBounds<float>(data, "oribtalLaserCreateDelay");
  c.oribtalLaserSpeed = ReadBounds<float>(data, "oribtalLaserSpeed");
  c.oribtalLaserDuration = ReadBounds<float>(data, "oribtalLaserDuration");
  c.stealthAttackAnimation = text("stealthAttackAnimation");
  c.stealthAttackTeleportAnimation = text("stealthAttackTeleportAnimation");
  c.teleportAnimation = text("teleportAnimation");
  // Kept in the component rather than in the context: only the name is known now, and
  // OnWorldBuildComplete turns it into positions.
  teleportTargetName = text("teleportTargetName");
  c.activateOnWakeupObjects =
      PropertyGet::as<std::vector<std::string>>(data, "activateOnWakeupObjects");
  initialDirection = PropertyGet::as<ObjectDirection>(data, "initialDirection");
  // Checked before StartBehaviour, so rejected settings never start a behaviour. The nested throw
  // adds the boss's name and type to the error, which lets a designer find the object.
  try {
    enemy::voice::CheckSettings(c);
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("invalid voice boss [name: '" << data.gameObject->GetName() << "', type: '"
                                                       << data.gameObject->GetType() << "']");
  }
  // The context is moved out here; from this point on use behaviour->context, not c. The actions
  // below receive pointers to the list and context inside behaviour, so both must stay where they
  // are while the actions exist.
  StartBehaviour(std::move(c));
  auto& list = behaviour->list;
  list.PushBack(std::make_unique<enemy::voice::WinAction>(&list, &behaviour->context));
  list.PushBack(std::make_unique<enemy::voice::FrozenAction>(&list, &behaviour->context));
  // Connected last because the handler dereferences behaviour.
  diedConnection =
      data.gameObject->GetEventQueue().Connect(this, &VoiceBehaviourComponent::HandleEntityDied);
}

void VoiceBehaviourComponent::Update(float dt) {
  // HandleEntityDied can run while an action is being updated; the flag lets it put the list back
  // into the right mode.
  updating = true;
  behaviour->list.Update(dt);
  updating = false;
}

void VoiceBehaviourComponent::OnComponentsCreated() {
  // Neutral means that no starting direction was chosen, so nothing is sent.
  if (initialDirection != ObjectDirection::Neutral)
    enemy::SendDirection(behaviour->context, initialDirection);
}

void VoiceBehaviourComponent::OnWorldBuildComplete() {
  enemy::voice::ContextData& c = behaviour->context;
  // Cleared first so that a repeated call doesn't list a target twice. Positions are stored, not
  // objects, so the name is resolved only here.
  c.teleportTargets.clear();
  c.gameObjectList->ForEachGameObjectWithName(teleportTargetName, [&c](GameObject* target) {
    c.teleportTargets.push_back(enemy::WorldPosition(target));
  });
  // Without a target the boss's every plain teleport would have nowhere to go.
  if (c.teleportTargets.empty())
    VANTORQ_THROW("invalid voice boss [name: '"
                  << gameObject->GetName() << "', type: '" << gameObject->GetType()
                  << "']: no teleport target named '" << teleportTargetName << "' in the level");
}

void VoiceBehaviourComponent::HandleEntityDied(const EntityDiedEvent&) {
  // A second death event must not push a second DeathAction.
  if (dead) return;
  dead = true;
  auto& list = behaviour->list;
  // The death's removal of every action is queued; its own push has to come
  // after it, also when the boss dies outside the list's update.
  auto death = std::make_unique<enemy::voice::DeathAction>(&list, &behaviour->context);
  list.SetDeferred(true);
  list.PushBack(std::move(death));
  // Inside Update the list stays deferred, as the running update expects; outside it, the list
  // goes back to immediate changes.
  list.SetDeferred(updating);
}

}  // namespace vantorq
