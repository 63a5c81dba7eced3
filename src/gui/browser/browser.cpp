#include "gui/browser/browser.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "common/log/log.h"

namespace vantorq::browser {

namespace {

WebKitWebContext* context = nullptr;
// Views whose painted frame waits for its acknowledgement.
std::set<View::Impl*> views;
// Bounds one pass: a page that keeps posting work must not stall the frame.
constexpr int kMaxIterationsPerPass = 64;
// Frames are acknowledged at most this often (60 a second, with slack for
// the jitter of the game's own frames).
constexpr auto kFrameInterval = std::chrono::milliseconds(14);

// Injected at document start into the top frame only: the query function of
// the interface and the console forwarding (the engine has no console signal).
constexpr const char* kPageShim = R"js((function () {
  var handlers = window.webkit.messageHandlers;
  var nextId = 0;
  window.cefQuery = function (query) {
    var request = query && query.request;
    if (typeof request !== 'string') request = String(request);
    handlers.cefQuery.postMessage(request);
    return ++nextId;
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
      try { parts.push(typeof a === 'object' ? JSON.stringify(a) : String(a)); }
      catch (e) { parts.push(String(a)); }
    }
    return parts.join(' ');
  }
  ['debug', 'log', 'info', 'warn', 'error'].forEach(function (level) {
    var original = console[level].bind(console);
    console[level] = function () {
      var at = where();
      try {
        handlers.vantorqConsole.postMessage(
            { level: level, message: text(arguments), source: at.source, line: at.line });
      } catch (e) {}
      original.apply(null, arguments);
    };
  });
  window.addEventListener('error', function (e) {
    try {
      handlers.vantorqConsole.postMessage({ level: 'error', message: String(e.message),
                                            source: String(e.filename || ''),
                                            line: Number(e.lineno || 0) });
    } catch (x) {}
  });
})();)js";

std::uint32_t NowMs() {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::string TakeString(char* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

std::string PropertyString(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string result = TakeString(jsc_value_to_string(value));
  g_object_unref(value);
  return result;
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

// The origin ("scheme://host:port/") of an address, empty when it has none.
std::string OriginOf(const std::string& uri) {
  const auto scheme = uri.find("://");
  if (scheme == std::string::npos) return {};
  const auto path = uri.find('/', scheme + 3);
  return path == std::string::npos ? uri + "/" : uri.substr(0, path + 1);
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
  std::string allowedUri;
  bool framePending = false;
  std::chrono::steady_clock::time_point lastAck{};
  std::vector<std::uint8_t> opaqueCopy;  // frames without alpha get it set here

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

  void AcknowledgeFrame(std::chrono::steady_clock::time_point now) {
    if (!framePending || now - lastAck < kFrameInterval) return;
    framePending = false;
    lastAck = now;
    wpe_view_backend_exportable_fdo_dispatch_frame_complete(sink->exportable);
  }

  bool Allowed(const std::string& uri) const {
    if (uri.rfind("file:", 0) == 0 || uri.rfind("about:", 0) == 0 || uri == allowedUri) return true;
    const std::string origin = OriginOf(allowedUri);
    return !origin.empty() && uri.rfind(origin, 0) == 0;
  }
};

namespace {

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

void OnQueryMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  static std::int64_t nextId = 0;
  auto* impl = static_cast<View::Impl*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  impl->client.OnQuery(++nextId, TakeString(jsc_value_to_string(value)));
}

void OnConsoleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* impl = static_cast<View::Impl*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(value)) return;
  JSCValue* line = jsc_value_object_get_property(value, "line");
  const int lineNumber = jsc_value_to_int32(line);
  g_object_unref(line);
  impl->client.OnConsoleMessage(ToLevel(PropertyString(value, "level")),
                                PropertyString(value, "source"), lineNumber,
                                PropertyString(value, "message"));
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
  const char* text = "crashed";
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) text = "exceeded its memory limit";
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) text = "was terminated";
  static_cast<View::Impl*>(data)->client.OnWebProcessTerminated(text);
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  auto* impl = static_cast<View::Impl*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* requested = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = requested != nullptr ? requested : "";
  // New windows never open: the interface has one view.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !impl->Allowed(uri)) {
    webkit_policy_decision_ignore(decision);
    impl->client.OnNavigationRefused(uri);
    return TRUE;
  }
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
                                                            error->message);
  }
  g_error_free(error);
}

}  // namespace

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
  if (settings.remoteDebuggingPort > 0 && settings.remoteDebuggingPort < 65536) {
    // Loopback only: the inspector can run any script in the interface.
    const std::string address = "127.0.0.1:" + std::to_string(settings.remoteDebuggingPort);
    g_setenv("WEBKIT_INSPECTOR_SERVER", address.c_str(), TRUE);
  } else {
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  }
  if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1")) {
    return fail("the WPE backend library libWPEBackend-fdo-1.0.so.1 cannot be loaded");
  }
  if (!wpe_fdo_initialize_shm()) return fail("the WPE backend refuses shared-memory frames");
  context = webkit_web_context_new_ephemeral();
  if (context == nullptr) return fail("no web context");
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return true;
}

bool IsLibraryStarted() { return context != nullptr; }

void StopLibrary() {
  if (context == nullptr) return;
  g_object_unref(context);
  context = nullptr;
  // What the context let go of is freed in the passes after.
  for (int i = 0; i < kMaxIterationsPerPass && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void RunPendingWork() {
  for (int i = 0; i < kMaxIterationsPerPass && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  const auto now = std::chrono::steady_clock::now();
  for (View::Impl* impl : views) impl->AcknowledgeFrame(now);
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
  g_signal_connect(impl.content, "script-message-received::cefQuery", G_CALLBACK(OnQueryMessage),
                   &impl);
  g_signal_connect(impl.content, "script-message-received::vantorqConsole",
                   G_CALLBACK(OnConsoleMessage), &impl);
  webkit_user_content_manager_register_script_message_handler(impl.content, "cefQuery");
  webkit_user_content_manager_register_script_message_handler(impl.content, "vantorqConsole");
  WebKitUserScript* shim =
      webkit_user_script_new(kPageShim, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(impl.content, shim);
  webkit_user_script_unref(shim);

  const bool inspector = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "allow-file-access-from-file-urls", TRUE, "allow-universal-access-from-file-urls", TRUE,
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
}

View::~View() {
  Impl& impl = *impl_;
  views.erase(&impl);
  impl.sink->impl = nullptr;
  g_cancellable_cancel(impl.cancellable);
  g_signal_handlers_disconnect_by_data(impl.view, &impl);
  g_signal_handlers_disconnect_by_data(impl.content, &impl);
  webkit_user_content_manager_unregister_script_message_handler(impl.content, "cefQuery");
  webkit_user_content_manager_unregister_script_message_handler(impl.content, "vantorqConsole");
  g_object_unref(impl.view);
  g_object_unref(impl.content);
  g_object_unref(impl.cancellable);
}

void View::Load(const std::string& uri) {
  impl_->allowedUri = uri;
  webkit_web_view_load_uri(impl_->view, uri.c_str());
}

void View::Reload(bool bypassCache) {
  if (bypassCache) {
    webkit_web_view_reload_bypass_cache(impl_->view);
  } else {
    webkit_web_view_reload(impl_->view);
  }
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
  wpe_input_pointer_event event = {wpe_input_pointer_event_type_motion, NowMs(), x, y, 0, 0,
                                   ToPointerModifiers(modifiers)};
  wpe_view_backend_dispatch_pointer_event(impl_->backend, &event);
}

void View::MouseButtonEvent(int x, int y, MouseButton button, bool pressed,
                            std::uint32_t modifiers) {
  std::uint32_t number = 1;
  if (button == MouseButton::Right) number = 2;
  if (button == MouseButton::Middle) number = 3;
  wpe_input_pointer_event event = {
      wpe_input_pointer_event_type_button, NowMs(), x, y, number, pressed ? 1u : 0u,
      ToPointerModifiers(modifiers)};
  wpe_view_backend_dispatch_pointer_event(impl_->backend, &event);
}

void View::MouseWheel(int x, int y, int notches, std::uint32_t modifiers) {
  // Smooth deltas are pixels, positive downwards; one notch scrolls three lines.
  constexpr int kPixelsPerNotch = 120;
  wpe_input_axis_2d_event event{};
  event.base.type = static_cast<wpe_input_axis_event_type>(wpe_input_axis_event_type_mask_2d |
                                                           wpe_input_axis_event_type_motion_smooth);
  event.base.time = NowMs();
  event.base.x = x;
  event.base.y = y;
  event.base.modifiers = ToPointerModifiers(modifiers);
  event.x_axis = 0.0;
  event.y_axis = -static_cast<double>(notches) * kPixelsPerNotch;
  wpe_view_backend_dispatch_axis_event(impl_->backend, &event.base);
}

void View::Key(std::uint32_t keysym, bool pressed, std::uint32_t modifiers) {
  // The hardware code is what the page sees as KeyboardEvent.code.
  std::uint32_t hardware = 0;
  wpe_input_xkb_keymap_entry* entries = nullptr;
  std::uint32_t count = 0;
  wpe_input_xkb_context_get_entries_for_key_code(wpe_input_xkb_context_get_default(), keysym,
                                                 &entries, &count);
  if (count > 0) hardware = entries[0].hardware_key_code;
  std::free(entries);
  wpe_input_keyboard_event event = {NowMs(), keysym, hardware, pressed,
                                    ToKeyboardModifiers(modifiers)};
  wpe_view_backend_dispatch_keyboard_event(impl_->backend, &event);
}

std::uint32_t KeysymForGlfwKey(int key, bool upper) {
  if (key >= 65 && key <= 90) return static_cast<std::uint32_t>(upper ? key : key + 32);
  if (key == 32 || key == 39 || (key >= 44 && key <= 57) || key == 59 || key == 61 ||
      (key >= 91 && key <= 93) || key == 96) {
    return static_cast<std::uint32_t>(key);  // printable keys share their ASCII codes
  }
  if (key >= 290 && key <= 314) return static_cast<std::uint32_t>(0xffbe + (key - 290));  // F1..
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
