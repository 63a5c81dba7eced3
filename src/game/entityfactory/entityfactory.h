#pragma once
// Creates game objects with their components. Components are created by
// their registered names ("@GameGuiComponent", ...).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/gameobject/gameobject.h"
#include "graphics/pipeline/drawlayer.h"

namespace vantorq {

class CoreInterface;

// Process-wide table of component creators by registered name.
class ComponentRegistry {
 public:
  using Creator = std::function<std::unique_ptr<ComponentBase>(const ComponentCreationData&)>;

  static ComponentRegistry& Get();

  void Register(const std::string& name, Creator creator) { creators_[name] = std::move(creator); }
  bool Contains(const std::string& name) const { return creators_.count(name) != 0; }
  // Throws RuntimeError for a name that is not registered.
  std::unique_ptr<ComponentBase> Create(const ComponentCreationData& data) const;

 private:
  std::map<std::string, Creator> creators_;
};

class EntityFactory {
 public:
  EntityFactory() = default;
  EntityFactory(const EntityFactory&) = delete;
  EntityFactory& operator=(const EntityFactory&) = delete;

  // Takes the entity and interface definition files of this run; throws
  // RuntimeError naming a file that cannot be read.
  void LoadDefinitions(const std::filesystem::path& entityFile,
                       const std::filesystem::path& interfaceFile);

  // A persistent "<system>" object updated always, with the components in
  // list order (each with no properties), handed to the game object list.
  GameObject* CreateAndAddSystemGameObject(CoreInterface* core, const std::string& name,
                                           const std::vector<std::string>& components,
                                           rendering::DrawLayer layer);

  const std::filesystem::path& GetEntityFile() const { return entityFile_; }
  const std::filesystem::path& GetInterfaceFile() const { return interfaceFile_; }

 private:
  std::uint64_t nextObjectId_ = 0;
  std::filesystem::path entityFile_;
  std::filesystem::path interfaceFile_;
};

}  // namespace vantorq
