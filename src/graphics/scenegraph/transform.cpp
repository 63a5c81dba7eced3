/*
 * Computes local and world placement lazily behind two flags. A setter marks its own local matrix
 * stale and, through MarkDirty, the world values of the whole subtree; the world getters then call
 * UpdateWorldTransform, which brings a stale parent up to date before using it. A fresh transform
 * under a stale parent would go on returning old values, so a change to a local value has to reach
 * every descendant.
 */
#include "graphics/scenegraph/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace vantorq::rendering {

Transform::Transform(glm::vec2 position, float angle, glm::vec2 scale)
    : position_(position), angle_(angle), scale_(scale) {}

Transform::~Transform() = default;

Transform* Transform::CreateChild() {
  auto child = std::make_unique<Transform>();
  child->localDirty_ = false;  // identity already
  // The world flag stays set, so the parent's placement is picked up at the first read.
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

Transform* Transform::CreateChild(glm::vec2 position, float angle) {
  auto child = std::make_unique<Transform>(position, angle);
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

std::unique_ptr<Transform> Transform::RemoveChild(Transform* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<Transform> removed = std::move(*it);
  children_.erase(it);
  removed->parent_ = nullptr;
  return removed;
}

void Transform::SetPosition(glm::vec2 position) {
  position_ = position;
  localDirty_ = true;
  MarkDirty();
}

void Transform::SetAngle(float angle) {
  angle_ = angle;
  localDirty_ = true;
  MarkDirty();
}

void Transform::SetScale(glm::vec2 scale) {
  scale_ = scale;
  localDirty_ = true;
  MarkDirty();
}

void Transform::SetFlip(glm::vec2 flip) {
  flip_ = flip;
  localDirty_ = true;
  MarkDirty();
}

void Transform::MarkDirty() {
  worldDirty_ = true;
  // The local matrices below stay valid, since they do not depend on the parent.
  for (auto& child : children_) child->MarkDirty();
}

const glm::mat4& Transform::GetLocalMatrix() {
  if (localDirty_) {
    // Points are scaled first, then rotated, then moved: with scale (2, 1), a quarter turn and
    // position (10, 0), the point (1, 0) goes to (2, 0), (0, 2) and (10, 2).
    glm::mat4 local = glm::translate(glm::mat4(1.0f), glm::vec3(position_, 0.0f));
    local = glm::rotate(local, angle_, glm::vec3(0.0f, 0.0f, 1.0f));
    localMatrix_ = glm::scale(local, glm::vec3(scale_, 1.0f));
    localDirty_ = false;
  }
  return localMatrix_;
}

void Transform::UpdateWorldTransform() {
  if (parent_ != nullptr) {
    if (parent_->worldDirty_) parent_->UpdateWorldTransform();
    // The parent's matrix stands on the left, so the child's placement turns with it: under an
    // unscaled root at (100, 0) with a quarter turn, a child at (10, 0) lands at (100, 10).
    worldMatrix_ = parent_->worldMatrix_ * GetLocalMatrix();
    worldDirty_ = false;
    worldPosition_ = glm::vec2(worldMatrix_ * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    worldAngle_ = parent_->worldAngle_ + angle_;
    worldScale_ = scale_ * parent_->worldScale_;
    worldFlip_ = flip_ * parent_->worldFlip_;
  } else {
    worldMatrix_ = GetLocalMatrix();
    worldPosition_ = position_;
    worldAngle_ = angle_;
    worldScale_ = scale_;
    worldFlip_ = flip_;
    worldDirty_ = false;
  }
}

void Transform::SetFromWorldTransform(Transform& other) {
  if (other.worldDirty_) other.UpdateWorldTransform();
  SetPosition(other.worldPosition_);
  SetAngle(other.worldAngle_);
  SetFlip(other.worldFlip_);
  // The scale stays this transform's own: until the next setter the local
  // matrix carries the other's whole world matrix, scale included; that
  // setter rebuilds it from position, angle and the own scale.
  localMatrix_ = other.worldMatrix_;
  // The setters above marked the local matrix stale; without this reset GetLocalMatrix would
  // rebuild it and discard the copy.
  localDirty_ = false;
  UpdateWorldTransform();
}

glm::vec2 Transform::GetWorldPosition() {
  if (worldDirty_) UpdateWorldTransform();
  return worldPosition_;
}

float Transform::GetWorldAngle() {
  if (worldDirty_) UpdateWorldTransform();
  return worldAngle_;
}

// The reference is to the cached member, so a later update changes the matrix the caller sees.
const glm::mat4& Transform::GetWorldMatrix() {
  if (worldDirty_) UpdateWorldTransform();
  return worldMatrix_;
}

glm::vec2 Transform::GetWorldScale() {
  if (worldDirty_) UpdateWorldTransform();
  return worldScale_;
}

glm::vec2 Transform::GetWorldFlip() {
  if (worldDirty_) UpdateWorldTransform();
  return worldFlip_;
}

}  // namespace vantorq::rendering

namespace vantorq {

AABB TransformAABBToWorld(const AABB& box, rendering::Transform& transform) {
  if (transform.IsDirty()) transform.UpdateWorldTransform();
  return TransformAABB(box, transform.GetWorldMatrix());
}

}  // namespace vantorq
