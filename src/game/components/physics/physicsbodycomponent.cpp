/*
 * Owns an object's Box2D body and keeps it in step with the transform. The base class subscribes
 * to the movement events and copies positions one way per frame, from body to transform or the
 * reverse, depending on updateFromGameTransform. The derived constructor reads the properties,
 * picks a builder and sets the body that the base handlers use and the base destructor destroys.
 * Deactivation saves velocity, gravity scale and filters before freezing the body, and activation
 * puts them back. Positions in the body are metres, those in the transform pixels.
 */
#include "game/components/physics/physicsbodycomponent.h"

#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "graphics/scenegraph/transform.h"
#include "physics/bodybuilders.h"
#include "physics/physicsworld.h"

namespace vantorq {

namespace {
constexpr float kBodyPpm = physics::kPixelsPerMetre;
}

// --- PhysicsBodyBaseComponent ---------------------------------------------------

PhysicsBodyBaseComponent::PhysicsBodyBaseComponent(const ComponentCreationData& data)
    : GameComponent<PhysicsBodyBaseComponent>(data), world(&data.core->GetPhysicsWorld()) {
  userData = {gameObject, nullptr, false};
  rendering::Transform* transform = gameObject->GetTransform();
  // Starting from the transform's own place means that Update writes nothing back until the body
  // differs from it.
  lastPosition = transform->GetWorldPosition() / kBodyPpm;
  lastAngle = transform->GetWorldAngle();
  kickTimeout = PropertyGet::as<float>(data, "kickTimeout");
  updateFromGameTransform = PropertyGet::as<bool>(data, "updateFromGameTransform");
  // Starts as already elapsed, so the first kick isn't held up by the timeout.
  timeSinceKick = kickTimeout;
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &PhysicsBodyBaseComponent::OnApplyImpulse));
  connections.push_back(queue.Connect(this, &PhysicsBodyBaseComponent::OnApplyKick));
  connections.push_back(queue.Connect(this, &PhysicsBodyBaseComponent::OnSetLinearVelocity));
  connections.push_back(queue.Connect(this, &PhysicsBodyBaseComponent::OnSetAngularVelocity));
  connections.push_back(queue.Connect(this, &PhysicsBodyBaseComponent::OnSetPosition));
}

PhysicsBodyBaseComponent::~PhysicsBodyBaseComponent() {
  // Also runs when the derived constructor throws, in which case there may be no body yet.
  if (body != nullptr) world->DestroyBody(body);
  body = nullptr;
}

void PhysicsBodyBaseComponent::Update(float dt) {
  // Counted before the checks below, so the kick timeout also runs down without a body or when the
  // transform leads.
  timeSinceKick += dt;
  if (body == nullptr) return;
  rendering::Transform* transform = gameObject->GetTransform();
  if (updateFromGameTransform) {
    const glm::vec2 position = transform->GetWorldPosition() / kBodyPpm;
    // The transform leads here: its place and angle overwrite the body's each frame, and nothing
    // is copied back.
    body->SetTransform(b2Vec2(position.x, position.y), transform->GetWorldAngle());
    return;
  }
  const b2Vec2 position = body->GetPosition();
  const b2Rot& rotation = body->GetTransform().q;
  // Taken from sine and cosine, so the angle lies between -pi and pi however often the body has
  // turned.
  const float angle = std::atan2(rotation.s, rotation.c);
  // An unmoved body leaves the transform alone, which spares needless writes. The comparison is
  // exact, so even the smallest movement is copied.
  if (position.x == lastPosition.x && position.y == lastPosition.y && angle == lastAngle) return;
  transform->SetPosition(glm::vec2(position.x, position.y) * kBodyPpm);
  transform->SetAngle(angle);
  lastPosition = {position.x, position.y};
  lastAngle = angle;
}

void PhysicsBodyBaseComponent::OnApplyImpulse(const ApplyImpulseEvent& event) {
  if (body == nullptr || body->GetType() != b2_dynamicBody) return;
  // Without the wake flag a sleeping body ignores the impulse altogether.
  if (event.wake && !body->IsAwake()) body->SetAwake(true);
  if (!body->IsAwake()) return;
  // The offset is in metres from the centre of mass, along the world axes; an impulse off the
  // centre can also make the body spin.
  const b2Vec2 point = body->GetWorldCenter() + b2Vec2(event.offset.x, event.offset.y);
  body->ApplyLinearImpulse(b2Vec2(event.impulse.x, event.impulse.y), point, false);
}

void PhysicsBodyBaseComponent::OnApplyKick(const ApplyPhysicsKickEvent& event) {
  if (body == nullptr) return;
  // A timeout of -1 refuses every kick that isn't forced. It needs its own test because the timer
  // starts at -1 too and would pass the comparison. A forced kick skips both tests.
  if (!event.force && (kickTimeout > timeSinceKick || kickTimeout == -1.0f)) return;
  // The timer restarts and the velocity may be reset before the dynamic-body check, so a kinematic
  // body can be stopped by a kick although it gets no impulse.
  timeSinceKick = 0.0f;
  if (event.resetVelocity && body->GetType() != b2_staticBody) {
    body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
  }
  // A kick is given as a height in metres, turned into launch speed by v = sqrt(2 * g * h). With
  // gravity -10 and scale 1, k is 20, so a kick of 5 upwards starts at sqrt(100) = 10 metres per
  // second. The sideways part uses the same formula, and a gravity scale of 0 makes every kick 0.
  const float k = world->GetWorld().GetGravity().y * -2.0f * body->GetGravityScale();
  auto speed = [k](float d) {
    // The root is taken of the absolute value and the sign put back afterwards, so -5 gives -10
    // rather than NaN.
    const float v = std::sqrt(std::fabs(k * d));
    return d > 0.0f ? v : (d < 0.0f ? -v : 0.0f);
  };
  if (body->GetType() != b2_dynamicBody) return;
  body->SetAwake(true);
  const b2Vec2 velocity(speed(event.kick.x), speed(event.kick.y));
  // Multiplying by the mass makes the change in speed the same for light and heavy bodies. It adds
  // to the present velocity unless that was reset above.
  body->ApplyLinearImpulse(body->GetMass() * velocity, body->GetWorldCenter(), true);
}

void PhysicsBodyBaseComponent::OnSetLinearVelocity(const SetLinearVelocityEvent& event) {
  if (body == nullptr || body->GetType() == b2_staticBody) return;
  // A zero velocity stops the body without waking it.
  if (event.velocity.x != 0.0f || event.velocity.y != 0.0f) body->SetAwake(true);
  body->SetLinearVelocity(b2Vec2(event.velocity.x, event.velocity.y));
}

void PhysicsBodyBaseComponent::OnSetAngularVelocity(const SetAngularVelocityEvent& event) {
  if (body == nullptr || body->GetType() == b2_staticBody) return;
  if (event.velocity != 0.0f) body->SetAwake(true);
  body->SetAngularVelocity(event.velocity);
}

void PhysicsBodyBaseComponent::OnSetPosition(const SetObjecPositionEvent& event) {
  // The event's position is in pixels. The transform is set at once as well, so readers needn't
  // wait for the next Update, and an object without a body still moves.
  if (body != nullptr) {
    body->SetTransform(b2Vec2(event.position.x / kBodyPpm, event.position.y / kBodyPpm),
                       body->GetAngle());
  }
  gameObject->GetTransform()->SetPosition(event.position);
}

// --- PhysicsBodyComponent -------------------------------------------------------

PhysicsBodyComponent::PhysicsBodyComponent(const ComponentCreationData& data)
    : PhysicsBodyBaseComponent(data),
      ClassIdOverwriteBase<PhysicsBodyComponent, PhysicsBodyBaseComponent>(this) {
  using physics::PhysicsBodyCreatorType;
  const auto type = PropertyGet::as<PhysicsBodyCreatorType>(data, "type");
  physics::PhysicsBodySetupData setup;
  setup.shapeData = PropertyGet::as<std::vector<glm::vec2>>(data, "shapeData");
  setup.radius = PropertyGet::as<float>(data, "radius");
  setup.fixture = PropertyGet::as<FixtureID>(data, "fixture");
  setup.collisionLayer = PropertyGet::as<CollisionLayers>(data, "collisionLayer");
  setup.asSensor = PropertyGet::as<bool>(data, "asSensor");
  setup.sensorFixture = PropertyGet::as<FixtureID>(data, "sensorFixture");
  setup.sensorCollisionLayer = PropertyGet::as<CollisionLayers>(data, "sensorCollisionLayer");
  setup.bodyType = PropertyGet::as<b2BodyType>(data, "bodyType");
  setup.allowSleep = PropertyGet::as<bool>(data, "allowSleep");
  setup.gravityScale = PropertyGet::as<float>(data, "gravityScale");
  setup.linearDamping = PropertyGet::as<float>(data, "linearDamping");
  setup.angularDamping = PropertyGet::as<float>(data, "angularDamping");
  setup.fixedRotation = PropertyGet::as<bool>(data, "fixedRotation");
  setup.bullet = PropertyGet::as<bool>(data, "bullet");
  setup.restitution = PropertyGet::as<float>(data, "restitution");
  setup.density = PropertyGet::as<float>(data, "density");
  setup.friction = PropertyGet::as<float>(data, "friction");
  const float setGravity = PropertyGet::as<float>(data, "setGravity");
  // A non-zero setGravity replaces the gravityScale property: -20 against a configured gravity of
  // 10 gives a scale of 2. Zero means not set, so a weightless body needs gravityScale 0 instead.
  if (setGravity != 0.0f) {
    setup.gravityScale = -(setGravity / config::GetValue("game.cvar.gravity").as<float>());
  }

  rendering::Transform* transform = gameObject->GetTransform();
  setup.position = transform->GetWorldPosition();
  // A body with fixed rotation starts at angle 0, whatever the transform's angle is.
  setup.angle = setup.fixedRotation ? 0.0f : transform->GetWorldAngle();
  // The object's own shape replaces the shapeData property. Without a shape the list is empty, and
  // the validation below gets to judge it.
  if (type == PhysicsBodyCreatorType::ByObjectShape) {
    setup.shapeData = data.shape != nullptr ? data.shape->points : std::vector<glm::vec2>{};
  }
  // The address of a member goes into the setup, so the component must stay in one place in memory
  // while anything uses that pointer.
  setup.userData = &userData;
  savedGravityScale = setup.gravityScale;

  physics::detail::ValidateCreationData(setup);
  physics::PhysicsWorld& w = *world;
  // The actor and enemy builders get fixed fixture ids and collision layers from here.
  // ByObjectShape shares the polygon builder because its points have already been put into
  // shapeData.
  switch (type) {
    case PhysicsBodyCreatorType::Empty:
      body = physics::detail::CreateBody(w, setup);
      break;
    case PhysicsBodyCreatorType::Actor:
      physics::detail::BuildBodyWithSensors(w, &body, setup, FixtureID::ACTOR,
                                            CollisionLayers::Actor, CollisionLayers::ActorSensor);
      break;
    case PhysicsBodyCreatorType::Enemy:
      physics::detail::BuildBodyWithSensors(w, &body, setup, FixtureID::NPC, CollisionLayers::Npc,
                                            CollisionLayers::NpcSensor);
      break;
    case PhysicsBodyCreatorType::PolygonBody:
    case PhysicsBodyCreatorType::ByObjectShape:
      physics::detail::BuildPolygonBody(w, &body, setup);
      break;
    case PhysicsBodyCreatorType::CircleBody:
      physics::detail::BuildCircleBody(w, &body, setup);
      break;
    case PhysicsBodyCreatorType::Actor2:
      physics::detail::BuildBodyWithSensors2(w, &body, setup, FixtureID::ACTOR,
                                             CollisionLayers::Actor, CollisionLayers::ActorSensor);
      break;
  }
  if (body == nullptr) {
    VANTORQ_THROW("unable to create physics body for 'PhysicsBodyComponent' in '"
                  << gameObject->GetName() << "'");
  }
}

PhysicsBodyComponent::~PhysicsBodyComponent() { savedFilters.clear(); }

void PhysicsBodyComponent::OnDeactivate() {
  // A second deactivation must not save the frozen state over the real one.
  if (deactivated || body == nullptr) return;
  // Saved before anything is changed: the lines below set the velocities to zero, and Box2D also
  // clears them when a body is put to sleep.
  const b2Vec2 velocity = body->GetLinearVelocity();
  savedLinearVelocity = {velocity.x, velocity.y};
  savedAngularVelocity = body->GetAngularVelocity();
  savedGravityScale = body->GetGravityScale();
  if (body->GetType() != b2_staticBody) {
    body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    body->SetAngularVelocity(0.0f);
  }
  body->SetGravityScale(0.0f);
  // Only the fixtures the body has now: a freed fixture's address may come back
  // for a new one, which must not get the old filter.
  savedFilters.clear();
  for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
    savedFilters[fixture] = fixture->GetFilterData();
    b2Filter frozen = fixture->GetFilterData();
    // By Box2D's default rule both masks must accept the other side, so an empty mask refuses
    // contacts, unless a shared non-zero group index decides first. The category bits stay as they
    // were.
    frozen.maskBits = 0;
    fixture->SetFilterData(frozen);
  }
  body->SetAwake(false);
  deactivated = true;
}

void PhysicsBodyComponent::OnActivate() {
  // Without an earlier deactivation there is nothing to restore, and the saved defaults would
  // overwrite the live state.
  if (!deactivated || body == nullptr) return;
  body->SetGravityScale(savedGravityScale);
  if (body->GetType() != b2_staticBody) {
    body->SetLinearVelocity(b2Vec2(savedLinearVelocity.x, savedLinearVelocity.y));
    body->SetAngularVelocity(savedAngularVelocity);
  }
  // Done whatever the state before the freeze was, so a body that was asleep then also wakes.
  body->SetAwake(true);
  for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
    const auto it = savedFilters.find(fixture);
    // A fixture added while the body was frozen has no saved entry and keeps the filter it has.
    if (it != savedFilters.end()) fixture->SetFilterData(it->second);
  }
  deactivated = false;
}

}  // namespace vantorq
