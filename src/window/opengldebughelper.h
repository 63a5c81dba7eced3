#pragma once
// Describes the window's OpenGL context in the log and, on a debug context,
// routes the driver's debug messages there. Also holds the two driver checks
// the window runs before it: the version and the required entry points.

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vantorq {

class OpenGLDebugHelper {
 public:
  // Needs a current context with loaded entry points.
  OpenGLDebugHelper();

  void PrintCapabilities() const;
  void EnableDebugOutput();
  void OpenGLError(unsigned source, unsigned type, unsigned id, unsigned severity, int length,
                   const char* message) const;

  static void DebugMessageCallback(unsigned source, unsigned type, unsigned id, unsigned severity,
                                   int length, const char* message, const void* userParam);

  // Version the loader found; text = "major.minor".
  static bool CheckVersion(std::string& text);
  static bool CheckVersion(int major, int minor, std::string& text);
  static void SetLoadedVersion(int major, int minor);

  // The required entry points that were not loaded, in their fixed order.
  static std::vector<std::string> GetMissingFunctions();
  static std::vector<std::string> GetMissingFunctions(
      const std::function<bool(const std::string& name)>& isLoaded);

  // Whether a debug message of this id and severity is logged.
  static bool ShouldReport(unsigned id, unsigned severity);
  // "[opengl] Extensions: [first, ... (n more)]", or empty for no extensions.
  static std::string FormatExtensionsLine(const std::vector<std::string>& extensions);

  static const std::set<unsigned> IgnoredDebugMessageIds;

  const std::string& GetContext() const { return context_; }
  const std::string& GetVendor() const { return vendor_; }
  const std::string& GetRenderer() const { return renderer_; }
  const std::string& GetGlslVersion() const { return glslVersion_; }
  const std::vector<std::string>& GetExtensions() const { return extensions_; }
  bool DebugOutputEnabled() const { return debugOutput_; }

 private:
  std::string context_;
  std::string vendor_;
  std::string renderer_;
  std::string glslVersion_;
  std::vector<std::string> extensions_;
  bool debugOutput_ = false;
};

std::string glSourceToString(unsigned source);
std::string glTypeToString(unsigned type);
std::string glSeverityToString(unsigned severity);

namespace platform {
// Decided by the vendor text of the context current at the first call; the
// answer is kept for the rest of the process.
bool IsNvidiaGpu();
}  // namespace platform

}  // namespace vantorq
