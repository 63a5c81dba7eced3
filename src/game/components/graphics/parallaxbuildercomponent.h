#pragma once
// Groups of parallax scenery of a level. Once the level is built it notes the
// place and draw layer of placeholder objects of the map, by group; when a
// group is activated (at once for initGroup, later by an
// ActivateParallaxLayerGroupEvent on the global queue or its own) it creates
// the group's scenery objects there and removes those of the group active
// before. How each scenery object then moves is its own components' matter.

#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "common/enums/drawlayer.h"
#include "game/events/sceneryevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

class ParallaxBuilderComponent : public GameComponent<ParallaxBuilderComponent> {
 public:
  explicit ParallaxBuilderComponent(const ComponentCreationData& data);
  ~ParallaxBuilderComponent() override;

  void OnWorldBuildComplete() override;
  void OnActivateGroup(const ActivateParallaxLayerGroupEvent& event);
  // Activating the active group again does nothing.
  void ActivateGroup(const std::string& name);

  struct Record {
    glm::vec2 position{0.0f, 0.0f};  // world pixels of the placeholder
    rendering::DrawLayer drawLayer = rendering::DrawLayer::INVALID;
    std::string type;
  };
  std::map<std::string, std::vector<std::string>> names;  // group -> placeholder names
  std::map<std::string, std::vector<std::string>> types;  // group -> entity types, index by index
  std::string initGroup;
  std::map<std::string, std::vector<Record>> records;
  // The objects created per group; an entry reads as null once its object is gone.
  std::map<std::string, std::vector<SafeGameObjectPtr>> created;
  std::string activeGroup;

 private:
  eventsystem::ScopedConnection global_;
};

}  // namespace vantorq
