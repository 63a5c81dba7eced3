/*
 * Holds the parts of the resource lists that need no template: a process-wide serial counter, the
 * warnings for items that fail to build or load, and the constructor and destructor of
 * ResourceLists.
 */
#include <atomic>

#include "resources/core/loadrequest.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

namespace detail {

std::uint64_t NextResourceListSerial() {
  // Atomic, so concurrent callers get distinct numbers; the first is 1, which leaves 0 unused.
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

void LogBuildFailure(const LoadItemBase& item, const std::string& error) {
  VANTORQ_LOG_WARN("failed to BUILD item [id: '" << item.id << "', paths: '"
                                                 << item.paths.ToString() << "',\nerror: '" << error
                                                 << "']");
}

void LogLoadFailure(const LoadItemBase& item, const std::string& error) {
  VANTORQ_LOG_WARN("failed to LOAD item [id: '" << item.id << "', paths: '" << item.paths.ToString()
                                                << "', error: '" << error << "']");
}

}  // namespace detail

// Defaulted here, where LoadRequest is complete: the std::unique_ptr elements of the request
// vector cannot be destroyed through a mere forward declaration.
ResourceLists::ResourceLists() = default;
ResourceLists::~ResourceLists() = default;

}  // namespace vantorq
