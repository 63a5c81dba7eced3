#pragma once
// The component registry: turns a component key written in an entity
// definition ("@" + class name) into a live component, and names a component
// class by its class id. Built once, on first use, from the registration
// table that the program hands it at start (SetTable); read only afterwards.
//
// The table is one line per class. It names the classes of every game folder,
// which all build on this one, so it lives above them and is handed down.
// A key without a line fails as "unknown component".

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

class ComponentFactory {
 public:
  // Registers the lines in order; a key that is taken already is skipped
  // with a warning.
  explicit ComponentFactory(const std::vector<ComponentRegistration>& table);
  ComponentFactory(const ComponentFactory&) = delete;
  ComponentFactory& operator=(const ComponentFactory&) = delete;

  using TableSource = std::vector<ComponentRegistration> (*)();
  // Hands the process's registry its table, read at its first use: the
  // program sets it at start, before any component is created. A table set
  // after that first use is not read.
  static void SetTable(TableSource source);
  // The process's registry, built from the table on first use (again at the
  // next use when building threw); throws RuntimeError when no table was set.
  static ComponentFactory& Get();

  // Creates the component whose key is the record's component name; throws
  // RuntimeError "unknown component [name: '<key>']" for a key without an entry.
  // Errors of the creator pass through.
  static std::unique_ptr<ComponentBase> CreateComponent_(ComponentCreationData& data);
  // The registered name (without "@") of the class, or "unknown" (also
  // before a table is set, so that an error message can always name it).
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
