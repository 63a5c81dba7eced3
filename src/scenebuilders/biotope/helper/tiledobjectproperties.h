#pragma once
// What a map object tells the entity it stands for, beyond its position:
// property overwrites of the blueprint's components ("@Component#property"
// names), the chance that it is created at all ("spawn_chance") and its
// outline.

#include <string>

#include "game/entityfactory/entityfactory.h"
#include "util/tmxloader/tmxtypes.h"

namespace vantorq::biotope {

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
