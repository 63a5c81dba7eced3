#pragma once
// The camera: an exchangeable view (position, size, zoom) and the matrices
// built from it. World positions are pixels, y up. Writers of the view or the
// offset call the update operations their change needs themselves: position
// or offset -> UpdateViewMatrix; zoom or size -> both.

#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace vantorq::rendering {

class CameraView {
 public:
  virtual ~CameraView() = default;
  virtual glm::vec2 GetPosition() const = 0;
  virtual glm::vec2 GetSize() const = 0;
  // Lower-left corner of the unzoomed view rectangle.
  virtual glm::vec2 GetOrigin() const = 0;
  virtual float GetZoom() const = 0;
  virtual void SetPosition(glm::vec2 position) = 0;
  virtual void SetSize(glm::vec2 size) = 0;
  virtual void SetZoom(float zoom) = 0;
  // The visible world size: size / zoom.
  virtual glm::vec2 GetScaledSize() const = 0;
  // Lower-left corner of the visible world rectangle.
  virtual glm::vec2 GetScaledOrigin() const = 0;
  // Neither includes the camera's offset.
  virtual glm::vec2 ScreenToViewOffset(glm::vec2 point) const = 0;
  virtual glm::vec2 ScreenToWorld(glm::vec2 point) const = 0;
  virtual void Update(float dt) = 0;
};

// The position is the lower-left corner.
class DefaultCameraView : public CameraView {
 public:
  DefaultCameraView(glm::vec2 position, glm::vec2 size, float zoom)
      : position(position), size(size), zoom(zoom) {}

  glm::vec2 GetPosition() const override { return position; }
  glm::vec2 GetSize() const override { return size; }
  glm::vec2 GetOrigin() const override { return position; }
  float GetZoom() const override { return zoom; }
  void SetPosition(glm::vec2 p) override { position = p; }
  void SetSize(glm::vec2 s) override { size = s; }
  void SetZoom(float z) override { zoom = z; }
  glm::vec2 GetScaledSize() const override { return size / zoom; }
  glm::vec2 GetScaledOrigin() const override { return position; }
  glm::vec2 ScreenToViewOffset(glm::vec2 point) const override {
    return point / zoom - GetScaledOrigin();
  }
  glm::vec2 ScreenToWorld(glm::vec2 point) const override {
    return point / zoom + GetScaledOrigin();
  }
  void Update(float) override {}

  glm::vec2 position;
  glm::vec2 size;
  float zoom;
};

// The position is the centre.
class CenteredCameraView : public DefaultCameraView {
 public:
  using DefaultCameraView::DefaultCameraView;
  glm::vec2 GetOrigin() const override { return position - size * 0.5f; }
  glm::vec2 GetScaledOrigin() const override { return position - (size / zoom) * 0.5f; }
};

// The position is the centre; the corner is truncated toward zero to whole pixels.
class PixelPerfectCenteredCameraView : public CenteredCameraView {
 public:
  using CenteredCameraView::CenteredCameraView;
  glm::vec2 GetOrigin() const override { return Truncate(CenteredCameraView::GetOrigin()); }
  glm::vec2 GetScaledOrigin() const override {
    return Truncate(CenteredCameraView::GetScaledOrigin());
  }

 private:
  static glm::vec2 Truncate(glm::vec2 value);
};

class Camera {
 public:
  explicit Camera(std::unique_ptr<CameraView> view);

  // Moves the view's position and updates the view matrix only.
  void Move(glm::vec2 delta);
  // x, y: the scaled origin plus the offset; z, w: the scaled size.
  glm::vec4 GetViewRect() const;
  // Replaces the view and updates both matrices; handing over the camera's
  // own view changes nothing.
  void SetView(std::unique_ptr<CameraView> view);
  // Translation by minus (scaled origin + offset).
  void UpdateViewMatrix();
  // Orthographic over the scaled size; the screen projection over the unscaled size.
  void UpdateProjection();

  CameraView& GetView() { return *view; }
  const CameraView& GetView() const { return *view; }
  void SetOffset(glm::vec2 value) { offset = value; }
  glm::vec2 GetOffset() const { return offset; }
  const glm::mat4& GetViewMatrix() const { return viewMatrix; }
  const glm::mat4& GetProjection() const { return projection; }
  const glm::mat4& GetScreenProjection() const { return screenProjection; }

  std::unique_ptr<CameraView> view;
  glm::vec2 offset{0.0f, 0.0f};
  glm::mat4 viewMatrix{1.0f};
  glm::mat4 projection{1.0f};
  glm::mat4 screenProjection{1.0f};
};

}  // namespace vantorq::rendering
