/*
 * Turns blueprints into live game objects. LoadDefinitions fills the stores that blueprint
 * creation reads, so it has to run first. BuildGameObject settles layer and update group, lays the
 * caller's overwrites over the blueprint's properties, creates the components, runs the creation
 * callbacks and ends with the object's set-up. CreateGameObject wraps that path and turns a
 * RuntimeError into log entries and null. System objects use neither blueprints nor callbacks, but
 * draw their ids from the same counter.
 */
#include "game/entityfactory/entityfactory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "common/log/log.h"
#include "common/platform/assert.h"
#include "common/platform/runtimeerror.h"
#include "common/profiler/profiler.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/compiler/entitydefinitionprocessor.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobjectlist.h"
#include "util/datastore/enumtables.h"

namespace vantorq {

namespace {

constexpr std::string_view kLayerTag = "layer=";
constexpr std::string_view kUpdateGroupTag = "updateGroup=";

const std::map<std::string, GameObjectUpdateGroup>& UpdateGroupNames() {
  static const std::map<std::string, GameObjectUpdateGroup> names = {
      {"Always", GameObjectUpdateGroup::Always},
      {"InUpdateRange", GameObjectUpdateGroup::InUpdateRange},
      {"Visible", GameObjectUpdateGroup::Visible},
      {"Never", GameObjectUpdateGroup::Never},
  };
  return names;
}

std::string TrimSpace(std::string_view text) {
  // The cast matters: std::isspace is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The trimmed rest of the first tag longer than the prefix that starts with it.
std::optional<std::string> TagValue(const EntityBlueprint& blueprint, std::string_view prefix) {
  for (const auto& tag : blueprint.tags) {
    // A bare "layer=" is passed over and the search goes on, while "layer= " matches and gives an
    // empty name. "layer= Light" gives "Light".
    if (tag.size() > prefix.size() && tag.compare(0, prefix.size(), prefix) == 0) {
      return TrimSpace(std::string_view(tag).substr(prefix.size()));
    }
  }
  return std::nullopt;
}

}  // namespace

GameObjectUpdateGroup ValueConverter<GameObjectUpdateGroup>::Convert(const std::string& text) {
  // The match is exact and case-sensitive, so "visible" ends up as Always. Blanks are not removed
  // here; GetBlueprintUpdateGroup passes a name already trimmed.
  const auto it = UpdateGroupNames().find(text);
  return it == UpdateGroupNames().end() ? GameObjectUpdateGroup::Always : it->second;
}

BlueprintLibrary BuildBlueprintLibrary(const std::filesystem::path& entityFile,
                                       const std::filesystem::path& interfaceFile) {
  EntityDefinitionProcessor processor(entityFile, interfaceFile);
  return {std::move(processor.blueprints), processor.componentInterfaceDefinitions};
}

void EntityFactory::LoadDefinitions(const std::filesystem::path& entityFile,
                                    const std::filesystem::path& interfaceFile) {
  entityFile_ = entityFile;
  interfaceFile_ = interfaceFile;
  // Compiling comes before the stores are touched: if it throws, the held blueprints and
  // interfaces stay as they were, though the two paths already name the new files.
  BlueprintLibrary library = BuildBlueprintLibrary(entityFile, interfaceFile);
  // emplace keeps an entry that already exists, so pointers from GetBlueprint stay valid and
  // unchanged across a later load.
  for (auto& [name, blueprint] : library.blueprints) blueprints.emplace(name, std::move(blueprint));
  VANTORQ_ASSERT(componentInterfaceDefinitions.empty(),
                 "currently no merge of interface definitions is supported");
  // When execution gets past the assertion on a second load, the new blueprints have been added
  // but the first interface definitions stay.
  if (!componentInterfaceDefinitions.empty()) return;
  componentInterfaceDefinitions = std::move(library.componentInterfaceDefinitions);
}

rendering::DrawLayer EntityFactory::GetBlueprintLayer(const EntityBlueprint& blueprint) {
  const auto name = TagValue(blueprint, kLayerTag);
  if (!name) return rendering::DrawLayer::INVALID;
  const auto& layers = rendering::StringToDrawLayerMap();
  const auto it = layers.find(*name);
  // An unknown name still counts as a layer of the blueprint, so in BuildGameObject it wins over
  // the layer of the creation data; only INVALID lets that one through.
  return it == layers.end() ? static_cast<rendering::DrawLayer>(0) : it->second;
}

GameObjectUpdateGroup EntityFactory::GetBlueprintUpdateGroup(const EntityBlueprint& blueprint) {
  const auto name = TagValue(blueprint, kUpdateGroupTag);
  if (!name) return GameObjectUpdateGroup::InUpdateRange;
  return ValueConverter<GameObjectUpdateGroup>::Convert(*name);
}

std::unique_ptr<ComponentBase> EntityFactory::CreateComponent(ComponentCreationData& data) const {
  return registry_ != nullptr ? registry_->Create(data) : ComponentFactory::CreateComponent_(data);
}

std::unique_ptr<GameObject> EntityFactory::CreateGameObject(const EntityCreationData& data) {
  VANTORQ_PROFILE_BLOCK(data.type.c_str(), 0xFF8BC34A);
  // Tested before building so that an unknown type costs one warning instead of an exception
  // logged as an error.
  if (blueprints.find(data.type) == blueprints.end()) {
    VANTORQ_LOG_WARN("unknown entity [type: '" << data.type << "']");
    return nullptr;
  }
  try {
    return BuildGameObject(data);
  } catch (const RuntimeError& error) {
    VANTORQ_LOG_ERROR(error.message);
    // An error thrown with a cause also derives from std::nested_exception, which this cross-cast
    // finds; one without a cause gives null and logs only its own message.
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error)) {
      VANTORQ_LOG_ERROR("<because> " << ExceptionToString(nested->nested_ptr()));
    }
    return nullptr;
  }
}

std::unique_ptr<GameObject> EntityFactory::BuildGameObject(const EntityCreationData& data) {
  const auto found = blueprints.find(data.type);
  if (found == blueprints.end()) VANTORQ_THROW("unknown entity [type: '" << data.type << "']");
  const EntityBlueprint& blueprint = found->second;
  if (IsIntermediate(blueprint.tags)) {
    VANTORQ_LOG_WARN("trying to create intermediate entity, this might fail. [entity: '"
                     << blueprint.name << "']");
  }

  // Both variables live outside the try so that the handler can use them. The key is still empty
  // when the failure comes before the first component.
  std::string currentKey;
  std::unique_ptr<GameObject> object;
  try {
    rendering::DrawLayer layer = GetBlueprintLayer(blueprint);
    // The blueprint's own layer goes first and the caller's is only the fallback; with neither,
    // creation fails before an object id is used up.
    if (layer == rendering::DrawLayer::INVALID) layer = data.drawLayer;
    if (layer == rendering::DrawLayer::INVALID) {
      VANTORQ_THROW(
          "unable to create entity, neither was a drawlayer specified nor does the gameobject "
          "have a default layer");
    }
    GameObjectCreationInfo info;
    info.core = data.core;
    info.drawLayer = layer;
    // The id is spent even if a component fails later: when object 7 cannot be built, the next one
    // gets 8.
    info.objectId = nextObjectId++;
    info.updateGroup = GetBlueprintUpdateGroup(blueprint);
    info.parent = data.parent;
    info.position = data.position;
    info.angle = data.angle;
    info.scale = data.scale;
    object =
        std::make_unique<GameObject>(data.name.empty() ? data.type : data.name, data.type, info, 0);
    for (const auto& key : blueprint.componentOrder) {
      VANTORQ_PROFILE_BLOCK(key.c_str(), 0xFFCDDC39);
      currentKey = key;
      // A key in the order without an entry in components throws std::out_of_range, which the
      // RuntimeError handlers do not catch.
      const PropertyMap& properties = blueprint.components.at(key);
      PropertyMap merged;
      const PropertyMap* used = &properties;
      if (!data.propertyOverwrites.empty()) {
        // Overwrites go into a copy because the blueprint serves later objects too. With "speed"
        // at "2" in the blueprint and "5" in the overwrites, this object reads "5" and its other
        // properties keep their values. Overwrites for a component the blueprint lacks have no
        // effect.
        merged = properties;
        if (const auto overwrites = data.propertyOverwrites.find(key);
            overwrites != data.propertyOverwrites.end()) {
          for (const auto& [property, value] : overwrites->second) merged[property] = value;
        }
        used = &merged;
      }
      ComponentCreationData cd = object->MakeComponentCreationData();
      // These are borrowed pointers, and a merged map dies at the end of this pass, so a component
      // must read its properties while it is being created and not keep the pointer.
      cd.properties = used;
      cd.componentName = &key;
      cd.shape = &data.shape;
      cd.blueprint = &blueprint;
      object->AddComponent(CreateComponent(cd));
    }
    // The last component's key stays for the callbacks and the set-up: the
    // error names it.
    // A copy: a callback may add or remove callbacks. An empty one throws
    // std::bad_function_call, which passes out of the creation.
    const auto callbacks = creationCallbacks;
    // Callbacks see the object with its components in place but before OnComponentsCreated has
    // run.
    for (const auto& entry : callbacks) entry.second(object.get());
    object->OnComponentsCreated();
    return object;
  } catch (const RuntimeError&) {
    // The half-built object is destroyed before the new error is thrown. The caught error is still
    // the current exception here, so it can be nested as the cause.
    object.reset();
    VANTORQ_THROW_NESTED("unable to create entity [name: '"
                         << data.name << "', type: '" << data.type << "', error in: '" << currentKey
                         << "']");
  }
}

GameObject* EntityFactory::CreateAndAddGameObject(const EntityCreationData& data) {
  std::unique_ptr<GameObject> object = CreateGameObject(data);
  if (!object) return nullptr;
  // Taken before the move, which leaves the unique_ptr empty.
  GameObject* raw = object.get();
  data.core->GetGameObjectList().AddGameObject(std::move(object));
  return raw;
}

std::unique_ptr<GameObject> EntityFactory::CreateSystemGameObject(
    CoreInterface* core, const std::string& name, std::vector<std::string> components,
    rendering::DrawLayer layer, GameObjectUpdateGroup group, std::int32_t persistent) {
  GameObjectCreationInfo info;
  info.core = core;
  info.drawLayer = layer;
  info.objectId = nextObjectId++;
  info.updateGroup = group;
  auto object = std::make_unique<GameObject>(name, "<system>", info, persistent);
  // Shared by the components and alive until the return. A component that asks PropertyGet for a
  // property gets the "missing property" error, which passes out of here uncaught.
  const PropertyMap noProperties;
  const ObjectShape noShape;
  for (const auto& key : components) {
    ComponentCreationData data = object->MakeComponentCreationData();
    data.properties = &noProperties;
    data.componentName = &key;
    data.shape = &noShape;
    object->AddComponent(CreateComponent(data));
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

EntityFactory::CallbackId EntityFactory::AddCreationCallback(CreationCallback callback) {
  // Ids are not reused: after adding 0 and 1 and removing 0, the next is 2, so an old id cannot
  // remove a newer callback.
  const CallbackId id = nextCallbackId_++;
  creationCallbacks.emplace_back(id, std::move(callback));
  return id;
}

void EntityFactory::RemoveCreationCallback(CallbackId id) {
  // An unknown id removes nothing. A callback removed while an object is being built still runs
  // for that object, since BuildGameObject goes through a copy.
  std::erase_if(creationCallbacks, [id](const auto& entry) { return entry.first == id; });
}

const EntityBlueprint* EntityFactory::GetBlueprint(const std::string& name) const {
  const auto it = blueprints.find(name);
  return it == blueprints.end() ? nullptr : &it->second;
}

const std::string* EntityFactory::GetPropertyTypeName(const std::string& component,
                                                      const std::string& property) const {
  for (const auto& definition : componentInterfaceDefinitions) {
    if (definition.name != component) continue;
    const auto it = definition.properties.find(property);
    // The first definition with the component's name decides; a later one of the same name is not
    // searched, even if it has the property.
    return it == definition.properties.end() ? nullptr : &it->second.type;
  }
  return nullptr;
}

}  // namespace vantorq
