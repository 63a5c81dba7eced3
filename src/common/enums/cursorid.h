#pragma once
// The mouse cursors the window can show; chosen by name in the configuration
// (`game.cvar.cursor.menu`, `game.cvar.cursor.ingame`).

namespace vantorq {

enum class CursorID : int {
  Default = 0,
  Hand = 1,
  Beam = 2,
  Aim1 = 3,
  Aim2 = 4,
  Aim3 = 5,
  Aim4 = 6,
  Menu1 = 7,
  Menu2 = 8,
  Menu3 = 9,
  Menu4 = 10,
  Menu5 = 11,
};

}  // namespace vantorq
