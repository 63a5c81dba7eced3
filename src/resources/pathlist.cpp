/*
 * Builds path lists from one path or several; a constructed list holds at least one, so Get(0) has
 * an element to return.
 */
#include "resources/pathlist.h"

#include "common/platform/runtimeerror.h"

namespace vantorq {

PathList::PathList(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {
  // Tests the member, because the parameter has already been moved from.
  if (paths_.empty()) VANTORQ_THROW("a path list needs at least one path");
}

PathList::PathList(std::filesystem::path path) : paths_{std::move(path)} {}

}  // namespace vantorq
