#pragma once
// How an enemy's component reads its properties: one reader for every enemy
// (texts, numbers, object names, name lists and typed values, and the refusal
// of a value the enemy cannot use), the siblings a walking enemy needs before
// it, and the properties every melee enemy shares.

#include <string>
#include <vector>

#include "game/entityfactory/propertyget.h"

namespace vantorq {
struct ComponentCreationData;
}

namespace vantorq::enemy {

struct BaseContext;
struct MeleeContext;

class PropertyReader {
 public:
  explicit PropertyReader(const ComponentCreationData& data) : data_(data) {}

  template <typename T>
  T Get(const char* property) const {
    return PropertyGet::as<T>(data_, property);
  }
  std::string Text(const char* property) const { return Get<std::string>(property); }
  float Number(const char* property) const { return Get<float>(property); }
  // The name of a game object.
  std::string Object(const char* property) const;
  std::vector<std::string> Names(const char* property) const;
  // A random draw from an empty list has no element to give: the object is
  // refused when it is made, not when it first attacks.
  std::vector<std::string> NonEmptyNames(const char* property) const;
  // "invalid property conversion [property: '<property>', value: '<value>'] (<why>)"
  [[noreturn]] void Refuse(const char* property, const std::string& why) const;

  const ComponentCreationData& Data() const { return data_; }

 private:
  const ComponentCreationData& data_;
};

// A walking enemy's required siblings, in the order they are checked
// (DamageRouterComponent, PhysicsBodyComponent, WallSensorEventComponent);
// fills the context's object part.
void FillFrame(const ComponentCreationData& data, const char* requester, BaseContext& context);

// The brawler's fourteen properties, in their order.
void ReadMelee(const PropertyReader& read, MeleeContext& context);

}  // namespace vantorq::enemy
