/*
 * Sorts a map's layers into draw layers and turns them into game objects. CollectLayers walks the
 * layer stack and fills the buckets; BuildMap then sends their tile layers to
 * CreateTileLayerObject and the objects of their groups to the TiledEntityBuilder. A bucket entry
 * is just a name, kind and index, so BuildMap looks the layer up again and relies on CollectLayers
 * having found it in the same map. The tilesets have to be registered in the store before BuildMap
 * runs.
 */
#include "scenebuilders/biotope/builder/biotopemapbuilder.h"

#include <regex>
#include <utility>

#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/tileset/tiledlayerrenderer.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "scenebuilders/biotope/builder/tiledentitybuilder.h"
#include "scenebuilders/biotope/builder/tiledlayercomponent.h"
#include "util/datastore/enumtables.h"
#include "util/text/stringhelper.h"

namespace vantorq {

namespace {

// Compares the layer's own index field, which need not be its position in the vector. Null when no
// layer carries the index.
template <typename Layer>
const Layer* FindByIndex(const std::vector<Layer>& layers, std::int32_t index) {
  for (const Layer& layer : layers) {
    if (layer.index == index) return &layer;
  }
  return nullptr;
}

}  // namespace

namespace biotope {

// The match is non-greedy, so "a <Mobs> <b>" yields "Mobs". An unknown name comes back as LAST
// with present set; CollectLayers needs that difference to tell a misspelled identifier from a
// missing one.
LayerIdentifier GetLayerIdentifier(std::string_view name) {
  static const std::regex kIdentifier("<(.*?)>");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(name.begin(), name.end(), match, kIdentifier)) return {};
  const std::string text = Trim(std::string(match[1].first, match[1].second));
  const auto& names = rendering::StringToDrawLayerMap();
  const auto it = names.find(text);
  return {it != names.end() ? it->second : rendering::DrawLayer::LAST, true};
}

}  // namespace biotope

BiotopeMapBuilder::BiotopeMapBuilder(CoreInterface* core, std::set<std::string> skippedTypes)
    : core_(core), skippedTypes_(std::move(skippedTypes)) {}

// Walks the stack from the top, the end of layerOrder, and carries the last valid identifier down
// in current. With "ground", "walls", "terrain <Mobs>" from bottom to top, terrain sets Mobs, and
// walls and ground then fall under Mobs too.
BiotopeMapBuilder::LayerCollection BiotopeMapBuilder::CollectLayers(const TMXMap& map) const {
  LayerCollection layers;
  rendering::DrawLayer current = rendering::DrawLayer::LAST;
  for (auto entry = map.layerOrder.rbegin(); entry != map.layerOrder.rend(); ++entry) {
    const biotope::LayerIdentifier id = biotope::GetLayerIdentifier(entry->name);
    // Comes before the visibility checks: a hidden layer still passes its identifier on to the
    // layers below. An unknown name leaves current as it was.
    if (id.layer != rendering::DrawLayer::LAST) current = id.layer;

    if (entry->kind == TMXLayerKind::ObjectGroup) {
      const TMXObjectGroup* group = FindByIndex(map.objectGroups, entry->index);
      if (!id.present || group == nullptr || !group->visible) continue;
      // Tests the group's own identifier, not current: otherwise a misspelled group would quietly
      // land on the draw layer of whatever stands above it.
      if (id.layer == rendering::DrawLayer::LAST) {
        VANTORQ_THROW("objectgroup has an invalid layer identifier [map: '"
                      << map.path << "', layerName: '" << entry->name << "']");
      }
      layers[current].objectGroups.push_back(*entry);
    } else if (entry->kind == TMXLayerKind::TileLayer) {
      const TMXTileLayer* tiles = FindByIndex(map.tileLayers, entry->index);
      // Hidden layers leave before the identifier check, so one without any identifier above it
      // does not stop the build.
      if (tiles == nullptr || !tiles->visible) continue;
      if (current == rendering::DrawLayer::LAST) {
        VANTORQ_THROW("no valid layer identifier before tilelayer [map: '"
                      << map.path << "', layerName: '" << entry->name << "']");
      }
      layers[current].tileLayers.push_back(*entry);
    }
    // Image layers only pass their identifier on.
  }
  return layers;
}

void BiotopeMapBuilder::BuildMap(const TMXMap& map, std::uint32_t offsetX,
                                 TiledEntityBuilder& entities, const TilesetStore& tilesets) {
  // Runs to its end before anything is made, so a bad identifier leaves no half-built map behind.
  const LayerCollection layers = CollectLayers(map);
  const glm::vec2 offset(static_cast<float>(offsetX), 0.0f);
  for (const auto& [drawLayer, bucket] : layers) {
    // Bottom of the stack first, so that upper layers are drawn over lower ones.
    for (auto entry = bucket.tileLayers.rbegin(); entry != bucket.tileLayers.rend(); ++entry) {
      const TMXTileLayer* layer = FindByIndex(map.tileLayers, entry->index);
      // The plus one relies on the enum listing each "AFTER_" value directly behind its draw
      // layer; a value put between them would move the tiles to the wrong layer.
      CreateTileLayerObject(map, *layer, tilesets,
                            static_cast<rendering::DrawLayer>(static_cast<int>(drawLayer) + 1),
                            offsetX);
    }
    // Groups keep the collected order, top of the stack first, unlike the tile layers above.
    for (const TMXLayerInfo& entry : bucket.objectGroups) {
      const TMXObjectGroup* group = FindByIndex(map.objectGroups, entry.index);
      for (const TMXObject& object : group->objects) {
        if (!object.visible || skippedTypes_.count(object.type) != 0) continue;
        entities.BuildEntityInternal(map.path, group->name, object, offset, drawLayer, {}, false);
      }
    }
  }
}

GameObject* BiotopeMapBuilder::CreateTileLayerObject(const TMXMap& map, const TMXTileLayer& layer,
                                                     const TilesetStore& tilesets,
                                                     rendering::DrawLayer drawLayer,
                                                     std::uint32_t offsetX) {
  // BuildMap passes visible layers only; the check serves other callers of this public method.
  if (!layer.visible) return nullptr;
  std::unique_ptr<GameObject> object = core_->GetEntityFactory().CreateSystemGameObject(
      core_, "<TileLayer> " + layer.name, {}, drawLayer, GameObjectUpdateGroup::Visible, 0);
  rendering::Transform* transform = object->GetTransform();
  transform->SetPosition({static_cast<float>(offsetX), 0.0f});
  transform->MarkDirty();
  // If this throws, the object is still owned here and is destroyed, so the object list never sees
  // it.
  const TileLayerData data = tilesets.BuildTileLayer(map, layer);
  // The node receives the addresses of the transform and of the store, not copies of its own.
  auto* renderer = object->GetObjectNode()->AddChild<rendering::TiledLayerRenderer>(
      core_, transform, &tilesets, data, object->GetDrawLayer());
  object->AddComponent(std::make_unique<TiledLayerComponent>(renderer));
  // Taken before the move, which leaves the unique_ptr empty.
  GameObject* raw = object.get();
  core_->GetGameObjectList().AddGameObject(std::move(object));
  return raw;
}

}  // namespace vantorq
