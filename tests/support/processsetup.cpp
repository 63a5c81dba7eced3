// Linked into every test program (see vantorq_test): process-wide settings
// that hold before main, whichever test runs.

#include <dlfcn.h>
#include <link.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

namespace {

// A write to a pipe or socket whose reader has gone (a child's output, the
// X connection, a log stream) must be an EPIPE error that the writer reports,
// not a signal that ends the test program without a word, as in the game.
const bool kBrokenPipesAreErrors = [] {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return ::sigaction(SIGPIPE, &ignore, nullptr) == 0;
}();

}  // namespace

// Mesa's GLX library, its dispatch library and its software driver keep what
// they allocate while a context is made (GL function names, driver records)
// in tables of their own. GLFW unloads them with libGL at glfwTerminate; that
// memory then looks leaked to LeakSanitizer, from libraries it can no longer
// name (so no suppression could match). Test programs therefore never unload
// Mesa: the memory stays reachable. Every other library unloads as usual.
extern "C" int dlclose(void* handle) {
  link_map* library = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 && library != nullptr &&
      library->l_name != nullptr) {
    for (const char* kept : {"libGLX_mesa.so", "libglapi.so", "_dri.so"}) {
      if (std::strstr(library->l_name, kept) != nullptr) return 0;
    }
  }
  using Close = int (*)(void*);
  static const Close next = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "dlclose"));
  return next(handle);
}
