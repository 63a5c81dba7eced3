#include "game/entityfactory/entityfactory.h"

#include <fstream>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "core/coreinterface.h"
#include "game/gameobject/gameobjectlist.h"

namespace vantorq {

ComponentRegistry& ComponentRegistry::Get() {
  static ComponentRegistry registry;
  return registry;
}

std::unique_ptr<ComponentBase> ComponentRegistry::Create(const ComponentCreationData& data) const {
  const std::string name = data.componentName ? *data.componentName : std::string();
  auto it = creators_.find(name);
  if (it == creators_.end()) VANTORQ_THROW("unknown component [name: '" << name << "']");
  return it->second(data);
}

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

GameObject* EntityFactory::CreateAndAddSystemGameObject(CoreInterface* core,
                                                        const std::string& name,
                                                        const std::vector<std::string>& components,
                                                        rendering::DrawLayer layer) {
  auto object = std::make_unique<GameObject>(nextObjectId_++, "<system>", name, layer,
                                             UpdateGroup::Always, true);
  for (const auto& component : components) {
    const PropertyMap noProperties;
    ComponentCreationData data;
    data.core = core;
    data.gameObject = object.get();
    data.drawLayer = layer;
    data.properties = &noProperties;
    data.componentName = &component;
    object->AddComponent(ComponentRegistry::Get().Create(data));
  }
  object->OnComponentsCreated();
  return core->GetGameObjectList().Add(std::move(object));
}

}  // namespace vantorq
