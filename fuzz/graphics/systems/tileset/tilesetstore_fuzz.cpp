// Tile and image sizes and tile layers come from map files. Whatever they
// hold, the store answers with its tiles or a RuntimeError, and reserves no
// more than the largest texture can hold.
//
// Input: seven little-endian 32-bit values (tile width, tile height, image
// width, image height, layer width, layer height, first id), then the layer's
// cells, four bytes each.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/platform/runtimeerror.h"
#include "graphics/opengl/sgl.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "graphics/util/texturelookup.h"

namespace {

class AnyTexture : public vantorq::rendering::TextureLookup {
 public:
  const vantorq::glow::Texture* GetTexture(const std::string&) const override {
    return reinterpret_cast<const vantorq::glow::Texture*>(this);
  }
};

// The image only has to exist: the store resolves it, it does not read it.
struct MapFolder {
  MapFolder()
      : dir(std::filesystem::temp_directory_path() /
            ("vantorq-tileset-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "tiles.png") << "x";
  }
  ~MapFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
};

std::filesystem::path MapPath() {
  static const MapFolder folder;
  return folder.dir / "map.tmx";
}

std::int32_t Read(const std::uint8_t*& data, std::size_t& size) {
  std::int32_t value = 0;
  const std::size_t n = size < 4 ? size : 4;
  if (n > 0) std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A driver's common limit; the fuzzer's memory limit allows its records.
  vantorq::sgl::GLLimits[vantorq::sgl::kMaxTextureSizeKey] = 2048;
  vantorq::TMXMap map;
  map.path = MapPath().string();
  map.tileWidth = 16;
  map.tileHeight = 16;
  vantorq::TMXTileset tileset;
  tileset.name = "fuzz";
  tileset.imageSource = "tiles.png";
  tileset.tileWidth = Read(data, size);
  tileset.tileHeight = Read(data, size);
  tileset.imageWidth = Read(data, size);
  tileset.imageHeight = Read(data, size);
  vantorq::TMXTileLayer layer;
  layer.name = "layer";
  layer.width = Read(data, size);
  layer.height = Read(data, size);
  tileset.firstGid = Read(data, size);
  while (size > 0) layer.tiles.push_back(static_cast<std::uint32_t>(Read(data, size)));
  map.tilesets = {tileset};

  AnyTexture textures;
  vantorq::TilesetStore store(textures);
  try {
    store.AddTilesets({&map});
    const vantorq::TileLayerData tiles = store.BuildTileLayer(map, layer);
    for (const std::uint32_t entry : tiles.tiles) {
      const std::uint32_t index = entry & vantorq::kTMXIdMask;
      if (index >= store.Tiles().size()) __builtin_trap();  // the node indexes with it
    }
  } catch (const vantorq::RuntimeError&) {
    // A tileset or layer the store refuses, with its reason.
  }
  return 0;
}
