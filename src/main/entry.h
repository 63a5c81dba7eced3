#pragma once
// The process entry: one instance at a time, the process clock, the main
// thread's name, early logging, the command line, then the game inside the
// global exception wrapper.

#include "window/window.h"

namespace vantorq {

// Returns the exit code of a run that ended without an exception.
using InternalMainFunction = int (*)(int argc, char* argv[]);

// Exit code: 0 after a normal run, a second instance or a help request;
// 1 when the window could not be created or the run could not go on (a world
// that cannot be loaded); -1 after a parse error or an exception that ended
// the game.
int arg_main(int argc, char* argv[]);

// arg_main with another main function (test programs use it).
int RunEntry(int argc, char* argv[], InternalMainFunction internalMain);

// Start-up, the game's frame loop and the shutdown. Returns 0, or 1 when the
// window could not be created or the run could not go on (the shutdown still
// runs in order).
int InternalMain(int argc, char* argv[]);

// InternalMain with the frame loop's main loop made by the given factory
// (a benchmark times the frames with its own).
int RunGame(const Window::MainLoopFactory& mainLoopFactory);

namespace bootstrap {
void BuildCommandline(int argc, char* argv[]);
void StartCustomLogging();
void WaitForDebugger();
void InitCurl();
}  // namespace bootstrap

}  // namespace vantorq
