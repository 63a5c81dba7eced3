#pragma once
// Where a thing is: local position, rotation, scale and flip relative to a
// parent transform, with the local matrix and the world values computed lazily.
// A parent owns its children. World units are pixels, y up; angles are radians,
// counter-clockwise. Flip is carried along the chain but never enters a matrix.

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "common/math/geometry.h"

namespace vantorq::rendering {

class Transform {
 public:
  explicit Transform(glm::vec2 position = {0.0f, 0.0f}, float angle = 0.0f,
                     glm::vec2 scale = {1.0f, 1.0f});
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  // An identity child whose local matrix is already up to date.
  Transform* CreateChild();
  // A child at the given place; its local matrix is computed on first use.
  Transform* CreateChild(glm::vec2 position, float angle);
  // Hands the child over to the caller; null when it is not a child of this one.
  std::unique_ptr<Transform> RemoveChild(Transform* child);

  void SetPosition(glm::vec2 position);
  void SetAngle(float angle);
  void SetScale(glm::vec2 scale);
  void SetFlip(glm::vec2 flip);
  // Marks this transform and every descendant for recomputing its world values.
  void MarkDirty();

  // Copies the other transform's world placement into this one's local values
  // (see the .cpp for what is copied).
  void SetFromWorldTransform(Transform& other);

  glm::vec2 GetPosition() const { return position_; }
  float GetAngle() const { return angle_; }
  glm::vec2 GetScale() const { return scale_; }
  glm::vec2 GetFlip() const { return flip_; }
  const glm::mat4& GetLocalMatrix();

  void UpdateWorldTransform();
  bool IsDirty() const { return worldDirty_; }
  glm::vec2 GetWorldPosition();
  float GetWorldAngle();
  const glm::mat4& GetWorldMatrix();
  glm::vec2 GetWorldScale();
  glm::vec2 GetWorldFlip();

  Transform* GetParent() const { return parent_; }
  const std::vector<std::unique_ptr<Transform>>& GetChildren() const { return children_; }

 private:
  glm::vec2 position_;
  float angle_;
  glm::vec2 scale_;
  glm::vec2 flip_{1.0f, 1.0f};
  bool localDirty_ = true;
  glm::mat4 localMatrix_{1.0f};
  glm::vec2 worldPosition_{0.0f, 0.0f};
  float worldAngle_ = 0.0f;
  glm::vec2 worldScale_{1.0f, 1.0f};
  glm::vec2 worldFlip_{1.0f, 1.0f};
  bool worldDirty_ = true;
  glm::mat4 worldMatrix_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<std::unique_ptr<Transform>> children_;
};

}  // namespace vantorq::rendering

namespace vantorq {

// TransformAABB with the transform's world matrix, brought up to date first.
AABB TransformAABBToWorld(const AABB& box, rendering::Transform& transform);

}  // namespace vantorq
