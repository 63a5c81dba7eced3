/*
 * Reads the voice boss's settings, checks them and starts its action list, then feeds that list
 * with updates and with the boss's death. The constructor fills a ContextData, lets CheckSettings
 * refuse bad values and pushes the two first actions. OnWorldBuildComplete then adds the teleport
 * positions, which need the finished level. Update and HandleEntityDied share the flag `updating`,
 * which tells the death handler whether it was called from inside the list's own update.
 */
#include "game/enemies/voiceboss/voicebehaviourcomponent.h"

#include <memory>
#include <utility>

#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/enemies/common/enemyproperties.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/entitydiedevent.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/requirecomponent.h"
#include "game/valueparsing/grammars.h"

namespace vantorq {

namespace {
// Reads a pair property as a range, x being the lower end and y the upper. For an integer T the
// fractions are cut off, so (2.9, 4.2) becomes 2 to 4. The order of the two is not checked here
// but in CheckSettings.
template <typename T>
enemy::voice::Bounds<T> ReadBounds(const enemy::PropertyReader& read, const char* property) {
  const glm::vec2 pair = read.Get<glm::vec2>(property);
  return {static_cast<T>(pair.x), static_cast<T>(pair.y)};
}
}  // namespace

VoiceBehaviourComponent::VoiceBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<VoiceBehaviourComponent, BaseMovementComponent>(this) {
  const enemy::PropertyReader read(data);
  const char* self = "vantorq::VoiceBehaviourComponent::VoiceBehaviourComponent";
  auto* body =
      RequireComponent<PhysicsBodyComponent>(data.gameObject, self, "PhysicsBodyComponent");
  enemy::voice::ContextData c;
  c.core = data.core;
  c.gameObject = data.gameObject;
  c.body = body->GetBody();
  c.eventQueue = &data.gameObject->GetEventQueue();
  c.gameObjectList = &data.core->GetGameObjectList();
  c.attackAnimations = read.Get<std::vector<std::string>>("attackAnimations");
  c.winAnimation = read.Text("winAnimation");
  c.deathAnimation = read.Text("deathAnimation");
  c.wakeupAnimation = read.Text("wakeupAnimation");
  c.healAnimation = read.Text("healAnimation");
  c.healAmount = read.Number("healAmount");
  c.healTickRate = read.Number("healTickRate");
  c.rocketStormAnimation = read.Text("rocketStormAnimation");
  c.rocketStormHeigth = read.Number("rocketStormHeigth");
  c.rocketStormWidth = read.Number("rocketStormWidth");
  c.rocketStormRocketCount = read.Number("rocketStormRocketCount");
  c.rocketStormDirectionVariance = read.Number("rocketStormDirectionVariance");
  c.rocketStormSpawnSpeed = read.Number("rocketStormSpawnSpeed");
  c.rocketStormObject = read.Object("rocketStormObject");
  c.shieldAnimation = read.Text("shieldAnimation");
  c.shieldObject = read.Object("shieldObject");
  c.shieldObjectAmount = read.Number("shieldObjectAmount");
  c.shieldCircleSize = read.Number("shieldCircleSize");
  c.shieldCircleOffset = read.Get<glm::vec2>("shieldCircleOffset");
  c.shieldRotationSpeed = read.Number("shieldRotationSpeed");
  c.orbitalLaserAnimation = read.Text("orbitalLaserAnimation");
  c.orbitaLaserObject = read.Object("orbitaLaserObject");
  c.oribtalLaserAmount = ReadBounds<std::int32_t>(read, "oribtalLaserAmount");
  c.oribtalLaserWidth = read.Number("oribtalLaserWidth");
  c.oribtalLaserCreateDelay = ReadBounds<float>(read, "oribtalLaserCreateDelay");
  c.oribtalLaserSpeed = ReadBounds<float>(read, "oribtalLaserSpeed");
  c.oribtalLaserDuration = ReadBounds<float>(read, "oribtalLaserDuration");
  c.stealthAttackAnimation = read.Text("stealthAttackAnimation");
  c.stealthAttackTeleportAnimation = read.Text("stealthAttackTeleportAnimation");
  c.teleportAnimation = read.Text("teleportAnimation");
  teleportTargetName = read.Text("teleportTargetName");
  c.activateOnWakeupObjects = read.Get<std::vector<std::string>>("activateOnWakeupObjects");
  initialDirection = read.Get<ObjectDirection>("initialDirection");
  // Checked before the context is moved into the behaviour and before an action exists, as the
  // actions draw from these ranges without checking again. The nested throw adds the object's name
  // and type and keeps the reason as the inner error.
  try {
    enemy::voice::CheckSettings(c);
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("invalid voice boss [name: '" << data.gameObject->GetName() << "', type: '"
                                                       << data.gameObject->GetType() << "']");
  }
  StartBehaviour(std::move(c));
  auto& list = behaviour->list;
  // Order matters: the list runs its back first, so WinAction, pushed first, waits beneath
  // FrozenAction and whatever is pushed later. FrozenAction's constructor already changes the
  // body, so the context has to be in place by now.
  list.PushBack(std::make_unique<enemy::voice::WinAction>(&list, &behaviour->context));
  list.PushBack(std::make_unique<enemy::voice::FrozenAction>(&list, &behaviour->context));
  diedConnection =
      data.gameObject->GetEventQueue().Connect(this, &VoiceBehaviourComponent::HandleEntityDied);
}

void VoiceBehaviourComponent::Update(float dt) {
  // True only while the list runs its actions. HandleEntityDied reads it to leave the list in the
  // right mode when the boss dies in the middle of an update.
  updating = true;
  behaviour->list.Update(dt);
  updating = false;
}

// The starting direction waits until the object's components have been created, so that those made
// after this one are there too. Neutral sends nothing.
void VoiceBehaviourComponent::OnComponentsCreated() {
  if (initialDirection != ObjectDirection::Neutral)
    enemy::SendDirection(behaviour->context, initialDirection);
}

// Collects the positions of all objects with the target name. They are copied as points, so a
// target that moves later does not take the teleport spot with it. The list is cleared first,
// which keeps a second call from entering every spot twice.
void VoiceBehaviourComponent::OnWorldBuildComplete() {
  enemy::voice::ContextData& c = behaviour->context;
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
  auto& list = behaviour->list;
  // The death's removal of every action is queued; its own push has to come
  // after it, also when the boss dies outside the list's update.
  auto death = std::make_unique<enemy::voice::DeathAction>(&list, &behaviour->context);
  list.SetDeferred(true);
  list.PushBack(std::move(death));
  // Back to the mode that fits the moment: still deferred when the death came during Update, whose
  // loop is still walking the list, and immediate otherwise.
  list.SetDeferred(updating);
}

}  // namespace vantorq
