/*
 * Opens one hidden 64x64 OpenGL 3.3 core window per test program and turns GL errors into test
 * failures. The driver's debug callback appends API errors to a mutex-guarded list; GlTest empties
 * that list and the glGetError flags before a test and reports what they hold afterwards.
 * ReadbackTarget gives a test its own framebuffer, read back with row 0 at the bottom. The GL
 * calls here need the context that GlEnvironment::SetUp makes current.
 */
#include "gltestenvironment.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <glad/gl.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "graphics/opengl/contextresources.h"
#include "graphics/opengl/statestack.h"

namespace vantorq::test {

namespace {

std::mutex errorsMutex;
std::vector<std::string> errors;

void GLAPIENTRY RecordDebugMessage(GLenum source, GLenum type, GLuint id, GLenum, GLsizei length,
                                   const GLchar* message, const void*) {
  // Shader compiler messages are reported as errors too; only API errors count.
  if (type != GL_DEBUG_TYPE_ERROR || source != GL_DEBUG_SOURCE_API) return;
  std::ostringstream text;
  // A negative length is taken to mean a null-terminated message.
  text << "GL error " << id << ": "
       << (length < 0 ? std::string(message) : std::string(message, length));
  std::lock_guard lock(errorsMutex);
  errors.push_back(text.str());
}

}  // namespace

// A failed ASSERT returns from this function at once, so TearDown must cope with a window that was
// never made.
void GlEnvironment::SetUp() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run the tests under xvfb-run -a";
  ASSERT_EQ(glfwInit(), GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  // Without a debug context a driver may stay silent. Hints only affect windows created after
  // them.
  glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
  window_ = glfwCreateWindow(64, 64, "gl tests", nullptr, nullptr);
  ASSERT_NE(window_, nullptr) << "no 3.3 core context";
  glfwMakeContextCurrent(window_);
  // Loading the function pointers needs a current context, hence the order.
  ASSERT_NE(gladLoadGL(&glfwGetProcAddress), 0);
  // Debug output became core in OpenGL 4.3, so a 3.3 context has this pointer only if the driver
  // offers it as an extension.
  ASSERT_NE(glad_glDebugMessageCallback, nullptr) << "the driver has no debug output";
  glEnable(GL_DEBUG_OUTPUT);
  // Synchronous output runs the callback inside the failing call, so the error is listed before
  // the test's TearDown takes the list.
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(&RecordDebugMessage, nullptr);
  glViewport(0, 0, 64, 64);
}

void GlEnvironment::TearDown() {
  // GL objects can only be released while their context exists, and destroying the window destroys
  // the context.
  if (window_ != nullptr) sgl::ReleaseContextResources();
  if (window_ != nullptr) glfwDestroyWindow(window_);
  window_ = nullptr;
  glfwTerminate();
}

std::vector<std::string> GlEnvironment::TakeErrors() {
  std::lock_guard lock(errorsMutex);
  return std::exchange(errors, {});
}

void GlTest::SetUp() {
  // One call returns and clears one flag, so loop until none is left; otherwise this test would be
  // blamed for older errors.
  while (glGetError() != GL_NO_ERROR) {
  }
  GlEnvironment::TakeErrors();
}

// The same error can arrive through both the callback and glGetError, and is then reported twice.
void GlTest::TearDown() {
  for (const auto& error : GlEnvironment::TakeErrors()) ADD_FAILURE() << error;
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    ADD_FAILURE() << "glGetError: 0x" << std::hex << error;
  }
}

ReadbackTarget::ReadbackTarget(glm::ivec2 size) : size_(size) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &framebuffer_);
  sgl::CurrentStateFrame().BindFramebuffer(framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  glViewport(0, 0, size.x, size.y);
}

// Returns to framebuffer 0 and the test window's 64x64 viewport, not to whatever was bound before,
// so targets should not be nested.
ReadbackTarget::~ReadbackTarget() {
  sgl::CurrentStateFrame().BindFramebuffer(0);
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &texture_);
  glViewport(0, 0, 64, 64);
}

// Switches only the read binding and puts it back, so drawing continues into the same target. The
// coordinates are not checked.
glm::ivec4 ReadbackTarget::Pixel(int x, int y) const {
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  unsigned char rgba[4] = {0, 0, 0, 0};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

std::vector<std::uint8_t> ReadbackTarget::Pixels() const {
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size_.x) * size_.y * 4);
  // The vector has no room for row padding: with an alignment of 8, a row of 3 pixels would take
  // 16 bytes instead of 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return rgba;
}

std::size_t CountColour(const std::vector<std::uint8_t>& rgba, glm::ivec3 colour, int tolerance) {
  std::size_t n = 0;
  // Alpha is ignored. The bytes widen to int before subtracting, so 10 against 12 differs by 2 and
  // does not wrap.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    n += std::abs(rgba[i] - colour.r) <= tolerance &&
         std::abs(rgba[i + 1] - colour.g) <= tolerance &&
         std::abs(rgba[i + 2] - colour.b) <= tolerance;
  }
  return n;
}

void ReadbackTarget::WritePpm(const std::string& path) const {
  const std::vector<std::uint8_t> rgba = Pixels();
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << size_.x << " " << size_.y << "\n255\n";
  // PPM starts with the top row but the bytes start with the bottom one, so y runs down. At width
  // 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  for (int y = size_.y - 1; y >= 0; --y) {
    for (int x = 0; x < size_.x; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * size_.x + x) * 4;
      out.write(reinterpret_cast<const char*>(&rgba[i]), 3);
    }
  }
}

glm::vec4 ReadTexturePixel(std::uint32_t texture, glm::ivec2 size, int x, int y) {
  GLint previousRead = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  // Stays at -1 in all channels when the pixel lies outside the given size.
  glm::vec4 pixel{-1.0f};
  if (x >= 0 && y >= 0 && x < size.x && y < size.y) {
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, &pixel[0]);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  glDeleteFramebuffers(1, &framebuffer);
  return pixel;
}

}  // namespace vantorq::test
