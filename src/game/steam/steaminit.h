#pragma once
// Announcing the game to a running Steam client.

namespace vantorq::steam {

// Called once at start-up; a failure is logged and the game goes on without
// Steam.
void InitSteam();
// Hook for the Steam client's warning texts: logs the text at WARN.
void SteamAPIDebugTextHook(int severity, const char* text);

}  // namespace vantorq::steam
