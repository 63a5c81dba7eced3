#pragma once
// Everything the window reads from and writes to the configuration, in one
// place: ReadWindowSettings gathers the `window.*` and `opengl.*` keys,
// WriteWindowSettings stores the window's geometry back.

#include <glm/vec2.hpp>

#include "common/enums/windowmode.h"

namespace vantorq {

struct WindowSettings {
  glm::ivec2 position{100, 100};             // window.pos
  glm::ivec2 size{1280, 720};                // window.size
  WindowMode mode = WindowMode::Fullscreen;  // window.mode
  WindowState state = WindowState::Default;  // window.state
  int monitor = 0;                           // window.monitor
  bool vsync = false;                        // opengl.vsync
  int antialias = 0;                         // opengl.antialias
  bool enableDebugLog = true;                // opengl.enable_debug_log
  bool debugContext = true;                  // opengl.debug_context
};

WindowSettings ReadWindowSettings();

// Writes window.pos, window.size, window.state, window.mode and
// window.monitor; the other fields are not written.
void WriteWindowSettings(const WindowSettings& settings);

}  // namespace vantorq
