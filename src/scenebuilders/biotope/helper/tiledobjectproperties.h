#pragma once
// What a map object tells the entity it stands for, beyond its position:
// property overwrites of the blueprint's components ("@Component#property"
// names), the chance that it is created at all ("spawn_chance") and its
// outline.

#include <string>
#include <string_view>

#include "game/entityfactory/entityfactory.h"
#include "util/tmxloader/tmxtypes.h"

namespace vantorq::biotope {

// Where the object is, for messages: "[map: 'm', layer: 'l', object: 'n',
// type: 't', x: 1, y: 2]", the object's name left out when it has none.
std::string ObjectPlace(std::string_view map, std::string_view layer, const TMXObject& object);

// Component key (with its "@") -> property -> value text. Names not starting
// with "@" are no overwrites; one without "#" is warned about and skipped.
// The property is everything after the first "#", possibly empty.
PropertyOverwrites GetEntityPropertyDefaultOverwrites(const TMXObject& object);

// "spawn_chance" read as a stream reads a float (trailing text ignored); 1
// when absent, and 1 with a warning when it starts with no number. Not
// clamped.
float GetSpawnChance(const TMXObject& object);

// Rectangles and ellipses: their four corners from (0, 0) clockwise, or none
// when 0 x 0; polygons and polylines: their points; points: none.
ObjectShape GetObjectShape(const TMXObject& object);

}  // namespace vantorq::biotope
