#pragma once
// The camera: a view (position, size, zoom) and the matrices built from it.
// World positions are in pixels; the view's position is its lower-left corner.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <memory>

namespace vantorq::rendering {

class CameraView {
 public:
  virtual ~CameraView() = default;

  void SetSize(glm::vec2 size) { size_ = size; }
  glm::vec2 GetSize() const { return size_; }
  void SetPosition(glm::vec2 position) { position_ = position; }
  glm::vec2 GetPosition() const { return position_; }
  void SetZoom(float zoom) { zoom_ = zoom; }
  float GetZoom() const { return zoom_; }

  // Per-frame hook of a view.
  virtual void Update(float dt) = 0;

 protected:
  glm::vec2 position_{0.0f, 0.0f};
  glm::vec2 size_{0.0f, 0.0f};
  float zoom_ = 1.0f;
};

// A view whose origin is its position.
class DefaultCameraView : public CameraView {
 public:
  explicit DefaultCameraView(glm::vec2 size) { SetSize(size); }
  void Update(float) override {}
};

class Camera {
 public:
  explicit Camera(std::unique_ptr<CameraView> view);

  // Translation by minus (view position + offset).
  void UpdateViewMatrix();
  // Orthographic projection over the view's size divided by its zoom.
  void UpdateProjection();

  CameraView& GetView() { return *view_; }
  void SetOffset(glm::vec2 offset) { offset_ = offset; }
  glm::vec2 GetOffset() const { return offset_; }
  const glm::mat4& GetViewMatrix() const { return viewMatrix_; }
  const glm::mat4& GetProjection() const { return projection_; }

 private:
  std::unique_ptr<CameraView> view_;
  glm::vec2 offset_{0.0f, 0.0f};
  glm::mat4 viewMatrix_{1.0f};
  glm::mat4 projection_{1.0f};
};

}  // namespace vantorq::rendering
