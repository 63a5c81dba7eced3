// The debug aids on a started core, drawn by its render pipeline and read
// back where they draw: the physics overlay, object outlines, the input
// indicator and the key sheet; and the debug keys of the debug window and of
// the debug controls with what they switch.

#include <box2d/b2_body.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <limits>
#include <string>

#include "../components/physics/recorder.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "config/gamedata.h"
#include "core/core.h"
#include "drawncoretest.h"
#include "eventsystem/eventqueue.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/system/debuggameobjectrenderercomponent.h"
#include "game/debug/box2ddebugcomponent.h"
#include "game/debug/debuggui.h"
#include "game/debug/gamedebugcontrols.h"
#include "game/debug/inputindicatorcomponent.h"
#include "game/events/sceneryevents.h"
#include "game/events/sessionevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/nodes/bitmapfontrenderer.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/systems/box2ddebug/box2ddebugrenderer.h"
#include "logcapture.h"
#include "physics/physicsworld.h"
#include "testcore.h"

namespace vantorq {
namespace {

constexpr glm::ivec3 kBlack{0, 0, 0};
constexpr std::int32_t kF1 = 290, kF3 = 292, kF5 = 294, kF6 = 295, kF7 = 296, kF8 = 297, kF9 = 298,
                       kLeftShift = 340;

SystemEvent Key(std::int32_t key, std::int32_t action = 1) {
  SystemEvent event(SystemEventType::Key);
  event.key = key;
  event.keyAction = action;
  return event;
}

SystemEvent Cursor(int x, int y) {
  SystemEvent event(SystemEventType::CursorPos);
  event.x = x;
  event.y = y;
  return event;
}

SystemEvent Button(int button, int action) {
  SystemEvent event(SystemEventType::MouseButton);
  event.mouseButton = button;
  event.mouseAction = action;
  return event;
}

void SetConfig(const char* key, DataValue value) { config::GetValue(key) = std::move(value); }

// A not-a-number prints as "nan" or "-nan" by its sign bit, which the
// division that makes it does not fix.
std::string WithoutNanSigns(std::string text) {
  for (auto at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at))
    text.erase(at, 1);
  return text;
}

class DebugTools : public test::DrawnCoreTest {
 protected:
  template <class T>
  T& SystemComponent(const char* name) {
    GameObject* object = GetCore().GetGameObjectList().FindGameObjectByName(name);
    T* found = object != nullptr ? object->GetComponent<T>() : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  SystemEvent Send(SystemEvent event) {
    GetCore().GetSystemEventQueue().PostSystemEvent(event);
    return event;
  }
  // A static box of the size (pixels) with its lower left corner at the point.
  b2Body* AddBox(glm::vec2 corner, glm::vec2 size) {
    b2BodyDef def;
    const glm::vec2 centre = (corner + size * 0.5f) / physics::kPixelsPerMetre;
    def.position.Set(centre.x, centre.y);
    b2Body* body = GetCore().GetPhysicsWorld().CreateBody(def);
    b2PolygonShape box;
    box.SetAsBox(size.x * 0.5f / physics::kPixelsPerMetre,
                 size.y * 0.5f / physics::kPixelsPerMetre);
    body->CreateFixture(&box, 0.0f);
    return body;
  }
  GameObject* Spawn(const std::string& name, const std::vector<test::ComponentSpec>& components,
                    glm::vec2 at = {0.0f, 0.0f},
                    rendering::DrawLayer layer = rendering::DrawLayer::Mobs) {
    return test::SpawnOn(GetCore(), name, components, at, 0.0f, GameObjectUpdateGroup::Always,
                         ObjectShape{}, layer);
  }
  // Frame stages reach the handlers as the core posts them.
  std::vector<std::uint8_t> StepAndDraw() {
    Step();
    return Draw();
  }
  static bool Magenta(glm::ivec3 c) { return c.r > 200 && c.g < 60 && c.b > 200; }
};

// --- physics overlay --------------------------------------------------------

TEST_F(DebugTools, ThePhysicsOverlayDrawsOnceTheWorldsFlagIsSet) {
  AddBox({100, 50}, {64, 40});
  physics::PhysicsWorld& world = GetCore().GetPhysicsWorld();
  EXPECT_FALSE(world.GetDebugDrawEnabled());
  EXPECT_TRUE(Near(At(StepAndDraw(), 132, 70), kBlack, 2));
  world.SetDebugDrawEnabled(true);
  const auto overlay = StepAndDraw();
  EXPECT_FALSE(Near(At(overlay, 132, 70), kBlack, 10)) << At(overlay, 132, 70).r;
  EXPECT_TRUE(Near(At(overlay, 200, 70), kBlack, 2));
}

TEST_F(DebugTools, ColorizedShapesKeepTheirColourAndTheKeyIsReadEveryFrame) {
  AddBox({100, 50}, {64, 40});
  GetCore().GetPhysicsWorld().SetDebugDrawEnabled(true);
  const glm::ivec3 plain = At(StepAndDraw(), 132, 70);
  SetConfig("debug.box2d.overlay.colorize", DataValue(true));
  const glm::ivec3 coloured = At(StepAndDraw(), 132, 70);
  EXPECT_NE(coloured, plain);
  EXPECT_EQ(At(StepAndDraw(), 132, 70), coloured);
  // Switched off the overlay leaves the key unread.
  auto& overlay = SystemComponent<Box2DDebugComponent>("<box2d_debug>");
  GetCore().GetPhysicsWorld().SetDebugDrawEnabled(false);
  SetConfig("debug.box2d.overlay.colorize", DataValue(false));
  Step();
  EXPECT_TRUE(overlay.renderer->colorize);
  EXPECT_TRUE(overlay.renderer->vertices.empty());
}

TEST_F(DebugTools, AnOverlayGoneLeavesTheWorldWithoutDebugDrawing) {
  AddBox({100, 50}, {64, 40});
  SetConfig("debug.box2d.overlay", DataValue(true));
  GameObject* second = Spawn("overlay", {{"@Box2DDebugComponent", {}}});
  EXPECT_TRUE(GetCore().GetPhysicsWorld().GetDebugDrawEnabled());
  GetCore().GetGameObjectList().RemoveGameObject(second);
  GetCore().GetGameObjectList().HandleObjectChanges();
  EXPECT_FALSE(GetCore().GetPhysicsWorld().GetDebugDrawEnabled());
  // Nothing is left to call (AddressSanitizer would see a freed renderer).
  GetCore().GetPhysicsWorld().GetWorld().DebugDraw();
}

// --- object outlines --------------------------------------------------------

TEST_F(DebugTools, OutlinesFollowTheFlagTheLayerRangeAndTheVisibility) {
  config::globalGamedata.drawAabb = false;
  Spawn("box", {{"@TestComponent", {}}}, {60, 60});
  EXPECT_FALSE(Magenta(At(StepAndDraw(), 60, 60)));
  auto& outlines = SystemComponent<DebugGameObjectRendererComponent>("<gameobject_debug_drawing>");
  EXPECT_TRUE(outlines.GetNode()->vertices.empty());

  config::globalGamedata.drawAabb = true;
  struct Case {
    const char* start;
    const char* end;
    bool drawn;
  } cases[] = {{"FgParalax", "INVALID", true},
               {"Mobs", "Mobs", true},
               {"Boss", "INVALID", false},
               {"Invisible", "Light", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + ".." + c.end);
    SetConfig("debug.rendering.aabb.start_layer", c.start);
    SetConfig("debug.rendering.aabb.end_layer", c.end);
    // The origin's cross: magenta across, cyan up.
    const auto picture = StepAndDraw();
    EXPECT_EQ(Magenta(At(picture, 66, 60)), c.drawn);
    EXPECT_EQ(Near(At(picture, 60, 66), {0, 255, 255}, 30), c.drawn);
  }
}

TEST_F(DebugTools, OutlinesFillTheBoundsByTheVisibilityAndMarkObjectsWithoutBounds) {
  config::globalGamedata.drawAabb = true;
  // The test square reaches 128 pixels to each side of its origin.
  Spawn("square", {{"@TestComponent", {}}}, {60, 40});
  Spawn("nothing", {}, {250, 100});
  SetConfig("debug.rendering.aabb.visibility", DataValue(255));
  auto picture = StepAndDraw();
  EXPECT_TRUE(Near(At(picture, 140, 90), {255, 0, 255}, 2));
  // A circle of radius 10 in faint white around an object without bounds.
  const glm::ivec3 faint = At(picture, 254, 104);
  EXPECT_GT(faint.r, 30);
  EXPECT_LT(faint.r, 120);
  SetConfig("debug.rendering.aabb.visibility", DataValue(0));
  picture = StepAndDraw();
  EXPECT_FALSE(Magenta(At(picture, 140, 90)));
  // The outline's right edge.
  bool edge = false;
  for (int x = 186; x <= 190; ++x) edge |= Magenta(At(picture, x, 90));
  EXPECT_TRUE(edge);
}

// --- input indicator --------------------------------------------------------

TEST_F(DebugTools, TheIndicatorShowsHeldKeysOnlyWhileSwitchedOn) {
  GameObject* object = GetCore().GetGameObjectList().FindGameObjectByName("<key_indicator>");
  auto& indicator = SystemComponent<InputIndicatorComponent>("<key_indicator>");
  object->PostEvent(RawKeyInput(87, 1));
  Step();
  EXPECT_TRUE(indicator.node->vertices.empty());

  config::globalGamedata.keyIndicator = true;
  Step();
  ASSERT_EQ(indicator.node->vertices.size(), 7u * 6u);
  // Quads in the order A, S, D, W, left, middle, right.
  const auto colourOf = [&indicator](int square) {
    const auto& rgba = indicator.node->vertices[static_cast<std::size_t>(square) * 6].color.rgba;
    return glm::u8vec4(rgba[0], rgba[1], rgba[2], rgba[3]);
  };
  for (int square = 0; square < 7; ++square) {
    EXPECT_EQ(colourOf(square),
              square == 3 ? InputIndicatorComponent::kPressed : InputIndicatorComponent::kReleased)
        << square;
  }
  object->PostEvent(RawKeyInput(69, 1));   // E has no square
  object->PostEvent(RawMouseInput(1, 1));  // the right button
  Step();
  EXPECT_EQ(colourOf(6), InputIndicatorComponent::kPressed);
  EXPECT_TRUE(indicator.pressed.at(69));
  object->PostEvent(RawKeyInput(87, 0));
  Step();
  EXPECT_EQ(colourOf(3), InputIndicatorComponent::kReleased);
  // Drawn in screen pixels: the right button's square at x 215..250.
  const auto picture = Draw();
  bool green = false;
  for (int y = 0; y < kSize.y; ++y) green |= Near(At(picture, 232, y), {50, 205, 50}, 3);
  EXPECT_TRUE(green);
  EXPECT_FALSE(Near(At(picture, 232, 90), {50, 205, 50}, 3));
}

TEST_F(DebugTools, TheIndicatorNeedsTheInputComponentBeforeIt) {
  try {
    Spawn("lonely", {{"@InputIndicatorComponent", {}}});
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "'vantorq::InputIndicatorComponent::InputIndicatorComponent' requests component "
              "'UserInputComponent', either missing or components specified in wrong order");
  }
}

// --- debug window keys ------------------------------------------------------

TEST_F(DebugTools, WithoutTheDebugGuiOnlyF8WorksAndIsStored) {
  auto& gui = SystemComponent<DebugGuiComponent>("<debug_gui>");
  const std::size_t objects = GetCore().GetGameObjectList().GetObjects().size();
  gui.lastItem = "Marker";
  Send(Key(kF1));
  Send(Key(kF3));
  GetCore().GetGameObjectList().HandleObjectChanges();
  EXPECT_FALSE(gui.showWindow);
  EXPECT_EQ(GetCore().GetGameObjectList().GetObjects().size(), objects);
  Send(Key(kF8));
  EXPECT_TRUE(gui.textEnabled);
  EXPECT_TRUE(config::GetValue("debug.gui.text.enabled").as<bool>());
  Send(Key(kF8, 2));  // a repeat
  EXPECT_TRUE(gui.textEnabled);
  Step();
  EXPECT_TRUE(gui.textNode->visible);
  EXPECT_FALSE(gui.textNode->text.empty());
}

TEST_F(DebugTools, F3SpawnsTheAmountAtTheMouseAndF1TogglesTheWindow) {
  SetConfig("debug.gui.enabled", DataValue(true));
  GameObject* holder =
      Spawn("gui", {{"@DebugGuiComponent", {}}}, {}, rendering::DrawLayer::DebugOverlay);
  auto& gui = *holder->GetComponent<DebugGuiComponent>();
  Send(Key(kF1));
  EXPECT_TRUE(gui.showWindow);
  EXPECT_TRUE(config::GetValue("debug.gui.show").as<bool>());

  GameObjectList& list = GetCore().GetGameObjectList();
  const auto markers = [&list] {
    std::vector<GameObject*> found;
    list.CollectByNameOrType("", "Marker", found);
    return found;
  };
  Send(Key(kF3));  // no item yet
  gui.lastItem = "Marker";
  gui.spawnAmount = 0;
  Send(Key(kF3));
  list.HandleObjectChanges();
  EXPECT_TRUE(markers().empty());

  gui.spawnAmount = 3;
  Send(Cursor(40, 30));
  Send(Key(kF3));
  list.HandleObjectChanges();
  const auto spawned = markers();
  ASSERT_EQ(spawned.size(), 3u);
  const glm::vec2 expected = GetCore().GetCamera().GetView().ScreenToWorld({40.0f, 30.0f});
  for (GameObject* marker : spawned) {
    EXPECT_EQ(marker->GetTransform()->GetWorldPosition(), expected);
  }
}

// F3 hands any name to the factory: one it does not know, or one whose
// resources no world has loaded, yields no object, and the factory says why.
TEST_F(DebugTools, F3LeavesWhatCannotBeBuiltToTheFactory) {
  SetConfig("debug.gui.enabled", DataValue(true));
  GameObject* holder =
      Spawn("gui", {{"@DebugGuiComponent", {}}}, {}, rendering::DrawLayer::DebugOverlay);
  auto& gui = *holder->GetComponent<DebugGuiComponent>();
  EXPECT_EQ(gui.blueprintNames.size(), GetCore().GetEntityFactory().GetBlueprints().size());
  const struct {
    const char* item;
    int level;
    const char* said;
  } cases[] = {
      {"NoSuchThing", logging::kWarn, "unknown entity [type: 'NoSuchThing']"},
      {"Chest", logging::kError, "unable to create entity [name: 'Chest', type: 'Chest'"},
  };
  GameObjectList& list = GetCore().GetGameObjectList();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    test::LogCapture log;
    const std::size_t objects = list.GetObjects().size();
    gui.lastItem = c.item;
    gui.spawnAmount = 2;
    Send(Key(kF3));
    list.HandleObjectChanges();
    EXPECT_EQ(list.GetObjects().size(), objects);
    const auto said = log.MessagesAtLevel(c.level);
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [&](const std::string& m) { return m.find(c.said) == 0; }),
              2);
  }
}

TEST_F(DebugTools, TheStatisticsCountAdditionsPerSecondAndShowNoGpuMemoryOnMesa) {
  auto& gui = SystemComponent<DebugGuiComponent>("<debug_gui>");
  Send(Key(kF8));
  // Two long frames leave the core's own objects out of the last second.
  Step(2, 2.0f);
  gui.lastItem = "Marker";
  gui.spawnAmount = 5;
  gui.Spawn();
  // They join at the end of the next frame; the one after counts them.
  Step(2, 0.25f);
  const auto addedPerSecond = [&gui] {
    const std::string& text = gui.GetStatisticsText();
    const auto at = text.find("Added/s: ");
    return at == std::string::npos ? std::string()
                                   : text.substr(at + 9, text.find(' ', at + 9) - at - 9);
  };
  EXPECT_EQ(addedPerSecond(), "5");
  // Mesa is no NVIDIA driver: every figure reads 0, and the shares of 0 MB
  // read as not-a-number.
  const std::string text = WithoutNanSigns(gui.GetStatisticsText());
  EXPECT_NE(text.find("    - GPU memory:\n      - total: 0MB/0MB (nan%) \n"
                      "      - user: 0MB/0MB (nan%)\nGameObjects Statistics:"),
            std::string::npos)
      << text;
  Step(4, 0.25f);  // exactly a second later
  EXPECT_EQ(addedPerSecond(), "5");
  Step(1, 0.25f);
  EXPECT_EQ(addedPerSecond(), "0");
  EXPECT_EQ(gui.GetStatisticsText().rfind("Frame: ", 0), 0u);
}

TEST(GpuMemoryText, ReportedFiguresInMegabytesAndNoReportAsSharesOfNothing) {
  struct Case {
    std::int64_t dedicated, used, usedAtStart;  // KB
    const char* text;
  } cases[] = {
      {8388608, 2097152, 1048576,
       "      - total: 2048MB/8192MB (25.00%) \n      - user: 1024MB/8192MB (12.50%)\n"},
      {4096, 1536, 2048, "      - total: 1MB/4MB (37.50%) \n      - user: 0MB/4MB (-12.50%)\n"},
      {0, 0, 0, "      - total: 0MB/0MB (nan%) \n      - user: 0MB/0MB (nan%)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutNanSigns(GpuMemoryText(c.dedicated, c.used, c.usedAtStart)), c.text);
  }
}

// The statistics begin at the text's place, 5 pixels in from the top left
// corner, whatever the window's width.
TEST_F(DebugTools, TheStatisticsAreLeftAlignedAtTheirPlace) {
  auto& gui = SystemComponent<DebugGuiComponent>("<debug_gui>");
  EXPECT_EQ(gui.textNode->alignment, rendering::BitmapFontText::kLeft);
  for (const glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(640, 480)}) {
    mainLoop_->window.size = size;
    SystemEvent resize(SystemEventType::FramebufferSize);
    resize.x = size.x;
    resize.y = size.y;
    Send(resize);
    Send(Key(kF8));
    Step(2, 0.25f);
    Send(Key(kF8));
    ASSERT_FALSE(gui.textNode->vertices.empty());
    float left = std::numeric_limits<float>::max();
    for (const auto& vertex : gui.textNode->vertices) left = std::min(left, vertex.position.x);
    const float x = gui.textTransform.GetPosition().x;
    EXPECT_EQ(x, 5.0f);
    EXPECT_GE(x + left, 5.0f) << size.x;
    EXPECT_LT(x + left, 10.0f) << size.x;
  }
}

TEST_F(DebugTools, AResizeFitsTheStatisticsTextToTheWindow) {
  auto& gui = SystemComponent<DebugGuiComponent>("<debug_gui>");
  EXPECT_EQ(gui.textNode->size, glm::vec2(kSize - 10));
  mainLoop_->window.size = {800, 600};
  SystemEvent resize(SystemEventType::FramebufferSize);
  resize.x = 800;
  resize.y = 600;
  Send(resize);
  EXPECT_EQ(gui.textNode->size, glm::vec2(790.0f, 590.0f));
}

// A frame of a real ImGui context (fonts built, no drawing backend).
class ImGuiFrame {
 public:
  ImGuiFrame() {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(320.0f, 180.0f);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  ~ImGuiFrame() { ImGui::DestroyContext(context_); }
  void Begin() { ImGui::NewFrame(); }
  void End() { ImGui::Render(); }

 private:
  ImGuiContext* context_;
};

TEST_F(DebugTools, TheWindowIsBuiltInsideAnImGuiFrameWhileShown) {
  auto& gui = SystemComponent<DebugGuiComponent>("<debug_gui>");
  SetConfig("window.mode", "Sideways");
  test::LogCapture log;
  ImGuiFrame imgui;
  imgui.Begin();
  gui.LateUpdate(kFrameTime);
  imgui.End();
  EXPECT_EQ(ImGui::FindWindowByName("Debug Window"), nullptr);
  EXPECT_FALSE(gui.window.initialised);

  gui.showWindow = true;
  for (int frame = 0; frame < 2; ++frame) {
    imgui.Begin();
    gui.LateUpdate(kFrameTime);
    imgui.End();
  }
  const ImGuiWindow* window = ImGui::FindWindowByName("Debug Window");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->WasActive);
  // An unknown mode shows "Windowed", with one warning at the first build.
  EXPECT_EQ(gui.window.windowMode, 0);
  EXPECT_EQ(log.Count("unable to map enum value 'Sideways' to type 'enum vantorq::WindowMode'"),
            1u);
  // Outside a frame nothing is built and nothing fails.
  gui.LateUpdate(kFrameTime);
}

// A widget under a header takes its setting when the header is first open,
// not when the window is first built, and keeps its own value after.
TEST_F(DebugTools, AWidgetReadsItsSettingWhenItIsFirstBuilt) {
  auto& gui = SystemComponent<DebugGuiComponent>("<debug_gui>");
  SetConfig("game.cvar.volume.master", DataValue(0.25f));
  SetConfig("game.cvar.lock_cursor", DataValue(false));
  SetConfig("debug.rendering.aabb.visibility", DataValue(8));
  SetConfig("debug.gui.spawn.last_item", DataValue(std::string("first")));
  gui.showWindow = true;
  ImGuiFrame imgui;
  auto frame = [&] {
    imgui.Begin();
    gui.LateUpdate(kFrameTime);
    imgui.End();
  };
  frame();  // every header closed
  ASSERT_TRUE(gui.window.initialised);

  SetConfig("game.cvar.volume.master", DataValue(0.75f));
  SetConfig("game.cvar.lock_cursor", DataValue(true));
  SetConfig("debug.rendering.aabb.visibility", DataValue(99));
  SetConfig("debug.gui.spawn.last_item", DataValue(std::string("second")));
  ImGuiWindow* window = ImGui::FindWindowByName("Debug Window");
  ASSERT_NE(window, nullptr);
  for (const char* header : {"Volume", "Gameobject Debug", "Spawn GameObject", "Misc"}) {
    window->StateStorage.SetInt(window->GetID(header), 1);  // as a click opens it
  }
  frame();
  EXPECT_EQ(gui.window.masterVolume, 0.75f);
  EXPECT_TRUE(gui.window.lockCursor);
  EXPECT_EQ(gui.window.aabbVisibility, 99);
  EXPECT_EQ(gui.lastItem, "second");

  // Read once: a later change of the setting is not shown.
  SetConfig("game.cvar.volume.master", DataValue(0.5f));
  frame();
  EXPECT_EQ(gui.window.masterVolume, 0.75f);
}

// The spawn header lists, as bullet lines, every blueprint whose name passes
// the filter, buildable in this world or not, and nothing about the others.
TEST_F(DebugTools, TheSpawnHeaderListsEveryBlueprintThatPassesTheFilter) {
  auto& gui = SystemComponent<DebugGuiComponent>("<debug_gui>");
  SetConfig("debug.gui.spawn.last_item", DataValue(std::string("e")));
  gui.showWindow = true;
  std::string shown;
  ImGuiFrame imgui;
  // The window's end hands what was logged to the clipboard.
  ImGui::GetIO().ClipboardUserData = &shown;
  ImGui::GetIO().SetClipboardTextFn = [](void* user, const char* text) {
    *static_cast<std::string*>(user) = text;
  };
  // Room for every line: what lies outside the window is not drawn.
  ImGui::GetIO().DisplaySize = ImVec2(2000.0f, 200000.0f);
  for (int frame = 0; frame < 2; ++frame) {
    imgui.Begin();
    // Logging keeps the text the widgets show.
    ImGui::LogToClipboard();
    gui.LateUpdate(kFrameTime);
    imgui.End();
    // The header opened as a click opens it.
    ImGuiWindow* window = ImGui::FindWindowByName("Debug Window");
    ASSERT_NE(window, nullptr);
    window->StateStorage.SetInt(window->GetID("Spawn GameObject"), 1);
    ImGui::SetWindowSize("Debug Window", ImVec2(2000.0f, 200000.0f));
  }
  std::size_t listed = 0;
  for (const std::string& name : gui.blueprintNames) {
    // The filter ignores the letter case.
    const bool passes = name.find_first_of("eE") != std::string::npos;
    EXPECT_EQ(shown.find("\n" + name + "\n") != std::string::npos, passes) << name;
    listed += passes ? 1 : 0;
  }
  EXPECT_GT(listed, 1u);
  EXPECT_NE(shown.find("\nChest\n"), std::string::npos) << "no world has loaded it";
  EXPECT_EQ(shown.find("cannot be built"), std::string::npos);
  EXPECT_EQ(gui.lastItem, "e");
}

// --- debug controls ---------------------------------------------------------

TEST_F(DebugTools, F1ShowsTheKeySheetAndNearlyStopsTheGameUntilAWorldLoads) {
  auto& controls = SystemComponent<GameDebugControlsComponent>("<debug_controls>");
  const auto timeScale = [this] {
    // The load's event, then the time scale's change it queues.
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    return GetCore().GetTimeScale();
  };
  Send(Key(kF1));
  EXPECT_TRUE(controls.keySheet->visible);
  EXPECT_FLOAT_EQ(timeScale(), 0.005f);
  // The sheet covers the screen: its frame at the corner, its dark panel inside.
  const auto picture = Draw();
  EXPECT_TRUE(Near(At(picture, 1, 1), {171, 133, 57}, 12)) << At(picture, 1, 1).r;
  EXPECT_TRUE(Near(At(picture, 300, 90), {13, 15, 21}, 8)) << At(picture, 300, 90).r;
  Send(Key(kF1));
  EXPECT_FALSE(controls.keySheet->visible);
  EXPECT_FLOAT_EQ(timeScale(), 1.0f);

  Send(Key(kF1));
  eventsystem::QueueGlobalEvent(WorldLoadDone{});
  EXPECT_FLOAT_EQ(timeScale(), 1.0f);
  EXPECT_FALSE(controls.keySheet->visible);
}

TEST_F(DebugTools, TheFirstRunSkipIsArmedByAFirstRunLoadAndUsedOnce) {
  auto& controls = SystemComponent<GameDebugControlsComponent>("<debug_controls>");
  // The load's own record counts, not the setting when the event arrives
  // (the run's start has cleared it by then).
  SetConfig("game.options.firstrun", DataValue(true));
  eventsystem::QueueGlobalEvent(WorldLoadDone{});
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_FALSE(controls.firstRunSkipArmed);
  SetConfig("game.options.firstrun", DataValue(false));
  WorldLoadDone firstRun;
  firstRun.firstRun = true;
  eventsystem::QueueGlobalEvent(firstRun);
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_TRUE(controls.firstRunSkipArmed);
  Send(Key(299));
  EXPECT_FALSE(controls.firstRunSkipArmed);
}

class DebugControls : public DebugTools {
 protected:
  void SetUp() override {
    DebugTools::SetUp();
    SetConfig("debug.input.debugcontrols", DataValue(true));
    holder = Spawn("controls", {{"@GameDebugControlsComponent", {}}}, {},
                   rendering::DrawLayer::Invisible);
    controls = holder->GetComponent<GameDebugControlsComponent>();
  }
  rendering::CameraView& View() { return GetCore().GetCamera().GetView(); }

  GameObject* holder = nullptr;
  GameDebugControlsComponent* controls = nullptr;
};

TEST_F(DebugControls, LeftShiftKeepsEveryInputFromTheGame) {
  EXPECT_FALSE(Send(Key(65)).consumed);
  EXPECT_TRUE(Send(Key(kLeftShift)).consumed);
  for (SystemEventType type : {SystemEventType::Char, SystemEventType::Key,
                               SystemEventType::MouseButton, SystemEventType::GameActionInput}) {
    EXPECT_TRUE(Send(SystemEvent(type)).consumed) << static_cast<int>(type);
  }
  Send(Key(kLeftShift, 0));
  EXPECT_FALSE(Send(Key(65)).consumed);
  EXPECT_TRUE(Send(Key(kF5)).consumed);  // slow motion is handled
  EXPECT_TRUE(controls->slowMotion);
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_FLOAT_EQ(GetCore().GetTimeScale(), 0.005f);
  // The normal keys are not heard in debug mode.
  Send(Key(kF1));
  EXPECT_FALSE(controls->keySheetShown);
}

// F6 puts the player's resting body under the cursor, awake; without a
// player it does nothing.
TEST_F(DebugControls, F6PutsThePlayerUnderTheCursorAwake) {
  Send(Cursor(60, 40));
  Send(Key(kF6));  // no player
  GameObject* player = Spawn("robot", {{"@PhysicsBodyComponent", test::fixtures::ActorBody()}});
  GlobalObjectRegistry::Get().player.Watch(player);
  b2Body* body = player->GetComponent<PhysicsBodyComponent>()->body;
  ASSERT_NE(body, nullptr);
  body->SetAwake(false);
  Send(Key(kF6));
  const glm::vec2 expected = View().ScreenToWorld({60.0f, 40.0f}) / physics::kPixelsPerMetre;
  EXPECT_NEAR(body->GetPosition().x, expected.x, 1e-4f);
  EXPECT_NEAR(body->GetPosition().y, expected.y, 1e-4f);
  EXPECT_EQ(body->GetAngle(), 0.0f);
  EXPECT_TRUE(body->IsAwake());
  GlobalObjectRegistry::Get().player.Reset();
}

// F7 goes back to the main menu and keeps the event from lower handlers;
// slow motion stays as F5 left it.
TEST_F(DebugControls, F7LeavesSlowMotionAsItIs) {
  Send(Key(kF5));
  EXPECT_TRUE(Send(Key(kF7)).stop);
  EXPECT_TRUE(controls->slowMotion);
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_FLOAT_EQ(GetCore().GetTimeScale(), 0.005f);
}

// F9 fades to the red background of the background atlas, which the
// resource groups list, over a random time below 5 s.
TEST_F(DebugControls, F9FadesToTheRedBackground) {
  test::GlobalEventRecorder<BgTransitionEvent> transitions;
  Send(Key(kF9));
  Send(Key(kF9));
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  ASSERT_EQ(transitions.events.size(), 2u);
  const std::string groups =
      test::ReadWholeFile(test::SourceDir() / "assets/resourcegroups/game.txt");
  for (const BgTransitionEvent& transition : transitions.events) {
    EXPECT_EQ(transition.resourceId, "texture.atlas.background");
    EXPECT_EQ(transition.imageId, "bg_red.png");
    EXPECT_GE(transition.fadeDuration, 0.0f);
    EXPECT_LT(transition.fadeDuration, 5.0f);
    const std::string header = "[" + transition.resourceId + "]\n";
    const auto at = groups.find(header);
    ASSERT_NE(at, std::string::npos) << transition.resourceId;
    const auto from = at + header.size();
    const std::string atlas = test::ReadWholeFile(
        test::SourceDir() / groups.substr(from, groups.find('\n', from) - from));
    EXPECT_NE(atlas.find("\"" + transition.imageId + "\""), std::string::npos)
        << transition.imageId;
  }
}

TEST_F(DebugControls, ShiftDragsAndZoomsTheCamera) {
  Send(Key(kLeftShift));
  Send(Cursor(100, 100));
  Send(Button(0, 1));
  const glm::vec2 start = View().GetPosition();
  View().SetZoom(2.0f);
  Send(Cursor(110, 96));
  EXPECT_EQ(View().GetPosition(), start + glm::vec2(-5.0f, 2.0f));
  Send(Button(0, 0));

  Send(Button(2, 0));
  EXPECT_FLOAT_EQ(View().GetZoom(), 1.0f);
  Send(Button(4, 0));
  EXPECT_FLOAT_EQ(View().GetZoom(), 2.0f);

  const glm::vec2 under = View().ScreenToWorld({100.0f, 96.0f});
  SystemEvent wheel(SystemEventType::Scroll);
  wheel.y = 1;
  EXPECT_TRUE(Send(wheel).consumed);
  EXPECT_FLOAT_EQ(View().GetZoom(), 2.0f * 1.0625f);
  const glm::vec2 after = View().ScreenToWorld({100.0f, 96.0f});
  // The core's view keeps its corner on whole pixels: within one of them.
  EXPECT_NEAR(after.x, under.x, 1.0f);
  EXPECT_NEAR(after.y, under.y, 1.0f);
}

}  // namespace
}  // namespace vantorq
