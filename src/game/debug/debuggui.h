#pragma once
// The developer's debug window and statistics text. F1 shows or hides the
// ImGui window "Debug Window" and F3 spawns the chosen blueprint at the mouse
// (both only while "debug.gui.enabled" is set); F8 always switches the
// statistics text (frame, timing, GPU memory, object and render counts). The
// pointer shows the default cursor while it is over an ImGui window. The
// window's widgets are built inside the frame loop's ImGui frame; without an
// open frame none are built. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "common/enums/cursorid.h"
#include "game/gameobject/component.h"
#include "graphics/scenegraph/transform.h"
#include "input/systemeventqueue.h"

namespace vantorq {

namespace rendering {
class BitmapFontText;
}

// The statistics' two lines of video memory (total and used since the start)
// from the driver's figures in KB.
std::string GpuMemoryText(std::int64_t dedicated, std::int64_t used, std::int64_t usedAtStart);

// The newest samples up to a capacity, oldest first from `Offset()` on.
class SampleRing {
 public:
  explicit SampleRing(std::size_t capacity) : capacity_(capacity) {}
  void Push(float value);
  std::size_t Size() const { return values_.size(); }
  // The index of the oldest sample in Data().
  std::size_t Offset() const { return values_.size() < capacity_ ? 0 : next_; }
  const float* Data() const { return values_.data(); }
  // 0/0 (not a number) while empty.
  float Mean() const;

 private:
  std::size_t capacity_;
  std::size_t next_ = 0;
  std::vector<float> values_;
};

// Counts of the last second of game time.
class CountWindow {
 public:
  // Adds the count at the time, drops entries older than a second, returns the sum.
  std::int64_t Add(float time, std::int64_t count);

 private:
  struct Entry {
    float time;
    std::int64_t count;
  };
  std::vector<Entry> entries_;
};

// The values the window's widgets edit, each read once from the configuration
// when its widget is first built.
struct DebugWindowState {
  // Whether the widgets have read their settings: those at the window's top
  // at its first build, those under a header when it is first open.
  bool initialised = false;
  bool volumesRead = false;
  bool aabbVisibilityRead = false;
  bool updateRectsRead = false;
  bool spawnFilterRead = false;
  bool lockCursorRead = false;
  bool box2dOverlay = false;
  bool box2dColorize = false;
  bool soundEvents = true;
  int windowMode = 0;
  float masterVolume = 1.0f;
  float sfxVolume = 1.0f;
  float musicVolume = 1.0f;
  int aabbVisibility = 8;
  int aabbFrom = 0;  // "Light"
  int aabbTo = 40;   // "INVALID"
  bool updateRects = false;
  int viewIndex = 7;  // "NONE"
  ImGuiTextFilter spawnFilter;
  int zoomEasing = 0;
  float zoomTarget = 0.5f;
  float zoomDuration = 2.0f;
  int fadeEasing = 0;
  glm::vec4 fadeStart{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec4 fadeTarget{0.0f, 0.0f, 0.0f, 0.0f};
  float fadeDuration = 2.0f;
  int cameraObjectIndex = 0;
  float pushDelay = 10.0f;
  float popDelay = 10.0f;
  bool lockCursor = false;
};

class DebugGuiComponent : public GameComponent<DebugGuiComponent>, public SystemEventHandler {
 public:
  // The layer names of the window's combo boxes ("Actor" stands twice).
  static const std::vector<const char*>& LayerNames();
  static const std::vector<const char*>& EasingNames();
  static const std::vector<const char*>& ViewNames();

  explicit DebugGuiComponent(const ComponentCreationData& data);
  ~DebugGuiComponent() override;

  void OnSystemEvent(SystemEvent& event) override;
  void LateUpdate(float dt) override;
  // The window's widgets; called at the end of LateUpdate.
  void BuildImguiUI();
  // Creates the spawn amount of the last item at the mouse.
  void Spawn();
  // The statistics text of the last LateUpdate.
  const std::string& GetStatisticsText() const { return statistics_; }

  bool cursorCaptured = false;
  CursorID savedCursor = CursorID::Default;
  SampleRing fpsSamples{600};
  SampleRing fpsWindow{60};
  SampleRing frameTimes{600};
  SampleRing objectCounts{600};
  SampleRing objectDeltas{600};
  float previousObjectCount = 0.0f;
  rendering::Transform textTransform{{5.0f, 5.0f}};
  rendering::BitmapFontText* textNode = nullptr;  // owned by the object's node
  bool showWindow = false;
  bool guiEnabled = false;
  std::int32_t spawnLayerIndex = 7;  // "FgParalax"
  glm::vec2 mousePosition{0.0f};
  std::vector<std::string> blueprintNames;
  std::string lastItem;
  std::int32_t frameCount = 0;
  float elapsed = 0.0f;
  bool textEnabled = false;
  std::uint64_t particles = 0;
  std::uint64_t pixelsFilled = 0;
  std::int32_t spawnAmount = 1;
  CountWindow addedWindow;
  CountWindow removedWindow;
  DebugWindowState window;

 private:
  void ResizeText_();
  void UpdateCursor_();

  std::string statistics_;
};

}  // namespace vantorq
