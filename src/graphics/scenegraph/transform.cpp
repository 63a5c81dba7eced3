#include "graphics/scenegraph/transform.h"

#include <glm/gtc/matrix_transform.hpp>

namespace vantorq::rendering {

glm::mat4 Transform::GetLocalMatrix() const {
  glm::mat4 local = glm::translate(glm::mat4(1.0f), glm::vec3(position_, 0.0f));
  local = glm::rotate(local, angle_, glm::vec3(0.0f, 0.0f, 1.0f));
  const glm::vec2 scale{flipX_ ? -scale_.x : scale_.x, flipY_ ? -scale_.y : scale_.y};
  return glm::scale(local, glm::vec3(scale, 1.0f));
}

void Transform::UpdateWorldTransform() {
  if (!dirty_) return;
  if (parent_ != nullptr && parent_->IsDirty()) parent_->UpdateWorldTransform();
  const glm::mat4 local = GetLocalMatrix();
  if (parent_ != nullptr) {
    worldMatrix_ = parent_->worldMatrix_ * local;
    worldAngle_ = parent_->worldAngle_ + angle_;
    worldScale_ = parent_->worldScale_ * scale_;
    worldFlipX_ = parent_->worldFlipX_ != flipX_;
    worldFlipY_ = parent_->worldFlipY_ != flipY_;
  } else {
    worldMatrix_ = local;
    worldAngle_ = angle_;
    worldScale_ = scale_;
    worldFlipX_ = flipX_;
    worldFlipY_ = flipY_;
  }
  worldPosition_ = glm::vec2(worldMatrix_[3]);
  dirty_ = false;
}

}  // namespace vantorq::rendering
