#pragma once
// Hitboxes that move with a skeleton: the bounding-box attachments of the
// skeleton's slots become polygon fixtures on the object's body, and every
// frame their shapes are set again from the current pose of their bones.
// Fixtures are made once; a pose that would give a degenerate polygon (a bone
// scaled to 0, collinear points, coordinates out of range) keeps the
// fixture's last good shape, with one warning per bone naming object and bone.

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "game/gameobject/component.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "graphics/systems/spine/spineanimation.h"
#include "physics/collisionlayers.h"
#include "physics/fixtureid.h"

namespace vantorq {

class PhysicsBodyComponent;
class SpineGraphicsComponent;

// The points of a bounding box (pixels, bone space), counter-clockwise.
std::vector<glm::vec2> HitboxPoints(const spine::BoundingBoxAttachment& box);
// The box's points in body space (metres) through the bone's transform.
void HitboxInBody(const std::vector<glm::vec2>& local,
                  const rendering::SpineAnimationBoneTransform& bone, std::vector<glm::vec2>& out);
// The hitbox polygon on the shape; false (shape untouched) for a pose Box2D
// cannot take (physics::SetPolygonShape).
bool SetHitboxShape(b2PolygonShape& shape, const std::vector<glm::vec2>& points);

class SpineHitboxComponent : public GameComponent<SpineHitboxComponent> {
 public:
  explicit SpineHitboxComponent(const ComponentCreationData& data);
  // Destroys its fixtures.
  ~SpineHitboxComponent() override;

  void Update(float dt) override;

  void BuildHitboxes();
  b2Fixture* CreateBoundingBoxFixture(const std::string& bone, CollisionLayers layer,
                                      FixtureID role, bool sensor);
  void TransformHitboxes();
  void ClearHitboxes();

  struct Hitbox {
    b2Fixture* fixture = nullptr;
    b2PolygonShape* shape = nullptr;  // the fixture's own shape
    bool refusalReported = false;     // a pose gave no valid polygon (warned once)
  };

  CollisionLayers defaultFixtureLayer = CollisionLayers::Unused;
  FixtureID defaultFixtureId = FixtureID::UNUSED;
  std::map<std::string, CollisionLayers> perSlotLayer;
  std::map<std::string, FixtureID> perSlotFixtureId;
  std::map<std::string, bool> perSlotIsSensor;
  std::set<std::string> ignoreSlots;
  std::unordered_map<std::string, std::vector<glm::vec2>> localPolygons;  // pixels, bone space
  std::unordered_map<std::string, std::vector<glm::vec2>> bodyPolygons;   // metres, body space
  std::unordered_map<std::string, Hitbox> hitboxes;
  SpineGraphicsComponent* graphics = nullptr;
  PhysicsBodyComponent* bodyComponent = nullptr;
  b2Body* body = nullptr;
};

}  // namespace vantorq
