#pragma once
// Name tables of the enumerations that entity definitions name by text. A
// lookup compares the whole text byte for byte; a name that a table lacks
// gives the value 0 without a message. The fixture table is
// physics/fixtureid.h's, the key table input/keynames.h's and the draw-layer
// table util/datastore/enumtables.h's.

#include <map>
#include <string>
#include <vector>

#include <box2d/b2_body.h>

#include "game/valueparsing/namedenums.h"
#include "game/valueparsing/valueconverter.h"
#include "graphics/renderer/common/vertice.h"
#include "physics/fixtureid.h"

namespace vantorq {

const std::map<std::string, TriggerScope>& TriggerScopeNameMap();
const std::map<std::string, TweenEquation>& TweenEquationNameMap();
const std::map<std::string, physics::PhysicsBodyCreatorType>& PhysicsBodyCreatorTypeNameMap();
const std::map<std::string, TMXObjectShapeType>& TMXObjectShapeTypeNameMap();

// The value stored under the whole text, or 0.
template <class Map>
typename Map::mapped_type LookupName(const Map& names, const std::string& text) {
  const auto it = names.find(text);
  return it == names.end() ? typename Map::mapped_type{} : it->second;
}

#define VANTORQ_DECLARE_ENUM_CONVERTER(type)      \
  template <>                                     \
  struct ValueConverter<type> {                   \
    static type Convert(const std::string& text); \
  }

VANTORQ_DECLARE_ENUM_CONVERTER(ObjectDirection);
VANTORQ_DECLARE_ENUM_CONVERTER(TriggerExecuteOn);
VANTORQ_DECLARE_ENUM_CONVERTER(EntitySpawnerLocationChooseType);
VANTORQ_DECLARE_ENUM_CONVERTER(PathFollowMode);
VANTORQ_DECLARE_ENUM_CONVERTER(MagicParticlesEmitterLoopMode);
VANTORQ_DECLARE_ENUM_CONVERTER(MagicParticlesEmitterTransformMode);
VANTORQ_DECLARE_ENUM_CONVERTER(rendering::VerticeSpace);
VANTORQ_DECLARE_ENUM_CONVERTER(b2BodyType);

#undef VANTORQ_DECLARE_ENUM_CONVERTER

// A list of fixture names, one value per item in order; unknown names give 0.
template <>
struct ValueConverter<std::vector<FixtureID>> {
  static std::vector<FixtureID> Convert(const std::string& text);
};

}  // namespace vantorq
