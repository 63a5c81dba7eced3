#pragma once
// Start and stop of the sound engine's modules.
namespace vantorq::wwise {
void InitWWise();
// Terminates the modules in reverse order of their start.
void TermWWise();
}  // namespace vantorq::wwise
