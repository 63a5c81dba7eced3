/*
 * Derives overwrites, a creation chance and an outline from one map object. The three functions
 * share no state and leave the object unchanged; text they cannot use costs a warning and is
 * skipped or replaced by a default, so one bad property does not stop the caller.
 */
#include "scenebuilders/biotope/helper/tiledobjectproperties.h"

#include <sstream>

#include "common/log/log.h"

namespace vantorq::biotope {

namespace {
constexpr const char* kSpawnChance = "spawn_chance";
}  // namespace

PropertyOverwrites GetEntityPropertyDefaultOverwrites(const TMXObject& object) {
  PropertyOverwrites overwrites;
  for (const auto& [name, value] : object.properties) {
    if (name.empty() || name.front() != '@') continue;
    const std::size_t separator = name.find('#');
    if (separator == std::string::npos) {
      VANTORQ_LOG_WARN("invalid property overwrite '" << name << "' for object '" << object.name
                                                      << "'");
      continue;
    }
    // "@Body#size" is stored under "@Body" and "size"; only the first "#" splits, so "@Body#a#b"
    // gives the property "a#b".
    overwrites[name.substr(0, separator)][name.substr(separator + 1)] = value;
  }
  return overwrites;
}

float GetSpawnChance(const TMXObject& object) {
  const auto found = object.properties.find(kSpawnChance);
  if (found == object.properties.end()) return 1.0f;
  std::istringstream in(found->second);
  float chance = 0.0f;
  if (!(in >> chance)) {
    VANTORQ_LOG_WARN("invalid object property '" << kSpawnChance << "' on '" << object.name << "'");
    return 1.0f;
  }
  return chance;
}

ObjectShape GetObjectShape(const TMXObject& object) {
  ObjectShape shape;
  shape.shapeType = object.shape;
  switch (object.shape) {
    case TMXObjectShapeType::Rect:
    case TMXObjectShapeType::Ellipse:
      // Only 0 x 0 yields no corners. A 10 x 0 object still gets four, in two coinciding pairs:
      // (0, 0) twice and (10, 0) twice.
      if (object.width != 0 || object.height != 0) {
        const auto w = static_cast<float>(object.width), h = static_cast<float>(object.height);
        shape.points = {{0.0f, 0.0f}, {0.0f, h}, {w, h}, {w, 0.0f}};
      }
      break;
    case TMXObjectShapeType::Polygon:
    case TMXObjectShapeType::Polyline:
      shape.points.reserve(object.points.size());
      for (const glm::ivec2& point : object.points) shape.points.emplace_back(point);
      break;
    case TMXObjectShapeType::Point:
      break;
  }
  return shape;
}

}  // namespace vantorq::biotope
