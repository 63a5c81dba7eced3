/*
 * Forms texture ids from a folder and a file name, so that doubled or trailing separators in the
 * folder do not change the id, and raises the error for an unknown id.
 */
#include "graphics/util/texturelookup.h"

#include "common/platform/runtimeerror.h"

namespace vantorq::rendering {

void ThrowInvalidResourceId(const std::string& id) {
  VANTORQ_THROW("requesting invalid ressource [id: '" << id << "']");
}

std::string JoinResourcePath(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::path recomposed;
  for (const auto& element : folder) {
    // A trailing separator shows up as an empty element, which would append it again.
    if (!element.empty()) recomposed /= element;
  }
  const std::string base = recomposed.make_preferred().string();
  const std::string joined = std::filesystem::path(name).make_preferred().string();
  if (base.empty()) return joined;
  if (base.back() == std::filesystem::path::preferred_separator) return base + joined;
  return base + static_cast<char>(std::filesystem::path::preferred_separator) + joined;
}

std::string NormalizeResourcePath(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return JoinResourcePath({}, path);
  // For "/a.png" the folder is the root, so its slash is kept.
  return JoinResourcePath(path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1));
}

}  // namespace vantorq::rendering
