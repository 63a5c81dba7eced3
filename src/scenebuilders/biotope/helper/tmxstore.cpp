#include "scenebuilders/biotope/helper/tmxstore.h"

#include <filesystem>

#include "common/platform/assert.h"
#include "common/platform/runtimeerror.h"
#include "util/tmxloader/tmxparser.h"

namespace vantorq {

bool TmxStore::HasMap(const std::string& path) const { return maps_.count(path) != 0; }

void TmxStore::AddMap(const std::string& path) {
  VANTORQ_ASSERT(!HasMap(path), "map already loaded");
  TMXMap map = TMXParser(std::filesystem::path(path));
  maps_[path] = std::move(map);
}

const TMXMap* TmxStore::GetMap(const std::string& path) const {
  auto found = maps_.find(path);
  // Callers keep the pointer: an absent map must not pass as one.
  if (found == maps_.end()) VANTORQ_THROW("map not found [path: '" << path << "']");
  return &found->second;
}

}  // namespace vantorq
