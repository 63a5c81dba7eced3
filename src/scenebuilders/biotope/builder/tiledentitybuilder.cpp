#include "scenebuilders/biotope/builder/tiledentitybuilder.h"

#include <algorithm>

#include "common/log/log.h"
#include "common/platform/plainerror.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/gameobjectlist.h"
#include "scenebuilders/biotope/helper/tiledobjectproperties.h"

namespace vantorq {

namespace {
constexpr float kEntityDegreesToRadians = 0.017453292f;
constexpr double kTwoTo64 = 18446744073709551616.0;
}  // namespace

TiledEntityBuilder::TiledEntityBuilder(CoreInterface* core, std::uint64_t seed)
    : core_(core), engine_(pcg64::state_type(seed)) {}

GameObject* TiledEntityBuilder::BuildEntityInternal(std::string_view mapName,
                                                    std::string_view layerName,
                                                    const TMXObject& object, glm::vec2 offset,
                                                    rendering::DrawLayer drawLayer,
                                                    const std::string& entityType, bool force) {
  const std::string& type = entityType.empty() ? object.type : entityType;
  if (type.empty()) {
    VANTORQ_LOG_WARN("invalid entity, missing 'type' property for object '"
                     << object.name << "' on " << layerName << "@" << mapName);
    return nullptr;
  }
  const glm::vec2 position(static_cast<float>(object.x) + offset.x,
                           static_cast<float>(object.y) + offset.y);
  const float angle = object.rotation * kEntityDegreesToRadians;
  const std::string place = biotope::ObjectPlace(mapName, layerName, object);
  PropertyOverwrites overwrites = biotope::GetEntityPropertyDefaultOverwrites(object);
  float chance = biotope::GetSpawnChance(object);
  ObjectShape shape = biotope::GetObjectShape(object);

  // Drawn whether forced or not: the objects after this one see the same draws.
  const double roll = static_cast<double>(engine_()) / kTwoTo64;
  if (!(chance >= 0.0f && chance <= 1.0f)) {
    const float clamped = chance > 1.0f ? 1.0f : 0.0f;
    VANTORQ_LOG_WARN("invalid object property 'spawn_chance' on '"
                     << object.name << "', " << chance << " is not a probability, taking "
                     << clamped << " " << place);
    chance = clamped;
  }
  if (!(chance > roll) && !force) return nullptr;

  const EntityCreationData data(core_, type, drawLayer, 0, position, angle, {1.0f, 1.0f},
                                object.name, nullptr, std::move(overwrites), std::move(shape));
  std::unique_ptr<GameObject> created;
  try {
    created = core_->GetEntityFactory().BuildGameObject(data);
  } catch (const RuntimeError&) {
    const std::string text = "unable to create object " + place + "\n<because> " +
                             ExceptionMessages(std::current_exception());
    // An unknown type is a map made ahead of its blueprints; a blueprint that
    // fails is broken.
    if (core_->GetEntityFactory().GetBlueprint(type) == nullptr) {
      VANTORQ_LOG_WARN(text);
    } else {
      VANTORQ_LOG_ERROR(text);
    }
    return nullptr;
  }
  GameObject* raw = created.get();
  core_->GetGameObjectList().AddGameObject(std::move(created));
  return raw;
}

}  // namespace vantorq
