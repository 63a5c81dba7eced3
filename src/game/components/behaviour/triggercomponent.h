#pragma once
// Turns a contact with its object's area, or a use of its object, into
// TriggerEvent and CustomUserEvent on chosen objects: itself, the user, or the
// objects in view, active, in the whole list or always updated, filtered by
// name or type. A count of executions limits it (a negative count never ends).
// It also gives its object the bounds of its shape, so that an invisible
// trigger area is placed in the object list like a drawn object.

#include <cstdint>
#include <string>
#include <vector>

#include "game/events/physicsevents.h"
#include "game/events/triggerevents.h"
#include "game/events/useevents.h"
#include "game/gameobject/component.h"
#include "game/valueparsing/namedenums.h"
#include "physics/fixtureid.h"

namespace vantorq {

namespace rendering {
class AABBNode;
}

class TriggerComponent : public GameComponent<TriggerComponent> {
 public:
  explicit TriggerComponent(const ComponentCreationData& data);
  ~TriggerComponent() override;

  void OnBeginContact(const BeginContactEvent& event);
  void OnEndContact(const EndContactEvent& event);
  void OnUseObject(const UseObjectEvent& event);
  void OnExecuteObjectUse(const ExecuteObjectUseEvent& event);

  // One execution: uses up one of the remaining count (also when no target
  // qualifies), then notifies every qualifying target in list order.
  void Execute(GameObject* user, bool entered);
  void NotifyTarget(GameObject* target, GameObject* user, bool entered);

  std::string targetName;
  std::string targetType;
  TriggerScope scope = TriggerScope::Self;
  std::string customUserEventEnter;
  std::string customUserEventDataEnter;
  std::string customUserEventLeave;
  std::string customUserEventDataLeave;
  TriggerExecuteOn executeOn = TriggerExecuteOn::Contact;
  std::vector<FixtureID> allowedFixtures;  // empty: every fixture
  std::int32_t remaining = 0;
  bool entered = false;
  rendering::AABBNode* boxNode = nullptr;  // owned by the object's node

 private:
  bool FixtureAllowed_(FixtureID fixture) const;
  // The qualifying objects of the scope, in the order of its list.
  std::vector<GameObject*> Targets_(GameObject* user) const;
};

}  // namespace vantorq
