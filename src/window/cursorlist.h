#pragma once
// The window's mouse cursors: three system cursors and nine drawn from the
// images in assets/common/icons, each known by its CursorID.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "common/enums/cursorid.h"

struct GLFWwindow;
struct GLFWcursor;

namespace vantorq {

// assets/common/icons/<file>
std::filesystem::path GetIconPath(const std::string& file);

// Throws RuntimeError naming the path when the image cannot be loaded.
GLFWcursor* CreateCursorFromImage(const std::filesystem::path& path, int hotX, int hotY);

class CursorList {
 public:
  CursorList() = default;
  ~CursorList();
  CursorList(const CursorList&) = delete;
  CursorList& operator=(const CursorList&) = delete;

  void SetWindow(GLFWwindow* window) { window_ = window; }
  // Builds the twelve cursors; throws when an image cannot be loaded.
  void CreateCursors();
  // Unknown ids are logged and change nothing.
  void SetCursor(CursorID id);
  void DestroyCursors();

  CursorID GetCurrent() const { return current_; }
  GLFWcursor* GetHandle(CursorID id) const;
  std::size_t Count() const { return cursors_.size(); }

 private:
  CursorID current_ = CursorID::Default;
  std::map<CursorID, GLFWcursor*> cursors_;
  GLFWwindow* window_ = nullptr;
};

}  // namespace vantorq
