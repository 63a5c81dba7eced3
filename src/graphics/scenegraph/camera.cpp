#include "graphics/scenegraph/camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace vantorq::rendering {

Camera::Camera(std::unique_ptr<CameraView> view) : view_(std::move(view)) {
  UpdateViewMatrix();
  UpdateProjection();
}

void Camera::UpdateViewMatrix() {
  const glm::vec2 eye = view_->GetPosition() + offset_;
  viewMatrix_ = glm::translate(glm::mat4(1.0f), glm::vec3(-eye, 0.0f));
}

void Camera::UpdateProjection() {
  const float zoom = view_->GetZoom() > 0.0f ? view_->GetZoom() : 1.0f;
  const glm::vec2 size = view_->GetSize() / zoom;
  projection_ = glm::ortho(0.0f, size.x, 0.0f, size.y, -1.0f, 1.0f);
}

}  // namespace vantorq::rendering
