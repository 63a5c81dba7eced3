#include "graphics/scenegraph/camera.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

namespace vantorq::rendering {

namespace {
// Through a 32-bit integer, dropping the fraction. Values an int32 cannot hold
// (NaN included) are kept as they are instead of overflowing the conversion.
float TruncateComponent(float value) {
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  if (!(std::fabs(value) <= kLimit)) return value;
  return static_cast<float>(static_cast<std::int32_t>(value));
}

glm::mat4 Ortho(glm::vec2 size) { return glm::ortho(0.0f, size.x, 0.0f, size.y, -1.0f, 1.0f); }
}  // namespace

glm::vec2 PixelPerfectCenteredCameraView::Truncate(glm::vec2 value) {
  return {TruncateComponent(value.x), TruncateComponent(value.y)};
}

Camera::Camera(std::unique_ptr<CameraView> view) : view(std::move(view)) {
  UpdateViewMatrix();
  UpdateProjection();
}

void Camera::Move(glm::vec2 delta) {
  view->SetPosition(view->GetPosition() + delta);
  UpdateViewMatrix();
}

glm::vec4 Camera::GetViewRect() const {
  const glm::vec2 origin = view->GetScaledOrigin() + offset;
  const glm::vec2 size = view->GetScaledSize();
  return {origin.x, origin.y, size.x, size.y};
}

void Camera::SetView(std::unique_ptr<CameraView> newView) {
  if (newView.get() == view.get()) {
    (void)newView.release();  // it is ours already
    return;
  }
  view = std::move(newView);
  UpdateViewMatrix();
  UpdateProjection();
}

void Camera::UpdateViewMatrix() {
  const glm::vec2 eye = view->GetScaledOrigin() + offset;
  viewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(-eye.x, -eye.y, -0.0f));
}

void Camera::UpdateProjection() {
  projection = Ortho(view->GetScaledSize());
  screenProjection = Ortho(view->GetSize());
}

}  // namespace vantorq::rendering
