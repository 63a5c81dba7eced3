/*
 * Turns contacts or uses into events on a chosen set of objects. The constructor reads the
 * settings and connects only the handlers that executeOn asks for; those keep `entered` up to date
 * and hand over to Execute. Execute spends one of the remaining executions, collects the targets
 * of the scope and notifies them one after another. Entering and leaving share the one count, so
 * with maxExecutes 1 the first enter uses it up and the leave after it reaches nobody.
 */
#include "game/components/behaviour/triggercomponent.h"

#include <algorithm>

#include "game/components/functions/objectusecomponents.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/requirecomponent.h"
#include "graphics/scenegraph/scenegraph.h"

namespace vantorq {

TriggerComponent::TriggerComponent(const ComponentCreationData& data)
    : GameComponent<TriggerComponent>(data) {
  targetName = PropertyGet::as<std::string>(data, "targetName");
  targetType = PropertyGet::as<std::string>(data, "targetType");
  scope = PropertyGet::as<TriggerScope>(data, "scope");
  customUserEventEnter = PropertyGet::as<std::string>(data, "customUserEventEnter");
  customUserEventDataEnter = PropertyGet::as<std::string>(data, "customUserEventDataEnter");
  customUserEventLeave = PropertyGet::as<std::string>(data, "customUserEventLeave");
  customUserEventDataLeave = PropertyGet::as<std::string>(data, "customUserEventDataLeave");
  executeOn = PropertyGet::as<TriggerExecuteOn>(data, "executeOn");
  allowedFixtures = PropertyGet::as<std::vector<FixtureID>>(data, "allowedFixtures");
  // Execute counts this down and stops at 0, so a value of 0 here makes a trigger that notifies
  // nobody.
  remaining = PropertyGet::as<int>(data, "maxExecutes");

  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  switch (executeOn) {
    case TriggerExecuteOn::Contact:
      connections.push_back(queue.Connect(this, &TriggerComponent::OnBeginContact));
      connections.push_back(queue.Connect(this, &TriggerComponent::OnEndContact));
      break;
    case TriggerExecuteOn::Use:
      RequireComponent<ObjectUseHandlerComponent>(
          gameObject, "vantorq::TriggerComponent::TriggerComponent", "ObjectUseHandlerComponent");
      connections.push_back(queue.Connect(this, &TriggerComponent::OnExecuteObjectUse));
      break;
    case TriggerExecuteOn::Pressed:
      connections.push_back(queue.Connect(this, &TriggerComponent::OnUseObject));
      break;
    // Nothing is connected here: the trigger then acts only through a direct call of the public
    // Execute.
    case TriggerExecuteOn::Custom:
      break;
  }

  AABB box;
  if (data.shape != nullptr) box = CalculateAABB(data.shape->points);
  if (data.objectNode != nullptr) {
    boxNode = data.objectNode->AddChild<rendering::AABBNode>(data.transform, box);
  }
}

TriggerComponent::~TriggerComponent() {
  // The node belongs to its parent in the scene graph, so it is taken out through that parent;
  // otherwise the bounds would stay as long as the object's node does.
  if (boxNode != nullptr && boxNode->parent != nullptr) boxNode->parent->RemoveChild(boxNode);
}

bool TriggerComponent::FixtureAllowed_(FixtureID fixture) const {
  return allowedFixtures.empty() || std::find(allowedFixtures.begin(), allowedFixtures.end(),
                                              fixture) != allowedFixtures.end();
}

void TriggerComponent::OnBeginContact(const BeginContactEvent& event) {
  // A fixture that is filtered out neither changes `entered` nor uses up an execution.
  if (!FixtureAllowed_(event.otherFixture)) return;
  entered = true;
  Execute(event.otherObject.Get(), true);
}

void TriggerComponent::OnEndContact(const EndContactEvent& event) {
  if (!FixtureAllowed_(event.otherFixture)) return;
  entered = false;
  Execute(event.otherObject.Get(), false);
}

void TriggerComponent::OnUseObject(const UseObjectEvent& event) {
  if (!event.pressed) return;
  // A press is a toggle: the first counts as entering, the second as leaving. Releases are dropped
  // above, or one press and its release would flip it twice.
  entered = !entered;
  Execute(event.user, entered);
}

void TriggerComponent::OnExecuteObjectUse(const ExecuteObjectUseEvent& event) {
  entered = !entered;
  Execute(event.user, entered);
}

std::vector<GameObject*> TriggerComponent::Targets_(GameObject* user) const {
  std::vector<GameObject*> targets;
  // Without a name and a type the filter lets every object of the list through; otherwise one
  // match, name or type, is enough. Self and User do not ask the filter.
  const bool all = targetName.empty() && targetType.empty();
  auto consider = [&](GameObject* candidate) {
    if (all || candidate->GetName() == targetName || candidate->GetType() == targetType) {
      targets.push_back(candidate);
    }
  };
  switch (scope) {
    case TriggerScope::Self:
      targets.push_back(gameObject);
      break;
    case TriggerScope::User:
      // A use without a user (its object went) has nobody to tell.
      if (user != nullptr) targets.push_back(user);
      break;
    case TriggerScope::Visible: {
      std::vector<GameObject*> visible;
      gameObjectList->GetSpatialHash().QueryAABB(gameObjectList->GetVisibleRect(), visible);
      for (GameObject* candidate : visible) consider(candidate);
      break;
    }
    case TriggerScope::Active:
      for (GameObject* candidate : gameObjectList->GetActiveObjects()) consider(candidate);
      break;
    case TriggerScope::Global:
      if (all) {
        for (const auto& candidate : gameObjectList->GetObjects())
          targets.push_back(candidate.get());
      } else {
        gameObjectList->CollectByNameOrType(targetName, targetType, targets);
      }
      break;
    case TriggerScope::System:
      for (GameObject* candidate : gameObjectList->GetAlwaysUpdateList()) consider(candidate);
      break;
  }
  return targets;
}

void TriggerComponent::Execute(GameObject* user, bool enteredNow) {
  if (remaining == 0) return;
  // Counted down before anything is posted, so a target that sets this trigger off again meets the
  // lowered count: with 1 left, the nested call finds 0 and returns.
  --remaining;
  // The targets are chosen first, into a list of this execution's own: a
  // target's hearer may set this trigger off again, or change the lists the
  // targets come from, before the notifications are done.
  const std::vector<GameObject*> targets = Targets_(user);
  for (GameObject* target : targets) NotifyTarget(target, user, enteredNow);
}

void TriggerComponent::NotifyTarget(GameObject* target, GameObject* user, bool enteredNow) {
  // The TriggerEvent goes first, then the custom event of that direction, if it has a name.
  target->PostEvent(TriggerEvent(user, enteredNow));
  if (enteredNow && !customUserEventEnter.empty()) {
    target->PostEvent(CustomUserEvent(customUserEventEnter, customUserEventDataEnter));
  } else if (!enteredNow && !customUserEventLeave.empty()) {
    target->PostEvent(CustomUserEvent(customUserEventLeave, customUserEventDataLeave));
  }
}

}  // namespace vantorq
