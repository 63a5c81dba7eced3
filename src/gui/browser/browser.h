#pragma once
// The embedded web engine behind one narrow interface: process-wide start and
// stop, one non-blocking pass of its message loop, and off-screen views that
// hand over whole painted frames.
//
// It runs on WPE WebKit with the FDO backend's shared-memory export: pages
// render in WebKit's own web process (Mesa's software path, no display or GPU
// needed) and every frame arrives as BGRA pixels with premultiplied alpha.
// Every callback of a ViewClient runs inside RunPendingWork on the calling
// (main) thread; nothing else iterates the engine's main context.
//
// What the engine offers, and how the game's wishes map onto it:
// - transparent background: the view's background colour is (0, 0, 0, 0);
// - frame rate 60: a painted frame is acknowledged at the next pass, at most
//   once every 1/60 s, so the engine never paints faster than that;
// - file URL access: pages from files may read other files and reach
//   http servers (the interface loads its own scripts and styles);
// - data: the context is ephemeral, nothing is written to the user's home
//   (no cookies, caches or local storage survive the run);
// - remote debugging: the inspector server listens on 127.0.0.1 only.
// Engine choices of other embedded browsers have no counterpart here: there
// is no sub-process executable (WebKit starts its own processes from its
// package), no resource or locale folder, no GPU or smooth-scrolling switch,
// and no log file of the engine's own (the game writes the browser log).
// Native pop-up elements (an open <select>) are not drawn: pages build their
// drop-downs in HTML.

#include <cstdint>
#include <memory>
#include <string>

namespace vantorq::browser {

struct LibrarySettings {
  // 0: no remote debugging.
  int remoteDebuggingPort = 0;
  // Where WebKit's web and network process programs are; empty: the program
  // folder of the installed WebKit.
  std::string processFolder;
};

// False (after logging why, and with why in `error` when given) when the
// engine cannot be set up, also when its process programs are missing or
// cannot be run (WebKit itself would end the process when it first needs
// them). Once per process; a second call while started only answers true.
bool StartLibrary(const LibrarySettings& settings, std::string* error = nullptr);
bool IsLibraryStarted();
// Destroys nothing that views still own; call after every view is gone.
void StopLibrary();
// One non-blocking pass: dispatches what is ready, never waits.
void RunPendingWork();
// "WPE WebKit 2.38.6, libwpe 1.14.0, WPEBackend-fdo 1.14.2".
std::string GetLibraryVersion();

enum class ConsoleLevel { Debug, Log, Info, Warning, Error };

// A whole painted frame; valid only during the call.
struct Frame {
  const std::uint8_t* pixels = nullptr;  // B, G, R, A; rows top to bottom
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
};

class ViewClient {
 public:
  virtual void OnFrame(const Frame& frame) = 0;
  // The main frame has finished loading (also after a reload).
  virtual void OnLoadFinished() = 0;
  virtual void OnLoadFailed(const std::string& uri, const std::string& error) = 0;
  // The page called window.cefQuery({request: ...}); ids run from 1.
  virtual void OnQuery(std::int64_t queryId, const std::string& request) = 0;
  virtual void OnConsoleMessage(ConsoleLevel level, const std::string& source, int line,
                                const std::string& message) = 0;
  // The web process died; the view shows nothing new until the next load.
  virtual void OnWebProcessTerminated(const std::string& reason) = 0;
  // A navigation the view did not allow (see View).
  virtual void OnNavigationRefused(const std::string& uri) = 0;

 protected:
  ~ViewClient() = default;
};

enum class MouseButton { Left, Middle, Right };

// Modifier bits of input events.
enum Modifier : std::uint32_t {
  kModShift = 1u << 0,
  kModControl = 1u << 1,
  kModAlt = 1u << 2,
  kModLeftButton = 1u << 3,
  kModMiddleButton = 1u << 4,
  kModRightButton = 1u << 5,
};

// One off-screen page. Main-frame navigation is allowed only to the address
// last given to Load and to file: addresses; a page that links elsewhere is
// refused (OnNavigationRefused), so no outside page can reach cefQuery.
class View {
 public:
  View(ViewClient& client, int width, int height);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  void Load(const std::string& uri);
  void Reload(bool bypassCache);
  // Runs in the main frame; calls run in the order they were made.
  void RunScript(const std::string& script);
  void Resize(int width, int height);
  void SetFocused(bool focused);

  // Coordinates in pixels of the view, y from the top.
  void MouseMove(int x, int y, std::uint32_t modifiers);
  void MouseButtonEvent(int x, int y, MouseButton button, bool pressed, std::uint32_t modifiers);
  // Positive notches scroll up, as wheels report them.
  void MouseWheel(int x, int y, int notches, std::uint32_t modifiers);
  // keysym: an X keysym (e.g. 0xff0d Return, 0x61 'a'); the page sees the
  // matching KeyboardEvent.key and .code.
  void Key(std::uint32_t keysym, bool pressed, std::uint32_t modifiers);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// X keysym of a GLFW key code (layout-independent names as GLFW uses them);
// letters are upper case when `upper`. 0 for keys without one.
std::uint32_t KeysymForGlfwKey(int glfwKey, bool upper);

}  // namespace vantorq::browser
