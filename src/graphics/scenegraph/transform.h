#pragma once
// A scene node's placement: local position, angle, scale and flip, and the
// cached world data derived from the parent's. Setters mark the transform dirty;
// UpdateWorldTransform recomputes the cache.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace vantorq::rendering {

class Transform {
 public:
  explicit Transform(Transform* parent = nullptr) : parent_(parent) {}

  void SetParent(Transform* parent);
  void SetPosition(const glm::vec2& position);
  void SetAngle(float radians);
  void SetScale(const glm::vec2& scale);
  // Flip factors of 1 or -1 per axis.
  void SetFlip(const glm::vec2& flip);

  const glm::vec2& GetPosition() const { return position_; }
  float GetAngle() const { return angle_; }
  const glm::vec2& GetScale() const { return scale_; }
  const glm::vec2& GetFlip() const { return flip_; }

  bool IsDirty() const { return dirty_; }
  // Recomputes the world data when dirty (the parent's first when that is dirty).
  void UpdateWorldTransform();

  // The cached world data; valid after UpdateWorldTransform.
  const glm::mat4& GetWorldMatrix() const { return worldMatrix_; }
  const glm::vec2& GetWorldPosition() const { return worldPosition_; }
  float GetWorldAngle() const { return worldAngle_; }
  const glm::vec2& GetWorldScale() const { return worldScale_; }
  const glm::vec2& GetWorldFlip() const { return worldFlip_; }

 private:
  Transform* parent_;  // not owned
  glm::vec2 position_{0.0f};
  float angle_ = 0.0f;
  glm::vec2 scale_{1.0f};
  glm::vec2 flip_{1.0f};
  bool dirty_ = true;

  glm::mat4 worldMatrix_{1.0f};
  glm::vec2 worldPosition_{0.0f};
  float worldAngle_ = 0.0f;
  glm::vec2 worldScale_{1.0f};
  glm::vec2 worldFlip_{1.0f};
};

}  // namespace vantorq::rendering
