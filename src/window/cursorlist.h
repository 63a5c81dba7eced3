#pragma once
// The window's mouse cursors: three system cursors and nine drawn from the
// images in assets/common/icons, each known by its CursorID.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

struct GLFWwindow;
struct GLFWcursor;

namespace vantorq {

enum class CursorID : std::int32_t {
  Default = 0,
  Hand = 1,
  Beam = 2,
  Aim1 = 3,
  Aim2 = 4,
  Aim3 = 5,
  Aim4 = 6,
  Menu1 = 7,
  Menu2 = 8,
  Menu3 = 9,
  Menu4 = 10,
  Menu5 = 11,
};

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
