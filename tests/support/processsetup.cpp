// Linked into every test program (see vantorq_test): process-wide settings
// that hold before main, whichever test runs.

#include <dlfcn.h>
#include <link.h>

#include <csignal>

#include "window/keptgldrivers.h"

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

// Test programs never unload the Mesa libraries that keep their allocations
// in tables of their own (see keptgldrivers.h), whoever closes them; every
// other library unloads as usual.
extern "C" int dlclose(void* handle) {
  link_map* library = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 && library != nullptr &&
      library->l_name != nullptr && vantorq::window::IsKeptGLDriver(library->l_name)) {
    return 0;
  }
  using Close = int (*)(void*);
  static const Close next = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "dlclose"));
  return next(handle);
}
