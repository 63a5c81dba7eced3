#pragma once
namespace vantorq::steam {
// Initialises the Steam client; a failure is logged and the game goes on.
void InitSteam();
}  // namespace vantorq::steam
