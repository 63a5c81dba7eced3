/*
 * Turns contacts and the use action into use events on the touched objects, and on the object's
 * side turns a held press into progress and then an execution. A press goes from OnGameAction
 * through Use to each touched object as a UseObjectEvent; there OnUseObject records it and Update
 * advances the hold. The touched list holds raw pointers, so every entry is paired with a destroy
 * listener that erases it when its object goes.
 */
#include "game/components/functions/objectusecomponents.h"

#include <algorithm>

#include "game/entityfactory/propertyget.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobject.h"
#include "input/mapping/gameactions.h"

namespace vantorq {

// --- EnableObjectUseComponent -------------------------------------------------

EnableObjectUseComponent::EnableObjectUseComponent(const ComponentCreationData& data)
    : GameComponent<EnableObjectUseComponent>(data) {
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &EnableObjectUseComponent::OnBeginContact));
  connections.push_back(queue.Connect(this, &EnableObjectUseComponent::OnEndContact));
  connections.push_back(queue.Connect(this, &EnableObjectUseComponent::OnGameAction));
}

EnableObjectUseComponent::~EnableObjectUseComponent() {
  // The listeners capture this, so one left behind would run on a dead component once its object
  // is destroyed.
  for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
    it->object->RemoveDestroyListener(it->listener);
  }
  touched.clear();
}

void EnableObjectUseComponent::OnBeginContact(const BeginContactEvent& event) {
  GameObject* other = event.otherObject.Get();
  if (other == nullptr) return;
  // Each entry has its own listener and one call erases one entry, so an object listed twice is
  // cleared by its two listeners.
  const std::uint64_t listener = other->AddDestroyListener([this](GameObject* gone) {
    const auto it = std::find_if(touched.begin(), touched.end(),
                                 [gone](const Touched& entry) { return entry.object == gone; });
    if (it != touched.end()) touched.erase(it);
  });
  touched.push_back({other, listener});
}

void EnableObjectUseComponent::OnEndContact(const EndContactEvent& event) {
  GameObject* other = event.otherObject.Get();
  if (other == nullptr) return;
  const auto it = std::find_if(touched.begin(), touched.end(),
                               [other](const Touched& entry) { return entry.object == other; });
  if (it == touched.end()) return;
  // Copied out because the iterator may be invalid after the event below; object and id together
  // name this one entry.
  const std::uint64_t listener = it->listener;
  other->RemoveDestroyListener(listener);
  // An object left while the button is down gets a release, so that its hold stops filling.
  if (using_) other->PostEvent(UseObjectEvent(gameObject, false));
  // Found again: hearers of the release may have changed the list meanwhile.
  const auto entry = std::find_if(
      touched.begin(), touched.end(),
      [other, listener](const Touched& t) { return t.object == other && t.listener == listener; });
  if (entry != touched.end()) touched.erase(entry);
}

void EnableObjectUseComponent::OnGameAction(const GameActionEvent& event) {
  if (event.action == GameAction::USE_START) {
    Use(true);
  } else if (event.action == GameAction::USE_STOP) {
    Use(false);
  }
}

void EnableObjectUseComponent::Use(bool pressed) {
  // A copy: a use may destroy nothing at once, but its hearers may end
  // contacts or add some, which changes the list. An object listed twice
  // (touched through two fixtures) is used once.
  std::vector<SafeGameObjectPtr> objects;
  for (const Touched& entry : touched) {
    const bool seen = std::any_of(objects.begin(), objects.end(), [&](const SafeGameObjectPtr& p) {
      return p.Get() == entry.object;
    });
    if (!seen) objects.emplace_back(entry.object);
  }
  for (const SafeGameObjectPtr& object : objects) {
    if (GameObject* target = object.Get()) target->PostEvent(UseObjectEvent(gameObject, pressed));
    // Fetched again, since a hearer of the event may have destroyed the object.
    GameObject* target = object.Get();
    // An object with a handler decides itself when to execute; without one the press executes here
    // and the release adds nothing.
    if (target == nullptr || target->GetComponent<ObjectUseHandlerComponent>() != nullptr) continue;
    if (pressed) target->PostEvent(ExecuteObjectUseEvent(gameObject));
  }
  using_ = pressed;
}

// --- ObjectUseHandlerComponent -------------------------------------------------

ObjectUseHandlerComponent::ObjectUseHandlerComponent(const ComponentCreationData& data)
    : GameComponent<ObjectUseHandlerComponent>(data) {
  holdDuration = PropertyGet::as<float>(data, "holdDuration");
  cooldown = PropertyGet::as<float>(data, "cooldown");
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &ObjectUseHandlerComponent::OnUseObject));
  connections.push_back(queue.Connect(this, &ObjectUseHandlerComponent::OnSetUsableState));
}

void ObjectUseHandlerComponent::OnUseObject(const UseObjectEvent& event) {
  // Without a hold the press alone executes; the release must not execute a
  // second time.
  if (!(holdDuration > 0.0f) && usable && event.pressed) {
    gameObject->PostEvent(ExecuteObjectUseEvent(event.user));
  }
  pressed = event.pressed;
  user.Reset();
  if (event.user != nullptr) user.Watch(event.user);
}

void ObjectUseHandlerComponent::OnSetUsableState(const SetObjectUsableState& event) {
  usable = event.usable;
  if (!usable) {
    // A hold under way is lost; the next one starts from zero.
    holdTime = 0.0f;
    user.Reset();
  }
}

void ObjectUseHandlerComponent::Update(float dt) {
  // A hold of 0 (or less) executes on the press alone, never per frame.
  if (!usable || !(holdDuration > 0.0f)) return;
  const float old = holdTime;
  // Letting go drains the time as fast as it filled, so a new press goes on from what is left.
  // With a hold of 0.5 and steps of 0.2 the time runs 0.2, 0.4, 0.5 and the reported progress 0.4,
  // 0.8, 1.
  holdTime = pressed ? old + dt : old - dt;
  holdTime = std::min(std::max(holdTime, 0.0f), holdDuration);
  if (holdTime != old) gameObject->PostEvent(UseProgressEvent(holdTime / holdDuration));
  // The exact comparison works because the clamp sets holdTime to holdDuration itself once it is
  // reached.
  if (holdTime != holdDuration) return;
  gameObject->PostEvent(ExecuteObjectUseEvent(user.Get()));
  gameObject->PostEvent(UseProgressEvent(0.0f));
  holdTime = 0.0f;
  // A button that stays down does not begin the next hold; that takes a new press.
  pressed = false;
  user.Reset();
}

}  // namespace vantorq
