#pragma once
// The process entry's calls into the sound engine: start once before the
// browser starts, stop once at shutdown.

namespace vantorq::wwise {

// Starts the engine's modules and logs the engine's version; throws
// RuntimeError when a module does not start.
void InitWWise();
// Stops the engine's modules in reverse order of their start.
void TermWWise();

}  // namespace vantorq::wwise
