// Linked into every test program (see vantorq_test): process-wide settings
// that hold before main, whichever test runs.

#include <dlfcn.h>

#include <csignal>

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

// Mesa's dispatch library keeps the names of the GL functions it learns while
// a context is made, in a table of its own. GLFW unloads it with libGL at
// glfwTerminate; the names then look leaked to LeakSanitizer, from a library
// it can no longer name (so no suppression can match). Kept loaded, they stay
// reachable. Without Mesa this does nothing.
void* const kMesaDispatchKeptLoaded = ::dlopen("libglapi.so.0", RTLD_LAZY | RTLD_NODELETE);

}  // namespace
