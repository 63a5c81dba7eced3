#pragma once
// The screens the play screen puts on top of itself during a run: the in-game
// menu, the inventory, the death screen and the win screen. While one is on
// top the play screen is blocked, gameplay input is stopped and the world
// nearly stands still behind the page (the screen's time-scale override; the
// earliest enabled override wins, and each ends with its screen).

#include <string>
#include <vector>

#include "common/datetime/eventtimer.h"
#include "common/tween/tween.h"
#include "coreinterface/coreinterface.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "gamestate/gamestateinterface.h"
#include "input/systemeventqueue.h"
#include "window/cursorlist.h"

namespace vantorq {

// The sound of a menu opening over a running game.
inline constexpr std::uint32_t kIngameMenuOpenSound = 0xA53E13A8;
// How fast the world runs behind a menu over it.
inline constexpr float kMenuTimeScale = 0.005f;

// A screen over a slowed game: takes the system events at priority 0 and
// holds a time-scale override (off until the screen enables it).
template <typename T>
class SlowMotionScreen : public DefaultGameStateAction<T>, public SystemEventHandler {
 public:
  SlowMotionScreen(GameStateList* owner, const char* name, GameStateData* data, float timeScale)
      : DefaultGameStateAction<T>(owner, name, data),
        SystemEventHandler(data->core->GetSystemEventQueue(), 0),
        slowDown_(timeScale) {}

  const statsystem::TimeScaleOverride& GetSlowDown() const { return slowDown_; }

 protected:
  // The page's view with the menu cursor.
  void ShowMenuView(const char* view) {
    this->GetGameState().ShowView(view);
    this->GetCore().GetCursorList().SetCursor(this->GetSharedData()->menuCursor);
  }

  statsystem::TimeScaleOverride slowDown_;
};

// Opened by Escape or the page's pause button: resume (Back), options, the
// inventory (passed down to the play screen, which opens it above), leave
// the run, quit. The robot's user controls are off while it is open.
class IngameMenuViewAction : public SlowMotionScreen<IngameMenuViewAction> {
 public:
  IngameMenuViewAction(GameStateList* owner, GameStateData* data);
  void OnActivated() override;
  void OnRemoved() override;
  bool HandleGameAction(int id) override;
  void OnSystemEvent(SystemEvent& event) override;
};

// The player's held effects with their stacks and parameters.
class InventoryViewAction : public SlowMotionScreen<InventoryViewAction> {
 public:
  InventoryViewAction(GameStateList* owner, GameStateData* data);
  void OnActivated() override;
  bool HandleGameAction(int id) override;
  void OnSystemEvent(SystemEvent& event) override;
};

// The player died: the world slows from 0.15 to 0.01 of its speed over three
// seconds (eased), then the page's death view offers a restart or leaving.
class LooseViewAction : public SlowMotionScreen<LooseViewAction> {
 public:
  static constexpr float kScaleFrom = 0.15f;
  static constexpr float kScaleTo = 0.01f;
  static constexpr float kFallSeconds = 3.0f;

  LooseViewAction(GameStateList* owner, GameStateData* data);
  ~LooseViewAction() override;
  void OnActivated() override;
  // dt: the unscaled frame time.
  void Update(float dt) override;
  bool HandleGameAction(int id) override;
  void OnSystemEvent(SystemEvent& event) override;

  float GetCurrentScale() const { return currentScale_; }

 private:
  TimedEase<float> fall_;
  EventTimer timer_;
  float currentScale_ = 1.0f;
};

// The level is won: the page's win view; the next difficulty level opens when
// the run was on the highest open one. Leaving the session ends it.
class WinViewAction : public SlowMotionScreen<WinViewAction> {
 public:
  WinViewAction(GameStateList* owner, GameStateData* data);
  void OnActivated() override;
  bool HandleGameAction(int id) override;
  void OnSystemEvent(SystemEvent& event) override;
};

// The play screen's part: pushes the win screen (Win), the death screen
// (PlayerDied), the in-game menu (OpenIngameMenu) or the inventory
// (OpenInventory) on top. False for other ids.
bool OpenSessionScreen(int id, GameStateList& list, GameStateData* data);

// Opens the next difficulty level when `current` is the highest open one.
// True when it opened one.
bool AdvanceAvailableDifficulty();

// The inventory's page data: one member per effect, named by its name in
// lower case, {"count": stacks, "props": {parameter: number}}; "{}" when
// empty. A later effect whose lowered name repeats an earlier one adds its
// stacks to it; a parameter that is not finite is written as 0.
std::string BuildInventoryJson(const std::vector<EffectQuery::Info>& effects);

}  // namespace vantorq
