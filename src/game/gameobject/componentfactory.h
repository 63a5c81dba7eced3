#pragma once
// The component registry: turns a component key written in an entity
// definition ("@" + class name) into a live component, and names a component
// class by its class id. Built once, on first use, from the registration
// table; read only afterwards.
//
// The table (ComponentRegistrationTable) is one line per class; each subsystem
// adds the lines of its classes as they arrive. A key without a line fails as
// "unknown component".

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "game/gameobject/component.h"

namespace vantorq {

struct ComponentRegistration {
  using Creator = std::function<std::unique_ptr<ComponentBase>(ComponentCreationData&)>;
  std::string key;  // "@" + class name
  ClassId classId;
  Creator creator;
  // The class the creator builds, so that a check over the table can tell a
  // real class from a stand-in; null for a creator that names none.
  const std::type_info* type = nullptr;
};

// The usual line: the class T constructed from the record.
template <typename T>
ComponentRegistration BindComponent(std::string key) {
  return {std::move(key), ClassIdOf<T>(),
          [](ComponentCreationData& data) -> std::unique_ptr<ComponentBase> {
            return std::make_unique<T>(data);
          },
          &typeid(T)};
}

// Every component class of the game. Defined by the component table
// (game/registry/componenttable.cpp).
std::vector<ComponentRegistration> ComponentRegistrationTable();

class ComponentFactory {
 public:
  // Registers the lines in order; a key that is taken already is skipped
  // with a warning.
  explicit ComponentFactory(const std::vector<ComponentRegistration>& table);
  ComponentFactory(const ComponentFactory&) = delete;
  ComponentFactory& operator=(const ComponentFactory&) = delete;

  // The process's registry, built from ComponentRegistrationTable on first use
  // (again at the next use when building threw).
  static ComponentFactory& Get();

  // Creates the component whose key is the record's component name; throws
  // RuntimeError "unknown component [name: '<key>']" for a key without an entry.
  // Errors of the creator pass through.
  static std::unique_ptr<ComponentBase> CreateComponent_(ComponentCreationData& data);
  // The registered name (without "@") of the class, or "unknown".
  static std::string GetComponentName(ClassId classId);

  std::unique_ptr<ComponentBase> Create(ComponentCreationData& data) const;
  std::string NameOf(ClassId classId) const;
  bool CheckBindPossible(const std::string& key) const;
  bool Contains(const std::string& key) const { return creators_.count(key) != 0; }
  std::size_t Size() const { return creators_.size(); }

 private:
  std::unordered_map<std::string, ComponentRegistration::Creator> creators_;
  std::unordered_map<ClassId, std::string> names_;
};

}  // namespace vantorq
