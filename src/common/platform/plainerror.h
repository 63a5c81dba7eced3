#pragma once
// Errors as a player reads them: the messages of a chain without the source
// places of the build, which mean nothing outside the machine it was built on.

#include <exception>
#include <string>

#include "common/platform/runtimeerror.h"

namespace vantorq {

// An error meant to be read by a player: it names what failed in the player's
// words (throw it with std::throw_with_nested around the cause). A
// RuntimeError still, for the handlers of those; WriteException writes it with
// its source place like any other. Text for the player comes from
// ExceptionMessages.
struct PlainError : public RuntimeError {
  using RuntimeError::RuntimeError;
};

// The chain of the exception like WriteException, without any source place.
std::string ExceptionMessages(std::exception_ptr exception);

}  // namespace vantorq
