// Linked into every test program (see vantorq_test): process-wide settings
// that hold before main, whichever test runs.

#include <dlfcn.h>
#include <limits.h>

#include <csignal>
#include <string>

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

// Mesa's dispatch library and its software driver keep what they allocate
// while a context is made (GL function names, driver records) in tables of
// their own. GLFW unloads both with libGL at glfwTerminate; that memory then
// looks leaked to LeakSanitizer, from libraries it can no longer name (so no
// suppression could match). Kept loaded, the memory stays reachable. Without
// Mesa this does nothing.
const bool kMesaKeptLoaded = [] {
  void* dispatch = ::dlopen("libglapi.so.0", RTLD_LAZY | RTLD_NODELETE);
  if (dispatch == nullptr) return false;
  // The drivers lie in dri/ beside the dispatch library.
  char folder[PATH_MAX] = {};
  if (::dlinfo(dispatch, RTLD_DI_ORIGIN, folder) != 0) return false;
  const std::string driver = std::string(folder) + "/dri/swrast_dri.so";
  return ::dlopen(driver.c_str(), RTLD_LAZY | RTLD_NODELETE) != nullptr;
}();

}  // namespace
