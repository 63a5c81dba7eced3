#pragma once
// The game's screens as gameplay and the core reach them (GameStateInterface):
// the ids of what may be asked of them and the views they show. The screens'
// owner (GlobalGameState) implements it; the core hands it out.

#include <cstdint>
#include <string>

namespace vantorq {

namespace eventsystem {
class EventQueue;
}

// What the page, the menu keys and gameplay ask of the screens.
enum class GameStateActionId : std::int32_t {
  StartSession = 0,
  Win = 1,
  PlayerDied = 2,
  LeaveSession = 3,
  Pause = 4,
  Resume = 5,
  OpenIngameMenu = 6,
  OpenMerchant = 7,
  OpenUpgradeMerchant = 8,
  OpenStats = 9,
  OpenInventory = 10,
  OpenArchivements = 11,
  Back = 12,
  OpenCredits = 13,
  OpenOptions = 14,
  Exit = 15,
};

class GameStateInterface {
 public:
  virtual ~GameStateInterface() = default;
  // Offers a GameStateActionId to the screens, top first, until one consumes it.
  virtual void HandleGameAction(int id) = 0;
  // Puts the first screens on the list; once.
  virtual void Start() = 0;
  // Loads the start world again under the running play screen.
  virtual void StartNewWorldLoad() = 0;
  // Ends the running play screen with every screen above it and loads the
  // start world in their place; false (nothing changes) without a run.
  virtual bool RestartSession() = 0;
  virtual void EnableHud(bool enable) = 0;
  virtual void ShowView(const std::string& view) = 0;
  // The last view set; "NONE" before any.
  virtual const std::string& GetCurrentView() = 0;
  // The queue on which gameplay components talk to the screens at once.
  virtual eventsystem::EventQueue& GetEventDispatcher() = 0;
  // Clears the list at once and shows the main menu.
  virtual void BackToMainMenu() = 0;
  // Whether a play screen is on the list (a run is going on under the top).
  virtual bool IsSessionRunning() const = 0;
  // A warning that the page's data caused: the page can repeat it at will, so
  // only the first of a period are logged and the rest counted. Outside text
  // in it comes escaped and cut (logging::OutsideText).
  virtual void WarnOfPage(const std::string& text) = 0;

  void HandleGameAction(GameStateActionId id) { HandleGameAction(static_cast<int>(id)); }
};

}  // namespace vantorq
