#pragma once
// The skeletons as the game ships them, with their own atlases but without
// textures, added to the core's skeleton list under their ids. A skeleton id
// names "<id>.anim" in a folder of assets/animations; the folder's one atlas
// serves every skeleton in it.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/math/geometry.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "graphics/systems/spine/spineanimationrenderer.h"
#include "logcapture.h"
#include "resources/batchloader.h"
#include "resources/core/loaditem.h"
#include "resources/core/resourcekinds.h"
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

// The shipped skeleton of the id, read without textures.
inline std::unique_ptr<rendering::SpineAnimationLoadData> ReadShippedSkeleton(
    const std::string& id) {
  const ShippedSkeletonFiles files = FindShippedSkeleton(id);
  return fixtures::ReadSkeleton(ReadWholeFile(files.skeleton), ReadWholeFile(files.atlas), id);
}

class ShippedSkeleton : public fixtures::SkeletonFixture {
 public:
  explicit ShippedSkeleton(CoreInterface& core, const std::string& id = "robot")
      : ShippedSkeleton(core, id, FindShippedSkeleton(id)) {}

 private:
  ShippedSkeleton(CoreInterface& core, const std::string& id, const ShippedSkeletonFiles& files)
      : SkeletonFixture(core, id, ReadWholeFile(files.skeleton), ReadWholeFile(files.atlas), id) {}
};

// Every shipped skeleton of the ids, added together.
class ShippedSkeletons {
 public:
  ShippedSkeletons(CoreInterface& core, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
      skeletons_.push_back(std::make_unique<ShippedSkeleton>(core, id));
    }
  }

 private:
  std::vector<std::unique_ptr<ShippedSkeleton>> skeletons_;
};

// The shipped skeletons of the ids loaded with their textures into the lists
// by one batch, as a level load loads them (needs GL); the reports arrive
// while the global queue is dispatched (a running core's frames).
class ShippedSkeletonLoad {
 public:
  ShippedSkeletonLoad(ResourceLists& lists, const std::vector<std::string>& ids) : batch_(lists) {
    batch_.SetFinishedCallback([this](bool success) { success_ = success; });
    batch_.SetErrorCallback([this](const std::string& id, const PathList&,
                                   const std::string& error) { errors_[id] = error; });
    for (const std::string& id : ids) {
      const ShippedSkeletonFiles files = FindShippedSkeleton(id);
      batch_.Add(std::make_unique<LoadItem<SpineAnimationLoadData>>(
          id, PathList({files.skeleton, files.atlas})));
    }
    batch_.Start();
  }
  bool Finished() const { return success_.has_value(); }
  bool Succeeded() const { return success_.value_or(false); }
  const std::map<std::string, std::string>& Errors() const { return errors_; }

 private:
  BatchLoader batch_;
  std::optional<bool> success_;
  std::map<std::string, std::string> errors_;
};

// The box around what an object's skeleton draws, in the world: all its
// region attachments, or those of the slot named.
inline AABB DrawnBox(GameObject* object, const std::string& slot = "") {
  auto* graphics = object->GetComponent<SpineGraphicsComponent>();
  const glm::mat4& model = graphics->renderer->transform->GetWorldMatrix();
  AABB box;
  for (const spine::Slot* drawn : graphics->GetAnimationInstance().skeleton->drawOrder) {
    if (drawn->attachment == nullptr || drawn->attachment->type != spine::AttachmentType::kRegion)
      continue;
    if (!slot.empty() && drawn->data->name != slot) continue;
    float corners[8];
    spine::ComputeWorldVertices(static_cast<const spine::RegionAttachment&>(*drawn->attachment),
                                *drawn->bone, corners);
    for (int i = 0; i < 4; ++i) {
      box.Extend(glm::vec2(model * glm::vec4(corners[2 * i], corners[2 * i + 1], 0, 1)));
    }
  }
  return box;
}

// The skeletons of the shipped world objects: pickups, chest, slot machine, prompt.
inline const std::vector<std::string>& WorldObjectSkeletonIds() {
  static const std::vector<std::string> ids = {"coin",           "gem",
                                               "ammo_small",     "ammo_large",
                                               "heal_small",     "heal_large",
                                               "weapon_shotgun", "chest",
                                               "onearmbandit",   "useprompt",
                                               "door",           "teleporter",
                                               "merchant",       "upgrademerchant"};
  return ids;
}

}  // namespace vantorq::test
