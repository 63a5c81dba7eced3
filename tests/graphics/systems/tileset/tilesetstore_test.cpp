/*
 * Checks how tilesets become one shared list of tile records and how map layers are translated
 * into indices of that list. AddTilesets comes first and gives each tileset image a range of
 * indices after the empty tile 0; BuildTileLayer then turns a map's own tile ids into those
 * indices and keeps the flip flags. The fixture supplies temporary image files and a texture
 * lookup whose results are compared by address, so these tests draw nothing. The last two groups
 * cover the free functions that pick the visible cells and turn the texture corners of flipped
 * tiles.
 */
#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/platform/runtimeerror.h"
#include "graphics/opengl/sgl.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "graphics/util/texturelookup.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// Runs the call and returns the message of a RuntimeError, or an empty string if nothing was
// thrown. An exception of another type passes through and fails the test, so the type is checked
// along with the text.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.GetMessage();
  }
  return "";
}

// Texture ids and distinct addresses standing for textures, as the texture
// list holds them; the store only keeps the pointers.
class FakeTextures : public rendering::TextureLookup {
 public:
  const glow::Texture* GetTexture(const std::string& id) const override {
    auto it = ids.find(id);
    if (it == ids.end()) rendering::ThrowInvalidResourceId(id);
    // The pointer is really the address of an int and must not be dereferenced. Map elements stay
    // where they are and have distinct addresses, which is enough to tell the textures apart.
    return reinterpret_cast<const glow::Texture*>(&it->second);
  }
  std::map<std::string, int> ids{{"tmx.ground", 0}, {"tmx.props", 0}, {"tmx.ground2", 0}};
};

class TilesetStoreTest : public ::testing::Test {
 protected:
  // One letter is no valid picture: the store needs the files to exist but takes the image size
  // from the tileset.
  TilesetStoreTest() : store(textures) {
    dir.WriteFile("maps/a/tiles/ground.png", "x");
    dir.WriteFile("maps/tiles/props.png", "x");
  }

  static TMXTileset Tileset(std::string name, std::int32_t firstGid, std::string image, int w,
                            int h, int tileWidth = 16, int tileHeight = 16) {
    TMXTileset tileset;
    tileset.name = std::move(name);
    tileset.firstGid = firstGid;
    tileset.tileWidth = tileWidth;
    tileset.tileHeight = tileHeight;
    tileset.imageSource = std::move(image);
    tileset.imageWidth = w;
    tileset.imageHeight = h;
    return tileset;
  }

  // Ground is 64 x 32 with 16 x 16 tiles, so 4 x 2 = 8 tiles with ids 1 to 8. Props is 32 x 32, so
  // four tiles with ids 9 to 12. Both image paths are relative to maps/a, the folder of the map.
  TMXMap MapA() const {
    TMXMap map;
    map.path = (dir.Path() / "maps/a/one.tmx").string();
    map.tileWidth = 16;
    map.tileHeight = 16;
    map.tilesets = {Tileset("ground", 1, "tiles/ground.png", 64, 32),
                    Tileset("props", 9, "../tiles/props.png", 32, 32)};
    return map;
  }

  // The same ground image through another relative path.
  TMXMap MapB() const {
    TMXMap map;
    map.path = (dir.Path() / "maps/two.tmx").string();
    map.tileWidth = 16;
    map.tileHeight = 16;
    // Seen from maps this is maps/a/tiles/ground.png, the file map a uses, but under another
    // tileset name and with ids 5 to 12.
    map.tilesets = {Tileset("ground2", 5, "a/tiles/../tiles/ground.png", 64, 32)};
    return map;
  }

  test::TempWorkdir dir;
  FakeTextures textures;
  // Declared after the textures it is constructed with, so it is built after them and destroyed
  // before them.
  TilesetStore store;
};

// Tiles are numbered from the upper left of the image, while v counts from the bottom. Staying
// half a texel inside keeps linear filtering from mixing in the neighbouring tile.
TEST_F(TilesetStoreTest, UvsSitHalfATexelInsideWithRowsFromTheBottom) {
  const auto records = store.BuildTileUVs(Tileset("ground", 1, "", 64, 32));
  ASSERT_EQ(records.size(), 8u);
  struct Row {
    int record;
    float left, right, bottom, top;
  };
  // Record 0 is the upper left tile: pixels 0 to 16 across give 0.5/64 to 15.5/64, and as the
  // upper of two rows it takes v from 16.5/32 to 31.5/32. Record 4 starts the lower row. The
  // corners are stored as lower left, upper left, upper right, lower right.
  for (const Row& row : {Row{0, 0.5f / 64, 15.5f / 64, 16.5f / 32, 31.5f / 32},
                         Row{3, 48.5f / 64, 63.5f / 64, 16.5f / 32, 31.5f / 32},
                         Row{4, 0.5f / 64, 15.5f / 64, 0.5f / 32, 15.5f / 32},
                         Row{7, 48.5f / 64, 63.5f / 64, 0.5f / 32, 15.5f / 32}}) {
    const TileUV& r = records[row.record];
    EXPECT_EQ(r.texture, textures.GetTexture("tmx.ground"));
    EXPECT_FLOAT_EQ(r.uvs[0].x, row.left) << row.record;
    EXPECT_FLOAT_EQ(r.uvs[0].y, row.bottom) << row.record;
    EXPECT_FLOAT_EQ(r.uvs[1].x, row.left) << row.record;
    EXPECT_FLOAT_EQ(r.uvs[1].y, row.top) << row.record;
    EXPECT_FLOAT_EQ(r.uvs[2].x, row.right) << row.record;
    EXPECT_FLOAT_EQ(r.uvs[2].y, row.top) << row.record;
    EXPECT_FLOAT_EQ(r.uvs[3].x, row.right) << row.record;
    EXPECT_FLOAT_EQ(r.uvs[3].y, row.bottom) << row.record;
  }
  // The remainder at the right and bottom is not a tile.
  EXPECT_EQ(store.BuildTileUVs(Tileset("ground", 1, "", 70, 40)).size(), 8u);
}

TEST_F(TilesetStoreTest, RejectsBadTilesetsWithAClearError) {
  TMXTileset zero = Tileset("ground", 1, "", 64, 32);
  // The column and row counts come from dividing by the tile size, so a zero has to be refused
  // before that.
  zero.tileHeight = 0;
  EXPECT_EQ(ErrorOf([&] { store.BuildTileUVs(zero); }),
            "invalid tile size [tileset: 'ground', tilewidth: '16', tileheight: '0']");
  EXPECT_EQ(ErrorOf([&] { store.BuildTileUVs(Tileset("ground", 1, "", 0, 32)); }),
            "invalid tileset image size [tileset: 'ground', width: '0', height: '32']");
  // No texture is known for water, so this message comes from the texture lookup.
  EXPECT_EQ(ErrorOf([&] { store.BuildTileUVs(Tileset("water", 1, "", 64, 32)); }),
            "requesting invalid ressource [id: 'tmx.water']");
}

// Sizes that would reserve millions of records, or more than a cell's 29
// index bits hold, are refused before anything is reserved.
struct SizeCase {
  const char* name;
  std::uint32_t limit;  // GL_MAX_TEXTURE_SIZE as the window stored it; 0: not stored
  int imageWidth, imageHeight, tileWidth, tileHeight;
  const char* error;  // empty: accepted
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class TilesetSizes : public TilesetStoreTest, public ::testing::WithParamInterface<SizeCase> {
 protected:
  // The limits are global, so an entry left behind would change what later tests accept. Erasing a
  // key that was not stored does nothing.
  void TearDown() override { sgl::GLLimits.erase(sgl::kMaxTextureSizeKey); }
};

TEST_P(TilesetSizes, AreBoundedByTheTextureLimitBeforeAnythingIsReserved) {
  const SizeCase& c = GetParam();
  // For a limit of 0 the entry stays absent, and the store falls back to a bound of its own, 16384
  // in the message expected below.
  if (c.limit != 0) sgl::GLLimits[sgl::kMaxTextureSizeKey] = c.limit;
  TMXMap map = MapA();
  map.tilesets = {Tileset("ground", 1, "tiles/ground.png", c.imageWidth, c.imageHeight, c.tileWidth,
                          c.tileHeight)};
  // Through the world builder's entry, which promises RuntimeError.
  EXPECT_EQ(ErrorOf([&] { store.AddTilesets({&map}); }), c.error);
  // A refused tileset must leave the store as it was, holding just the empty tile at index 0.
  if (*c.error != '\0') {
    EXPECT_EQ(store.TileCount(), 1);
  }
}

// 50 / 46 gives one column and 1966788608 / 4 gives 491697152 rows. That many tiles would still
// fit below 2^29 = 536870912 indices, so the texture limit has to catch them. In
// MoreTilesThanIndices the image is exactly as large as the raised limit, and its 32768 x 32768 =
// 2^30 tiles fail on the index bits instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, TilesetSizes,
    ::testing::Values(
        SizeCase{"AtTheLimit", 1024, 1024, 1024, 16, 16, ""},
        SizeCase{"TallerThanTheLimit", 1024, 50, 1966788608, 46, 4,
                 "tileset image larger than the largest texture [tileset: 'ground', width: '50', "
                 "height: '1966788608', limit: '1024']"},
        SizeCase{"WiderThanTheLimit", 1024, 1025, 16, 16, 16,
                 "tileset image larger than the largest texture [tileset: 'ground', width: "
                 "'1025', height: '16', limit: '1024']"},
        SizeCase{"TallerThanAnyTextureBeforeTheWindowStoredItsLimit", 0, 50, 1966788608, 46, 4,
                 "tileset image larger than the largest texture [tileset: 'ground', width: '50', "
                 "height: '1966788608', limit: '16384']"},
        SizeCase{"MoreTilesThanIndices", 32768, 32768, 32768, 1, 1,
                 "too many tiles for one world [tileset: 'ground', tiles: '1073741824', stored: "
                 "'1']"},
        SizeCase{"ZeroTileWidth", 1024, 64, 32, 0, 16,
                 "invalid tile size [tileset: 'ground', tilewidth: '0', tileheight: '16']"},
        SizeCase{"NegativeTileHeight", 1024, 64, 32, 16, -4,
                 "invalid tile size [tileset: 'ground', tilewidth: '16', tileheight: '-4']"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TilesetStoreTest, SharedImagesShareOneRangeOfIndices) {
  const TMXMap a = MapA(), b = MapB();
  store.AddTilesets({&a, &b});
  // The empty tile, eight of ground and four of props. Map b adds nothing, because its path leads
  // to the ground image already stored.
  EXPECT_EQ(store.TileCount(), 1 + 8 + 4);
  ASSERT_EQ(store.Tiles().size(), 13u);
  EXPECT_EQ(store.Tiles()[0].texture, nullptr);
  // Props follows ground's indices 1 to 8, so its first tile is at 9.
  EXPECT_EQ(store.Tiles()[9].texture, textures.GetTexture("tmx.props"));

  // In map a the ids happen to equal the store's indices. The last cell has flip flags but id 0;
  // it becomes a plain 0, so that an empty cell has one form.
  TMXTileLayer layer{"front", 3, 2, {1, 9, 0, 8 | kTMXFlipHorizontal, 10, kTMXFlipMask}};
  const TileLayerData data = store.BuildTileLayer(a, layer);
  EXPECT_EQ(data.width, 3);
  EXPECT_EQ(data.height, 2);
  EXPECT_EQ(data.tileWidth, 16);
  EXPECT_EQ(data.tiles, (std::vector<std::uint32_t>{1, 9, 0, 8 | kTMXFlipHorizontal, 10, 0}));
  // Map b's ground2 starts at gid 5 and reaches the ground tiles of map a.
  TMXTileLayer other{"back", 2, 1, {5, 12 | kTMXFlipDiagonal}};
  EXPECT_EQ(store.BuildTileLayer(b, other).tiles,
            (std::vector<std::uint32_t>{1, 8 | kTMXFlipDiagonal}));
  // A layer with a side of 0 (as the map reader reads it) holds no tile.
  const TileLayerData empty = store.BuildTileLayer(a, TMXTileLayer{"empty", 0, 4, {}});
  // 0 x 4 = 0 cells agrees with the empty list, so this is not a size mismatch, and the height is
  // kept as given.
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 4);
  EXPECT_TRUE(empty.tiles.empty());
}

TEST_F(TilesetStoreTest, RejectsCellsNoTilesetHolds) {
  TMXMap a = MapA();
  store.AddTilesets({&a});
  // Moved after the tilesets were added: ids 1 and 2 now lie before the first tileset. In the next
  // layer id 3 is accepted and id 2, in column 1, is the one reported.
  a.tilesets[0].firstGid = 3;
  EXPECT_EQ(ErrorOf([&] {
              store.BuildTileLayer(a, TMXTileLayer{"l", 2, 1, {3, 2}});
            }),
            "tile id outside every tileset [map: '" + a.path +
                "', layer: 'l', column: '1', row: '0', id: '2']");
  // Props holds ids 9 to 12, so 9 + 4 is the first id past its end.
  EXPECT_EQ(ErrorOf([&] {
              store.BuildTileLayer(a, TMXTileLayer{"l", 1, 1, {9 + 4}});
            }),
            "tile id outside every tileset [map: '" + a.path +
                "', layer: 'l', column: '0', row: '0', id: '13']");
  // 2 x 2 cells are announced and one is given.
  EXPECT_EQ(ErrorOf([&] {
              store.BuildTileLayer(a, TMXTileLayer{"l", 2, 2, {1}});
            }),
            "tile layer size does not match its cells [map: '" + a.path +
                "', layer: 'l', width: '2', height: '2', cells: '1']");
  a.tileWidth = 0;
  EXPECT_EQ(ErrorOf([&] {
              store.BuildTileLayer(a, TMXTileLayer{"l", 1, 1, {1}});
            }),
            "invalid tile size [map: '" + a.path + "', tilewidth: '0', tileheight: '16']");
  // The image of map b is in the store through map a, but the tileset ground2 was not added, so
  // its layers are refused.
  const TMXMap b = MapB();
  EXPECT_EQ(ErrorOf([&] {
              store.BuildTileLayer(b, TMXTileLayer{"l", 1, 1, {5}});
            }),
            "tileset not registered [map: '" + b.path + "', tileset: 'ground2']");
}

TEST_F(TilesetStoreTest, MissingImageNamesTheMapAndResolvesAgainstItsFolder) {
  TMXMap a = MapA();
  // Resolved against the map's folder, not the current one.
  std::filesystem::current_path(dir.Path() / "maps");
  // This succeeds just because paths start at the map's folder: the current folder, maps, has no
  // tiles/ground.png.
  store.AddTilesets({&a});
  // Adding the same map again with a changed image must look for the new file and not rely on the
  // first call.
  a.tilesets[1].imageSource = "tiles/none.png";
  const std::string expected =
      (std::filesystem::path(a.path).parent_path() / "tiles/none.png").string();
  EXPECT_EQ(ErrorOf([&] { store.AddTilesets({&a}); }), "tileset image not found [map: '" + a.path +
                                                           "', tileset: 'props', image: '" +
                                                           expected + "']");
}

struct RangeRow {
  const char* name;
  // The layer's position, then the lower corner and the size of the view, all in the same units as
  // the tile size.
  glm::vec2 layer, origin, size;
  glm::ivec2 layerSize, tileSize;
  // First column and row, then the ends, which are exclusive.
  VisibleTileRange expected;
};
void PrintTo(const RangeRow& row, std::ostream* out) { *out << row.name; }

class VisibleTilesTest : public ::testing::TestWithParam<RangeRow> {};

TEST_P(VisibleTilesTest, Range) {
  const RangeRow& row = GetParam();
  const VisibleTileRange r =
      ComputeVisibleTiles(row.layer, row.layerSize, row.tileSize, row.origin, row.size);
  EXPECT_EQ(r.visible, row.expected.visible);
  // When nothing is visible the columns and rows carry no meaning and are not compared.
  if (!row.expected.visible) return;
  EXPECT_EQ(r.firstColumn, row.expected.firstColumn);
  EXPECT_EQ(r.firstRow, row.expected.firstRow);
  EXPECT_EQ(r.endColumn, row.expected.endColumn);
  EXPECT_EQ(r.endRow, row.expected.endRow);
}

// The view is widened by one tile to the right and to the top. In the first row it spans x 40 to
// 104: 40 / 32 gives first column 1, and (104 + 32) / 32 = 4.25 gives end column 4. With the layer
// at x = 96 the padded edge 64 + 32 is just touched, which does not count as visible. FarAway has
// coordinates beyond the range of an int, so the clamping must come before the conversion to whole
// columns.
INSTANTIATE_TEST_SUITE_P(
    Rows, VisibleTilesTest,
    ::testing::Values(
        RangeRow{"ViewInsideFromColumnOneRowOne",
                 {0, 0},
                 {40, 20},
                 {64, 32},
                 {10, 10},
                 {32, 16},
                 {true, 1, 1, 4, 4}},
        RangeRow{"OneColumnBeyondTheRightEdge",
                 {0, 0},
                 {0, 0},
                 {64, 32},
                 {10, 10},
                 {32, 16},
                 {true, 0, 0, 3, 3}},
        RangeRow{"LayerLeftOfTheView", {-400, 0}, {0, 0}, {64, 32}, {10, 10}, {32, 16}, {false}},
        RangeRow{
            "LayerRightOfThePaddedView", {97, 0}, {0, 0}, {64, 32}, {10, 10}, {32, 16}, {false}},
        RangeRow{"PartlyVisibleTileInThePadding",
                 {40, 0},
                 {0, 0},
                 {64, 32},
                 {10, 10},
                 {32, 16},
                 {true, 0, 0, 1, 3}},
        RangeRow{"LayerAtThePaddedEdge", {96, 0}, {0, 0}, {64, 32}, {10, 10}, {32, 16}, {false}},
        RangeRow{"ClampedToTheLayer",
                 {100, 50},
                 {0, 0},
                 {1000, 1000},
                 {4, 3},
                 {32, 16},
                 {true, 0, 0, 4, 3}},
        RangeRow{"ZeroTileSize", {0, 0}, {0, 0}, {64, 32}, {10, 10}, {0, 16}, {false}},
        RangeRow{"NoColumns", {0, 0}, {0, 0}, {64, 32}, {0, 10}, {32, 16}, {false}},
        RangeRow{"NoRows", {0, 0}, {0, 0}, {64, 32}, {10, 0}, {32, 16}, {false}},
        RangeRow{"NotANumber", {0, 0}, {NAN, 0}, {64, 32}, {10, 10}, {32, 16}, {false}},
        RangeRow{"FarAway",
                 {0, 0},
                 {-1e30f, -1e30f},
                 {2e30f, 2e30f},
                 {10, 10},
                 {32, 16},
                 {true, 0, 0, 10, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlipTileUVsTest, SwapsInTheOrderDiagonalHorizontalVertical) {
  // Lower left, upper left, upper right, lower right, the order in which tile records store their
  // corners.
  const std::array<glm::vec2, 4> uv = {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1),
                                       glm::vec2(1, 0)};
  using A = std::array<glm::vec2, 4>;
  struct Row {
    std::uint32_t flags;
    A expected;
  };
  // Horizontal swaps corners 0 with 3 and 1 with 2, vertical swaps 0 with 1 and 2 with 3, and
  // diagonal swaps 0 with 2 and leaves the other two in place.
  for (const Row& row : {
           Row{0, uv},
           Row{kTMXFlipHorizontal, A{uv[3], uv[2], uv[1], uv[0]}},
           Row{kTMXFlipVertical, A{uv[1], uv[0], uv[3], uv[2]}},
           Row{kTMXFlipDiagonal, A{uv[2], uv[1], uv[0], uv[3]}},
           // diagonal: (UR, UL, LL, LR); horizontal: (LR, LL, UL, UR); vertical: (LL, LR, UR, UL)
           Row{kTMXFlipMask, A{uv[0], uv[3], uv[2], uv[1]}},
       }) {
    // The added 5 stands in the bits of the tile index, which must not affect the result: callers
    // may pass a whole cell value.
    EXPECT_EQ(FlipTileUVs(uv, row.flags | 5), row.expected) << std::hex << row.flags;
  }
}

}  // namespace
}  // namespace vantorq
