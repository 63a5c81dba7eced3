#pragma once
// Mesa's GLX library, its dispatch library and its software driver keep what
// they allocate while a context is made (GL function names, driver records)
// in tables of their own. GLFW unloads them with libGL at glfwTerminate, right
// before the process ends; that memory then looks leaked to leak checkers,
// from libraries they can no longer name. These libraries are therefore never
// unloaded: the memory stays reachable.

#include <cstring>
#include <initializer_list>

namespace vantorq::window {

// Whether the library at `path` is one of those kept loaded.
inline bool IsKeptGLDriver(const char* path) {
  for (const char* kept : {"libGLX_mesa.so", "libglapi.so", "_dri.so"}) {
    if (std::strstr(path, kept) != nullptr) return true;
  }
  return false;
}

}  // namespace vantorq::window
