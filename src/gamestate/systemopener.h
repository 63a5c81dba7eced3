#pragma once
// Opens a web address with the desktop's default handler: the system opener
// "xdg-open" (from xdg-utils), found on PATH and started with the address as
// its only argument, never through a shell. Its result is not waited for; it
// is reaped as soon as it ends.

#include <string>

namespace vantorq {

// False (after a warning) when the opener could not be started, for example
// when it is not installed.
bool OpenWithSystemOpener(const std::string& address);

}  // namespace vantorq
