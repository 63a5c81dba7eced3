#pragma once
// The call stack of each thread's latest throws, recorded by a hook on the
// C++ runtime's throw at the moment of the throw, before any unwinding.

#include <typeinfo>

#include "exception/stackwalker.h"

namespace vantorq::detail {

struct ThrowRecord {
  const void* object = nullptr;  // the thrown object
  const std::type_info* type = nullptr;
  RawCallstack stack;
};

// The calling thread's record of the throw of `object` (its most derived
// address), or its latest throw when object is null. False when this thread
// has no such record (for instance, the object was thrown on another thread).
bool FindThrowRecord(const void* object, ThrowRecord& record);

// Forgets the calling thread's records.
void ClearThrowRecords();

}  // namespace vantorq::detail
