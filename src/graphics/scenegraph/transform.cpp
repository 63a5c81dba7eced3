#include "graphics/scenegraph/transform.h"

#include <glm/gtc/matrix_transform.hpp>

namespace vantorq::rendering {

void Transform::SetParent(Transform* parent) {
  parent_ = parent;
  dirty_ = true;
}

void Transform::SetPosition(const glm::vec2& position) {
  position_ = position;
  dirty_ = true;
}

void Transform::SetAngle(float radians) {
  angle_ = radians;
  dirty_ = true;
}

void Transform::SetScale(const glm::vec2& scale) {
  scale_ = scale;
  dirty_ = true;
}

void Transform::SetFlip(const glm::vec2& flip) {
  flip_ = flip;
  dirty_ = true;
}

void Transform::UpdateWorldTransform() {
  if (!dirty_) return;
  glm::mat4 local = glm::translate(glm::mat4(1.0f), glm::vec3(position_, 0.0f));
  local = glm::rotate(local, angle_, glm::vec3(0.0f, 0.0f, 1.0f));
  local = glm::scale(local, glm::vec3(scale_ * flip_, 1.0f));
  if (parent_ != nullptr) {
    if (parent_->IsDirty()) parent_->UpdateWorldTransform();
    worldMatrix_ = parent_->worldMatrix_ * local;
    worldAngle_ = parent_->worldAngle_ + angle_;
    worldScale_ = parent_->worldScale_ * scale_;
    worldFlip_ = parent_->worldFlip_ * flip_;
  } else {
    worldMatrix_ = local;
    worldAngle_ = angle_;
    worldScale_ = scale_;
    worldFlip_ = flip_;
  }
  worldPosition_ = glm::vec2(worldMatrix_[3]);
  dirty_ = false;
}

}  // namespace vantorq::rendering
