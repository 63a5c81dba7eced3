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
// - data: the context is ephemeral, nothing is written to the user's home
//   (no cookies, caches, local storage or downloads survive the run);
// - remote debugging: the inspector server listens on 127.0.0.1 only.
//
// Reach of a page. A view shows the files of one folder (its content folder)
// and nothing else:
// - pages and everything they load come through the game's own address
//   scheme ("vantorq://interface/<path in the folder>"), served by the game
//   from that folder only (no way out through "..", links or special files);
// - every served file carries a content policy that lets the page fetch,
//   embed, frame and post only within that scheme (no file: and no network
//   address), and the engine's file-URL access is off;
// - navigations and frames are allowed within the scheme only; new windows
//   and downloads are refused;
// - the network process reaches nothing: its traffic goes to a proxy address
//   that nothing can listen on (port 0), so every connection is refused
//   (hints such as preconnect bypass the content policy);
// - the query function lives in a script world of its own, injected into the
//   top frame of the folder's pages only: no other page, frame or world can
//   post to the game.
// Engine choices of other embedded browsers have no counterpart here: there
// is no sub-process executable (WebKit starts its own processes from its
// package), no resource or locale folder, no GPU or smooth-scrolling switch,
// and no log file of the engine's own (the game writes the browser log).
// Native pop-up elements (an open <select>) are not drawn: pages build their
// drop-downs in HTML.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vantorq::browser {

struct LibrarySettings {
  // 0: no remote debugging; only 1 to 65535 are ports.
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
// The port the remote inspector listens on (127.0.0.1) since the start; 0
// when none was asked for or the inspector could not listen there.
int GetRemoteDebuggingPort();
// Destroys nothing that views still own; call after every view is gone.
void StopLibrary();
// One non-blocking pass: dispatches what is ready, never waits, and stops
// early when its time is up (a page that keeps posting work cannot stall
// the frame).
void RunPendingWork();
// "WPE WebKit 2.38.6, libwpe 1.14.0, WPEBackend-fdo 1.14.2".
std::string GetLibraryVersion();

// The address of a file of a view's content folder; `path` is relative to
// the folder, with "/" between its parts (percent-encoded here).
std::string ContentUri(const std::string& path);
// Whether an address lies in the game's scheme.
bool IsContentUri(const std::string& uri);
// The file of `folder` that the path of a ContentUri address names (still
// percent-encoded, "/" between parts); none when it names nothing inside the
// folder: no "." or ".." parts, no escaped NUL, and after following links
// the file must still lie inside.
std::optional<std::filesystem::path> ContentFileOf(const std::filesystem::path& folder,
                                                   const std::string& uriPath);
// Opens (read-only, non-blocking, close-on-exec) a file that ContentFileOf
// gave: -1 when it is no longer a regular file inside the folder, also when
// a link took its place or the place of a folder on its way since.
int OpenContentFile(const std::filesystem::path& folder, const std::filesystem::path& file);
// The path of `file` relative to `folder` once links are followed; none when
// it does not exist or lies outside the folder (or is the folder).
std::optional<std::filesystem::path> PathInsideFolder(const std::filesystem::path& folder,
                                                      const std::filesystem::path& file);

// A query id as the bridge hands it over (a script number): none unless it
// is a whole number that a 64-bit id can hold.
std::optional<std::int64_t> QueryIdOf(double id);

// What the page may send through the bridge in one slice of 16 ms, in
// messages and in bytes (UTF-8): more queries wait in the page (up to
// kMaxWaitingQueries and kMaxWaitingQueryBytes, the rest are dropped), more
// console lines are dropped. The page reports what it dropped.
inline constexpr int kMaxPageMessagesPerSlice = 100;
inline constexpr int kMaxPageBytesPerSlice = 1 << 20;
inline constexpr int kMaxWaitingQueries = 1000;
inline constexpr int kMaxWaitingQueryBytes = 8 << 20;
// A larger query is refused in the page before it is sent, and counted as
// dropped: the game's own pages send a few KiB at most (of the page data
// they store, the game keeps 64 KiB at most). Every query fits an empty
// slice and an empty pass.
inline constexpr int kMaxPageQueryBytes = 1 << 20;
// Of a longer console line the page sends this many UTF-16 units, with the
// size of the whole line (the log shows an excerpt of it anyway).
inline constexpr int kMaxConsoleLineUnits = 16 * 1024;
// What one pass hands the game at most, however long the game's frame took:
// more queries wait for the next pass (up to kMaxWaitingQueries and
// kMaxWaitingQueryBytes, the rest are dropped), more console lines are
// dropped. Queries also wait once the pass has used its time.
inline constexpr int kMaxPageMessagesPerPass = 2 * kMaxPageMessagesPerSlice;
inline constexpr int kMaxPageBytesPerPass = 2 * kMaxPageBytesPerSlice;
static_assert(kMaxPageQueryBytes <= kMaxPageBytesPerSlice &&
              kMaxPageQueryBytes <= kMaxPageBytesPerPass &&
              kMaxPageQueryBytes <= kMaxWaitingQueryBytes);
static_assert(kMaxConsoleLineUnits * 3 <= kMaxPageBytesPerSlice);
// A page whose script has not answered for this long counts as unresponsive.
inline constexpr std::chrono::seconds kUnresponsiveAfter{5};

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
  // The page called window.cefQuery({request: ...}), which returned the same
  // id; ids are unique in the run. The request keeps its length (NUL
  // included); a lone UTF-16 surrogate arrives as U+FFFD.
  virtual void OnQuery(std::int64_t queryId, const std::string& request) = 0;
  // The page sent more than one slice takes (see kMaxPageMessagesPerSlice),
  // or queries larger than kMaxPageQueryBytes.
  virtual void OnPageMessagesDropped(std::uint64_t queries, std::uint64_t consoleLines) = 0;
  // `message` is the head of a longer line when `wholeBytes` (the size of
  // the whole line in UTF-8) exceeds its size (see kMaxConsoleLineUnits).
  virtual void OnConsoleMessage(ConsoleLevel level, const std::string& source, int line,
                                const std::string& message, std::size_t wholeBytes) = 0;
  // The web process died; the view shows nothing new until the next load.
  virtual void OnWebProcessTerminated(const std::string& reason) = 0;
  // A navigation or frame the view did not allow (see View).
  virtual void OnNavigationRefused(const std::string& uri) = 0;
  // The page's script has not answered for kUnresponsiveAfter (false), or
  // answers again (true).
  virtual void OnResponsivenessChanged(bool responsive) = 0;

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

// One off-screen page showing the files of its content folder (see the reach
// rules above).
class View {
 public:
  View(ViewClient& client, int width, int height);
  // Ends the web process: a page that spins must not outlive the game.
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // The folder whose files the view serves; nothing is served before.
  void SetContentFolder(const std::filesystem::path& folder);
  // Only addresses of ContentUri; others are refused (OnNavigationRefused).
  void Load(const std::string& uri);
  void Reload(bool bypassCache);
  // Reloads after the delay (at once for 0); a later call replaces it.
  void ReloadAfter(std::chrono::milliseconds delay);
  // Runs in the main frame; calls run in the order they were made.
  void RunScript(const std::string& script);
  void Resize(int width, int height);
  void SetFocused(bool focused);

  // Coordinates in pixels of the view, y from the top.
  void MouseMove(int x, int y, std::uint32_t modifiers);
  void MouseButtonEvent(int x, int y, MouseButton button, bool pressed, std::uint32_t modifiers);
  // Positive notches scroll up (away from the user), as wheels report them.
  void MouseWheel(int x, int y, int notches, std::uint32_t modifiers);
  // keysym: an X keysym (e.g. 0xff0d Return, 0x61 'a'); the page sees the
  // matching KeyboardEvent.key and, from the key's place, .code. The press
  // of a key that may type a character (KeysymTypesText) waits for the
  // character: Text gives the press its text, any other input or the next
  // pass sends it as it is.
  void Key(std::uint32_t keysym, bool pressed, std::uint32_t modifiers);
  // A typed character (Unicode code point), as the window's character input
  // reports it after the key's press; without a waiting press it arrives as
  // a key of its own.
  void Text(std::uint32_t codepoint, std::uint32_t modifiers);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// X keysym of a GLFW key code (layout-independent names as GLFW uses them);
// letters are upper case when `upper`; keypad keys give digits with Num Lock
// on and their navigation keys with it off. 0 for keys without one.
std::uint32_t KeysymForGlfwKey(int glfwKey, bool upper, bool numLock);
// The keysym of a Unicode character, 0 for control characters.
std::uint32_t KeysymForCodepoint(std::uint32_t codepoint);
// Keys that may type a character: printable keysyms and the keypad's digits
// and operators.
bool KeysymTypesText(std::uint32_t keysym);

}  // namespace vantorq::browser
