#pragma once
// Makes the game object a map object stands for: the object's type names the
// blueprint, its position (plus its map's offset), rotation, name and outline
// place it, its "@Component#property" properties overwrite the blueprint's,
// and its spawn chance decides whether it is made at all. The chance is
// rolled from a pcg64 seeded with the world's seed, exactly one draw per
// object that has a type, so that one seed places the same objects whatever
// is forced.

#include <cstdint>
#include <pcg_random.hpp>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "common/enums/drawlayer.h"
#include "util/tmxloader/tmxtypes.h"

namespace vantorq {

class CoreInterface;
class GameObject;

class TiledEntityBuilder {
 public:
  TiledEntityBuilder(CoreInterface* core, std::uint64_t seed);

  // The new object, already handed to the core's object list, or null: when
  // neither `entityType` nor the object names a type (warned about, naming
  // the object on `layerName`@`mapName`, which serve nothing else), when the
  // roll fails and `force` is off, or when the entity factory cannot make it
  // (the factory logs why).
  GameObject* BuildEntityInternal(std::string_view mapName, std::string_view layerName,
                                  const TMXObject& object, glm::vec2 offset,
                                  rendering::DrawLayer drawLayer, const std::string& entityType,
                                  bool force);

 private:
  CoreInterface* core_;
  pcg64 engine_;
};

}  // namespace vantorq
