#pragma once
// The game's own keys beside the play controls. Normal mode: F1 shows or
// hides the full-screen key sheet and nearly stops the game while it shows;
// F10 skips the first-run world once it has loaded. Debug mode
// ("debug.input.debugcontrols"): F2 kills the player, F5 slow motion, F6
// teleports the player to the mouse, F7 back to the main menu, F9 fades to
// the next sky, and with left shift held the mouse drags (left button) and zooms
// (wheel, buttons 2 to 4) the camera while the game sees no input. Main
// thread only.

#include <cstddef>
#include <cstdint>

#include <glm/vec2.hpp>

#include "eventsystem/eventqueue.h"
#include "game/events/sessionevents.h"
#include "game/gameobject/component.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "input/systemeventqueue.h"

namespace vantorq {

namespace rendering {
class DefaultVerticeRenderer;
}

class GameDebugControlsComponent : public GameComponent<GameDebugControlsComponent>,
                                   public SystemEventHandler {
 public:
  static constexpr float kSlowMotionScale = 0.005f;

  // Throws RuntimeError when the common atlas has no key sheet.
  explicit GameDebugControlsComponent(const ComponentCreationData& data);
  ~GameDebugControlsComponent() override;

  void OnSystemEvent(SystemEvent& event) override;
  void HandleDebugMode(SystemEvent& event);
  void OnWorldLoadDone(const WorldLoadDone& event);

  bool leftButtonHeld = false;
  bool shiftHeld = false;
  glm::ivec2 cursorPosition{0, 0};
  bool slowMotion = false;
  bool debugControls = false;
  bool keySheetShown = false;
  rendering::DefaultVerticeRenderer* keySheet = nullptr;  // owned by the object's node
  bool firstRunSkipArmed = false;
  statsystem::TimeScaleOverride timeScaleOverride{kSlowMotionScale};

 private:
  void HandleNormalMode_(const SystemEvent& event);
  void SetZoom_(float zoom);
};

}  // namespace vantorq
