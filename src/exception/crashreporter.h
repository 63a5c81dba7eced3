#pragma once
// The crash reporter and the record of an exception that ends the game.

#include <string>

namespace vantorq::crashreport {

struct FirstChanceExceptionCatcher {
  bool stdException = false;      // a std::exception ended the game
  bool unknownException = false;  // anything else ended it
  std::string exceptionText;      // WriteException's text of the exception
};

// Returns false when the reporter could not be installed (see GetLastErrorText).
bool Install();
void Uninstall();
std::string GetLastErrorText();

// Logs and reports an exception that left the game; called inside the
// wrapper's handler with the exception being handled.
void ReportEscapedException(FirstChanceExceptionCatcher& catcher);

}  // namespace vantorq::crashreport
