#pragma once
// Position, rotation, scale and flips of a scene node relative to its parent,
// with the world data cached until the transform is marked dirty.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace vantorq::rendering {

class Transform {
 public:
  Transform() = default;
  explicit Transform(Transform* parent) : parent_(parent) {}

  void SetParent(Transform* parent) {
    parent_ = parent;
    dirty_ = true;
  }
  void SetPosition(glm::vec2 position) {
    position_ = position;
    dirty_ = true;
  }
  void SetAngle(float radians) {
    angle_ = radians;
    dirty_ = true;
  }
  void SetScale(glm::vec2 scale) {
    scale_ = scale;
    dirty_ = true;
  }
  void SetFlip(bool x, bool y) {
    flipX_ = x;
    flipY_ = y;
    dirty_ = true;
  }
  void MarkDirty() { dirty_ = true; }
  bool IsDirty() const { return dirty_; }

  glm::mat4 GetLocalMatrix() const;

  // Recomputes the world data when dirty (the parent's first when that is
  // dirty too) and clears the mark.
  void UpdateWorldTransform();

  const glm::mat4& GetWorldMatrix() const { return worldMatrix_; }
  glm::vec2 GetWorldPosition() const { return worldPosition_; }
  float GetWorldAngle() const { return worldAngle_; }
  glm::vec2 GetWorldScale() const { return worldScale_; }
  bool GetWorldFlipX() const { return worldFlipX_; }
  bool GetWorldFlipY() const { return worldFlipY_; }

 private:
  Transform* parent_ = nullptr;
  glm::vec2 position_{0.0f, 0.0f};
  float angle_ = 0.0f;
  glm::vec2 scale_{1.0f, 1.0f};
  bool flipX_ = false;
  bool flipY_ = false;
  bool dirty_ = true;

  glm::mat4 worldMatrix_{1.0f};
  glm::vec2 worldPosition_{0.0f, 0.0f};
  float worldAngle_ = 0.0f;
  glm::vec2 worldScale_{1.0f, 1.0f};
  bool worldFlipX_ = false;
  bool worldFlipY_ = false;
};

}  // namespace vantorq::rendering
