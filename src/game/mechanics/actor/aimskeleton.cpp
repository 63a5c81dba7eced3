/*
 * Reads from the skeleton the positions and angles that aiming needs, and writes the turned bone
 * back.
 */
#include "game/mechanics/actor/aimskeleton.h"

#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/spine/spineanimation.h"

namespace vantorq::aim {

glm::vec2 BoneWorldPosition(GameObject& object, const spine::Bone& bone) {
  rendering::Transform* transform = object.GetTransform();
  // Must precede the read below, or the position could be that of an earlier transform.
  transform->UpdateWorldTransform();
  return transform->GetWorldPosition() + glm::vec2(bone.worldX, bone.worldY);
}

float ParentRotation(const spine::Bone& bone) {
  return bone.parent != nullptr ? bone.parent->WorldRotationX() : 0.0f;
}

bool IsMirrored(const rendering::SpineAnimationInstanceData& animation) {
  return animation.skeleton->flipX;
}

void TurnBone(rendering::SpineAnimationInstanceData& animation, spine::Bone& bone, float rotation) {
  bone.rotation = rotation;
  // The order matters: the world transforms are derived from the local rotation, and the bounds
  // from those transforms.
  animation.skeleton->UpdateWorldTransform();
  animation.bounds->Update(*animation.skeleton, true);
}

}  // namespace vantorq::aim
