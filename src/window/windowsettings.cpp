/*
 * Copies window and graphics settings between a WindowSettings value and the configuration;
 * reading covers more keys than writing.
 */
#include "window/windowsettings.h"

#include "config/configloader.h"

namespace vantorq {

WindowSettings ReadWindowSettings() {
  WindowSettings settings;
  // Each field is filled from its key, so after a successful read none of the struct's defaults is
  // left.
  settings.position = config::GetValue("window.pos").as<glm::ivec2>();
  settings.size = config::GetValue("window.size").as<glm::ivec2>();
  settings.mode = config::GetValue("window.mode").as<WindowMode>();
  settings.state = config::GetValue("window.state").as<WindowState>();
  settings.monitor = config::GetValue("window.monitor").as<int>();
  settings.vsync = config::GetValue("opengl.vsync").as<bool>();
  settings.antialias = config::GetValue("opengl.antialias").as<int>();
  settings.enableDebugLog = config::GetValue("opengl.enable_debug_log").as<bool>();
  settings.debugContext = config::GetValue("opengl.debug_context").as<bool>();
  return settings;
}

void WriteWindowSettings(const WindowSettings& settings) {
  // The write assigns through what GetValue returns, so that must refer to the stored value, not
  // to a copy.
  config::GetValue("window.pos") = DataValue(settings.position);
  config::GetValue("window.size") = DataValue(settings.size);
  // Enums go in through FromValue, the other fields through the constructor.
  config::GetValue("window.state") = DataValue().FromValue(settings.state);
  config::GetValue("window.mode") = DataValue().FromValue(settings.mode);
  config::GetValue("window.monitor") = DataValue(settings.monitor);
}

}  // namespace vantorq
