#pragma once
// Opens a web address with the desktop's default handler: the system opener
// "xdg-open" (from xdg-utils), found on PATH and started with the address as
// its only argument, never through a shell. Its result is not waited for; it
// is reaped as soon as it ends. Only http and https addresses are opened. The
// opener gets no descriptor of the game but standard output and error, and no
// variable of the game's own browser (its remote inspector).

#include <string>

namespace vantorq {

// False (after a warning) when the address is no web address or the opener
// could not be started, for example when it is not installed.
bool OpenWithSystemOpener(const std::string& address);

}  // namespace vantorq
