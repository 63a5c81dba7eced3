#pragma once
// Creates game objects with their components. Components are created by
// their registry keys ("@GameGuiComponent", ...) through the ComponentFactory.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/gameobject/gameobject.h"
#include "graphics/pipeline/drawlayer.h"

namespace vantorq {

class CoreInterface;

class EntityFactory {
 public:
  EntityFactory() = default;
  EntityFactory(const EntityFactory&) = delete;
  EntityFactory& operator=(const EntityFactory&) = delete;

  // Takes the entity and interface definition files of this run; throws
  // RuntimeError naming a file that cannot be read.
  void LoadDefinitions(const std::filesystem::path& entityFile,
                       const std::filesystem::path& interfaceFile);

  // A "<system>" object with the components in list order, each with no
  // properties. Errors of a component pass out; the object is then destroyed.
  std::unique_ptr<GameObject> CreateSystemGameObject(CoreInterface* core, const std::string& name,
                                                     std::vector<std::string> components,
                                                     rendering::DrawLayer layer,
                                                     GameObjectUpdateGroup group,
                                                     std::int32_t persistent);
  // A persistent system object updated always, handed to the game object list.
  GameObject* CreateAndAddSystemGameObject(CoreInterface* core, const std::string& name,
                                           const std::vector<std::string>& components,
                                           rendering::DrawLayer layer);

  const std::filesystem::path& GetEntityFile() const { return entityFile_; }
  const std::filesystem::path& GetInterfaceFile() const { return interfaceFile_; }

 private:
  std::int32_t nextObjectId_ = 0;
  std::filesystem::path entityFile_;
  std::filesystem::path interfaceFile_;
};

}  // namespace vantorq
