/*
 * Turns key and mouse events into debugging actions, in one of two modes fixed by a setting at
 * construction. Normal mode offers the key sheet on F1 and, after a first run has loaded, a single
 * session restart on F10. Debug mode acts on the player, time, background and menu by function
 * key, and moves or zooms the camera while left shift is held. Both modes switch the same
 * time-scale override, which a finished world load turns off again.
 */
#include "game/debug/gamedebugcontrols.h"

#include <box2d/b2_body.h>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "coreinterface/coreinterface.h"
#include "coreinterface/gamestatecontrol.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/fightevents.h"
#include "game/events/sceneryevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/util/vertice/quadgenerator.h"
#include "graphics/util/vertice/verticegenerator.h"
#include "physics/physicsworld.h"
#include "resources/core/resourcelist.h"
#include "util/random/easyrandom.h"

namespace vantorq {

namespace {
constexpr std::int32_t kF1 = 290, kF2 = 291, kF5 = 294, kF6 = 295, kF7 = 296, kF9 = 298, kF10 = 299,
                       kLeftShift = 340;
constexpr std::int32_t kRelease = 0, kPress = 1;
constexpr const char* kAtlas = "texture.atlas.common";
constexpr const char* kKeySheet = "key_sheet_ingame.png";
constexpr const char* kBackgroundAtlas = "texture.atlas.background";
constexpr const char* kBackgroundImage = "bg_red.png";
}  // namespace

GameDebugControlsComponent::GameDebugControlsComponent(const ComponentCreationData& data)
    : GameComponent<GameDebugControlsComponent>(data),
      SystemEventHandler(data.core->GetSystemEventQueue(), 1) {
  debugControls = config::GetValue("debug.input.debugcontrols").as<bool>();
  const TextureAtlas& atlas = core->GetResourceLists().atlases.GetId(kAtlas);
  const auto page = atlas.frameIndex.find(kKeySheet);
  // Stops here when the image is missing, since the frame lookup below dereferences the entry and
  // the event handlers use keySheet without a null check.
  if (page == atlas.frameIndex.end()) {
    VANTORQ_THROW("invalid atlas entry '" << kKeySheet << "' for atlas '" << kAtlas << "'");
  }
  const vertice::Quad quad = vertice::GenerateUnitQuadWithUVs(
      TextureAtlas::GetFrame(*page->second, kKeySheet), vertice::kWhite);
  keySheet = gameObject->GetObjectNode()->AddChild<rendering::DefaultVerticeRenderer>(
      gameObject->GetTransform(), page->second->texture,
      rendering::GetSampler(rendering::kLinearFilter),
      VerticeView(quad.data(), quad.data() + quad.size()), rendering::DrawLayer::DebugOverlay);
  // In normalised device coordinates the quad keeps its place on the screen however the camera
  // moves or zooms.
  keySheet->renderSpace = rendering::VerticeSpace::NDC;
  keySheet->visible = false;
  keySheet->alpha = 0.95f;
  connections.push_back(
      eventsystem::GlobalEventQueue::Connect(this, &GameDebugControlsComponent::OnWorldLoadDone));
}

GameDebugControlsComponent::~GameDebugControlsComponent() = default;

void GameDebugControlsComponent::OnWorldLoadDone(const WorldLoadDone& event) {
  // Only ever armed here: a later load that is not a first run leaves it as it is, and F10 disarms
  // it.
  if (event.firstRun) firstRunSkipArmed = true;
  keySheetShown = false;
  keySheet->visible = false;
  // Goes together with hiding the sheet; otherwise the new world would start under the override
  // with no sheet on screen to explain it.
  timeScaleOverride.SetEnabled(false);
}

void GameDebugControlsComponent::OnSystemEvent(SystemEvent& event) {
  if (debugControls) {
    HandleDebugMode(event);
  } else {
    HandleNormalMode_(event);
  }
}

// Reacts to presses alone and takes the event as const, so these keys remain available to other
// handlers.
void GameDebugControlsComponent::HandleNormalMode_(const SystemEvent& event) {
  if (!event.Is(SystemEventType::Key) || event.keyAction != kPress) return;
  if (event.key == kF1) {
    keySheetShown = !keySheetShown;
    keySheet->visible = keySheetShown;
    timeScaleOverride.SetEnabled(keySheetShown);
  } else if (event.key == kF10 && firstRunSkipArmed) {
    // Whatever screen is open over the run goes with it.
    core->GetGlobalGameState().RestartSession();
    // Makes F10 work once; it does nothing more until another first run has loaded.
    firstRunSkipArmed = false;
  }
}

// Both matrices are refreshed after the zoom changes, so that conversions made straight
// afterwards, as in the scroll step, already use the new value.
void GameDebugControlsComponent::SetZoom_(float zoom) {
  rendering::Camera& camera = core->GetCamera();
  camera.GetView().SetZoom(zoom);
  camera.UpdateViewMatrix();
  camera.UpdateProjection();
}

void GameDebugControlsComponent::HandleDebugMode(SystemEvent& event) {
  bool handled = false;
  rendering::Camera& camera = core->GetCamera();
  GameObject* player = GlobalObjectRegistry::Get().player.Get();
  if (event.Is(SystemEventType::Key)) {
    if (event.keyAction == kPress) {
      switch (event.key) {
        case kF2:
          if (player != nullptr) player->PostEvent(RequestKillEntity());
          break;
        case kF5:
          slowMotion = !slowMotion;
          timeScaleOverride.SetEnabled(slowMotion);
          handled = true;
          break;
        case kF6:
          if (player != nullptr) {
            if (auto* physics = player->GetComponent<PhysicsBodyBaseComponent>();
                physics != nullptr && physics->body != nullptr) {
              // The cursor goes from screen to world pixels and then to Box2D's metres, which the
              // body's position is given in.
              const glm::vec2 at = camera.GetView().ScreenToWorld(glm::vec2(cursorPosition)) /
                                   physics::kPixelsPerMetre;
              // The angle of 0 also sets the body upright. SetTransform leaves the velocity as it
              // was, so a moving player keeps its motion.
              physics->body->SetTransform(b2Vec2(at.x, at.y), 0.0f);
              // A resting body would hang where it was put until it is touched.
              physics->body->SetAwake(true);
            }
          }
          break;
        case kF7:
          core->GetGlobalGameState().BackToMainMenu();
          event.stop = true;
          break;
        case kF9: {
          BgTransitionEvent transition;
          transition.resourceId = kBackgroundAtlas;
          transition.imageId = kBackgroundImage;
          // Picks a random duration between 0 and 5, so a draw of 0.5 gives 2.5.
          transition.fadeDuration =
              5.0f * std::generate_canonical<float, 24>(random::GetThreadEngine());
          eventsystem::QueueGlobalEvent(transition);
          break;
        }
        default:
          break;
      }
    }
    // Stands outside the press branch because the release has to be seen too. Other key actions
    // leave shiftHeld unchanged.
    if (event.key == kLeftShift) {
      if (event.keyAction == kPress) shiftHeld = true;
      if (event.keyAction == kRelease) shiftHeld = false;
    }
  }
  if (event.Is(SystemEventType::MouseButton)) {
    if (event.mouseButton == 0 && event.mouseAction != 2)
      leftButtonHeld = event.mouseAction == kPress;
    if (event.mouseAction == kRelease && shiftHeld) {
      const float zooms[] = {1.0f, 0.5f, 2.0f};
      if (event.mouseButton >= 2 && event.mouseButton <= 4) {
        // Buttons 2, 3 and 4 map to the three table entries, so releasing button 3 sets the zoom
        // to 0.5.
        SetZoom_(zooms[event.mouseButton - 2]);
        handled = true;
      }
    }
  }
  if (event.Is(SystemEventType::JoystickConnection)) {
    VANTORQ_LOG_DEBUG("gamepad changed: " << event.joystickName << "@"
                                          << static_cast<int>(event.joystickId) << ", type: "
                                          << (event.joystickConnected ? "added" : "removed"));
  }
  if (event.Is(SystemEventType::CursorPos)) {
    const glm::ivec2 old = cursorPosition;
    // Updated on every move, dragging or not, so the first step of a drag measures from the
    // pointer's latest place and does not jump.
    cursorPosition = {event.x, event.y};
    if (leftButtonHeld && shiftHeld) {
      const float zoom = camera.GetView().GetZoom();
      // Old minus new moves the camera against the pointer, so the scene follows it. Dividing by
      // the zoom turns screen distance into world distance: 10 to the right at zoom 2 moves the
      // camera by -5.
      camera.Move(glm::vec2(old - cursorPosition) / zoom);
      handled = true;
    }
  }
  if (event.Is(SystemEventType::Scroll) && shiftHeld) {
    rendering::CameraView& view = camera.GetView();
    const float zoom = view.GetZoom();
    const glm::vec2 cursor(cursorPosition);
    const glm::vec2 before = view.ScreenToWorld(cursor);
    // The step is a sixteenth of the current zoom, so it stays proportional: one notch up takes 1
    // to 1.0625 and 2 to 2.125.
    SetZoom_(zoom + static_cast<float>(event.y) * 0.0625f * zoom);
    const glm::vec2 after = view.ScreenToWorld(cursor);
    // Keeps the world point under the cursor in place: if it read 100 before the zoom and 98
    // after, the camera moves by 2. The first reading must therefore come before SetZoom_.
    camera.Move(before - after);
    handled = true;
  }
  // While shift is held every event is consumed, even one nothing here acted on. Without shift
  // only F5 does so; F2, F6 and F9 leave the event open to others.
  if (shiftHeld || handled) event.consumed = true;
}

}  // namespace vantorq
