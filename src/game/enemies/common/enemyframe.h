#pragma once
// The frame every simple enemy shares. One behaviour component per enemy owns
// an action list; all actions of the list share one context record that the
// component fills from its properties. Actions talk to the object's other
// components by posting events on the object's own queue ("send to self"),
// and hear theirs through subscriptions they own, so that a destroyed action
// hears nothing more. The target is watched: it reads as empty once the
// player object is gone, and every use of the target's body goes through
// TargetBody(), which is null then.
//
// Lanes: 1 standing, patrolling and moving; 2 melee; 4 ranged; a stun takes
// all (255). Main thread only.

#include <box2d/b2_body.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "common/actionlist/actionlist.h"
#include "eventsystem/eventqueue.h"
#include "game/events/spineevents.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/valueparsing/namedenums.h"

namespace vantorq {

class CoreInterface;
struct ComponentCreationData;
class GameObject;
class GameObjectList;
class WallSensorEventComponent;
struct SensorLeaveWall;

namespace enemy {

// Sound ids every simple enemy shares.
struct Sounds {
  static constexpr std::uint32_t kStun = 3533667454u;
  static constexpr std::uint32_t kJump = 3027915529u;
  static constexpr std::uint32_t kSurprise = 3818532960u;
  static constexpr std::uint32_t kSwitchGroup = 3942364280u;
  static constexpr std::uint32_t kSwitchState = 645565787u;
};

// Root of every enemy's action family: the list's element type derives from it.
class ActionBase : public virtual actionlist::ActionInterfaceInternal {
 public:
  virtual const std::string& GetActionName() const = 0;
};

// Neutral within 0.0001 of zero, else the sign; NaN gives Right.
ObjectDirection SignWithDeadZone(float x);

// The object's world position in pixels, its transform brought up to date.
glm::vec2 WorldPosition(GameObject* object);

// The part of the context every enemy has.
struct BaseContext {
  CoreInterface* core = nullptr;
  GameObject* gameObject = nullptr;
  b2Body* body = nullptr;
  eventsystem::EventQueue* eventQueue = nullptr;
  GameObjectList* gameObjectList = nullptr;
  SafeGameObjectPtr target;      // the player once noticed
  b2Body* targetBody = nullptr;  // read through TargetBody() only
  float moveSpeed = 0.0f;        // m/s, with the movement modifier
  float patrolSpeed = 0.0f;      // m/s, with the movement modifier
  std::string jumpEffect;
  float jumpPower = 0.0f;  // metres
  float jumpTimer = 0.0f;  // seconds to regain one jump
  std::int32_t maxJumps = 0;
  WallSensorEventComponent* wallSensor = nullptr;

  template <typename E>
  void Send(const E& event) const {
    eventQueue->Post(event);
  }
  // The target's body while the target lives; null otherwise.
  b2Body* TargetBody() const { return target ? targetBody : nullptr; }
};

// The object part of the context from the creation data; the object's
// PhysicsBodyComponent is required (else the standard missing-component
// error, naming the requester).
void FillObjectPart(const ComponentCreationData& data, const char* requester, BaseContext& context);

// Target minus self in pixels; (0, 0) without a target.
glm::vec2 GetDirectionToTarget(const BaseContext& context);

// Events sent by most actions.
void SendAnimation(const BaseContext& context, const std::string& name, bool loop);
void SendDirection(const BaseContext& context, ObjectDirection direction);
void SendSound(const BaseContext& context, std::uint32_t id);
// Horizontal speed 0 unless the body is static; the vertical one stays.
void StopHorizontally(b2Body* body);

// The chase's jump store: jumps regained over running time.
struct JumpStore {
  float runningTime = 0.0f;
  float lastRefill = 0.0f;
  std::int32_t jumps = 0;
};

// "jump" on track 1, the jump effect, the launch, the sound; one jump less.
void Jump(const BaseContext& context, JumpStore& store);

// One chase step towards the target along `toTarget` (pixels): accelerate
// (0.2 s on the ground, 0.4 s in the air) or brake when moving away, regain a
// jump, jump at a wall on the target's side, then face the target.
void ChaseStep(const BaseContext& context, JumpStore& store, glm::vec2 toTarget, float dt);
// One frame of a chase after the context's target: the running time grows and
// the body takes a chase step. False when the target is gone (nothing moved):
// the chase is over.
bool ChaseTarget(const BaseContext& context, JumpStore& store, float dt);
// Walking off a ledge (the bottom sensor left its wall) towards a higher
// target with a jump left: jump.
void JumpOffLedgeTowardsTarget(const BaseContext& context, JumpStore& store,
                               const SensorLeaveWall& event);

// The base of every action X of the family Base with context Context.
template <typename Base, typename Context, typename X>
class DefaultEnemyAction : public Base, public actionlist::SharedDataAction<Base, Context> {
 public:
  using List = actionlist::ActionListActionInterface<Base>;

  DefaultEnemyAction(List* list, Context* context, std::string name, int lanes, int blockingLanes)
      : actionlist::SharedDataAction<Base, Context>(list, std::move(name), context) {
    this->SetLanes(lanes);
    this->SetBlockingLanes(blockingLanes);
  }

  actionlist::TypeId GetTypeId() const override { return actionlist::TypeIdOf<X>(); }
  const std::string& GetActionName() const override { return this->GetName(); }

  Context& Ctx() const { return *this->GetSharedData(); }
  Base* GetParent() const { return parent; }
  void SetParent(Base* action) { parent = action; }

 protected:
  template <typename R, typename C, typename E>
  void Subscribe(R* receiver, void (C::*handler)(const E&)) {
    subscriptions.push_back(Ctx().eventQueue->Connect(receiver, handler));
  }

 private:
  Base* parent = nullptr;  // not owned
  std::vector<eventsystem::ScopedConnection> subscriptions;
};

// Stops the enemy for the stun's length: every lane is blocked.
template <typename Base, typename Context>
class StunnedAction : public DefaultEnemyAction<Base, Context, StunnedAction<Base, Context>> {
 public:
  using List = actionlist::ActionListActionInterface<Base>;

  // `remembered` points at the owner's note of the running stun; it is
  // cleared when this action leaves the list, so that it never dangles.
  StunnedAction(List* list, Context* context, Base** remembered)
      : DefaultEnemyAction<Base, Context, StunnedAction>(list, context, "Stunned", 255, 255),
        remembered(remembered) {}
  ~StunnedAction() override { Forget(); }

  // Runs after the stun's own activation (an enemy's extra work).
  std::function<void()> afterActivated;

  void OnActivated() override {
    StopHorizontally(this->Ctx().body);
    SendSound(this->Ctx(), Sounds::kStun);
    SendAnimation(this->Ctx(), "stunned", true);
    if (afterActivated) afterActivated();
  }
  void Update(float dt) override;
  void OnRemoved() override { Forget(); }

 private:
  void Forget() {
    if (remembered != nullptr && *remembered == this) *remembered = nullptr;
  }
  Base** remembered;
};

void DecelerateForStun(const BaseContext& context, float dt);

template <typename Base, typename Context>
void StunnedAction<Base, Context>::Update(float dt) {
  DecelerateForStun(this->Ctx(), dt);
}

// The names of the actions in the list, front to back.
template <typename Base>
std::vector<std::string> ActionNames(const actionlist::ActionListActionInterface<Base>& list) {
  std::vector<std::string> names;
  for (const auto& action : list.GetActions()) names.push_back(action->GetActionName());
  return names;
}

}  // namespace enemy
}  // namespace vantorq
