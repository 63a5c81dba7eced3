#pragma once
// How the window covers its monitor, and its size state. Named in the
// configuration (`window.mode`, `window.state`). Also how it shows the cursor.

namespace vantorq {

enum class WindowMode : int { Windowed = 0, Fullscreen = 1, BorderlessFullscreen = 2 };
enum class WindowState : int { Default = 0, Maximized = 1, Minimized = 2 };
// Any other value is only remembered.
enum class CursorMode : int { Normal = 0, Hidden = 1, Disabled = 2 };

}  // namespace vantorq
