#pragma once
// The screen of a running session: the world built by the load runs under it
// with the view "NONE" and the heads-up display on. It starts the session's
// presentation (money and hit points on the HUD, a fade-in from black, the
// session's sound state) and a new telemetry run record; the in-session
// screens go on top of it. When it leaves the list it tears the world down,
// keeps the money the upgrades allow, counts the run and hands the run's
// record to telemetry.

#include <memory>

#include "gamestate/gamestateinterface.h"

namespace vantorq {

class TilesetStore;
class TmxStore;

class PlayAction : public DefaultGameStateAction<PlayAction> {
 public:
  static constexpr std::uint32_t kSessionStateGroup = 0xF3E1B942;
  static constexpr std::uint32_t kSessionState = 0x3AB133BA;
  static constexpr std::uint32_t kSessionEvent = 0x57488108;

  // Takes over the stores of the built world: they keep its tile data alive.
  PlayAction(GameStateList* owner, GameStateData* data, std::unique_ptr<TmxStore> maps,
             std::unique_ptr<TilesetStore> tilesets);
  ~PlayAction() override;

  void OnActivated() override;
  void OnRemoved() override;
  bool HandleGameAction(int id) override;

 private:
  // Destroyed in reverse: the tilesets before the maps.
  std::unique_ptr<TmxStore> maps_;
  std::unique_ptr<TilesetStore> tilesets_;
};

// The coins a run keeps: coins x trunc(keep x 100) / 100, in int arithmetic.
int KeptCoins(int coins, float keep);

}  // namespace vantorq
