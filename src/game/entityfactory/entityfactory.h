#pragma once
// Creates game objects from the blueprints compiled from the entity
// definitions, with their components in blueprint order. Components are
// created by their registry keys ("@GameGuiComponent", ...) through the
// ComponentFactory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "common/enums/drawlayer.h"
#include "game/entityfactory/compiler/componentinterface.h"
#include "game/entityfactory/compiler/entityblueprint.h"
#include "game/gameobject/gameobject.h"
#include "game/valueparsing/namedenums.h"
#include "game/valueparsing/valueconverter.h"

namespace vantorq {

class CoreInterface;
class ComponentFactory;
namespace rendering {
class Transform;
}

struct ObjectShape {
  std::vector<glm::vec2> points;
  TMXObjectShapeType shapeType{};
};

using PropertyOverwrites =
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

struct EntityCreationData {
  EntityCreationData() = default;
  EntityCreationData(CoreInterface* core, std::string type, rendering::DrawLayer drawLayer,
                     std::int32_t flag, glm::vec2 position, float angle, glm::vec2 scale,
                     std::string name, rendering::Transform* parent,
                     PropertyOverwrites propertyOverwrites, ObjectShape shape)
      : core(core),
        type(std::move(type)),
        drawLayer(drawLayer),
        flag(flag),
        position(position),
        angle(angle),
        scale(scale),
        name(std::move(name)),
        parent(parent),
        propertyOverwrites(std::move(propertyOverwrites)),
        shape(std::move(shape)) {}

  CoreInterface* core = nullptr;
  std::string type;
  rendering::DrawLayer drawLayer = rendering::DrawLayer::INVALID;
  std::int32_t flag = 0;
  glm::vec2 position{0.0f, 0.0f};
  // Radians.
  float angle = 0.0f;
  glm::vec2 scale{1.0f, 1.0f};
  // Empty: the object is named after its type.
  std::string name;
  rendering::Transform* parent = nullptr;
  // "@Component" -> property -> value text.
  PropertyOverwrites propertyOverwrites;
  ObjectShape shape;
};

struct BlueprintLibrary {
  BlueprintMap blueprints;
  std::vector<ComponentInterfaceDefinition> componentInterfaceDefinitions;
};

// Compiles the definitions (caching as the "enable-pcb-generation" switch says).
BlueprintLibrary BuildBlueprintLibrary(const std::filesystem::path& entityFile,
                                       const std::filesystem::path& interfaceFile);

// "Always", "InUpdateRange", "Visible", "Never"; anything else gives Always.
template <>
struct ValueConverter<GameObjectUpdateGroup> {
  static GameObjectUpdateGroup Convert(const std::string& text);
};

class EntityFactory {
 public:
  using CreationCallback = std::function<void(GameObject*)>;
  using CallbackId = std::uint64_t;

  // Components come from the process's registry, or from the given one.
  explicit EntityFactory(const ComponentFactory* registry = nullptr) : registry_(registry) {}
  EntityFactory(const EntityFactory&) = delete;
  EntityFactory& operator=(const EntityFactory&) = delete;

  // Compiles the definitions and takes their blueprints (a name already held
  // keeps its blueprint) and interfaces (once per factory). An entity file
  // that cannot be loaded is reported at ERROR and left out; the errors of a
  // missing or broken interface file, a cache or a failed validation pass
  // out.
  void LoadDefinitions(const std::filesystem::path& entityFile,
                       const std::filesystem::path& interfaceFile);

  // The object, not yet in the object list; null (with the reason logged)
  // when it cannot be built.
  std::unique_ptr<GameObject> CreateGameObject(const EntityCreationData& data);
  // The same, but a failure throws RuntimeError "unknown entity [type: '...']"
  // or "unable to create entity [...]" with the cause nested, for callers that
  // must pass the reason on.
  std::unique_ptr<GameObject> BuildGameObject(const EntityCreationData& data);
  // CreateGameObject, then handed to the record's core's object list.
  GameObject* CreateAndAddGameObject(const EntityCreationData& data);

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

  // The layer named by the blueprint's "layer=" tag (Light for an unknown
  // name), or INVALID without one.
  static rendering::DrawLayer GetBlueprintLayer(const EntityBlueprint& blueprint);
  // The group named by the "updateGroup=" tag (Always for an unknown name),
  // or InUpdateRange without one.
  static GameObjectUpdateGroup GetBlueprintUpdateGroup(const EntityBlueprint& blueprint);

  // Called on every object CreateGameObject builds, in the order added; an
  // empty one throws std::bad_function_call out of the creation. The id
  // stays valid until the callback is removed, whatever else is removed.
  CallbackId AddCreationCallback(CreationCallback callback);
  void RemoveCreationCallback(CallbackId id);

  // The files of the last LoadDefinitions.
  const std::filesystem::path& GetEntityFile() const { return entityFile_; }
  const std::filesystem::path& GetInterfaceFile() const { return interfaceFile_; }

  // Null when no blueprint has the name.
  const EntityBlueprint* GetBlueprint(const std::string& name) const;
  const std::unordered_map<std::string, EntityBlueprint>& GetBlueprints() const {
    return blueprints;
  }
  const std::vector<ComponentInterfaceDefinition>& GetComponentInterfaceDefinitions() const {
    return componentInterfaceDefinitions;
  }
  // The declared type keyword of an interface property ("float", "vec2", ...),
  // or null.
  const std::string* GetPropertyTypeName(const std::string& component,
                                         const std::string& property) const;

 private:
  std::unique_ptr<ComponentBase> CreateComponent(ComponentCreationData& data) const;

  const ComponentFactory* registry_;
  std::vector<std::pair<CallbackId, CreationCallback>> creationCallbacks;
  CallbackId nextCallbackId_ = 0;
  std::unordered_map<std::string, EntityBlueprint> blueprints;
  std::vector<ComponentInterfaceDefinition> componentInterfaceDefinitions;
  std::int32_t nextObjectId = 0;
  std::filesystem::path entityFile_;
  std::filesystem::path interfaceFile_;
};

}  // namespace vantorq
