/*
 * Runs the developer's debug window and the on-screen statistics text. LateUpdate drives each
 * frame: it reads the counters of object list and render pipeline, formats the text, feeds the
 * sample rings behind the graphs, then builds the ImGui widgets and adjusts the cursor. System
 * events arrive separately and change the fields that the next LateUpdate works from, such as the
 * visibility switches, the mouse position and the particle figures. Most widgets edit a copy in
 * DebugWindowState or a live value in the global game data, and write the configuration when
 * changed. Spawning goes from the chosen blueprint name and layer through the entity factory into
 * the object list.
 */
#include "game/debug/debuggui.h"

#include <glad/gl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>

#include <fmt/format.h>

#include "config/configloader.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "coreinterface/gamestatecontrol.h"
#include "eventsystem/eventqueue.h"
#include "game/debug/debugfont.h"
#include "game/debug/forcecrash.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/cameraevents.h"
#include "game/events/screeneffectevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/pipeline/renderpipeline.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/nodes/bitmapfontrenderer.h"
#include "graphics/systems/particle/particlestatistics.h"
#include "gui/cefgui/cefgui.h"
#include "physics/physicsworld.h"
#include "sound/wwisesound.h"
#include "util/datastore/enumtables.h"
#include "window/cursorlist.h"
#include "window/hardwareinfo.h"
#include "window/opengldebughelper.h"
#include "window/windowinterface.h"

namespace vantorq {

namespace {
constexpr std::int32_t kKeyF1 = 290;
constexpr std::int32_t kKeyF3 = 292;
constexpr std::int32_t kKeyF8 = 297;
constexpr std::int32_t kPressed = 1;

// Video memory in KB as the vendor's query reports it; 0 without it.
struct GpuMemory {
  std::int64_t dedicated = 0;
  std::int64_t used = 0;
};

GpuMemory ReadGpuMemory() {
  GpuMemory memory;
  // No context has loaded the GL functions (a run without a window).
  if (glad_glGetString == nullptr || !platform::IsNvidiaGpu()) return memory;
  // Both start at 0 because glGetIntegerv leaves its output alone when it rejects a name, and the
  // text then shows zeros instead of stray values.
  GLint dedicated = 0;
  GLint available = 0;
  glGetIntegerv(0x9047, &dedicated);
  glGetIntegerv(0x9049, &available);
  memory.dedicated = dedicated;
  // The second query gives the free amount, so the used one is the difference: 8388608 KB less
  // 6291456 KB free is 2097152 KB, shown as 2048MB.
  memory.used = dedicated - available;
  return memory;
}

// True between ImGui's NewFrame and the end of that frame. The context test has to come first,
// since GImGui is the current context and is null without one.
bool ImGuiFrameOpen() { return ImGui::GetCurrentContext() != nullptr && GImGui->WithinFrameScope; }

// Changes the configuration entry and nothing else. Where a setting has to act at once, the caller
// also tells the system concerned, as the Box2D overlay checkbox does with the physics world.
void WriteConfig(const char* key, DataValue value) { config::GetValue(key) = std::move(value); }

// A name the map does not hold yields Light, so callers get a valid layer in every case and need
// no check of their own.
rendering::DrawLayer LayerOfName(const char* name) {
  const auto& map = rendering::StringToDrawLayerMap();
  const auto it = map.find(name);
  return it != map.end() ? it->second : rendering::DrawLayer::Light;
}

// Returns true only in the frame in which an entry is picked, which is why callers write the
// configuration inside the if. ImGui stores the picked position in the index, so it refers to the
// same list the caller passed.
bool Combo(const char* label, int* index, const std::vector<const char*>& names) {
  return ImGui::Combo(label, index, names.data(), static_cast<int>(names.size()));
}

}  // namespace

// With 8388608 KB dedicated, 2097152 used and 1048576 used at the start, the lines read
// 2048MB/8192MB (25.00%) and 1024MB/8192MB (12.50%). The user figure goes negative when less is in
// use now than at the start. Megabytes are cut off, not rounded.
std::string GpuMemoryText(std::int64_t dedicated, std::int64_t used, std::int64_t usedAtStart) {
  // Without the driver's figures everything is 0, and the shares of nothing
  // read as not-a-number.
  const std::int64_t user = used - usedAtStart;
  // The casts come before the division: between integers a part of the whole would come out as 0,
  // and dividing by a dedicated size of 0 would be undefined.
  const auto percent = [dedicated](std::int64_t value) {
    return static_cast<float>(value) / static_cast<float>(dedicated) * 100.0f;
  };
  return fmt::format("      - total: {}MB/{}MB ({:.2f}%) \n      - user: {}MB/{}MB ({:.2f}%)\n",
                     used / 1024, dedicated / 1024, percent(used), user / 1024, dedicated / 1024,
                     percent(user));
}

// Appends until the capacity is reached, then overwrites the oldest sample. With capacity 3,
// pushing 1, 2, 3, 4 leaves 4, 2, 3 in storage and next_ at 1, so reading from there and wrapping
// round gives 2, 3, 4. The capacity must be at least 1, as the overwrite needs a slot.
void SampleRing::Push(float value) {
  if (values_.size() < capacity_) {
    values_.push_back(value);
    return;
  }
  values_[next_] = value;
  next_ = (next_ + 1) % capacity_;
}

// Sums in storage order, since the age of the samples makes no difference to the average. Until
// the ring is full it divides by the number held, not by the capacity.
float SampleRing::Mean() const {
  float sum = 0.0f;
  for (float value : values_) sum += value;
  return sum / static_cast<float>(values_.size());
}

// The new entry goes in before the sum, so the result includes it. Adding 2 at 0.0, 3 at 0.5 and 1
// at 1.25 returns 2, 5 and 4, the last without the entry that is 1.25 old. An entry exactly one
// second old still counts.
std::int64_t CountWindow::Add(float time, std::int64_t count) {
  entries_.push_back({time, count});
  std::erase_if(entries_, [time](const Entry& entry) { return time - entry.time > 1.0f; });
  std::int64_t sum = 0;
  for (const Entry& entry : entries_) sum += entry.count;
  return sum;
}

// The combo boxes store positions in this list, so the defaults in the header depend on its order:
// 0 is Light, 7 is FgParalax, 40 is INVALID. The layer itself is looked up by name, so positions
// 13 and 16, both Actor, give the same one. Adding or removing an entry shifts those after it and
// calls for new defaults.
const std::vector<const char*>& DebugGuiComponent::LayerNames() {
  static const std::vector<const char*> names = {"Light",
                                                 "DebugOverlay",
                                                 "GUI",
                                                 "ScreenOverlay",
                                                 "ToolTip",
                                                 "HUD",
                                                 "SceneOverlay",
                                                 "FgParalax",
                                                 "FgEffects",
                                                 "FrontObjects",
                                                 "Effects",
                                                 "InFrontOfActionLayers",
                                                 "Loot",
                                                 "Actor",
                                                 "Champion",
                                                 "Mobs",
                                                 "Actor",
                                                 "Boss",
                                                 "Debris",
                                                 "Merchant",
                                                 "Poster",
                                                 "AtmoEffects",
                                                 "BehindActionLayers",
                                                 "BackObjects1",
                                                 "BackObjects2",
                                                 "BackObjects3",
                                                 "BackObjects4",
                                                 "BackObjects5",
                                                 "BackObjects6",
                                                 "BackObjects7",
                                                 "BackObjects8",
                                                 "BackObjects9",
                                                 "BackObjects10",
                                                 "BackObjects11",
                                                 "BackObjects12",
                                                 "BackObjects13",
                                                 "BackObjects14",
                                                 "BackObjects15",
                                                 "BgImage",
                                                 "Invisible",
                                                 "INVALID"};
  return names;
}

// A position in this list is cast straight to TweenEquation when a zoom or fade is queued, so the
// order has to match that enumeration; a name moved here would start a different easing from the
// one displayed.
const std::vector<const char*>& DebugGuiComponent::EasingNames() {
  static const std::vector<const char*> names = {
      "linear",          "quadraticIn",   "quadraticOut",   "quadraticInOut",   "cubicIn",
      "cubicOut",        "cubicInOut",    "quarticIn",      "quarticOut",       "quarticInOut",
      "quinticIn",       "quinticOut",    "quinticInOut",   "sinusoidalIn",     "sinusoidalOut",
      "sinusoidalInOut", "exponentialIn", "exponentialOut", "exponentialInOut", "circularIn",
      "circularOut",     "circularInOut"};
  return names;
}

// The chosen text itself goes to ShowView, so the spelling matters there, while the order matters
// only for the combo's default of 7, NONE.
const std::vector<const char*>& DebugGuiComponent::ViewNames() {
  static const std::vector<const char*> names = {"MAIN_MENU", "INGAME_MENU", "LOADING",  "WIN",
                                                 "DEATH",     "PAUSE",       "MERCHANT", "NONE"};
  return names;
}

// The switches and the last spawned item are taken from the configuration once, here. Blueprint
// names are copied too, so the spawn list shows what the factory knew at this moment.
DebugGuiComponent::DebugGuiComponent(const ComponentCreationData& data)
    : GameComponent<DebugGuiComponent>(data),
      SystemEventHandler(data.core->GetSystemEventQueue(), 1) {
  const glm::ivec2 size = core->GetWindowSize();
  // The text begins 5 in from the corner through textTransform, so taking 10 off each dimension
  // leaves the same 5 on the far side: a 1920x1080 window gives an area of 1910x1070.
  textNode = gameObject->GetObjectNode()->AddChild<rendering::BitmapFontText>(
      &textTransform, &DebugFont(), data.drawLayer,
      glm::vec2(static_cast<float>(size.x - 10), static_cast<float>(size.y - 10)));
  textNode->alignment = rendering::BitmapFontText::kLeft;
  textNode->CreateText();
  textNode->renderSpace = rendering::VerticeSpace::ScreenDirect;
  showWindow = config::GetValue("debug.gui.show").as<bool>();
  guiEnabled = config::GetValue("debug.gui.enabled").as<bool>();
  textEnabled = config::GetValue("debug.gui.text.enabled").as<bool>();
  for (const auto& [name, blueprint] : core->GetEntityFactory().GetBlueprints()) {
    blueprintNames.push_back(name);
  }
  lastItem = config::GetValue("debug.gui.spawn.last_item").GetText();
}

// The text node was handed the address of textTransform, a member of this component, and hangs
// below the object's node. Removing it here keeps it from being drawn once that member is gone.
DebugGuiComponent::~DebugGuiComponent() {
  if (textNode != nullptr) gameObject->GetObjectNode()->RemoveChild(textNode);
}

// Repeats the constructor's margin for the new window size. The size is set before CreateText,
// which builds the text for the area it finds.
void DebugGuiComponent::ResizeText_() {
  const glm::ivec2 size = core->GetWindowSize();
  textNode->size = {static_cast<float>(size.x - 10), static_cast<float>(size.y - 10)};
  textNode->CreateText();
}

// Only the press of a key counts, so its release does not flip a switch back. The event is left
// unmarked: neither consumed nor stopped, whatever was done with it.
void DebugGuiComponent::OnSystemEvent(SystemEvent& event) {
  const bool keyPressed = event.Is(SystemEventType::Key) && event.keyAction == kPressed;
  if (guiEnabled && keyPressed) {
    if (event.key == kKeyF1) {
      showWindow = !showWindow;
      WriteConfig("debug.gui.show", DataValue(showWindow));
    } else if (event.key == kKeyF3) {
      Spawn();
    }
  }
  if (keyPressed && event.key == kKeyF8) {
    textEnabled = !textEnabled;
    WriteConfig("debug.gui.text.enabled", DataValue(textEnabled));
  }
  if (event.Is(SystemEventType::FramebufferSize)) ResizeText_();
  // Kept in screen coordinates and turned into a world position only in Spawn. Before the first
  // cursor event it is 0, 0, and F3 would spawn at that screen point.
  if (event.Is(SystemEventType::CursorPos)) {
    mousePosition = {static_cast<float>(event.x), static_cast<float>(event.y)};
  }
  // The particle counters are copied at the end of rendering, while the text is formatted in
  // LateUpdate. The text therefore shows the figures of the last completed render, not those of
  // the frame being updated.
  if (event.Is(SystemEventType::Frame) &&
      event.code == static_cast<std::int32_t>(FrameStage::AfterRender)) {
    particles = rendering::ParticleRenderStatistics::particles;
    pixelsFilled = rendering::ParticleRenderStatistics::pixelsFilled;
  }
}

// Uses the blueprint name, layer and amount last set in the window. The layer index is checked
// against the list before use, because it is a public field that other code can set as well as the
// combo box.
void DebugGuiComponent::Spawn() {
  const std::vector<const char*>& names = LayerNames();
  const char* layerName =
      spawnLayerIndex >= 0 && static_cast<std::size_t>(spawnLayerIndex) < names.size()
          ? names[static_cast<std::size_t>(spawnLayerIndex)]
          : "";
  const rendering::DrawLayer layer = LayerOfName(layerName);
  // An unknown blueprint or one that fails to build yields no object; the
  // factory says why.
  if (lastItem.empty() || spawnAmount <= 0) return;
  for (std::int32_t i = 0; i < spawnAmount; ++i) {
    // Converted at the moment of spawning because the camera may have moved since the last cursor
    // event. No spread is added, so an amount of 5 puts all five at the mouse position.
    const glm::vec2 at = core->GetCamera().GetView().ScreenToWorld(mousePosition);
    const EntityCreationData creation(core, lastItem, layer, 0, at, 0.0f, {1.0f, 1.0f}, lastItem,
                                      nullptr, {}, {});
    // The object list takes ownership of each object that was built; a failed one is skipped and
    // the loop carries on with the rest.
    if (auto object = core->GetEntityFactory().CreateGameObject(creation)) {
      core->GetGameObjectList().AddGameObject(std::move(object));
    }
  }
}

// The order matters in places: the counters are read before anything uses them, the text is
// formatted before this frame's samples are pushed, and the cursor is handled last. The rings and
// count windows are fed even while text and window are hidden, so they hold a full history when
// shown.
void DebugGuiComponent::LateUpdate(float dt) {
  frameCount += 1;
  elapsed += dt;
  GameObjectList& list = core->GetGameObjectList();
  const auto total = list.GetObjects().size();
  const auto alwaysSize = list.GetAlwaysUpdateListSize();
  const auto spatialSize = list.GetSpatialHashSize();
  const auto rangeUpdated = list.GetRangeUpdatedCount();
  const auto alwaysUpdated = list.GetAlwaysUpdatedCount();
  const auto added = static_cast<std::int64_t>(list.GetAddedCount());
  const auto removed = static_cast<std::int64_t>(list.GetRemovedCount());
  const rendering::RenderPipeline& pipeline = core->GetRenderPipeline();
  const std::size_t checked = pipeline.GetNodesChecked();
  const std::size_t drawCalls = pipeline.GetCommands().size();
  // Both windows use the summed dt as their clock, so a second here is game time and lasts longer
  // in real time during slow motion.
  const std::int64_t addedPerSecond = addedWindow.Add(elapsed, added);
  const std::int64_t removedPerSecond = removedWindow.Add(elapsed, removed);
  const float timeScale = core->GetTimeScale();
  // dt is scaled game time, so dividing by the time scale recovers the real frame time: a dt of
  // 0.008 at scale 0.5 is 0.016 real, which gives 62.5 frames a second.
  const float inverseDt = 1.0f / (dt / timeScale);

  if (textEnabled) {
    // The driver is asked only while the text is shown, which spares the queries in other frames.
    const GpuMemory gpu = ReadGpuMemory();
    // GpuMemoryText ends with its own line break, so the next heading follows its placeholder
    // directly. Filled pixels are shown in units of 1048576, so 3145728 reads 3.000M. The Fps line
    // averages up to 60 frames before this one, while 1/dt is this frame alone.
    statistics_ = fmt::format(
        "Frame: {}\nElapsed: {:.5f} (dT: {:f}, 1/dt:{:.1f})\nFps: {:.1f}\nTimescale: {:.4f}\n"
        "Performance:\n    - Particles: {}\n    - PixelsFilled: {:.3f}M\n    - GPU memory:\n"
        "{}GameObjects Statistics:\n    - Total: {}\n    - Always-Updated: {}\n"
        "    - Spatial-Updated: {}\nUpdate Statistics:\n    - Total: {}\n"
        "    - Always-Updated: {}\n    - Spatial-Updated: {}\nRender Statistics:\n"
        "    - Checked Objects: {}\n    - Drawcalls: {}\nGameObject-delta:\n"
        "    - Added/s: {} (/f: {})\n    - Removed/s: {} (/f: {})\n",
        frameCount, elapsed, dt, inverseDt, fpsWindow.Mean(), timeScale, particles,
        static_cast<double>(pixelsFilled) / 1048576.0,
        GpuMemoryText(gpu.dedicated, gpu.used, VideoMemoryInUseAtStart), total, alwaysSize,
        spatialSize, rangeUpdated + alwaysUpdated, alwaysUpdated, rangeUpdated, checked, drawCalls,
        addedPerSecond, added, removedPerSecond, removed);
    textNode->SetText(statistics_);
  }

  fpsSamples.Push(inverseDt);
  fpsWindow.Push(inverseDt);
  frameTimes.Push(dt);
  objectCounts.Push(static_cast<float>(total));
  // The difference has to be taken before previousObjectCount is overwritten: 120 objects after
  // 117 push 3. The first frame pushes the whole count, as the previous one starts at 0.
  objectDeltas.Push(static_cast<float>(total) - previousObjectCount);
  previousObjectCount = static_cast<float>(total);

  // Called even when the window is hidden, because it also applies textEnabled to the text node.
  BuildImguiUI();
  UpdateCursor_();
}

// Acts only when the pointer enters or leaves the ImGui windows, with cursorCaptured remembering
// which side it was on. Setting the cursor every frame would overwrite savedCursor with the
// default one.
void DebugGuiComponent::UpdateCursor_() {
  if (!ImGuiFrameOpen()) return;
  CursorList& cursors = core->GetCursorList();
  const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow);
  if (hovered && !cursorCaptured) {
    cursorCaptured = true;
    savedCursor = cursors.GetCurrent();
    cursors.SetCursor(CursorID::Default);
  } else if (!hovered && cursorCaptured) {
    cursorCaptured = false;
    // The old cursor comes back only if the default one is still set. If other code chose a
    // different cursor in the meantime, that choice stands.
    if (cursors.GetCurrent() == CursorID::Default) cursors.SetCursor(savedCursor);
  }
}

void DebugGuiComponent::BuildImguiUI() {
  // Has to stay above the early return, or F8 would have no visible effect while the window is
  // closed. A click on the window's own checkbox shows at the next call.
  textNode->visible = textEnabled;
  if (!showWindow || !ImGuiFrameOpen()) return;
  DebugWindowState& w = window;
  // Each widget takes its setting once, when it is first built (a header's
  // widgets when the header is first open), and keeps its own value after.
  if (!w.initialised) {
    w.initialised = true;
    w.box2dOverlay = config::GetValue("debug.box2d.overlay").as<bool>();
    w.box2dColorize = config::GetValue("debug.box2d.overlay.colorize").as<bool>();
    w.soundEvents = config::GetValue("debug.sound.events.enabled").as<bool>();
    w.windowMode = static_cast<int>(config::GetValue("window.mode").as<WindowMode>());
  }
  config::GlobalGamedata& gamedata = config::globalGamedata;

  // Begin's result is not needed: ImGui skips the widgets of a collapsed window by itself, and End
  // is due either way. The close button clears showWindow directly, without writing the setting
  // that F1 writes.
  ImGui::Begin("Debug Window", &showWindow);
  const float framerate = ImGui::GetIO().Framerate;
  // This is ImGui's own running average, separate from fpsWindow; 60 frames a second read as
  // 16.667 ms.
  ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", 1000.0f / framerate, framerate);
  if (ImGui::Checkbox("Show Box2D overlay", &w.box2dOverlay)) {
    WriteConfig("debug.box2d.overlay", DataValue(w.box2dOverlay));
    core->GetPhysicsWorld().SetDebugDrawEnabled(w.box2dOverlay);
  }
  if (ImGui::Checkbox("Enable Box2D shape debugging", &w.box2dColorize)) {
    WriteConfig("debug.box2d.overlay.colorize", DataValue(w.box2dColorize));
  }
  if (ImGui::Checkbox("Enable sound events (not mute)", &w.soundEvents)) {
    WriteConfig("debug.sound.events.enabled", DataValue(w.soundEvents));
    core->GetSound().SetEventsEnabled(w.soundEvents);
  }
  // Bound directly to the global game data, so the change is live as soon as the box is clicked
  // and needs no copy in the window state. The same holds for the visible-area, AABB and
  // ambient-light widgets.
  if (ImGui::Checkbox("Enable key-indicator", &gamedata.keyIndicator)) {
    WriteConfig("debug.input.keyindikator", DataValue(gamedata.keyIndicator));
  }
  if (ImGui::Checkbox("Show Debug Text", &textEnabled)) {
    WriteConfig("debug.gui.text.enabled", DataValue(textEnabled));
  }
  if (ImGui::Checkbox("Update visible area", &gamedata.updateVisibleArea)) {
    WriteConfig("debug.update.visible_area", DataValue(gamedata.updateVisibleArea));
  }
  // The results are joined with |= because it evaluates its right side every time. A
  // short-circuiting || would leave out the remaining buttons in the frame of a click. The values
  // 0, 1 and 2 are cast to WindowMode, so they must match that enumeration.
  bool modeClicked = ImGui::RadioButton("Windowed", &w.windowMode, 0);
  ImGui::SameLine();
  modeClicked |= ImGui::RadioButton("Fullscreen", &w.windowMode, 1);
  ImGui::SameLine();
  modeClicked |= ImGui::RadioButton("BorderlessFS", &w.windowMode, 2);
  // A run without a window has nothing to switch; the radio buttons then change only their own
  // value.
  if (modeClicked && core->GetWindow() != nullptr) {
    core->GetWindow()->SetWindowMode(static_cast<WindowMode>(w.windowMode));
  }

  if (ImGui::CollapsingHeader("Volume")) {
    if (!w.volumesRead) {
      w.volumesRead = true;
      w.masterVolume = config::GetValue("game.cvar.volume.master").as<float>();
      w.sfxVolume = config::GetValue("game.cvar.volume.sfx").as<float>();
      w.musicVolume = config::GetValue("game.cvar.volume.music").as<float>();
    }
    WWiseSound& sound = core->GetSound();
    // The slider reports every step of a drag, so the volume can be heard while it moves. The
    // configuration and the sound system get the same value each time.
    if (ImGui::SliderFloat("Master", &w.masterVolume, 0.0f, 1.0f, "%.3f")) {
      WriteConfig("game.cvar.volume.master", DataValue(w.masterVolume));
      sound.SetMasterVolume(w.masterVolume);
    }
    if (ImGui::SliderFloat("SFX", &w.sfxVolume, 0.0f, 1.0f, "%.3f")) {
      WriteConfig("game.cvar.volume.sfx", DataValue(w.sfxVolume));
      sound.SetSfxVolume(w.sfxVolume);
    }
    if (ImGui::SliderFloat("Music", &w.musicVolume, 0.0f, 1.0f, "%.3f")) {
      WriteConfig("game.cvar.volume.music", DataValue(w.musicVolume));
      sound.SetMusicVolume(w.musicVolume);
    }
  }

  if (ImGui::CollapsingHeader("Gameobject Debug")) {
    if (!w.aabbVisibilityRead) {
      w.aabbVisibilityRead = true;
      w.aabbVisibility = config::GetValue("debug.rendering.aabb.visibility").as<int>();
    }
    if (ImGui::Checkbox("Enable AABB drawing", &gamedata.drawAabb)) {
      WriteConfig("debug.rendering.aabb", DataValue(gamedata.drawAabb));
    }
    if (ImGui::SliderInt("Visibility", &w.aabbVisibility, 0, 255, "%.0f")) {
      WriteConfig("debug.rendering.aabb.visibility", DataValue(w.aabbVisibility));
    }
    // The configuration receives the layer, not the position in the combo box. The two boxes are
    // not read back from it: they begin at Light and INVALID whatever is stored.
    if (Combo("From", &w.aabbFrom, LayerNames())) {
      WriteConfig("debug.rendering.aabb.start_layer",
                  DataValue().FromValue(LayerOfName(LayerNames()[w.aabbFrom])));
    }
    if (Combo("To", &w.aabbTo, LayerNames())) {
      WriteConfig("debug.rendering.aabb.end_layer",
                  DataValue().FromValue(LayerOfName(LayerNames()[w.aabbTo])));
    }
  }

  if (ImGui::CollapsingHeader("gui")) {
    if (!w.updateRectsRead) {
      w.updateRectsRead = true;
      w.updateRects = config::GetValue("debug.cef.show_update_rects").as<bool>();
    }
    if (ImGui::Checkbox("Show GUI update rects", &w.updateRects)) {
      WriteConfig("debug.cef.show_update_rects", DataValue(w.updateRects));
      core->GetGui().SetShowUpdateRects(w.updateRects);
    }
    // Picking an entry shows that view at once. The index only remembers the last pick and does
    // not follow view changes made elsewhere.
    if (Combo("View", &w.viewIndex, ViewNames())) {
      core->GetGlobalGameState().ShowView(ViewNames()[w.viewIndex]);
    }
  }

  if (ImGui::CollapsingHeader("Spawn GameObject")) {
    ImGuiTextFilter& filter = w.spawnFilter;
    if (!w.spawnFilterRead) {
      w.spawnFilterRead = true;
      const std::string item = config::GetValue("debug.gui.spawn.last_item").GetText();
      item.copy(filter.InputBuf, sizeof(filter.InputBuf) - 1);
      // Text put straight into InputBuf has no effect on matching until Build has split it into
      // the terms PassFilter compares.
      filter.Build();
    }
    ImGui::Text("Press F3 to create the object (at mouse pos)");
    Combo("Draw Layer", &spawnLayerIndex, LayerNames());
    ImGui::InputInt("Amount", &spawnAmount, 1, 100);
    // The filter box doubles as the name to spawn. The filter lists partial matches, but Spawn
    // takes the text as it stands: typing bat may list bat_small, yet F3 asks the factory for bat.
    // The text is read before Draw, so an edit counts from the next frame.
    lastItem = filter.InputBuf;
    WriteConfig("debug.gui.spawn.last_item", DataValue(lastItem));
    filter.Draw();
    for (const std::string& name : blueprintNames) {
      if (filter.PassFilter(name.c_str())) ImGui::BulletText("%s", name.c_str());
    }
  }

  if (ImGui::CollapsingHeader("CVars")) {
    // ColorEdit3 writes three floats in a row from this address, so x, y and z of the colour have
    // to be adjacent. The fade colours below rely on the same for four.
    ImGui::ColorEdit3("Ambient", &gamedata.ambientLight.x);
  }

  if (ImGui::CollapsingHeader("Perf Counters")) {
    // One pixel of width per sample, so the graphs grow to 600 and then stay. One size fits all
    // four, since their rings have equal capacity and are pushed together.
    const ImVec2 size(static_cast<float>(frameTimes.Size()), 80.0f);
    // Passing the ring's offset makes PlotLines start at the oldest sample and wrap, so time runs
    // from left to right without copying the data.
    const auto plot = [&size](const char* label, const SampleRing& ring, float low, float high) {
      ImGui::PlotLines(label, ring.Data(), static_cast<int>(ring.Size()),
                       static_cast<int>(ring.Offset()), nullptr, low, high, size);
    };
    plot("FPS", fpsSamples, 0.0f, FLT_MAX);
    plot("Frame Times", frameTimes, 0.0f, FLT_MAX);
    plot("GameObjects", objectCounts, 0.0f, FLT_MAX);
    // A fixed range keeps zero in the middle, so growth and shrinkage can be told apart; FLT_MAX
    // in the other graphs lets ImGui fit the upper end to the data.
    plot("SpawnRate", objectDeltas, -25.0f, 25.0f);
  }

  if (ImGui::CollapsingHeader("Easing / Animation")) {
    Combo("Zoom Tween", &w.zoomEasing, EasingNames());
    ImGui::SliderFloat("Zoom Target", &w.zoomTarget, 0.1f, 5.0f, "%.3f");
    ImGui::SliderFloat("Zoom Duration", &w.zoomDuration, 0.1f, 60.0f, "%.3f");
    if (ImGui::Button("Zoom Camera")) {
      SetCameraZoomEvent zoom;
      zoom.zoom = w.zoomTarget;
      zoom.duration = w.zoomDuration;
      zoom.tween = static_cast<TweenEquation>(w.zoomEasing);
      // The event carries copies of the widget values, so moving a slider afterwards does not
      // alter a zoom already queued.
      eventsystem::QueueGlobalEvent(zoom);
    }
    ImGui::Separator();
    Combo("Fade Tween", &w.fadeEasing, EasingNames());
    ImGui::ColorEdit4("Fade Start", &w.fadeStart.x);
    ImGui::ColorEdit4("Fade Target", &w.fadeTarget.x);
    ImGui::SliderFloat("Fade Duration", &w.fadeDuration, 0.1f, 60.0f, "%.3f");
    if (ImGui::Button("Fade Screen")) {
      ScreenFadeEvent fade;
      // The colour field is where the fade ends and from is where it starts. The defaults go from
      // opaque black to fully transparent over a duration of 2.
      fade.color = w.fadeTarget;
      fade.duration = w.fadeDuration;
      fade.tween = static_cast<TweenEquation>(w.fadeEasing);
      fade.from = w.fadeStart;
      eventsystem::QueueGlobalEvent(fade);
    }
    ImGui::Separator();
    const auto& objects = core->GetGameObjectList().GetObjects();
    // ImGui fetches each name through a callback without captures, so the object list travels as
    // the data pointer. The const_cast only satisfies the void* parameter; the callback just
    // reads.
    ImGui::Combo(
        "GameObjects", &w.cameraObjectIndex,
        [](void* data, int index, const char** text) {
          const auto& list = *static_cast<const GameObjectList::Objects*>(data);
          *text = list[static_cast<std::size_t>(index)]->GetName().c_str();
          return true;
        },
        const_cast<void*>(static_cast<const void*>(&objects)), static_cast<int>(objects.size()));
    ImGui::SliderFloat("Push delay", &w.pushDelay, 1.0f, 1000.0f, "%.3f");
    ImGui::SliderFloat("Pop delay", &w.popDelay, 1.0f, 1000.0f, "%.3f");
    GameObject* player = GlobalObjectRegistry::Get().player.Get();
    // The button comes first in the condition because calling it is what draws it; with the player
    // test in front it would vanish when there is no player. The index is checked again here, as
    // the list may have shrunk since the pick.
    if (ImGui::Button("Set Camera Target") && player != nullptr && w.cameraObjectIndex >= 0 &&
        static_cast<std::size_t>(w.cameraObjectIndex) < objects.size()) {
      player->PostEvent(PushCameraTargetEvent(
          objects[static_cast<std::size_t>(w.cameraObjectIndex)].get(), w.pushDelay));
    }
    if (ImGui::Button("Pop Camera Target") && player != nullptr) {
      player->PostEvent(PopCameraTargetEvent(w.popDelay));
    }
  }

  if (ImGui::CollapsingHeader("Force Crash")) {
    for (const debug::CrashButton& button : debug::CrashButtons()) {
      if (ImGui::Button(button.label)) button.crash();
    }
  }

  if (ImGui::CollapsingHeader("Misc")) {
    if (!w.lockCursorRead) {
      w.lockCursorRead = true;
      w.lockCursor = config::GetValue("game.cvar.lock_cursor").as<bool>();
    }
    if (ImGui::Checkbox("Lock Cursor (Fullscreen only)", &w.lockCursor)) {
      WriteConfig("game.cvar.lock_cursor", DataValue(w.lockCursor));
    }
  }
  // Closes the Begin above. The early return comes before that Begin, so the two stay paired on
  // every path.
  ImGui::End();
}

}  // namespace vantorq
