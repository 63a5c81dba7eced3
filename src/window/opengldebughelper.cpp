/*
 * Reads the description of the current OpenGL context, logs it, and on a debug context sends the
 * driver's messages to the log. The loader's version and function pointers are checked by static
 * methods that need no helper object, so the window can refuse a driver before it builds one. The
 * constructor stores the texts, switches debug output on if allowed and then prints. Driver
 * messages arrive at the static callback, which filters them and passes the rest to the object
 * registered with the driver.
 */
#include "window/opengldebughelper.h"

#include <glad/gl.h>

#include <array>
#include <map>
#include <sstream>

#include "common/log/log.h"
#include "common/platform/platform.h"
#include "config/configloader.h"

namespace vantorq {

namespace {
// Both stay 0 until SetLoadedVersion is called, and version 0.0 fails CheckVersion.
int loadedMajor = 0;
int loadedMinor = 0;

// Cuts blanks at both ends and keeps those inside: for "  a b\n" first is 2 and last is 4, so
// substr(2, 3) gives "a b". Text of blanks alone returns early, because substr would throw for a
// start of npos.
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// OpenGL answers null when the query fails, and a std::string must not be built from null, so a
// failure becomes an empty text.
std::string GlText(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

// The array size has to equal the number of names: with a larger size the last elements would be
// null pointers, which GetMissingFunctions would try to turn into strings. An OpenGL function
// added here also needs its line in LoadedEntryPoints, or it is reported as missing on every
// driver.
constexpr std::array<const char*, 82> kRequiredFunctions{
    "glActiveTexture",
    "glAttachShader",
    "glBegin",
    "glBindBuffer",
    "glBindFramebuffer",
    "glBindSampler",
    "glBindTexture",
    "glBindVertexArray",
    "glBlendEquation",
    "glBlendEquationSeparate",
    "glBlendFunc",
    "glBufferData",
    "glBufferSubData",
    "glClear",
    "glClearColor",
    "glCompileShader",
    "glCreateProgram",
    "glCreateShader",
    "glDeleteBuffers",
    "glDeleteProgram",
    "glDeleteShader",
    "glDeleteTextures",
    "glDeleteVertexArrays",
    "glDepthFunc",
    "glDepthMask",
    "glDetachShader",
    "glDisable",
    "glDrawArrays",
    "glDrawElements",
    "glEnable",
    "glEnableVertexAttribArray",
    "glEnd",
    "glFramebufferRenderbuffer",
    "glFramebufferTexture2D",
    "glGenBuffers",
    "glGenTextures",
    "glGenVertexArrays",
    "glGetActiveAttrib",
    "glGetActiveUniform",
    "glGetActiveUniformBlockiv",
    "glGetActiveUniformBlockName",
    "glGetAttribLocation",
    "glGetError",
    "glGetIntegerv",
    "glGetProgramInfoLog",
    "glGetProgramiv",
    "glGetShaderInfoLog",
    "glGetShaderiv",
    "glGetString",
    "glGetStringi",
    "glGetUniformLocation",
    "glIsEnabled",
    "glLinkProgram",
    "glMapBuffer",
    "glMapBufferRange",
    "glPixelStorei",
    "glPolygonMode",
    "glReadPixels",
    "glSamplerParameteri",
    "glScissor",
    "glSeverityToString",
    "glShaderSource",
    "glSourceToString",
    "glStencilFunc",
    "glStencilMask",
    "glStencilOp",
    "glTexCoord2f",
    "glTexImage2D",
    "glTexParameteri",
    "glTexSubImage2D",
    "glTypeToString",
    "glUniform1f",
    "glUniform1i",
    "glUniform2fv",
    "glUniform4fv",
    "glUniformMatrix4fv",
    "glUnmapBuffer",
    "glUseProgram",
    "glVertex2f",
    "glVertexAttribDivisor",
    "glVertexAttribPointer",
    "glViewport",
};

// Our own conversions share the list; they are always there.
bool IsOwnConversion(const std::string& name) {
  // These three have no line in LoadedEntryPoints, so without this test GetMissingFunctions would
  // list them and the window would refuse to start.
  return name == "glSeverityToString" || name == "glSourceToString" || name == "glTypeToString";
}

// Pairs a function's name with the pointer it holds at this moment. The # operator takes the
// argument before macro expansion, so the key stays the plain OpenGL name even though glad defines
// that name as a macro for its own pointer variable.
#define VANTORQ_GL_ENTRY(name) \
  { #name, reinterpret_cast < const void*>(name) }

// Built anew at each call, because the loader fills the pointers at run time; a table made before
// gladLoadGL would hold nulls.
std::map<std::string, const void*> LoadedEntryPoints() {
  return {
      VANTORQ_GL_ENTRY(glActiveTexture),
      VANTORQ_GL_ENTRY(glAttachShader),
      VANTORQ_GL_ENTRY(glBegin),
      VANTORQ_GL_ENTRY(glBindBuffer),
      VANTORQ_GL_ENTRY(glBindFramebuffer),
      VANTORQ_GL_ENTRY(glBindSampler),
      VANTORQ_GL_ENTRY(glBindTexture),
      VANTORQ_GL_ENTRY(glBindVertexArray),
      VANTORQ_GL_ENTRY(glBlendEquation),
      VANTORQ_GL_ENTRY(glBlendEquationSeparate),
      VANTORQ_GL_ENTRY(glBlendFunc),
      VANTORQ_GL_ENTRY(glBufferData),
      VANTORQ_GL_ENTRY(glBufferSubData),
      VANTORQ_GL_ENTRY(glClear),
      VANTORQ_GL_ENTRY(glClearColor),
      VANTORQ_GL_ENTRY(glCompileShader),
      VANTORQ_GL_ENTRY(glCreateProgram),
      VANTORQ_GL_ENTRY(glCreateShader),
      VANTORQ_GL_ENTRY(glDeleteBuffers),
      VANTORQ_GL_ENTRY(glDeleteProgram),
      VANTORQ_GL_ENTRY(glDeleteShader),
      VANTORQ_GL_ENTRY(glDeleteTextures),
      VANTORQ_GL_ENTRY(glDeleteVertexArrays),
      VANTORQ_GL_ENTRY(glDepthFunc),
      VANTORQ_GL_ENTRY(glDepthMask),
      VANTORQ_GL_ENTRY(glDetachShader),
      VANTORQ_GL_ENTRY(glDisable),
      VANTORQ_GL_ENTRY(glDrawArrays),
      VANTORQ_GL_ENTRY(glDrawElements),
      VANTORQ_GL_ENTRY(glEnable),
      VANTORQ_GL_ENTRY(glEnableVertexAttribArray),
      VANTORQ_GL_ENTRY(glEnd),
      VANTORQ_GL_ENTRY(glFramebufferRenderbuffer),
      VANTORQ_GL_ENTRY(glFramebufferTexture2D),
      VANTORQ_GL_ENTRY(glGenBuffers),
      VANTORQ_GL_ENTRY(glGenTextures),
      VANTORQ_GL_ENTRY(glGenVertexArrays),
      VANTORQ_GL_ENTRY(glGetActiveAttrib),
      VANTORQ_GL_ENTRY(glGetActiveUniform),
      VANTORQ_GL_ENTRY(glGetActiveUniformBlockiv),
      VANTORQ_GL_ENTRY(glGetActiveUniformBlockName),
      VANTORQ_GL_ENTRY(glGetAttribLocation),
      VANTORQ_GL_ENTRY(glGetError),
      VANTORQ_GL_ENTRY(glGetIntegerv),
      VANTORQ_GL_ENTRY(glGetProgramInfoLog),
      VANTORQ_GL_ENTRY(glGetProgramiv),
      VANTORQ_GL_ENTRY(glGetShaderInfoLog),
      VANTORQ_GL_ENTRY(glGetShaderiv),
      VANTORQ_GL_ENTRY(glGetString),
      VANTORQ_GL_ENTRY(glGetStringi),
      VANTORQ_GL_ENTRY(glGetUniformLocation),
      VANTORQ_GL_ENTRY(glIsEnabled),
      VANTORQ_GL_ENTRY(glLinkProgram),
      VANTORQ_GL_ENTRY(glMapBuffer),
      VANTORQ_GL_ENTRY(glMapBufferRange),
      VANTORQ_GL_ENTRY(glPixelStorei),
      VANTORQ_GL_ENTRY(glPolygonMode),
      VANTORQ_GL_ENTRY(glReadPixels),
      VANTORQ_GL_ENTRY(glSamplerParameteri),
      VANTORQ_GL_ENTRY(glScissor),
      VANTORQ_GL_ENTRY(glShaderSource),
      VANTORQ_GL_ENTRY(glStencilFunc),
      VANTORQ_GL_ENTRY(glStencilMask),
      VANTORQ_GL_ENTRY(glStencilOp),
      VANTORQ_GL_ENTRY(glTexCoord2f),
      VANTORQ_GL_ENTRY(glTexImage2D),
      VANTORQ_GL_ENTRY(glTexParameteri),
      VANTORQ_GL_ENTRY(glTexSubImage2D),
      VANTORQ_GL_ENTRY(glUniform1f),
      VANTORQ_GL_ENTRY(glUniform1i),
      VANTORQ_GL_ENTRY(glUniform2fv),
      VANTORQ_GL_ENTRY(glUniform4fv),
      VANTORQ_GL_ENTRY(glUniformMatrix4fv),
      VANTORQ_GL_ENTRY(glUnmapBuffer),
      VANTORQ_GL_ENTRY(glUseProgram),
      VANTORQ_GL_ENTRY(glVertex2f),
      VANTORQ_GL_ENTRY(glVertexAttribDivisor),
      VANTORQ_GL_ENTRY(glVertexAttribPointer),
      VANTORQ_GL_ENTRY(glViewport),
  };
}
#undef VANTORQ_GL_ENTRY
}  // namespace

// Messages with these ids are dropped by ShouldReport unless their severity is high.
const std::set<unsigned> OpenGLDebugHelper::IgnoredDebugMessageIds{131184, 131185, 131218};

// Gives the word that OpenGLError writes for a message's source. A value outside the cases becomes
// UNKNOWN, so such a message is still logged.
std::string glSourceToString(unsigned source) {
  switch (source) {
    case GL_DEBUG_SOURCE_API:
      return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM:
      return "WINDOW_SYSTEM";
    case GL_DEBUG_SOURCE_SHADER_COMPILER:
      return "SHADER_COMPILER";
    case GL_DEBUG_SOURCE_THIRD_PARTY:
      return "THIRD_PARTY";
    case GL_DEBUG_SOURCE_APPLICATION:
      return "APPLICATION";
    case GL_DEBUG_SOURCE_OTHER:
      return "OTHER";
    default:
      return "UNKNOWN";
  }
}

std::string glTypeToString(unsigned type) {
  switch (type) {
    case GL_DEBUG_TYPE_ERROR:
      return "ERROR";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
      return "DEPRECATION";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
      return "UNDEFINED_BEHAVIOR";
    case GL_DEBUG_TYPE_PORTABILITY:
      return "PORTABILITY";
    case GL_DEBUG_TYPE_PERFORMANCE:
      return "PERFORMANCE";
    case GL_DEBUG_TYPE_OTHER:
      return "OTHER";
    case GL_DEBUG_TYPE_MARKER:
      return "MARKER";
    case GL_DEBUG_TYPE_PUSH_GROUP:
      return "PUSH_GROUP";
    case GL_DEBUG_TYPE_POP_GROUP:
      return "POP_GROUP";
    default:
      return "UNKNOWN";
  }
}

std::string glSeverityToString(unsigned severity) {
  switch (severity) {
    case GL_DEBUG_SEVERITY_NOTIFICATION:
      return "NOTIFICATION";
    case GL_DEBUG_SEVERITY_HIGH:
      return "HIGH";
    case GL_DEBUG_SEVERITY_MEDIUM:
      return "MEDIUM";
    case GL_DEBUG_SEVERITY_LOW:
      return "LOW";
    default:
      return "UNKNOWN";
  }
}

// Collects the texts before it calls PrintCapabilities, which reads only the stored fields and
// makes no OpenGL calls.
OpenGLDebugHelper::OpenGLDebugHelper() {
  GLint flags = 0;
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  std::ostringstream context;
  context << GlText(GL_VERSION) << " ("
          << ((flags & GL_CONTEXT_FLAG_DEBUG_BIT) ? "debug" : "normal") << ")";
  context_ = context.str();
  vendor_ = GlText(GL_VENDOR);
  renderer_ = GlText(GL_RENDERER);
  glslVersion_ = GlText(GL_SHADING_LANGUAGE_VERSION);

  GLint count = 0;
  // The extensions are read one by one, since a core profile context no longer offers them as a
  // single string through glGetString.
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (name != nullptr) extensions_.emplace_back(reinterpret_cast<const char*>(name));
  }
  EnableDebugOutput();
  PrintCapabilities();
}

void OpenGLDebugHelper::PrintCapabilities() const {
  VANTORQ_LOG_DEBUG("[opengl] Context: " << context_);
  VANTORQ_LOG_DEBUG("[opengl] Vendor: " << vendor_);
  VANTORQ_LOG_DEBUG("[opengl] Renderer: " << renderer_);
  VANTORQ_LOG_DEBUG("[opengl] GLSL version: " << glslVersion_);
  if (!extensions_.empty()) VANTORQ_LOG_DEBUG(FormatExtensionsLine(extensions_));
}

// For the extensions a, b and c the line reads "[opengl] Extensions: [a, ... (2 more)]"; a single
// one gives "(0 more)". The early return protects front() and the subtraction, which would wrap
// around for an empty list.
std::string OpenGLDebugHelper::FormatExtensionsLine(const std::vector<std::string>& extensions) {
  if (extensions.empty()) return {};
  std::ostringstream line;
  line << "[opengl] Extensions: [" << extensions.front() << ", ... (" << extensions.size() - 1
       << " more)]";
  return line.str();
}

// Does nothing unless the extension is present, the context was created as a debug context and the
// configuration asks for the log. Without the extension the debug functions used below may be null
// pointers.
void OpenGLDebugHelper::EnableDebugOutput() {
  GLint flags = 0;
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  if (!GLAD_GL_KHR_debug || !(flags & GL_CONTEXT_FLAG_DEBUG_BIT) ||
      !config::GetValue("opengl.enable_debug_log").as<bool>()) {
    return;
  }
  // The driver keeps this pointer and hands it back with each message, so the helper must stay
  // alive at the same address until the callback is removed. Window::Teardown_ removes it before
  // it frees the helper.
  glDebugMessageCallback(&OpenGLDebugHelper::DebugMessageCallback, this);
  // Synchronous output runs the callback inside the OpenGL call that caused the message and on the
  // same thread, so a breakpoint there shows the offending call on the stack.
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  // Later calls override earlier ones for the messages they match, so everything is switched on
  // first and the application's group markers are switched off after it. In the reverse order the
  // markers would come back.
  glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  glDebugMessageControl(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_PUSH_GROUP, GL_DONT_CARE, 0,
                        nullptr, GL_FALSE);
  glDebugMessageControl(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_POP_GROUP, GL_DONT_CARE, 0,
                        nullptr, GL_FALSE);
  // Tells Window::Teardown_ that there is a callback to remove; it stays false after the early
  // return.
  debugOutput_ = true;
}

// Severity wins over the list: id 131185 is logged when high and dropped when low, while an id
// that is not listed is logged at whatever severity it has.
bool OpenGLDebugHelper::ShouldReport(unsigned id, unsigned severity) {
  return severity == GL_DEBUG_SEVERITY_HIGH || IgnoredDebugMessageIds.count(id) == 0;
}

void OpenGLDebugHelper::DebugMessageCallback(unsigned source, unsigned type, unsigned id,
                                             unsigned severity, int length, const char* message,
                                             const void* userParam) {
  // The driver calls a plain function, so the object it belongs to comes back through userParam.
  if (userParam == nullptr || !ShouldReport(id, severity)) return;
  static_cast<const OpenGLDebugHelper*>(userParam)->OpenGLError(source, type, id, severity, length,
                                                                message);
}

void OpenGLDebugHelper::OpenGLError(unsigned source, unsigned type, unsigned id, unsigned severity,
                                    int length, const char* message) const {
  std::string text;
  if (message != nullptr) {
    // A negative length is taken to mean that the message ends at its terminating zero.
    text = length >= 0 ? std::string(message, static_cast<std::size_t>(length)) : message;
  }
  // Some drivers count the terminating zero in the length.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  VANTORQ_LOG_WARN("[opengl] source: " << glSourceToString(source)
                                       << ", type: " << glTypeToString(type)
                                       << ", servity: " << glSeverityToString(severity)
                                       << ", id: " << id << ", msg: " << Trimmed(text));
}

// Window::InitGlad calls this with the loader's result; the one-argument CheckVersion relies on
// it.
void OpenGLDebugHelper::SetLoadedVersion(int major, int minor) {
  loadedMajor = major;
  loadedMinor = minor;
}

bool OpenGLDebugHelper::CheckVersion(std::string& text) {
  return CheckVersion(loadedMajor, loadedMinor, text);
}

// Accepts 3.3 and above: 3.2 fails, 3.3 and 4.0 pass. The text is filled in both cases, as the
// caller needs it for the message about a version that is too old.
bool OpenGLDebugHelper::CheckVersion(int major, int minor, std::string& text) {
  text = std::to_string(major) + "." + std::to_string(minor);
  return major > 3 || (major == 3 && minor >= 3);
}

std::vector<std::string> OpenGLDebugHelper::GetMissingFunctions() {
  const auto loaded = LoadedEntryPoints();
  // A name without an entry in the table counts as not loaded, just like a null pointer.
  return GetMissingFunctions([&loaded](const std::string& name) {
    auto it = loaded.find(name);
    return it != loaded.end() && it->second != nullptr;
  });
}

// Asks isLoaded about each required name except the program's own conversions. The result keeps
// the order of kRequiredFunctions, and an empty one means that the driver has all of them.
std::vector<std::string> OpenGLDebugHelper::GetMissingFunctions(
    const std::function<bool(const std::string& name)>& isLoaded) {
  std::vector<std::string> missing;
  for (const char* name : kRequiredFunctions) {
    if (IsOwnConversion(name)) continue;
    if (!isLoaded(name)) missing.emplace_back(name);
  }
  return missing;
}

namespace platform {
// The vendor is read once, at the first call (with a current context), and
// the answer kept for the rest of the process.
bool IsNvidiaGpu() {
  // GlText calls through a pointer that the loader fills, so the first call has to come after
  // gladLoadGL, as it does in Window::Create.
  static const bool nvidia = IsNvidiaVendor(GlText(GL_VENDOR));
  return nvidia;
}
}  // namespace platform

}  // namespace vantorq
