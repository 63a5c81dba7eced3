// Skeleton files ship with the game and modders edit them: every bounding box
// becomes a hitbox polygon on its object's body, set again at each frame from
// the bone's pose. Whatever the skeleton and its animations, each hitbox takes
// a shape Box2D accepts or keeps its last one (Box2D's assertions would end
// the process), the body keeps a valid mass, and the world steps. The first
// byte picks the body (bit 0: dynamic, bit 1: it rotates); the rest is the
// skeleton's JSON.
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/components/physics/spinehitboxcomponent.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "graphics/systems/spine/spineanimation.h"
#include "physics/bodybuilders.h"

using namespace vantorq;

namespace {
struct Hitbox {
  spine::Slot* slot;
  std::vector<glm::vec2> local;  // pixels, bone space
  b2Fixture* fixture;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    logging::RemoveAllOutputs();
    return true;
  }();
  (void)quiet;
  static const auto atlas =
      spine::Atlas::Read("page p.png 64 64\nregion a 0 0 16 16\n", "p.atlas", "", {});
  if (size == 0) return 0;
  std::unique_ptr<spine::SkeletonData> skeletonData;
  try {
    skeletonData = spine::SkeletonData::Read(
        std::string(reinterpret_cast<const char*>(data) + 1, size - 1), "f.json", *atlas);
  } catch (const RuntimeError&) {
    return 0;
  }
  spine::Skeleton skeleton(*skeletonData);
  skeleton.UpdateWorldTransform();

  b2World world(b2Vec2(0.0f, -10.0f));
  b2BodyDef def;
  def.type = (data[0] & 1) != 0 ? b2_dynamicBody : b2_kinematicBody;
  def.fixedRotation = (data[0] & 2) == 0;
  b2Body* body = world.CreateBody(&def);

  // The hitboxes as the component makes them: one per bone.
  std::vector<Hitbox> hitboxes;
  std::vector<glm::vec2> inBody;
  for (spine::Slot& slot : skeleton.slots) {
    if (slot.attachment == nullptr ||
        slot.attachment->type != spine::AttachmentType::kBoundingBox) {
      continue;
    }
    std::vector<glm::vec2> local =
        HitboxPoints(static_cast<const spine::BoundingBoxAttachment&>(*slot.attachment));
    if (local.empty() || local.size() > b2_maxPolygonVertices) continue;
    HitboxInBody(local, rendering::BoneTransformOf(*slot.bone, false), inBody);
    b2PolygonShape shape;
    if (!SetHitboxShape(shape, inBody)) continue;
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.density = 1.0f;
    if (b2Fixture* made = physics::CreateFixtureChecked(body, fixture)) {
      hitboxes.push_back({&slot, std::move(local), made});
    }
  }

  // Every animation moves the bones; the hitboxes follow each frame.
  spine::AnimationStateData stateData(*skeletonData);
  spine::AnimationState state(stateData);
  for (const auto& animation : skeletonData->animations) {
    state.SetAnimation(0, animation.get(), true);
    for (float dt : {0.0f, 0.05f, 0.3f, 2.0f}) {
      state.Update(dt);
      state.Apply(skeleton);
      skeleton.UpdateWorldTransform();
      for (Hitbox& hitbox : hitboxes) {
        HitboxInBody(hitbox.local, rendering::BoneTransformOf(*hitbox.slot->bone, false), inBody);
        SetHitboxShape(*static_cast<b2PolygonShape*>(hitbox.fixture->GetShape()), inBody);
      }
      body->SetAwake(true);
      world.Step(1.0f / 60.0f, 8, 3);
    }
  }
  return 0;
}
