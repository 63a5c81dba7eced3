#pragma once
// Using objects. EnableObjectUseComponent sits on the player: it keeps the
// objects the player touches, in the order touched, and turns the use action
// into UseObjectEvent on each of them, executing the use at once on those
// without an ObjectUseHandlerComponent. ObjectUseHandlerComponent sits on an
// object whose use needs the button held for `holdDuration` seconds: it
// reports the progress and executes the use when the hold completes.

#include <cstdint>
#include <vector>

#include "game/events/physicsevents.h"
#include "game/events/useevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

struct GameActionEvent;

class EnableObjectUseComponent : public GameComponent<EnableObjectUseComponent> {
 public:
  explicit EnableObjectUseComponent(const ComponentCreationData& data);
  // Takes its destroy listeners off the objects still touched.
  ~EnableObjectUseComponent() override;

  void OnBeginContact(const BeginContactEvent& event);
  void OnEndContact(const EndContactEvent& event);
  void OnGameAction(const GameActionEvent& event);
  void Use(bool pressed);

  struct Touched {
    GameObject* object = nullptr;
    std::uint64_t listener = 0;
  };
  // One entry per begin-contact: an object touched through two fixtures is
  // listed twice.
  std::vector<Touched> touched;
  bool using_ = false;
};

class ObjectUseHandlerComponent : public GameComponent<ObjectUseHandlerComponent> {
 public:
  explicit ObjectUseHandlerComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnUseObject(const UseObjectEvent& event);
  void OnSetUsableState(const SetObjectUsableState& event);

  bool usable = true;
  bool pressed = false;
  float holdTime = 0.0f;
  float holdDuration = 0.0f;
  float cooldown = 0.0f;  // read for the definitions; no behaviour uses it
  // The user of the use in progress; empty once it is destroyed.
  SafeGameObjectPtr user;
};

}  // namespace vantorq
