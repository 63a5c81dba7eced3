// Records the stack of every C++ throw; the records are symbolised only when
// an exception ends the game. The hook takes the runtime's place in symbol
// look-up and passes every throw on to the next definition (the runtime's,
// or a sanitizer's in front of it).

#include <dlfcn.h>

#include <cstdlib>
#include <typeinfo>

#include "exception/throwrecord.h"

namespace vantorq::detail {
namespace {
constexpr std::size_t kRecordsPerThread = 4;

struct ThreadRecords {
  ThrowRecord records[kRecordsPerThread];
  std::size_t next = 0;
  std::size_t used = 0;
};

thread_local ThreadRecords threadRecords;

__attribute__((noinline)) void RecordThrow(void* object, std::type_info* type) {
  ThreadRecords& records = threadRecords;
  ThrowRecord& record = records.records[records.next];
  record.object = object;
  record.type = type;
  // Skips this function and the hook: the first frame is the throwing one.
  RawCallstack::CaptureCurrent(record.stack, 2);
  records.next = (records.next + 1) % kRecordsPerThread;
  if (records.used < kRecordsPerThread) ++records.used;
}
}  // namespace

bool FindThrowRecord(const void* object, ThrowRecord& record) {
  ThreadRecords& records = threadRecords;
  if (records.used == 0) return false;
  std::size_t latest = (records.next + kRecordsPerThread - 1) % kRecordsPerThread;
  if (!object) {
    record = records.records[latest];
    return true;
  }
  for (std::size_t i = 0; i < records.used; ++i) {
    std::size_t index = (latest + kRecordsPerThread - i) % kRecordsPerThread;
    if (records.records[index].object == object) {
      record = records.records[index];
      return true;
    }
  }
  // Thrown on another thread and carried here, or thrown too long ago: a
  // stranger's stack would mislead.
  return false;
}

void ClearThrowRecords() {
  threadRecords.next = 0;
  threadRecords.used = 0;
}

}  // namespace vantorq::detail

namespace {
using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));
}

extern "C" __attribute__((noreturn, noinline)) void __cxa_throw(void* object, std::type_info* type,
                                                                void (*destructor)(void*)) {
  static const auto next = reinterpret_cast<ThrowFunction>(::dlsym(RTLD_NEXT, "__cxa_throw"));
  if (!next) std::abort();
  vantorq::detail::RecordThrow(object, type);
  next(object, type, destructor);
  __builtin_unreachable();
}
