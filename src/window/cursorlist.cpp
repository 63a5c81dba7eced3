/*
 * Builds the window's cursors from GLFW's standard shapes and from image files, and keeps their
 * handles in one map keyed by CursorID. CreateCursors fills the map, SetCursor and GetHandle look
 * ids up in it, and DestroyCursors frees the handles. The list owns the handles, so they have to
 * be destroyed before GLFW is terminated.
 */
#include "window/cursorlist.h"

#include <GLFW/glfw3.h>

#include <array>
#include <memory>

#include "common/log/log.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"
#include "graphics/opengl/sgl.h"
#include "util/image/imageiofunctions.h"

namespace vantorq {

namespace {
struct ImageCursor {
  CursorID id;
  const char* file;
  int hotX;
  int hotY;
};

// The last two numbers are the hot spot in pixels from the image's top left corner: the menu
// images point with that corner, aim_3.png with the pixel 9 to the right and 9 down.
constexpr std::array<ImageCursor, 9> kImageCursors{{
    {CursorID::Aim1, "aim_1.png", 16, 16},
    {CursorID::Aim2, "aim_2.png", 16, 16},
    {CursorID::Aim3, "aim_3.png", 9, 9},
    {CursorID::Aim4, "aim_4.png", 16, 16},
    {CursorID::Menu1, "menu_1.png", 0, 0},
    {CursorID::Menu2, "menu_2.png", 0, 0},
    {CursorID::Menu3, "menu_3.png", 0, 0},
    {CursorID::Menu4, "menu_4.png", 0, 0},
    {CursorID::Menu5, "menu_5.png", 0, 0},
}};

}  // namespace

std::filesystem::path GetIconPath(const std::string& file) {
  return config::GetCommonAssetPath() / "icons" / file;
}

GLFWcursor* CreateCursorFromImage(const std::filesystem::path& path, int hotX, int hotY) {
  GenericImage<unsigned char> pixels = LoadImage(path, sgl::GetMaxTextureSize());
  // GLFW copies the pixels during the call below, so the local buffer may go when the function
  // returns.
  GLFWimage image{pixels.width, pixels.height, pixels.data.data()};
  return glfwCreateCursor(&image, hotX, hotY);
}

CursorList::~CursorList() { DestroyCursors(); }

void CursorList::CreateCursors() {
  cursors_[CursorID::Default] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
  cursors_[CursorID::Hand] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
  cursors_[CursorID::Beam] = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
  for (const auto& cursor : kImageCursors) {
    cursors_[cursor.id] = CreateCursorFromImage(GetIconPath(cursor.file), cursor.hotX, cursor.hotY);
  }
}

void CursorList::SetCursor(CursorID id) {
  auto it = cursors_.find(id);
  if (it == cursors_.end()) {
    VANTORQ_LOG_WARN("invalid cursor id [id: " << static_cast<std::int32_t>(id) << "]");
    return;
  }
  current_ = id;
  if (window_ != nullptr) glfwSetCursor(window_, it->second);
}

void CursorList::DestroyCursors() {
  for (auto& [id, cursor] : cursors_) {
    if (cursor != nullptr) glfwDestroyCursor(cursor);
  }
  // An empty map makes a second call do nothing, as when the destructor follows an explicit call.
  cursors_.clear();
}

GLFWcursor* CursorList::GetHandle(CursorID id) const {
  auto it = cursors_.find(id);
  return it == cursors_.end() ? nullptr : it->second;
}

}  // namespace vantorq
