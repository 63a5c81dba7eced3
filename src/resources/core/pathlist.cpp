/*
 * Builds a resource's file list, refusing an empty one, and prints it as text.
 */
#include "resources/core/pathlist.h"

#include "common/platform/assert.h"
#include "common/platform/runtimeerror.h"

namespace vantorq {

namespace {
void CheckNotEmpty(const std::vector<std::filesystem::path>& list) {
  VANTORQ_ASSERT(list.size() != 0, "pathlist empty");
  // Separate from the assertion, so an empty list is refused even where the assertion lets
  // execution go on.
  if (list.empty()) VANTORQ_THROW("pathlist empty");
}
}  // namespace

PathList::PathList(std::vector<std::filesystem::path> list) : paths_(std::move(list)) {
  // Checks the member, because the parameter has been moved from.
  CheckNotEmpty(paths_);
}

PathList::PathList(std::filesystem::path path) : paths_{std::move(path)} {}

std::string PathList::ToString() const {
  std::string text = "[";
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    if (i != 0) text += ", ";
    text += paths_[i].string();
  }
  return text + "]";
}

}  // namespace vantorq
