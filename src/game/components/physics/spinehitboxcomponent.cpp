/*
 * Polygons pass through three stages, each keyed by bone name: localPolygons holds the points read
 * once from the attachments, bodyPolygons holds them in the current pose, and hitboxes holds the
 * fixtures made from those. The constructor fills the stages in that order. Update then repeats
 * only the pose step and writes the result into the existing shapes. The per-slot settings are
 * keyed by slot name instead, so BuildHitboxes works with both names.
 */
#include "game/components/physics/spinehitboxcomponent.h"

#include <box2d/box2d.h>

#include <algorithm>

#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "common/log/log.h"
#include "common/math/geometry.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/requirecomponent.h"
#include "physics/bodybuilders.h"
#include "physics/bodyuserdata.h"

namespace vantorq {

namespace {
// Slots whose current attachment is a bounding box and that are not ignored.
template <typename F>
void ForEachBoundingBox(spine::Skeleton& skeleton, const std::set<std::string>& ignore, F f) {
  for (spine::Slot& slot : skeleton.slots) {
    if (slot.attachment == nullptr ||
        slot.attachment->type != spine::AttachmentType::kBoundingBox) {
      continue;
    }
    if (ignore.count(slot.data->name) > 0) continue;
    f(slot, static_cast<const spine::BoundingBoxAttachment&>(*slot.attachment));
  }
}

}  // namespace

std::vector<glm::vec2> HitboxPoints(const spine::BoundingBoxAttachment& box) {
  std::vector<glm::vec2> points;
  // The vertices are a flat list of x and y. A trailing single value is dropped: 7 numbers give 3
  // points.
  for (std::size_t i = 0; i + 1 < box.vertices.size(); i += 2) {
    points.emplace_back(box.vertices[i], box.vertices[i + 1]);
  }
  // The empty check comes first, so the winding order is never asked of a box without points.
  if (!points.empty() && GetWindingOrder(points.begin(), points.end()) == WindingOrder::CW) {
    std::reverse(points.begin(), points.end());
  }
  return points;
}

void HitboxInBody(const std::vector<glm::vec2>& local,
                  const rendering::SpineAnimationBoneTransform& bone, std::vector<glm::vec2>& out) {
  // The calls are written in reverse of their effect: a point is scaled, then rotated (radians),
  // then moved. With scaleX 2, a quarter turn and the bone at (0, 64), the point (64, 0) becomes
  // (128, 0), then (0, 128), then (0, 192), and ends at (0, 3) metres.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(bone.x, bone.y, 0.0f));
  m = glm::rotate(m, bone.rotation, glm::vec3(0.0f, 0.0f, 1.0f));
  m = glm::scale(m, glm::vec3(bone.scaleX, bone.scaleY, 1.0f));
  // The caller's vector is reused, so repeating this each frame for the same box needs no new
  // allocation.
  out.resize(local.size());
  for (std::size_t i = 0; i < local.size(); ++i) {
    const glm::vec4 p = m * glm::vec4(local[i].x, local[i].y, 0.0f, 1.0f);
    out[i] = glm::vec2(p.x, p.y) / 64.0f;
  }
}

bool SetHitboxShape(b2PolygonShape& shape, const std::vector<glm::vec2>& points) {
  std::vector<b2Vec2> vertices;
  vertices.reserve(points.size());
  for (const glm::vec2& p : points) vertices.emplace_back(p.x, p.y);
  return physics::SetPolygonShape(shape, vertices.data(), vertices.size());
}

SpineHitboxComponent::SpineHitboxComponent(const ComponentCreationData& data)
    : GameComponent<SpineHitboxComponent>(data) {
  constexpr const char* kSelf = "vantorq::SpineHitboxComponent::SpineHitboxComponent";
  bodyComponent = RequireComponent<PhysicsBodyComponent>(gameObject, kSelf, "PhysicsBodyComponent");
  graphics = RequireComponent<SpineGraphicsComponent>(gameObject, kSelf, "SpineGraphicsComponent");
  defaultFixtureLayer = PropertyGet::as<CollisionLayers>(data, "defaultFixtureLayer");
  defaultFixtureId = PropertyGet::as<FixtureID>(data, "defaultFixtureId");
  perSlotLayer = PropertyGet::as<std::map<std::string, CollisionLayers>>(data, "perSlotLayer");
  perSlotFixtureId = PropertyGet::as<std::map<std::string, FixtureID>>(data, "perSlotFixtureId");
  perSlotIsSensor = PropertyGet::as<std::map<std::string, bool>>(data, "perSlotIsSensor");
  const auto ignored = PropertyGet::as<std::vector<std::string>>(data, "ignoreSlots");
  ignoreSlots.insert(ignored.begin(), ignored.end());
  body = bodyComponent->body;

  spine::Skeleton& skeleton = *graphics->GetAnimationInstance().skeleton;
  // Only boxes attached at this moment get a polygon. A box that first appears on another bone
  // later has no entry in localPolygons, and BuildHitboxes refuses it with a warning.
  ForEachBoundingBox(skeleton, ignoreSlots,
                     [this](spine::Slot& slot, const spine::BoundingBoxAttachment& box) {
                       std::vector<glm::vec2> points = HitboxPoints(box);
                       if (points.empty()) return;
                       const std::string& bone = slot.bone->data->name;
                       localPolygons[bone] = points;
                       // Still in pixels and bone space here; this only creates the entry that
                       // TransformHitboxes overwrites.
                       bodyPolygons[bone] = points;
                     });
  // Must come before BuildHitboxes, which would otherwise make fixtures from the untransformed
  // pixel points.
  TransformHitboxes();
  BuildHitboxes();
}

SpineHitboxComponent::~SpineHitboxComponent() { ClearHitboxes(); }

// Destroying a fixture also frees the shape that the hitbox points to, so the entries are dropped
// right afterwards. The destructor calls this too, so a non-null body must still exist then.
void SpineHitboxComponent::ClearHitboxes() {
  for (auto& [bone, hitbox] : hitboxes) {
    if (body != nullptr && hitbox.fixture != nullptr) body->DestroyFixture(hitbox.fixture);
  }
  hitboxes.clear();
}

// Can be called again, since the old fixtures go first. It takes bodyPolygons as they stand and
// does not refresh the pose.
void SpineHitboxComponent::BuildHitboxes() {
  ClearHitboxes();
  spine::Skeleton& skeleton = *graphics->GetAnimationInstance().skeleton;
  ForEachBoundingBox(
      skeleton, ignoreSlots, [this](spine::Slot& slot, const spine::BoundingBoxAttachment&) {
        const std::string& slotName = slot.data->name;
        const std::string& bone = slot.bone->data->name;
        if (localPolygons.count(bone) == 0) {
          VANTORQ_LOG_WARN("bounding box '" << slotName << "' box at gameobject '"
                                            << gameObject->GetName() << "' was invalid");
          return;
        }
        // One hitbox per bone: a second box on the bone would leave the first
        // fixture unowned.
        if (hitboxes.count(bone) > 0) return;
        // The three settings fall back separately: a slot listed only in perSlotIsSensor still
        // gets the default layer and role. A slot missing from perSlotIsSensor is solid.
        const auto layer = perSlotLayer.find(slotName);
        const auto role = perSlotFixtureId.find(slotName);
        const auto sensor = perSlotIsSensor.find(slotName);
        b2Fixture* fixture = CreateBoundingBoxFixture(
            bone, layer != perSlotLayer.end() ? layer->second : defaultFixtureLayer,
            role != perSlotFixtureId.end() ? role->second : defaultFixtureId,
            sensor != perSlotIsSensor.end() ? sensor->second : false);
        if (fixture != nullptr) {
          // GetShape returns the fixture's own copy of the shape, which Update can edit in place.
          // The cast holds because CreateBoundingBoxFixture only makes polygons. The new entry
          // also starts with refusalReported false.
          hitboxes[bone] = {fixture, static_cast<b2PolygonShape*>(fixture->GetShape())};
        }
      });
}

// Returns null, in most cases with a warning, when no fixture can be made; the bone then has no
// hitbox, and Update passes over it.
b2Fixture* SpineHitboxComponent::CreateBoundingBoxFixture(const std::string& bone,
                                                          CollisionLayers layer, FixtureID role,
                                                          bool sensor) {
  const auto it = bodyPolygons.find(bone);
  if (it == bodyPolygons.end() || body == nullptr) return nullptr;
  const std::vector<glm::vec2>& points = it->second;
  b2PolygonShape shape;
  // Tested on the posed points, so the result depends on the pose at build time. Box2D stores at
  // most b2_maxPolygonVertices corners in a polygon.
  if (!IsConvexPolygon(points) || points.size() > b2_maxPolygonVertices) {
    VANTORQ_LOG_WARN("invalid hitbox specified, polygon not convex");
    return nullptr;
  }
  // Fewer than three points, or a pose without area, cannot be a polygon.
  if (!SetHitboxShape(shape, points)) {
    VANTORQ_LOG_WARN("bounding box on bone '" << bone << "' at gameobject '"
                                              << gameObject->GetName()
                                              << "' has no area, no hitbox made");
    return nullptr;
  }
  b2FixtureDef def;
  // A pointer to a local is enough, because Box2D clones the shape while it creates the fixture.
  def.shape = &shape;
  def.density = 1.0f;
  def.friction = 0.0f;
  def.restitution = 0.0f;
  def.isSensor = sensor;
  physics::SetFixtureRole(def, role);
  def.filter = physics::MakeFilter(layer);
  b2Fixture* fixture = physics::CreateFixtureChecked(body, def);
  if (fixture == nullptr) {
    VANTORQ_LOG_WARN("bounding box on bone '" << bone << "' at gameobject '"
                                              << gameObject->GetName()
                                              << "' leaves the body without a valid mass, no "
                                                 "hitbox made");
  }
  return fixture;
}

// Covers each bone in localPolygons, including those whose fixture was refused. The keys match
// those set in the constructor, so no entries are added here.
void SpineHitboxComponent::TransformHitboxes() {
  const rendering::SpineAnimationInstanceData& instance = graphics->GetAnimationInstance();
  for (const auto& [bone, local] : localPolygons) {
    HitboxInBody(local, instance.GetBoneTransform(bone, false), bodyPolygons[bone]);
  }
}

void SpineHitboxComponent::Update(float) {
  rendering::SpineAnimationInstanceData& instance = graphics->GetAnimationInstance();
  // The skeleton's world transforms come first, because the bounds and the bone transforms read
  // below should reflect the current pose.
  instance.skeleton->UpdateWorldTransform();
  instance.bounds->Update(*instance.skeleton, true);
  TransformHitboxes();
  bool changed = false;
  for (auto& [bone, hitbox] : hitboxes) {
    // A degenerate pose keeps the last good shape instead of aborting in Box2D.
    const bool set = SetHitboxShape(*hitbox.shape, bodyPolygons[bone]);
    // The flag is not reset when a later pose is valid again, so a bone that keeps collapsing and
    // recovering warns once until the hitboxes are rebuilt.
    if (!set && !hitbox.refusalReported) {
      VANTORQ_LOG_WARN("the pose of bone '" << bone << "' at gameobject '" << gameObject->GetName()
                                            << "' gives its hitbox no valid polygon, it keeps "
                                               "its last shape");
      hitbox.refusalReported = true;
    }
    // One accepted shape is enough to wake the body; if each pose was refused, a sleeping body
    // stays asleep.
    changed |= set;
  }
  // A changed shape reaches the broad phase only while the body is awake.
  if (changed && body != nullptr) body->SetAwake(true);
}

}  // namespace vantorq
