#include "game/entityfactory/entityfactory.h"

#include <fstream>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "core/coreinterface.h"
#include "game/entityfactory/componentfactory.h"
#include "game/gameobject/gameobjectlist.h"

namespace vantorq {

void EntityFactory::LoadDefinitions(const std::filesystem::path& entityFile,
                                    const std::filesystem::path& interfaceFile) {
  for (const auto& file : {entityFile, interfaceFile}) {
    std::ifstream in(file);
    if (!std::filesystem::is_regular_file(file) || !in)
      VANTORQ_THROW("unable to read entity definitions [file: '" << file.string() << "']");
  }
  entityFile_ = entityFile;
  interfaceFile_ = interfaceFile;
  VANTORQ_LOG_DEBUG("[entity] definitions: '" << entityFile.string() << "', interfaces: '"
                                              << interfaceFile.string() << "'");
}

std::unique_ptr<GameObject> EntityFactory::CreateSystemGameObject(
    CoreInterface* core, const std::string& name, std::vector<std::string> components,
    rendering::DrawLayer layer, GameObjectUpdateGroup group, std::int32_t persistent) {
  GameObjectCreationInfo info;
  info.core = core;
  info.drawLayer = layer;
  info.objectId = nextObjectId_++;
  info.updateGroup = group;
  auto object = std::make_unique<GameObject>(name, "<system>", info, persistent);
  const PropertyMap noProperties;
  for (const auto& key : components) {
    ComponentCreationData data;
    data.core = core;
    data.gameObject = object.get();
    data.transform = object->GetTransform();
    data.objectNode = object->GetObjectNode();
    data.drawLayer = layer;
    data.properties = &noProperties;
    data.componentName = &key;
    object->AddComponent(ComponentFactory::CreateComponent_(data));
  }
  object->OnComponentsCreated();
  return object;
}

GameObject* EntityFactory::CreateAndAddSystemGameObject(CoreInterface* core,
                                                        const std::string& name,
                                                        const std::vector<std::string>& components,
                                                        rendering::DrawLayer layer) {
  std::unique_ptr<GameObject> object =
      CreateSystemGameObject(core, name, components, layer, GameObjectUpdateGroup::Always, 1);
  GameObject* raw = object.get();
  core->GetGameObjectList().AddGameObject(std::move(object));
  return raw;
}

}  // namespace vantorq
