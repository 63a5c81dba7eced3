#pragma once
// What both aiming components do with the skeleton.

#include <glm/vec2.hpp>

namespace vantorq {
class GameObject;
namespace rendering {
class SpineAnimationInstanceData;
}
namespace spine {
struct Bone;
}
}  // namespace vantorq

namespace vantorq::aim {

// The object's world position (its transform brought up to date) plus the
// bone's world x and y.
glm::vec2 BoneWorldPosition(GameObject& object, const spine::Bone& bone);
// The parent bone's world rotation about x in degrees, 0 without a parent.
float ParentRotation(const spine::Bone& bone);
// Whether the skeleton is mirrored horizontally (the robot faces left).
bool IsMirrored(const rendering::SpineAnimationInstanceData& animation);
// Sets the bone's local rotation, then brings the skeleton's world transforms
// and bounds up to date, so that hitboxes and bone followers see the new arm
// in the same frame.
void TurnBone(rendering::SpineAnimationInstanceData& animation, spine::Bone& bone, float rotation);

}  // namespace vantorq::aim
