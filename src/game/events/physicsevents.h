#pragma once
// Events of the physics components, on a game object's own queue.
//
// Contact events are queued during the world step and delivered when the
// object next dispatches its queue, maybe frames later: by then the other
// object may be gone. `otherObject` is therefore a watching reference that
// reads as null once that object is destroyed; the fixture and contact
// pointers only name what touched at the time of the step and must not be
// dereferenced after it.

#include <cstdint>
#include <memory>

#include <glm/vec2.hpp>

#include "eventsystem/eventqueue.h"
#include "game/gameobject/safegameobjectptr.h"
#include "physics/fixtureid.h"

class b2Contact;
class b2Fixture;

namespace vantorq {

class GameObject;

// A copyable reference to a game object that reads as null once the object
// is destroyed.
class ContactObject {
 public:
  ContactObject() = default;
  explicit ContactObject(GameObject* object);
  GameObject* Get() const { return watch_ ? watch_->Get() : nullptr; }
  GameObject* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  std::shared_ptr<const SafeGameObjectPtr> watch_;
};

// --- body component ---------------------------------------------------------

struct ApplyImpulseEvent : eventsystem::Event<ApplyImpulseEvent> {
  glm::vec2 impulse{0.0f, 0.0f};  // physics units
  glm::vec2 offset{0.0f, 0.0f};   // from the centre of mass, metres
  bool wake = false;
};

struct ApplyPhysicsKickEvent : eventsystem::Event<ApplyPhysicsKickEvent> {
  glm::vec2 kick{0.0f, 0.0f};  // metres to rise (per axis) against the body's gravity
  bool resetVelocity = false;
  bool force = false;
};

struct SetLinearVelocityEvent : eventsystem::Event<SetLinearVelocityEvent> {
  glm::vec2 velocity{0.0f, 0.0f};  // metres per second
};

struct SetAngularVelocityEvent : eventsystem::Event<SetAngularVelocityEvent> {
  float velocity = 0.0f;  // radians per second
};

struct SetObjecPositionEvent : eventsystem::Event<SetObjecPositionEvent> {
  glm::vec2 position{0.0f, 0.0f};  // pixels
};

// --- contacts -----------------------------------------------------------------

struct BeginContactEvent : eventsystem::Event<BeginContactEvent> {
  ContactObject otherObject;
  FixtureID ownFixture = FixtureID::UNUSED;
  FixtureID otherFixture = FixtureID::UNUSED;
  b2Contact* contact = nullptr;
  // The first point where the two touched, in pixels, taken during the step
  // (the contact itself may be gone when the event is handled). A contact
  // with no point of its own (a sensor's) has its manifold computed from the
  // two fixtures then: `manifoldEvaluated`. `hasPoint` is false when even
  // that gave none.
  glm::vec2 point{0.0f, 0.0f};
  bool hasPoint = false;
  bool manifoldEvaluated = false;
};

struct EndContactEvent : eventsystem::Event<EndContactEvent> {
  ContactObject otherObject;
  FixtureID ownFixture = FixtureID::UNUSED;
  FixtureID otherFixture = FixtureID::UNUSED;
  b2Contact* contact = nullptr;
};

struct ContactSide {
  FixtureID fixtureId = FixtureID::UNUSED;
  // Only an identity when the event is handled: the fixture may be gone by
  // then. What handlers need of it is copied beside it.
  b2Fixture* fixture = nullptr;
  bool isSensor = false;
  glm::vec2 linearVelocity{0.0f, 0.0f};  // of the fixture's body at the callback
  float angularVelocity = 0.0f;
};

struct BeginContactDetailEvent : eventsystem::Event<BeginContactDetailEvent> {
  ContactObject otherObject;
  b2Contact* contact = nullptr;
  ContactSide own;
  ContactSide other;
};

struct EndContactDetailEvent : eventsystem::Event<EndContactDetailEvent> {
  ContactObject otherObject;
  b2Contact* contact = nullptr;
  ContactSide own;
  ContactSide other;
};

// --- knock-back and body movement -------------------------------------------

struct ApplyKnockbackEvent : eventsystem::Event<ApplyKnockbackEvent> {
  glm::vec2 knockback{0.0f, 0.0f};  // pixels
};

enum class BodyMovementState : std::int32_t {
  AtRest = 0,
  MovingLeft = 1,
  MovingRight = 2,
  MovingUp = 4,
  MovingDown = 8,
};

struct EnterBodyMovementState : eventsystem::Event<EnterBodyMovementState> {
  BodyMovementState state = BodyMovementState::AtRest;
};

struct LeaveBodyMovementState : eventsystem::Event<LeaveBodyMovementState> {
  BodyMovementState state = BodyMovementState::AtRest;
};

// --- wall sensor ----------------------------------------------------------------

enum class BoxBodySensorSides : std::int32_t { Left = 1, Top = 2, Right = 3, Bottom = 4 };

struct SensorTouchWall : eventsystem::Event<SensorTouchWall> {
  BoxBodySensorSides side = BoxBodySensorSides::Left;
  FixtureID other = FixtureID::UNUSED;
};

struct SensorLeaveWall : eventsystem::Event<SensorLeaveWall> {
  BoxBodySensorSides side = BoxBodySensorSides::Left;
  FixtureID other = FixtureID::UNUSED;
};

}  // namespace vantorq
