#pragma once
// What the rest of the game may do with the window.

#include <glm/vec2.hpp>
#include <string>

#include "common/enums/windowmode.h"

namespace vantorq {

class CursorList;
class GamePadPoller;

// Never deleted through this interface.
class WindowInterface {
 public:
  virtual void Close() = 0;
  virtual void SwapBuffers() = 0;
  virtual void SetVSync(bool on) = 0;
  virtual bool GetVSync() const = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual void SetCursorMode(CursorMode mode) = 0;
  virtual void SetWindowMode(WindowMode mode) = 0;
  virtual void SetWindowState(WindowState state) = 0;
  // y counts from the bottom edge.
  virtual void SetCursorPosition(glm::ivec2 position) = 0;
  virtual void SetTitle(std::string title) = 0;
  virtual glm::ivec2 GetSize() const = 0;
  virtual glm::ivec2 GetPosition() const = 0;
  virtual CursorMode GetCursorMode() const = 0;
  virtual WindowMode GetWindowMode() const = 0;
  virtual WindowState GetWindowState() const = 0;
  virtual std::string GetTitle() const = 0;
  virtual CursorList& GetCursorList() = 0;
  virtual GamePadPoller& GetGamePadPoller() = 0;

 protected:
  ~WindowInterface() = default;
};

}  // namespace vantorq
