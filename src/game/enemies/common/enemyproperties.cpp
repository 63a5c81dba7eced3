/*
 * Turns an enemy's creation properties into the values of its context. PropertyReader converts
 * single values through PropertyGet, FillFrame looks up the sibling components and ReadMelee
 * copies the melee values. The last two write different fields, so neither relies on the other
 * having run.
 */
#include "game/enemies/common/enemyproperties.h"

#include "common/platform/runtimeerror.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/physics/wallsensoreventcomponent.h"
#include "game/enemies/common/meleeactions.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/requirecomponent.h"
#include "game/valueparsing/grammars.h"

namespace vantorq::enemy {

std::string PropertyReader::Object(const char* property) const {
  // Converted as a GameObjectName rather than as plain text; only the name inside is kept.
  return Get<GameObjectName>(property).name;
}

std::vector<std::string> PropertyReader::Names(const char* property) const {
  return Get<std::vector<std::string>>(property);
}

std::vector<std::string> PropertyReader::NonEmptyNames(const char* property) const {
  std::vector<std::string> names = Names(property);
  if (names.empty()) {
    Refuse(property, "object '" + data_.gameObject->GetName() +
                         "' needs at least one animation to attack with");
  }
  return names;
}

void PropertyReader::Refuse(const char* property, const std::string& why) const {
  // The message quotes the raw value, looked up again by name, so the property must be one the
  // object has, as it is after a successful read.
  VANTORQ_THROW("invalid property conversion [property: '"
                << property << "', value: '" << data_.properties->at(property) << "'] (" << why
                << ")");
}

void FillFrame(const ComponentCreationData& data, const char* requester, BaseContext& context) {
  // Only the router's presence matters, so the result is dropped; checking it first makes it the
  // one reported when several siblings are missing.
  RequireExactComponent<DamageRouterComponent>(data.gameObject, requester, "DamageRouterComponent");
  FillObjectPart(data, requester, context);
  context.wallSensor = RequireComponent<WallSensorEventComponent>(data.gameObject, requester,
                                                                  "WallSensorEventComponent");
}

void ReadMelee(const PropertyReader& read, MeleeContext& context) {
  // These two are the unmodified speeds. StartBehaviour keeps them as the base for the movement
  // modifier, so they must be read before it runs.
  context.moveSpeed = read.Number("moveSpeed");
  context.patrolSpeed = read.Number("patrolSpeed");
  context.damage = read.Number("damage");
  context.attackTimer = read.Number("attackTimer");
  context.attackCooldown = read.Number("attackCooldown");
  context.knockbackVector = read.Get<glm::vec2>("knockbackVector");
  context.walkEffect = read.Object("walkeEffect");
  context.runEffect = read.Object("runEffect");
  context.jumpEffect = read.Object("jumpEffect");
  context.hitEffect = read.Object("hitEffect");
  context.jumpPower = read.Number("jumpPower");
  context.jumpTimer = read.Number("jumpTimer");
  context.maxJumps = read.Get<int>("maxJumps");
  context.damageDelay = read.Number("damageDelay");
}

}  // namespace vantorq::enemy
