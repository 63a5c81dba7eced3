// Map layers by draw layer, tile layer objects and map entities, on the real
// object list and entity factory (definitions of the test's own).

#include "scenebuilders/biotope/builder/biotopemapbuilder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "errorchain.h"
#include "faketexturelookup.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/tileset/tiledlayerrenderer.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "scenebuilders/biotope/builder/tiledentitybuilder.h"
#include "scenebuilders/biotope/builder/tiledlayercomponent.h"
#include "testcore.h"
#include "util/datastore/enumtables.h"

namespace vantorq {
namespace {

using rendering::DrawLayer;
using Chain = std::vector<std::string>;

// One layer of a test stack. Visibility defaults to true, so only the cases about hidden layers
// have to spell it out.
struct Layer {
  TMXLayerKind kind;
  std::string name;
  bool visible = true;
};
const auto T = TMXLayerKind::TileLayer;
const auto O = TMXLayerKind::ObjectGroup;
const auto I = TMXLayerKind::ImageLayer;

// A map of 4 x 2 tiles of 64 pixels whose layers are given from the top of
// the stack down, as Tiled lists them; every tile layer is full of tile 1.
TMXMap Stack(const std::vector<Layer>& topDown) {
  TMXMap map;
  map.path = "maps/m.tmx";
  map.width = 4;
  map.height = 2;
  map.tileWidth = map.tileHeight = 64;
  TMXTileset tileset;
  tileset.name = "levels";
  tileset.firstGid = 1;
  tileset.tileWidth = tileset.tileHeight = 64;
  tileset.imageSource = "levels.png";
  // A 128 px image cut into 64 px tiles gives 2 x 2 tiles, so with firstGid 1 the ids 1 to 4
  // belong to this tileset.
  tileset.imageWidth = tileset.imageHeight = 128;
  map.tilesets.push_back(tileset);
  std::int32_t index = 0;
  // Walking the list backwards numbers the layers from the bottom up, so every vector of the map
  // is bottom first. For the stack in Level() this makes tileLayers[0] "terrain", objectGroups[0]
  // "placements" and objectGroups[2] the front group.
  for (auto layer = topDown.rbegin(); layer != topDown.rend(); ++layer, ++index) {
    map.layerOrder.push_back({index, layer->kind, layer->name});
    if (layer->kind == T) {
      // The eight ids are 4 x 2 tiles. The count has to match the layer's size, or building the
      // layer fails, as the last test provokes.
      map.tileLayers.push_back(
          {layer->name, 4, 2, std::vector<std::uint32_t>(8, 1u), layer->visible, {}, index});
    } else if (layer->kind == O) {
      TMXObjectGroup group;
      group.name = layer->name;
      group.visible = layer->visible;
      group.index = index;
      map.objectGroups.push_back(group);
    } else {
      TMXImageLayer image;
      image.name = layer->name;
      image.visible = layer->visible;
      image.index = index;
      map.imageLayers.push_back(image);
    }
  }
  return map;
}

// "12: tiles B | groups A" per bucket, front first.
std::string Describe(const BiotopeMapBuilder::LayerCollection& layers) {
  std::ostringstream text;
  for (const auto& [layer, bucket] : layers) {
    // tellp() is still 0 before the first bucket, which keeps the separator out of the front of
    // the text.
    text << (text.tellp() > 0 ? "; " : "") << static_cast<int>(layer) << ": tiles";
    for (const TMXLayerInfo& info : bucket.tileLayers) text << ' ' << info.name;
    text << " | groups";
    for (const TMXLayerInfo& info : bucket.objectGroups) text << ' ' << info.name;
  }
  return text.str();
}

// The two results are separate: present tells whether a bracket pair was found, layer whether its
// text names a draw layer, with LAST for no match. CollectLayers depends on the difference: a
// group without brackets is skipped, while one with an unknown name in them is an error.
TEST(LayerIdentifier, TheFirstBracketedNameTrimmedAndCaseSensitive) {
  struct Case {
    const char* name;
    bool present;
    DrawLayer layer;
  } cases[] = {
      {"terrain", false, DrawLayer::LAST},
      {"terrain <Mobs>", true, DrawLayer::Mobs},
      {"<Mobs> terrain", true, DrawLayer::Mobs},
      {"<  FrontObjects\t>", true, DrawLayer::FrontObjects},
      {"<Mobs><Actor>", true, DrawLayer::Mobs},
      {"<mobs>", true, DrawLayer::LAST},
      {"<>", true, DrawLayer::LAST},
      {"<LAST>", true, DrawLayer::LAST},
      {"Mobs>", false, DrawLayer::LAST},
      {"<Mobs", false, DrawLayer::LAST},
      {"a <b <Mobs>", true, DrawLayer::LAST},  // the shortest match from the first "<"
  };
  for (const Case& c : cases) {
    const biotope::LayerIdentifier id = biotope::GetLayerIdentifier(c.name);
    EXPECT_EQ(id.present, c.present) << c.name;
    EXPECT_EQ(id.layer, c.layer) << c.name;
  }
}

// One stack and its outcome. The test chooses what to check by error alone, so a case that throws
// must fill it in, and one that succeeds must leave it empty.
struct CollectCase {
  const char* name;
  std::vector<Layer> topDown;
  const char* collected;  // Describe(); empty when it throws
  const char* error;
};

class CollectLayers : public ::testing::TestWithParam<CollectCase> {};

// In the first case B has no identifier and takes 12 from A above it, then C switches to 22 and D
// follows. Hidden layers and image layers pass their identifier down in the same way without being
// collected themselves. A tile layer with no identifier above it throws, because there is nothing
// to inherit. The case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Stacks, CollectLayers,
    ::testing::Values(
        CollectCase{"UnidentifiedLayersFallUnderTheOneAbove",
                    {{O, "A <FrontObjects>"}, {T, "B"}, {O, "C <Mobs>"}, {T, "D"}},
                    "12: tiles B | groups A <FrontObjects>; 22: tiles D | groups C <Mobs>",
                    ""},
        CollectCase{"AHiddenLayerStillNamesTheLayer",
                    {{T, "far <BgImage>", false}, {T, "near"}},
                    "68: tiles near | groups",
                    ""},
        CollectCase{"AnImageLayerNamesTheLayerAndIsNotCollected",
                    {{I, "sky"}, {I, "<BackObjects3> hills"}, {T, "ground"}},
                    "42: tiles ground | groups",
                    ""},
        CollectCase{"UnidentifiedAndHiddenGroupsAreSkipped",
                    {{O, "placements"},
                     {O, "x <Mobs>", false},
                     {T, "t <Mobs>", false},
                     {O, "y <Mobs>"},
                     {T, "lower"},
                     {T, "lowest"}},
                    "22: tiles lower lowest | groups y <Mobs>",
                    ""},
        CollectCase{"SpacesInsideTheBracketsAreIgnored",
                    {{O, "e < Mobs >"}},
                    "22: tiles | groups e < Mobs >",
                    ""},
        CollectCase{"ATileLayerWithNothingAbove",
                    {{T, "top"}, {O, "e <Mobs>"}},
                    "",
                    "no valid layer identifier before tilelayer [map: 'maps/m.tmx', layerName: "
                    "'top']"},
        CollectCase{"AGroupInTheWrongCase",
                    {{O, "e <mobs>"}},
                    "",
                    "objectgroup has an invalid layer identifier [map: 'maps/m.tmx', layerName: "
                    "'e <mobs>']"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(CollectLayers, ByDrawLayerFromTheFront) {
  const CollectCase& c = GetParam();
  test::TestCore core;
  const BiotopeMapBuilder builder(&core, {});
  const TMXMap map = Stack(c.topDown);
  if (*c.error == '\0') {
    EXPECT_EQ(Describe(builder.CollectLayers(map)), c.collected);
  } else {
    // Comparing the whole chain also checks that the error arrives as a single message, with no
    // outer one wrapped around it.
    EXPECT_EQ(test::ErrorChainOf([&] { builder.CollectLayers(map); }), Chain{c.error});
  }
}

TMXObject Placed(std::string type, std::string name, int x, int y) {
  TMXObject object;
  object.type = std::move(type);
  object.name = std::move(name);
  object.x = x;
  object.y = y;
  object.width = object.height = 32;
  return object;
}

class MapBuild : public ::testing::Test {
 protected:
  MapBuild() : tilesets(textures) {
    textures.Add("tmx.levels");
    core.Workdir().WriteFile("maps/levels.png", "image");
    // Thing is the only entity defined, so an object of another type that reaches the factory ends
    // in an "unknown entity" warning.
    core.LoadDefinitions("[Thing] (updateGroup=Always)\n@TestComponent\n");
  }

  // Two object groups and two tile layers, the way a level is drawn.
  TMXMap Level() {
    TMXMap map = Stack({{O, "front <FrontObjects>"},
                        {T, "details"},
                        {O, "entities <Mobs>"},
                        {T, "terrain"},
                        {O, "placements"}});
    map.objectGroups[2].objects = {Placed("Thing", "front thing", 10, 0)};
    // Each object takes a different path: a and b are built, robot and shop have types a test can
    // tell the builder to skip, nameless has no type, and floor has one that is not defined.
    map.objectGroups[1].objects = {
        Placed("Thing", "a", 64, 32),     Placed("Actor", "robot", 0, 0),
        Placed("Merchant", "shop", 0, 0), Placed("", "nameless", 0, 0),
        Placed("Thing", "hidden", 0, 0),  Placed("physics_ground_floor", "floor", 0, 0),
        Placed("Thing", "b", 128, 0)};
    // Index 4 is "hidden"; an object inserted before it in the list above would shift this.
    map.objectGroups[1].objects[4].visible = false;
    // Thing could be built, so its absence from the results shows that the whole group was passed
    // over.
    map.objectGroups[0].objects = {Placed("Thing", "unidentified", 0, 0)};
    // The path is replaced before the tilesets are added, and the expected warning about
    // "nameless" quotes this full path.
    map.path = (core.Workdir().Path() / "maps/m.tmx").string();
    tilesets.AddTilesets({&map});
    return map;
  }

  std::vector<std::string> Objects() {
    // Running this before reading the list lets a test call Objects() straight after BuildMap,
    // without a frame in between.
    core.GetGameObjectList().HandleObjectChanges();
    std::vector<std::string> names;
    for (const auto& object : core.GetGameObjectList().GetObjects()) {
      std::ostringstream text;
      const glm::vec2 at = object->GetTransform()->GetWorldPosition();
      text << object->GetName() << " @" << static_cast<int>(object->GetDrawLayer()) << " (" << at.x
           << ", " << at.y << ")";
      names.push_back(text.str());
    }
    return names;
  }

  // Members are constructed in this order: textures must stay ahead of tilesets, whose constructor
  // receives it, and core ahead of entities, which takes its address.
  test::TestCore core;
  test::LogCapture log;
  test::FakeTextureLookup textures;
  TilesetStore tilesets;
  TiledEntityBuilder entities{&core, 1};
};

TEST_F(MapBuild, TileLayersThenEntitiesDrawLayerByDrawLayerSkippingTheWorldsTypes) {
  BiotopeMapBuilder builder(&core, {"Actor", "Merchant"});
  const TMXMap map = Level();
  builder.BuildMap(map, 1000, entities, tilesets);
  // The offset of 1000 is added to each x, so a at 64 lands at 1064. Within a bucket the tile
  // layer is made before the entities, yet its draw layer is one higher: 13 beside 12, and 23
  // beside 22.
  EXPECT_EQ(Objects(),
            (Chain{"<TileLayer> details @13 (1000, 0)", "front thing @12 (1010, 0)",
                   "<TileLayer> terrain @23 (1000, 0)", "a @22 (1064, 32)", "b @22 (1128, 0)"}));
  // The floor's type was offered to the factory, which has no such entity.
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            (Chain{"invalid entity, missing 'type' property for object 'nameless' on entities "
                   "<Mobs>@" +
                       map.path,
                   "unknown entity [type: 'physics_ground_floor']"}));
}

TEST_F(MapBuild, ATileLayerObjectDrawsItsVisibleTilesAndTakesItsNodeAlong) {
  BiotopeMapBuilder builder(&core, {});
  const TMXMap map = Level();
  GameObject* object =
      builder.CreateTileLayerObject(map, map.tileLayers[0], tilesets, DrawLayer::AFTER_Mobs, 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetName(), "<TileLayer> terrain");
  EXPECT_EQ(object->GetType(), "<system>");
  EXPECT_EQ(object->GetUpdateGroup(), GameObjectUpdateGroup::Visible);
  EXPECT_EQ(object->GetDrawLayer(), DrawLayer::AFTER_Mobs);
  auto* component = object->GetComponent<TiledLayerComponent>();
  ASSERT_NE(component, nullptr);
  rendering::TiledLayerRenderer* renderer = component->GetRenderer();
  ASSERT_EQ(object->GetObjectNode()->children.size(), 1u);
  EXPECT_EQ(object->GetObjectNode()->children[0].get(), renderer);
  EXPECT_EQ(renderer->name, "<tiled_layer>");
  EXPECT_EQ(renderer->drawLayer, DrawLayer::AFTER_Mobs);
  // The camera (1280 x 720 from the origin) sees the whole 256 x 128 layer:
  // 8 tiles of two triangles.
  std::size_t vertices = 0;
  // No late update has been called yet, so creating the object must already have filled the
  // batches.
  for (const auto& [texture, batch] : renderer->batches) vertices += batch.size();
  EXPECT_EQ(vertices, 8u * 6u);

  // Moved out of view: the next late update draws nothing.
  object->GetTransform()->SetPosition({5000.0f, 0.0f});
  // The layer now spans x from 5000 to 5256, far beyond the camera's 1280. The update is called by
  // hand, as no frame loop runs here.
  component->LateUpdate(0.0f);
  vertices = 0;
  // Summing the sizes allows for a batch that stays in the collection with no vertices.
  for (const auto& [texture, batch] : renderer->batches) vertices += batch.size();
  EXPECT_EQ(vertices, 0u);
  EXPECT_EQ(renderer->GetWorldBounds().min, glm::vec2(5000.0f, 0.0f));

  // Neither component nor renderer may be used after this, since the node that held the renderer
  // lets go of it.
  object->RemoveComponent(component);
  EXPECT_TRUE(object->GetObjectNode()->children.empty());

  TMXTileLayer hidden = map.tileLayers[0];
  hidden.visible = false;
  // A hidden layer yields a null pointer and not an empty object, so a caller has to check the
  // result.
  EXPECT_EQ(builder.CreateTileLayerObject(map, hidden, tilesets, DrawLayer::AFTER_Mobs, 0),
            nullptr);
}

TEST_F(MapBuild, AnErrorStopsTheMapButKeepsWhatWasMade) {
  BiotopeMapBuilder builder(&core, {});
  TMXMap map = Level();
  // Seven ids are left for 4 x 2 tiles.
  map.tileLayers[0].tiles.pop_back();  // the lower layer no longer fits its size
  EXPECT_EQ(test::ErrorChainOf([&] { builder.BuildMap(map, 0, entities, tilesets); }).size(), 1u);
  // The front bucket was finished before the error and is not rolled back. Of the Mobs bucket
  // nothing exists, not even a and b, because its broken tile layer comes before its entities.
  EXPECT_EQ(Objects(), (Chain{"<TileLayer> details @13 (0, 0)", "front thing @12 (10, 0)"}));
}

}  // namespace
}  // namespace vantorq
