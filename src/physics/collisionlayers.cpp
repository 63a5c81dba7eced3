/*
 * Turns a semicolon-separated table of layer names into the category and mask bits of Box2D
 * filters. The first call of Instance reads the table into a shared object, which later calls
 * reuse; MakeFilter takes its masks from there, so building the first filter can be what triggers
 * the read.
 */
#include "physics/collisionlayers.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "common/filesystem/file.h"
#include "common/log/log.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"
#include "util/text/stringhelper.h"

namespace vantorq {

// The keys must match the table's headings exactly; a layer without an entry here gets no bits
// from LayerValue.
const std::map<std::string, CollisionLayers>& CollisionLayersNameMap() {
  static const std::map<std::string, CollisionLayers> names{
      {"Wall", CollisionLayers::Wall},
      {"NpcBoundary", CollisionLayers::NpcBoundary},
      {"Actor", CollisionLayers::Actor},
      {"ActorBullet", CollisionLayers::ActorBullet},
      {"ActorBulletNoWall", CollisionLayers::ActorBulletNoWall},
      {"ActorSensor", CollisionLayers::ActorSensor},
      {"Npc", CollisionLayers::Npc},
      {"NpcBullet", CollisionLayers::NpcBullet},
      {"NpcBulletNoWall", CollisionLayers::NpcBulletNoWall},
      {"NpcSensor", CollisionLayers::NpcSensor},
      {"NpcNoWall", CollisionLayers::NpcNoWall},
      {"Shells", CollisionLayers::Shells},
      {"SolidObject", CollisionLayers::SolidObject},
      {"Object", CollisionLayers::Object},
      {"ObjectSensor", CollisionLayers::ObjectSensor},
      {"Unused", CollisionLayers::Unused},
  };
  return names;
}

namespace {
std::uint32_t LayerValue(const std::string& name) {
  const auto& names = CollisionLayersNameMap();
  const auto it = names.find(name);
  // An unknown name gives 0, which as a column heading adds nothing to a mask.
  return it == names.end() ? 0u : static_cast<std::uint32_t>(it->second);
}
}  // namespace

CollisionFilters::CollisionFilters(const std::string& text) {
  const std::vector<std::string> lines = SplitRegex(text, "\n|\r\n");
  if (lines.size() < 3) {
    VANTORQ_LOG_WARN("possible corruption of collision file, check size [lines: " << lines.size()
                                                                                  << "]");
  }
  std::vector<std::vector<std::string>> cells;
  cells.reserve(lines.size());
  for (const std::string& line : lines) {
    std::vector<std::string> row;
    SplitInto(line, row, ";", true);
    // The heading line and heading column count too: two layers need three lines of three cells.
    // The square shape keeps both lookups below, (r, c) and (c, r), in range.
    if (row.size() != lines.size()) {
      VANTORQ_THROW("invalid collision file, row and columns must match");
    }
    cells.push_back(std::move(row));
  }
  try {
    for (std::size_t r = 1; r < cells.size(); ++r) {
      const std::uint32_t category = LayerValue(cells.at(r).at(0));
      std::uint32_t mask = 0;
      for (std::size_t c = 1; c < cells.size(); ++c) {
        // One mark on either side of the diagonal is enough: an x in row Actor, column Wall also
        // gives Wall the Actor bit. Box2D needs both masks to agree before two fixtures collide.
        // Rows and columns must list the layers in the same order, or the mirrored cell belongs to
        // another pair.
        if (cells.at(r).at(c) == "x" || cells.at(c).at(r) == "x") {
          mask |= LayerValue(cells.at(0).at(c));
        }
      }
      // If a layer has two rows, the later one replaces the mask.
      masks_[category] = mask;
    }
  } catch (const std::exception&) {
    VANTORQ_THROW("unable to parse CollisionLayers, missing enum <-> string mapping");
  }
}

namespace {
// Built under the mutex so that a failed read leaves nothing behind and the
// next call tries again.
std::mutex instanceMutex;
std::unique_ptr<CollisionFilters> instance;
}  // namespace

CollisionFilters& CollisionFilters::Instance() {
  std::lock_guard lock(instanceMutex);
  if (!instance) {
    const std::string text = file::ReadString(config::GetConfigFilePath("collisiontable.csv"));
    instance = std::make_unique<CollisionFilters>(text);
  }
  return *instance;
}

void CollisionFilters::ResetForTests() {
  std::lock_guard lock(instanceMutex);
  // References handed out by Instance before this dangle afterwards; the next call reads the table
  // again.
  instance.reset();
}

std::uint32_t CollisionFilters::GetMask(std::uint32_t category) { return masks_[category]; }

namespace physics {
b2Filter MakeFilter(CollisionLayers layer) {
  b2Filter filter;
  // Box2D's filter fields have 16 bits, so a layer must have its bit among the low sixteen to
  // collide.
  filter.categoryBits = static_cast<std::uint16_t>(static_cast<std::uint32_t>(layer) & 0xFFFFu);
  filter.maskBits =
      static_cast<std::uint16_t>(CollisionFilters::Instance().GetMask(layer) & 0xFFFFu);
  // Group 0 leaves the decision to category and mask; a shared non-zero group would override them.
  filter.groupIndex = 0;
  return filter;
}
}  // namespace physics

}  // namespace vantorq
