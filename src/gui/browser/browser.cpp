#include "gui/browser/browser.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "common/log/log.h"
#include "common/platform/platform.h"

namespace vantorq::browser {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kScheme = "vantorq";
constexpr const char* kContentPrefix = "vantorq://interface/";
// The script world of the bridge between the page and the game.
constexpr const char* kBridgeWorld = "vantorq";

WebKitWebContext* context = nullptr;
int remoteDebuggingPort = 0;
// Views whose painted frame waits for its acknowledgement.
std::set<View::Impl*> views;
// Every document gets ids of its own queries from a block of 2^32.
std::int64_t documentBlocks = 0;

// Bounds one pass: a page that keeps posting work must not stall the frame.
constexpr int kMaxIterationsPerPass = 64;
constexpr auto kPassBudget = std::chrono::milliseconds(6);
// Frames are acknowledged at most this often (60 a second, with slack for
// the jitter of the game's own frames).
constexpr auto kFrameInterval = std::chrono::milliseconds(14);
// How often the network process is looked at.
constexpr auto kNetworkCheckInterval = std::chrono::seconds(1);
// How often the page's script is asked whether it still answers.
constexpr auto kPingInterval = std::chrono::seconds(1);

// Every file served carries it: the page fetches, embeds, frames and posts
// within the game's scheme only (inline scripts and styles are the page's
// own; data: and blob: images stay inside the page).
constexpr const char* kContentPolicy =
    "default-src vantorq:; script-src vantorq: 'unsafe-inline'; "
    "style-src vantorq: 'unsafe-inline'; img-src vantorq: data: blob:; font-src vantorq: data:; "
    "media-src vantorq: data: blob:; connect-src vantorq:; frame-src vantorq:; "
    "worker-src vantorq:; object-src 'none'; form-action 'none'; base-uri 'none'";

// The one the start sets when the setting asks for the inspector.
constexpr const char* kInspectorServerVariable = "WEBKIT_INSPECTOR_SERVER";

// The network process sends everything to this proxy, which nothing can
// listen on (a socket bound to port 0 gets another port): every connection
// is refused, whatever runs on the machine, and no request, connection or
// name lookup reaches the network.
constexpr const char* kRefusingProxy = "http://127.0.0.1:0";

// The page's world, at document start of the folder's pages (top frame
// only): the query function and the console forwarding (the engine has no
// console signal). Both hand their text to the bridge world by an event on
// the document; @BASE@ is the id block of the document.
constexpr const char* kPageShim = R"js((function () {
  'use strict';
  var nextId = @BASE@;
  var doc = document;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var Custom = CustomEvent;
  var stringify = JSON.stringify;
  function post(type, detail) {
    dispatch.call(doc, new Custom(type, { detail: detail }));
  }
  window.cefQuery = function (query) {
    var request = query && query.request;
    if (typeof request !== 'string') request = String(request);
    var id = ++nextId;
    post('vantorq-query', id + ':' + request);
    return id;
  };
  window.cefQueryCancel = function () {};
  function where() {
    var lines = String(new Error().stack || '').split('\n');
    var m = /@?(.*):(\d+):\d+$/.exec(lines[2] || '');
    return m ? { source: m[1], line: Number(m[2]) } : { source: '', line: 0 };
  }
  function text(args) {
    var parts = [];
    for (var i = 0; i < args.length; i++) {
      var a = args[i];
      try { parts.push(typeof a === 'object' ? stringify(a) : String(a)); }
      catch (e) { parts.push(String(a)); }
    }
    return parts.join(' ');
  }
  function line(level, message, source, number) {
    try {
      post('vantorq-console',
           stringify({ level: level, message: message, source: source, line: number }));
    } catch (e) {}
  }
  ['debug', 'log', 'info', 'warn', 'error'].forEach(function (level) {
    var original = console[level].bind(console);
    console[level] = function () {
      var at = where();
      line(level, text(arguments), at.source, at.line);
      original.apply(null, arguments);
    };
  });
  window.addEventListener('error', function (e) {
    line('error', String(e.message), String(e.filename || ''), Number(e.lineno || 0));
  });
})();)js";

// The bridge world (only it can post to the game): takes the page's
// queries in order, with texts made well-formed (a lone surrogate cannot
// cross as UTF-8), and hands the game no more than one slice's share, in
// messages and in UTF-8 bytes. A query too large for any slice is refused
// here, before it costs the game anything; of a long console line only its
// head crosses, with the size of the whole.
constexpr const char* kBridgeShim = R"js((function () {
  'use strict';
  var handlers = window.webkit.messageHandlers;
  var lastId = @BASE@, lastOfBlock = @BASE@ + 4294967295;
  var maxMessages = @MESSAGES@, maxBytes = @BYTES@, maxQuery = @QUERY@, lineHead = @LINE@;
  var maxWaiting = @WAITING@, maxWaitingBytes = @WAITINGBYTES@, slice = 16;
  var sliceStart = -Infinity, messages = 0, bytes = 0;
  var waiting = [], head = 0, waitingBytes = 0, timer = 0;
  var droppedQueries = 0, droppedLines = 0, lastReport = -Infinity;
  function wellFormed(s) {
    return s.replace(/[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g, function (m) {
      return m.length === 2 ? m : '\uFFFD';
    });
  }
  // The size of the text in UTF-8 as the game gets it (a lone surrogate
  // becomes U+FFFD, three bytes).
  function utf8Size(s) {
    var size = 0;
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i);
      if (c < 0x80) size += 1;
      else if (c < 0x800) size += 2;
      else if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.length &&
               (s.charCodeAt(i + 1) & 0xFC00) === 0xDC00) { size += 4; i++; }
      else size += 3;
    }
    return size;
  }
  function take(size) {
    var now = performance.now();
    if (now - sliceStart >= slice) { sliceStart = now; messages = 0; bytes = 0; }
    if (messages >= maxMessages || bytes + size > maxBytes) return false;
    messages++;
    bytes += size;
    return true;
  }
  function schedule() { if (!timer) timer = setTimeout(drain, slice); }
  function report() {
    var now = performance.now();
    if ((!droppedQueries && !droppedLines) || now - lastReport < 1000) return;
    lastReport = now;
    handlers.vantorqQuery.postMessage(
        { droppedQueries: droppedQueries, droppedLines: droppedLines });
    droppedQueries = 0;
    droppedLines = 0;
  }
  function drain() {
    timer = 0;
    while (head < waiting.length && take(waiting[head].bytes)) {
      waitingBytes -= waiting[head].bytes;
      handlers.vantorqQuery.postMessage(waiting[head]);
      waiting[head++] = null;
    }
    if (head === waiting.length) { waiting = []; head = 0; }
    report();
    if (head < waiting.length || droppedQueries || droppedLines) schedule();
  }
  function drop() { droppedQueries++; schedule(); }
  document.addEventListener('vantorq-query', function (e) {
    var detail = String(e.detail);
    var colon = detail.indexOf(':');
    var id = Number(detail.slice(0, colon));
    // Only a whole number of the document's own block: an id made up by the
    // page beyond it would have every later query refused as out of order.
    if (colon < 1 || id !== Math.floor(id) || !(id > lastId) || id > lastOfBlock) return;
    lastId = id;
    // No text has fewer UTF-8 bytes than UTF-16 units: a longer one is not
    // even looked at.
    if (detail.length - colon - 1 > maxQuery) { drop(); return; }
    var request = wellFormed(detail.slice(colon + 1));
    var size = utf8Size(request);
    if (size > maxQuery) { drop(); return; }
    var query = { id: id, request: request, bytes: size };
    if (head === waiting.length && take(size)) {
      handlers.vantorqQuery.postMessage(query);
      return;
    }
    if (waiting.length - head >= maxWaiting || waitingBytes + size > maxWaitingBytes) {
      drop();
      return;
    }
    waiting.push(query);
    waitingBytes += size;
    schedule();
  });
  document.addEventListener('vantorq-console', function (e) {
    var line;
    try { line = JSON.parse(String(e.detail)); } catch (x) { return; }
    var whole = String(line.message);
    var message = wellFormed(whole.slice(0, lineHead));
    var size = utf8Size(message);
    var source = wellFormed(String(line.source).slice(0, lineHead));
    if (!take(size + utf8Size(source))) { droppedLines++; schedule(); return; }
    handlers.vantorqConsole.postMessage({ level: String(line.level).slice(0, 16),
                                          message: message,
                                          bytes: message.length < whole.length ? utf8Size(whole)
                                                                               : size,
                                          source: source, line: Number(line.line) || 0 });
  });
})();)js";

std::string Replace(std::string text, const std::string& key, const std::string& value) {
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

std::uint32_t NowMs() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
          .count());
}

// The whole text of a value: NUL characters included.
std::string BytesOf(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (bytes == nullptr) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string result(data != nullptr ? data : "", data != nullptr ? size : 0);
  g_bytes_unref(bytes);
  return result;
}

std::string PropertyText(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string result = BytesOf(value);
  g_object_unref(value);
  return result;
}

// A number of the bridge as a count: a value beyond the type's range has no
// such count and is taken as the largest.
std::uint64_t PropertyCount(JSCValue* object, const char* name);

double PropertyNumber(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  const double result = jsc_value_to_double(value);
  g_object_unref(value);
  return std::isfinite(result) ? result : 0.0;
}

std::uint64_t PropertyCount(JSCValue* object, const char* name) {
  const double value = PropertyNumber(object, name);
  if (!(value > 0.0)) return 0;
  if (value >= 0x1p64) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

ConsoleLevel ToLevel(const std::string& level) {
  if (level == "debug") return ConsoleLevel::Debug;
  if (level == "info") return ConsoleLevel::Info;
  if (level == "warn") return ConsoleLevel::Warning;
  if (level == "error") return ConsoleLevel::Error;
  return ConsoleLevel::Log;
}

std::uint32_t ToKeyboardModifiers(std::uint32_t modifiers) {
  std::uint32_t result = 0;
  if (modifiers & kModShift) result |= wpe_input_keyboard_modifier_shift;
  if (modifiers & kModControl) result |= wpe_input_keyboard_modifier_control;
  if (modifiers & kModAlt) result |= wpe_input_keyboard_modifier_alt;
  return result;
}

std::uint32_t ToPointerModifiers(std::uint32_t modifiers) {
  std::uint32_t result = ToKeyboardModifiers(modifiers);
  if (modifiers & kModLeftButton) result |= wpe_input_pointer_modifier_button1;
  if (modifiers & kModRightButton) result |= wpe_input_pointer_modifier_button2;
  if (modifiers & kModMiddleButton) result |= wpe_input_pointer_modifier_button3;
  return result;
}

// The key's place (KeyboardEvent.code) on the default keymap.
std::uint32_t HardwareKeyCode(std::uint32_t keysym) {
  wpe_input_xkb_keymap_entry* entries = nullptr;
  std::uint32_t count = 0;
  wpe_input_xkb_context_get_entries_for_key_code(wpe_input_xkb_context_get_default(), keysym,
                                                 &entries, &count);
  const std::uint32_t code = count > 0 ? entries[0].hardware_key_code : 0;
  std::free(entries);
  return code;
}

// Whether the remote inspector of this process listens on 127.0.0.1:port:
// a listening socket of that address whose inode is one of our descriptors.
bool ListensOnLoopback(int port) {
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::set<std::string> inodes;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    if (local == wanted && state == "0A") inodes.insert("socket:[" + inode + "]");
  }
  if (inodes.empty()) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code linkError;
    const auto target = std::filesystem::read_symlink(entry.path(), linkError);
    if (!linkError && inodes.count(target.string()) > 0) return true;
  }
  return false;
}

// The names of the environment's variables that set up WebKit's remote
// inspector ("WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER", ...).
std::vector<std::string> InspectorVariables() {
  std::vector<std::string> names;
  gchar** environment = g_get_environ();
  for (gchar** entry = environment; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (platform::IsInspectorVariable(text)) names.push_back(text.substr(0, text.find('=')));
  }
  g_strfreev(environment);
  return names;
}

// A child process of ours of the program `name` (as the kernel cuts it to
// 15 characters); 0 when there is none.
pid_t FindChildProcess(const std::string& name) {
  const std::string comm = name.substr(0, 15);
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    pid_t pid = 0;
    while (children >> pid) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
      std::string line;
      if (std::getline(in, line) && line == comm) return pid;
    }
  }
  return 0;
}

// How a child process ended; none while it runs. Its status is only looked
// at: WebKit reaps it.
std::optional<std::string> EndOfChild(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return std::string("ended");  // reaped already
  }
  if (info.si_pid == 0) return std::nullopt;
  if (info.si_code == CLD_EXITED) return "exited with status " + std::to_string(info.si_status);
  return "was killed by signal " + std::to_string(info.si_status);
}

// The network process: WebKit starts a new one when the old one died, and
// says nothing of it.
struct NetworkProcessWatch {
  pid_t pid = 0;
  Clock::time_point lastCheck{};

  void Check(Clock::time_point now) {
    if (now - lastCheck < kNetworkCheckInterval) return;
    lastCheck = now;
    if (pid == 0) {
      pid = FindChildProcess("WPENetworkProcess");
      return;
    }
    if (const auto end = EndOfChild(pid)) {
      VANTORQ_LOG_ERROR("[cef] the browser's network process (" << pid << ") " << *end
                                                                << "; a new one starts when the "
                                                                   "page needs it");
      pid = 0;
    }
  }
};
NetworkProcessWatch networkProcess;

const char* MimeTypeOf(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  static const std::map<std::string, const char*> kTypes = {
      {".html", "text/html"},      {".htm", "text/html"},    {".js", "text/javascript"},
      {".mjs", "text/javascript"}, {".css", "text/css"},     {".json", "application/json"},
      {".svg", "image/svg+xml"},   {".png", "image/png"},    {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},     {".gif", "image/gif"},    {".webp", "image/webp"},
      {".woff", "font/woff"},      {".woff2", "font/woff2"}, {".ttf", "font/ttf"},
      {".otf", "font/otf"},        {".txt", "text/plain"},   {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},       {".mp3", "audio/mpeg"},
  };
  const auto it = kTypes.find(extension);
  return it != kTypes.end() ? it->second : "application/octet-stream";
}

}  // namespace

std::optional<std::filesystem::path> ContentFileOf(const std::filesystem::path& folder,
                                                   const std::string& encodedPath) {
  char* decoded = g_uri_unescape_string(encodedPath.c_str(), nullptr);
  if (decoded == nullptr) return std::nullopt;  // an escaped NUL
  const std::string path = decoded;
  g_free(decoded);
  std::filesystem::path relative;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "." || part == "..") return std::nullopt;
    if (!part.empty()) relative /= part;
    start = end + 1;
  }
  if (relative.empty()) return std::nullopt;
  const auto inside = PathInsideFolder(folder, folder / relative);
  if (!inside) return std::nullopt;
  std::error_code error;
  return std::filesystem::canonical(folder, error) / *inside;
}

namespace {

void RefuseRequest(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

// The exported buffers of a view reach it through this record, which lives as
// long as the engine's backend: the engine may keep the view (and its
// backend) alive a little after we let it go.
struct ExportSink {
  View::Impl* impl = nullptr;
  wpe_view_backend_exportable_fdo* exportable = nullptr;
};

struct View::Impl {
  ViewClient& client;
  ExportSink* sink = nullptr;
  wpe_view_backend* backend = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  GCancellable* cancellable = nullptr;
  std::filesystem::path folder;
  bool framePending = false;
  Clock::time_point lastAck{};
  std::vector<std::uint8_t> opaqueCopy;  // frames without alpha get it set here
  guint reloadSource = 0;
  // The responsiveness check: a script run in the bridge world.
  bool loadRequested = false;
  bool pinging = false;
  bool unresponsive = false;
  Clock::time_point pingSent{};
  // A key press that waits for its character, and the keysyms that
  // characters gave their keys (the release must match the press).
  struct WaitingPress {
    std::uint32_t keysym = 0;
    std::uint32_t modifiers = 0;
  };
  std::optional<WaitingPress> waitingPress;
  std::map<std::uint32_t, std::uint32_t> typedKeysyms;
  // The page's messages of this pass (and its bytes, and when it began), the
  // queries that wait for the next one (and their bytes), and what was
  // dropped since the last report.
  int messagesThisPass = 0;
  std::size_t bytesThisPass = 0;
  Clock::time_point passStart{};
  std::deque<std::pair<std::int64_t, std::string>> waitingQueries;
  std::size_t waitingBytes = 0;
  std::uint64_t droppedQueries = 0;
  std::uint64_t droppedLines = 0;
  Clock::time_point lastDropReport{};

  explicit Impl(ViewClient& c) : client(c) {}

  void OnExport(wpe_fdo_shm_exported_buffer* buffer) {
    wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
    if (shm != nullptr) {
      wl_shm_buffer_begin_access(shm);
      Frame frame;
      frame.width = wl_shm_buffer_get_width(shm);
      frame.height = wl_shm_buffer_get_height(shm);
      frame.bytesPerRow = wl_shm_buffer_get_stride(shm);
      frame.pixels = static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(shm));
      const bool valid = frame.width > 0 && frame.height > 0 &&
                         frame.bytesPerRow >= frame.width * 4 && frame.pixels != nullptr;
      if (valid && wl_shm_buffer_get_format(shm) == WL_SHM_FORMAT_XRGB8888) {
        // No alpha channel: the bytes there are undefined, the page is opaque.
        const std::size_t bytes =
            static_cast<std::size_t>(frame.bytesPerRow) * static_cast<std::size_t>(frame.height);
        opaqueCopy.assign(frame.pixels, frame.pixels + bytes);
        for (int y = 0; y < frame.height; ++y) {
          std::uint8_t* row = opaqueCopy.data() + static_cast<std::size_t>(y) * frame.bytesPerRow;
          for (int x = 0; x < frame.width; ++x) row[x * 4 + 3] = 0xFF;
        }
        frame.pixels = opaqueCopy.data();
      }
      if (valid) client.OnFrame(frame);
      wl_shm_buffer_end_access(shm);
    }
    wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(sink->exportable, buffer);
    framePending = true;
  }

  void AcknowledgeFrame(Clock::time_point now) {
    if (!framePending || now - lastAck < kFrameInterval) return;
    framePending = false;
    lastAck = now;
    wpe_view_backend_exportable_fdo_dispatch_frame_complete(sink->exportable);
  }

  // Messages of pages that are not the folder's are not the game's.
  bool ShowsContent() const {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && IsContentUri(uri);
  }

  // The scripts of the next document, with an id block of its own.
  void InstallScripts() {
    const std::string base = std::to_string(++documentBlocks * (std::int64_t{1} << 32));
    const std::string page = Replace(kPageShim, "@BASE@", base);
    std::string bridge = Replace(kBridgeShim, "@BASE@", base);
    bridge = Replace(bridge, "@MESSAGES@", std::to_string(kMaxPageMessagesPerSlice));
    bridge = Replace(bridge, "@BYTES@", std::to_string(kMaxPageBytesPerSlice));
    bridge = Replace(bridge, "@QUERY@", std::to_string(kMaxPageQueryBytes));
    bridge = Replace(bridge, "@LINE@", std::to_string(kMaxConsoleLineUnits));
    bridge = Replace(bridge, "@WAITINGBYTES@", std::to_string(kMaxWaitingQueryBytes));
    bridge = Replace(bridge, "@WAITING@", std::to_string(kMaxWaitingQueries));
    const std::string pattern = std::string(kContentPrefix) + "*";
    const char* allowed[] = {pattern.c_str(), nullptr};
    webkit_user_content_manager_remove_all_scripts(content);
    WebKitUserScript* pageScript =
        webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    WebKitUserScript* bridgeScript = webkit_user_script_new_for_world(
        bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allowed, nullptr);
    webkit_user_content_manager_add_script(content, pageScript);
    webkit_user_content_manager_add_script(content, bridgeScript);
    webkit_user_script_unref(pageScript);
    webkit_user_script_unref(bridgeScript);
  }

  void SendKey(std::uint32_t keysym, std::uint32_t hardware, bool pressed,
               std::uint32_t modifiers) {
    wpe_input_keyboard_event event = {NowMs(), keysym, hardware, pressed,
                                      ToKeyboardModifiers(modifiers)};
    wpe_view_backend_dispatch_keyboard_event(backend, &event);
  }

  // A press without a character keeps its own keysym.
  void SendWaitingPress() {
    if (!waitingPress) return;
    const WaitingPress press = *waitingPress;
    waitingPress.reset();
    SendKey(press.keysym, HardwareKeyCode(press.keysym), true, press.modifiers);
  }

  // Whether this pass may still hand the game a message of that size.
  bool PassTakes(std::size_t bytes) const {
    return messagesThisPass < kMaxPageMessagesPerPass &&
           bytesThisPass + bytes <= static_cast<std::size_t>(kMaxPageBytesPerPass);
  }
  void CountInPass(std::size_t bytes) {
    ++messagesThisPass;
    bytesThisPass += bytes;
  }
  // Where a query of that size goes: to the game now (none wait before it,
  // and the pass has room and time left), into the waiting queue, or away.
  enum class Place { Now, Wait, Drop };
  Place PlaceOf(std::size_t bytes) const {
    if (bytes > static_cast<std::size_t>(kMaxPageQueryBytes)) return Place::Drop;
    if (waitingQueries.empty() && PassTakes(bytes) && Clock::now() - passStart < kPassBudget) {
      return Place::Now;
    }
    const bool room = waitingQueries.size() < static_cast<std::size_t>(kMaxWaitingQueries) &&
                      waitingBytes + bytes <= static_cast<std::size_t>(kMaxWaitingQueryBytes);
    return room ? Place::Wait : Place::Drop;
  }
  void OnQuery(std::int64_t id, std::string request) {
    switch (PlaceOf(request.size())) {
      case Place::Now:
        CountInPass(request.size());
        client.OnQuery(id, request);
        break;
      case Place::Wait:
        waitingBytes += request.size();
        waitingQueries.emplace_back(id, std::move(request));
        break;
      case Place::Drop:
        ++droppedQueries;
        break;
    }
  }
  // A pass begins: the waiting queries first, while the pass has room and
  // time (a query may take the game a while).
  void StartPass(Clock::time_point start) {
    messagesThisPass = 0;
    bytesThisPass = 0;
    passStart = start;
    while (!waitingQueries.empty() && PassTakes(waitingQueries.front().second.size()) &&
           Clock::now() - passStart < kPassBudget) {
      auto [id, request] = std::move(waitingQueries.front());
      waitingQueries.pop_front();
      waitingBytes -= request.size();
      CountInPass(request.size());
      client.OnQuery(id, request);
    }
  }
  void ReportDropped(std::uint64_t queries, std::uint64_t lines, Clock::time_point now) {
    droppedQueries += queries;
    droppedLines += lines;
    if ((droppedQueries == 0 && droppedLines == 0) || now - lastDropReport < kPingInterval) {
      return;
    }
    lastDropReport = now;
    const auto reported = std::make_pair(droppedQueries, droppedLines);
    droppedQueries = droppedLines = 0;
    client.OnPageMessagesDropped(reported.first, reported.second);
  }

  void Ping(Clock::time_point now);
  void CheckResponsiveness(Clock::time_point now) {
    if (!loadRequested) return;
    if (!pinging) {
      if (now - pingSent >= kPingInterval) Ping(now);
      return;
    }
    if (!unresponsive && now - pingSent >= kUnresponsiveAfter) {
      unresponsive = true;
      client.OnResponsivenessChanged(false);
    }
  }
  void OnPingAnswered() {
    pinging = false;
    if (unresponsive) {
      unresponsive = false;
      client.OnResponsivenessChanged(true);
    }
  }
};

namespace {

std::map<WebKitWebView*, View::Impl*> viewsByWebView;

void ExportShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
  auto* sink = static_cast<ExportSink*>(data);
  if (sink->impl != nullptr) {
    sink->impl->OnExport(buffer);
  } else {
    wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(sink->exportable, buffer);
  }
}

const wpe_view_backend_exportable_fdo_client kExportClient = {nullptr, nullptr, ExportShmBuffer,
                                                              nullptr, nullptr};

// The engine owns the backend and destroys it with the view; the sink goes
// with it.
void DestroyBackend(gpointer data) {
  auto* sink = static_cast<ExportSink*>(data);
  wpe_view_backend_exportable_fdo_destroy(sink->exportable);
  delete sink;
}

// Serves a file of the requesting view's folder. The file is opened without
// blocking (a FIFO there would stall the game) and must be a regular file;
// the engine reads it from the stream.
void ServeContent(WebKitURISchemeRequest* request, gpointer) {
  const auto found = viewsByWebView.find(webkit_uri_scheme_request_get_web_view(request));
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (found == viewsByWebView.end() || found->second->folder.empty() || uri == nullptr ||
      !IsContentUri(uri)) {
    RefuseRequest(request, "not a file of the interface");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  const auto file = ContentFileOf(found->second->folder, path != nullptr ? path : "");
  const int fd = file ? OpenContentFile(found->second->folder, *file) : -1;
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    if (fd >= 0) close(fd);
    RefuseRequest(request, "no such file in the interface folder");
    return;
  }
  GInputStream* stream = g_unix_input_stream_new(fd, TRUE);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, status.st_size);
  webkit_uri_scheme_response_set_content_type(response, MimeTypeOf(*file));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void CancelDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

void OnQueryMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* impl = static_cast<View::Impl*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!impl->ShowsContent() || !jsc_value_is_object(value)) return;
  if (jsc_value_object_has_property(value, "droppedQueries")) {
    impl->ReportDropped(PropertyCount(value, "droppedQueries"),
                        PropertyCount(value, "droppedLines"), Clock::now());
    return;
  }
  const std::optional<std::int64_t> id = QueryIdOf(PropertyNumber(value, "id"));
  if (!id) return;  // the bridge passes none such on
  // A query that could neither go now nor wait is not even copied (the
  // bridge gives its size).
  if (impl->PlaceOf(PropertyCount(value, "bytes")) == View::Impl::Place::Drop) {
    ++impl->droppedQueries;
    return;
  }
  impl->OnQuery(*id, PropertyText(value, "request"));
}

void OnConsoleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* impl = static_cast<View::Impl*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!impl->ShowsContent() || !jsc_value_is_object(value)) return;
  if (!impl->PassTakes(0)) {
    ++impl->droppedLines;
    return;
  }
  const std::string message = PropertyText(value, "message");
  const std::string source = PropertyText(value, "source");
  if (!impl->PassTakes(message.size() + source.size())) {
    ++impl->droppedLines;
    return;
  }
  impl->CountInPass(message.size() + source.size());
  impl->client.OnConsoleMessage(
      ToLevel(PropertyText(value, "level")), source,
      static_cast<int>(std::clamp(PropertyNumber(value, "line"), 0.0, 2147483647.0)), message,
      PropertyCount(value, "bytes"));
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<View::Impl*>(data)->client.OnLoadFinished();
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  static_cast<View::Impl*>(data)->client.OnLoadFailed(uri != nullptr ? uri : "",
                                                      error != nullptr ? error->message : "");
  return FALSE;
}

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                            gpointer data) {
  auto* impl = static_cast<View::Impl*>(data);
  const char* text = "crashed";
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) text = "exceeded its memory limit";
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) text = "was terminated";
  impl->waitingPress.reset();
  impl->typedKeysyms.clear();
  impl->client.OnWebProcessTerminated(text);
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  auto* impl = static_cast<View::Impl*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the engine cannot show would become a download.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    webkit_policy_decision_ignore(decision);
    impl->client.OnNavigationRefused(uri != nullptr ? uri : "");
    return TRUE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* requested = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = requested != nullptr ? requested : "";
  // New windows never open: the interface has one view.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !IsContentUri(uri)) {
    webkit_policy_decision_ignore(decision);
    impl->client.OnNavigationRefused(uri);
    return TRUE;
  }
  // Whatever document this navigation makes takes the next id block.
  impl->InstallScripts();
  return FALSE;
}

void OnScriptDone(GObject* object, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  WebKitJavascriptResult* value =
      webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
  if (value != nullptr) webkit_javascript_result_unref(value);
  if (error == nullptr) return;
  // A cancelled call belongs to a view that is gone.
  if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    static_cast<View::Impl*>(data)->client.OnConsoleMessage(ConsoleLevel::Error, "script", 0,
                                                            error->message, 0);
  }
  g_error_free(error);
}

void OnPingDone(GObject* object, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  WebKitJavascriptResult* value =
      webkit_web_view_run_javascript_in_world_finish(WEBKIT_WEB_VIEW(object), result, &error);
  if (value != nullptr) webkit_javascript_result_unref(value);
  const bool cancelled =
      error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) g_error_free(error);
  // Any answer counts, also the error of a page that went away.
  if (!cancelled) static_cast<View::Impl*>(data)->OnPingAnswered();
}

gboolean ReloadNow(gpointer data) {
  auto* impl = static_cast<View::Impl*>(data);
  impl->reloadSource = 0;
  webkit_web_view_reload(impl->view);
  return G_SOURCE_REMOVE;
}

}  // namespace

void View::Impl::Ping(Clock::time_point now) {
  pinging = true;
  pingSent = now;
  webkit_web_view_run_javascript_in_world(view, "0", kBridgeWorld, cancellable, OnPingDone, this);
}

std::string ContentUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = kContentPrefix;
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

std::optional<std::int64_t> QueryIdOf(double id) {
  if (!std::isfinite(id) || std::trunc(id) != id || id < -0x1p63 || id >= 0x1p63) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(id);
}

bool IsContentUri(const std::string& uri) { return uri.rfind(kContentPrefix, 0) == 0; }

int OpenContentFile(const std::filesystem::path& folder, const std::filesystem::path& file) {
  // The file was checked before: a link put in its place since is not
  // followed, and what was opened must still lie inside the folder (a
  // folder on its way may have been swapped too).
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (!regular || !PathInsideFolder(folder, "/proc/self/fd/" + std::to_string(fd))) {
    close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::filesystem::path> PathInsideFolder(const std::filesystem::path& folder,
                                                      const std::filesystem::path& file) {
  std::error_code error;
  const auto root = std::filesystem::canonical(folder, error);
  if (error) return std::nullopt;
  const auto resolved = std::filesystem::canonical(file, error);
  if (error) return std::nullopt;
  const auto [rootEnd, fileAt] =
      std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
  if (rootEnd != root.end() || fileAt == resolved.end()) return std::nullopt;
  return resolved.lexically_relative(root);
}

bool StartLibrary(const LibrarySettings& settings, std::string* error) {
  if (context != nullptr) return true;
  auto fail = [error](const std::string& why) {
    VANTORQ_LOG_ERROR("[cef] " << why);
    if (error != nullptr) *error = why;
    return false;
  };
  // WebKit starts these programs when it first needs them, and ends the whole
  // process (GLib's g_error) when it cannot.
  const std::string folder =
      settings.processFolder.empty() ? VANTORQ_WPE_PROCESS_FOLDER : settings.processFolder;
  for (const char* name : {"WPEWebProcess", "WPENetworkProcess"}) {
    const std::string program = folder + "/" + name;
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0) {
      return fail("the browser program '" + program + "' is missing");
    }
    if (!S_ISREG(info.st_mode) || ::access(program.c_str(), X_OK) != 0) {
      return fail("the browser program '" + program + "' cannot be run");
    }
  }
  // The inspector can run any script in the interface: only the setting
  // turns it on, and only on the loopback address. WebKit would start one
  // (also on every interface, or its HTTP front end) for whatever its
  // variables of the environment say.
  for (const std::string& name : InspectorVariables()) {
    VANTORQ_LOG_WARN("[cef] ignoring " << name
                                       << " of the environment: the remote inspector "
                                          "is set by debug.cef.debug_port only");
    g_unsetenv(name.c_str());
  }
  const int port = settings.remoteDebuggingPort;
  if (port > 0 && port < 65536) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    g_setenv(kInspectorServerVariable, address.c_str(), TRUE);
  }
  if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1")) {
    return fail("the WPE backend library libWPEBackend-fdo-1.0.so.1 cannot be loaded");
  }
  if (!wpe_fdo_initialize_shm()) return fail("the WPE backend refuses shared-memory frames");
  context = webkit_web_context_new_ephemeral();
  if (context == nullptr) return fail("no web context");
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kScheme, ServeContent, nullptr, nullptr);
  WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(kRefusingProxy, nullptr);
  webkit_website_data_manager_set_network_proxy_settings(
      webkit_web_context_get_website_data_manager(context), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
      proxy);
  webkit_network_proxy_settings_free(proxy);
  g_signal_connect(context, "download-started", G_CALLBACK(CancelDownload), nullptr);
  remoteDebuggingPort = port > 0 && port < 65536 && ListensOnLoopback(port) ? port : 0;
  return true;
}

bool IsLibraryStarted() { return context != nullptr; }

int GetRemoteDebuggingPort() { return remoteDebuggingPort; }

void StopLibrary() {
  if (context == nullptr) return;
  g_object_unref(context);
  context = nullptr;
  // The start cleared the environment's own: what is left is ours, and the
  // next start must not take it for the environment's.
  g_unsetenv(kInspectorServerVariable);
  remoteDebuggingPort = 0;
  networkProcess = {};
  // What the context let go of is freed in the passes after.
  for (int i = 0; i < kMaxIterationsPerPass && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void RunPendingWork() {
  const auto start = Clock::now();
  // Copies: a callback may end a view.
  for (View::Impl* impl : std::vector<View::Impl*>(views.begin(), views.end())) {
    if (views.count(impl) > 0) impl->SendWaitingPress();
    if (views.count(impl) > 0) impl->StartPass(start);
  }
  for (int i = 0; i < kMaxIterationsPerPass && g_main_context_iteration(nullptr, FALSE); ++i) {
    if (Clock::now() - start >= kPassBudget) break;
  }
  const auto now = Clock::now();
  networkProcess.Check(now);
  for (View::Impl* impl : std::vector<View::Impl*>(views.begin(), views.end())) {
    if (views.count(impl) == 0) continue;
    impl->AcknowledgeFrame(now);
    impl->ReportDropped(0, 0, now);
    if (views.count(impl) > 0) impl->CheckResponsiveness(now);
  }
}

std::string GetLibraryVersion() {
  return "WPE WebKit " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version()) + ", libwpe " +
         std::to_string(wpe_get_major_version()) + "." + std::to_string(wpe_get_minor_version()) +
         "." + std::to_string(wpe_get_micro_version()) + ", WPEBackend-fdo " +
         std::to_string(wpe_fdo_get_major_version()) + "." +
         std::to_string(wpe_fdo_get_minor_version()) + "." +
         std::to_string(wpe_fdo_get_micro_version());
}

View::View(ViewClient& client, int width, int height) : impl_(std::make_unique<Impl>(client)) {
  Impl& impl = *impl_;
  impl.sink = new ExportSink{&impl, nullptr};
  impl.sink->exportable = wpe_view_backend_exportable_fdo_create(
      &kExportClient, impl.sink, static_cast<std::uint32_t>(std::max(width, 1)),
      static_cast<std::uint32_t>(std::max(height, 1)));
  impl.backend = wpe_view_backend_exportable_fdo_get_view_backend(impl.sink->exportable);
  WebKitWebViewBackend* backend =
      webkit_web_view_backend_new(impl.backend, DestroyBackend, impl.sink);

  impl.content = webkit_user_content_manager_new();
  g_signal_connect(impl.content, "script-message-received::vantorqQuery",
                   G_CALLBACK(OnQueryMessage), &impl);
  g_signal_connect(impl.content, "script-message-received::vantorqConsole",
                   G_CALLBACK(OnConsoleMessage), &impl);
  webkit_user_content_manager_register_script_message_handler_in_world(impl.content, "vantorqQuery",
                                                                       kBridgeWorld);
  webkit_user_content_manager_register_script_message_handler_in_world(
      impl.content, "vantorqConsole", kBridgeWorld);
  impl.InstallScripts();

  const bool inspector = g_getenv(kInspectorServerVariable) != nullptr;
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
      "allow-top-navigation-to-data-urls", FALSE, "enable-dns-prefetching", FALSE,
      "enable-hyperlink-auditing", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-developer-extras", inspector ? TRUE : FALSE, "enable-page-cache", FALSE,
      "enable-write-console-messages-to-stdout", FALSE, nullptr);
  impl.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", backend, "web-context",
                                           context, "user-content-manager", impl.content,
                                           "settings", settings, nullptr));
  g_object_unref(settings);
  WebKitColor transparent = {0.0, 0.0, 0.0, 0.0};
  webkit_web_view_set_background_color(impl.view, &transparent);
  g_signal_connect(impl.view, "load-changed", G_CALLBACK(OnLoadChanged), &impl);
  g_signal_connect(impl.view, "load-failed", G_CALLBACK(OnLoadFailed), &impl);
  g_signal_connect(impl.view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), &impl);
  g_signal_connect(impl.view, "decide-policy", G_CALLBACK(OnDecidePolicy), &impl);
  impl.cancellable = g_cancellable_new();
  // An off-screen view paints only while it counts as visible.
  wpe_view_backend_add_activity_state(
      impl.backend, wpe_view_activity_state_visible | wpe_view_activity_state_in_window);
  views.insert(&impl);
  viewsByWebView[impl.view] = &impl;
}

View::~View() {
  Impl& impl = *impl_;
  views.erase(&impl);
  viewsByWebView.erase(impl.view);
  impl.sink->impl = nullptr;
  if (impl.reloadSource != 0) g_source_remove(impl.reloadSource);
  g_cancellable_cancel(impl.cancellable);
  g_signal_handlers_disconnect_by_data(impl.view, &impl);
  g_signal_handlers_disconnect_by_data(impl.content, &impl);
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      impl.content, "vantorqQuery", kBridgeWorld);
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      impl.content, "vantorqConsole", kBridgeWorld);
  // A page that spins would keep its process running for seconds after the
  // view is gone.
  webkit_web_view_terminate_web_process(impl.view);
  g_object_unref(impl.view);
  g_object_unref(impl.content);
  g_object_unref(impl.cancellable);
}

void View::SetContentFolder(const std::filesystem::path& folder) { impl_->folder = folder; }

void View::Load(const std::string& uri) {
  if (!IsContentUri(uri)) {
    impl_->client.OnNavigationRefused(uri);
    return;
  }
  impl_->loadRequested = true;
  webkit_web_view_load_uri(impl_->view, uri.c_str());
}

void View::Reload(bool bypassCache) {
  if (impl_->reloadSource != 0) g_source_remove(impl_->reloadSource);
  impl_->reloadSource = 0;
  if (bypassCache) {
    webkit_web_view_reload_bypass_cache(impl_->view);
  } else {
    webkit_web_view_reload(impl_->view);
  }
}

void View::ReloadAfter(std::chrono::milliseconds delay) {
  if (delay.count() <= 0) {
    Reload(false);
    return;
  }
  if (impl_->reloadSource != 0) g_source_remove(impl_->reloadSource);
  impl_->reloadSource = g_timeout_add(
      static_cast<guint>(std::min<std::int64_t>(delay.count(), G_MAXUINT)), ReloadNow, impl_.get());
}

void View::RunScript(const std::string& script) {
  webkit_web_view_run_javascript(impl_->view, script.c_str(), impl_->cancellable, OnScriptDone,
                                 impl_.get());
}

void View::Resize(int width, int height) {
  wpe_view_backend_dispatch_set_size(impl_->backend, static_cast<std::uint32_t>(std::max(width, 1)),
                                     static_cast<std::uint32_t>(std::max(height, 1)));
}

void View::SetFocused(bool focused) {
  if (focused) {
    wpe_view_backend_add_activity_state(impl_->backend, wpe_view_activity_state_focused);
  } else {
    wpe_view_backend_remove_activity_state(impl_->backend, wpe_view_activity_state_focused);
  }
}

void View::MouseMove(int x, int y, std::uint32_t modifiers) {
  impl_->SendWaitingPress();
  wpe_input_pointer_event event = {wpe_input_pointer_event_type_motion, NowMs(), x, y, 0, 0,
                                   ToPointerModifiers(modifiers)};
  wpe_view_backend_dispatch_pointer_event(impl_->backend, &event);
}

void View::MouseButtonEvent(int x, int y, MouseButton button, bool pressed,
                            std::uint32_t modifiers) {
  impl_->SendWaitingPress();
  std::uint32_t number = 1;
  if (button == MouseButton::Right) number = 2;
  if (button == MouseButton::Middle) number = 3;
  wpe_input_pointer_event event = {
      wpe_input_pointer_event_type_button, NowMs(), x, y, number, pressed ? 1u : 0u,
      ToPointerModifiers(modifiers)};
  wpe_view_backend_dispatch_pointer_event(impl_->backend, &event);
}

void View::MouseWheel(int x, int y, int notches, std::uint32_t modifiers) {
  impl_->SendWaitingPress();
  // The engine's smooth axis counts pixels, positive upwards (a page sees a
  // negative deltaY); one notch scrolls three lines.
  constexpr int kPixelsPerNotch = 120;
  wpe_input_axis_2d_event event{};
  event.base.type = static_cast<wpe_input_axis_event_type>(wpe_input_axis_event_type_mask_2d |
                                                           wpe_input_axis_event_type_motion_smooth);
  event.base.time = NowMs();
  event.base.x = x;
  event.base.y = y;
  event.base.modifiers = ToPointerModifiers(modifiers);
  event.x_axis = 0.0;
  event.y_axis = static_cast<double>(notches) * kPixelsPerNotch;
  wpe_view_backend_dispatch_axis_event(impl_->backend, &event.base);
}

void View::Key(std::uint32_t keysym, bool pressed, std::uint32_t modifiers) {
  Impl& impl = *impl_;
  impl.SendWaitingPress();
  if (pressed && KeysymTypesText(keysym)) {
    impl.waitingPress = Impl::WaitingPress{keysym, modifiers};
    return;
  }
  std::uint32_t sent = keysym;
  if (!pressed) {
    if (const auto typed = impl.typedKeysyms.find(keysym); typed != impl.typedKeysyms.end()) {
      sent = typed->second;
      impl.typedKeysyms.erase(typed);
    }
  }
  impl.SendKey(sent, HardwareKeyCode(keysym), pressed, modifiers);
}

void View::Text(std::uint32_t codepoint, std::uint32_t modifiers) {
  Impl& impl = *impl_;
  const std::uint32_t keysym = KeysymForCodepoint(codepoint);
  if (keysym == 0) return;
  if (impl.waitingPress) {
    // The character of the key just pressed: the press carries it, from
    // the key's place.
    const Impl::WaitingPress press = *impl.waitingPress;
    impl.waitingPress.reset();
    impl.typedKeysyms[press.keysym] = keysym;
    impl.SendKey(keysym, HardwareKeyCode(press.keysym), true, press.modifiers);
    return;
  }
  // A character without a key of its own (composed, or from an input method).
  impl.SendKey(keysym, 0, true, modifiers);
  impl.SendKey(keysym, 0, false, modifiers);
}

std::uint32_t KeysymForCodepoint(std::uint32_t codepoint) {
  if (codepoint < 0x20 || (codepoint >= 0x7F && codepoint < 0xA0) || codepoint > 0x10FFFF ||
      (codepoint >= 0xD800 && codepoint <= 0xDFFF)) {
    return 0;
  }
  // Latin-1 keysyms are their code points; the rest of Unicode lies above
  // 0x01000000.
  if (codepoint < 0x100) return codepoint;
  return 0x01000000u | codepoint;
}

bool KeysymTypesText(std::uint32_t keysym) {
  return (keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xffaa && keysym <= 0xffb9) ||
         keysym == 0xffbd;
}

std::uint32_t KeysymForGlfwKey(int key, bool upper, bool numLock) {
  if (key >= 65 && key <= 90) return static_cast<std::uint32_t>(upper ? key : key + 32);
  if (key == 32 || key == 39 || (key >= 44 && key <= 57) || key == 59 || key == 61 ||
      (key >= 91 && key <= 93) || key == 96) {
    return static_cast<std::uint32_t>(key);  // printable keys share their ASCII codes
  }
  if (key >= 290 && key <= 314) return static_cast<std::uint32_t>(0xffbe + (key - 290));  // F1..
  if ((key >= 320 && key <= 330) && !numLock) {
    // Without Num Lock the keypad's digits and point are its navigation keys.
    static constexpr std::uint32_t kNavigation[] = {0xff9e, 0xff9c, 0xff99, 0xff9b, 0xff96, 0xff9d,
                                                    0xff98, 0xff95, 0xff97, 0xff9a, 0xff9f};
    return kNavigation[key - 320];
  }
  if (key >= 320 && key <= 329) return static_cast<std::uint32_t>(0xffb0 + (key - 320));  // KP 0..
  struct Entry {
    int key;
    std::uint32_t keysym;
  };
  static constexpr Entry kTable[] = {
      {256, 0xff1b},  // escape
      {257, 0xff0d},  // enter
      {258, 0xff09},  // tab
      {259, 0xff08},  // backspace
      {260, 0xff63},  // insert
      {261, 0xffff},  // delete
      {262, 0xff53},  // right
      {263, 0xff51},  // left
      {264, 0xff54},  // down
      {265, 0xff52},  // up
      {266, 0xff55},  // page up
      {267, 0xff56},  // page down
      {268, 0xff50},  // home
      {269, 0xff57},  // end
      {280, 0xffe5},  // caps lock
      {281, 0xff14},  // scroll lock
      {282, 0xff7f},  // num lock
      {283, 0xff61},  // print
      {284, 0xff13},  // pause
      {330, 0xffae},  // keypad decimal
      {331, 0xffaf},  // keypad divide
      {332, 0xffaa},  // keypad multiply
      {333, 0xffad},  // keypad subtract
      {334, 0xffab},  // keypad add
      {335, 0xff8d},  // keypad enter
      {336, 0xffbd},  // keypad equal
      {340, 0xffe1},  // left shift
      {341, 0xffe3},  // left control
      {342, 0xffe9},  // left alt
      {343, 0xffeb},  // left super
      {344, 0xffe2},  // right shift
      {345, 0xffe4},  // right control
      {346, 0xffea},  // right alt
      {347, 0xffec},  // right super
      {348, 0xff67},  // menu
  };
  for (const Entry& entry : kTable) {
    if (entry.key == key) return entry.keysym;
  }
  return 0;
}

}  // namespace vantorq::browser
