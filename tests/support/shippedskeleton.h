#pragma once
// The skeletons as the game ships them, with their own atlases but without
// textures, registered for the graphics component under their ids while they
// live. A skeleton id names "<id>.anim" in a folder of assets/animations; the
// folder's one atlas serves every skeleton in it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "logcapture.h"
#include "testcore.h"

namespace vantorq::test {

struct ShippedSkeletonFiles {
  std::filesystem::path skeleton;  // empty when no shipped skeleton has the id
  std::filesystem::path atlas;
};

inline ShippedSkeletonFiles FindShippedSkeleton(const std::string& id) {
  namespace fs = std::filesystem;
  for (const auto& folder : fs::directory_iterator(SourceDir() / "assets/animations")) {
    const fs::path skeleton = folder.path() / (id + ".anim");
    if (!fs::is_regular_file(skeleton)) continue;
    for (const auto& file : fs::directory_iterator(folder.path())) {
      if (file.path().extension() == ".atlas") return {skeleton, file.path()};
    }
  }
  return {};
}

class ShippedSkeleton : public fixtures::SkeletonFixture {
 public:
  explicit ShippedSkeleton(const std::string& id = "robot")
      : ShippedSkeleton(id, FindShippedSkeleton(id)) {}

 private:
  ShippedSkeleton(const std::string& id, const ShippedSkeletonFiles& files)
      : SkeletonFixture(id, ReadWholeFile(files.skeleton), ReadWholeFile(files.atlas), id) {}
};

// Every shipped skeleton of the ids, registered together.
class ShippedSkeletons {
 public:
  explicit ShippedSkeletons(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) skeletons_.push_back(std::make_unique<ShippedSkeleton>(id));
  }

 private:
  std::vector<std::unique_ptr<ShippedSkeleton>> skeletons_;
};

// The skeletons of the shipped world objects: pickups, chest, slot machine, prompt.
inline const std::vector<std::string>& WorldObjectSkeletonIds() {
  static const std::vector<std::string> ids = {
      "coin",           "gem",   "ammo_small",   "ammo_large", "heal_small", "heal_large",
      "weapon_shotgun", "chest", "onearmbandit", "useprompt",  "door",       "teleporter"};
  return ids;
}

}  // namespace vantorq::test
