#pragma once
// The main menu: the bottom screen of the list for the whole run. It shows the
// page's "MAIN_MENU" view over the live background world "menu_world", which
// it lays out, loads and builds itself, plays the menu music, takes the chosen
// difficulty and starts a game, the credits or the end of the game. While a
// game runs it stays blocked under the load and play screens and builds its
// world anew when they end, seen from the same camera every time.
//
// A menu world that cannot be laid out, loaded or built ends the game as a
// world load's failure does (EndWithWorldFailure).

#include <memory>
#include <string>

#include "gamestate/gamestateinterface.h"
#include "input/systemeventqueue.h"

namespace vantorq {

class BiotopeScene;

class MainMenuViewAction : public DefaultGameStateAction<MainMenuViewAction>,
                           public MainMenuScreen,
                           public SystemEventHandler {
 public:
  static constexpr std::uint32_t kMusicStateGroup = 0xF3E1B942;
  static constexpr std::uint32_t kMusicState = 0x778C9DFC;
  static constexpr std::uint32_t kMusicEvent = 0xDE14C7BF;

  MainMenuViewAction(GameStateList* owner, GameStateData* data);
  ~MainMenuViewAction() override;

  // Constructs the menu and pushes it at the back of the list.
  static MainMenuViewAction* Create(GameStateList& list, GameStateData* data);

  void OnActivated() override;
  void OnRemoved() override;
  bool HandleGameAction(int id) override;
  bool HandleBrowserMessage(const std::string& id, const rapidjson::Document& doc) override;
  void OnSystemEvent(SystemEvent& event) override;
  void PlayMenuMusic() override;
  void ShowMainMenu();

  const BiotopeScene* GetScene() const { return scene_.get(); }

 private:
  void OnMenuWorldLoaded();
  // Once: the game ends with the reason; the menu takes no more actions.
  void FailWorld(const std::string& reason);
  // Objects and bodies of the menu world go; the scene with them (its batch
  // loader's pending reports are dropped, so none reaches a gone menu).
  void ReleaseWorld();

  std::unique_ptr<BiotopeScene> scene_;
  bool musicStarted_ = false;
  bool worldFailed_ = false;
};

// Releases every non-persistent game object, destroys every body left in
// the physics world and brings back the configured ambient light: what a
// world leaves behind when it ends.
void TearDownWorld(CoreInterface& core);

// Puts the camera back as the core made it: the unzoomed view of the window's
// size with its lower-left corner at the world's origin, without offset; stops
// the zoom's and the screen shake's tweens a run may have left going.
void ResetCameraToWorldOrigin(CoreInterface& core);

}  // namespace vantorq
