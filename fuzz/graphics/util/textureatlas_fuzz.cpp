// Atlas documents are files of the game's assets, written by a packer tool or by hand.
#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "common/platform/runtimeerror.h"
#include "graphics/util/textureatlas/textureatlas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rapidjson::Document json;
  try {
    const auto read = vantorq::rendering::ReadTextureAtlasDocument(
        std::string(reinterpret_cast<const char*>(data), size), "fuzz/atlas.json", json);
    for (const auto& [name, frame] : read.page.frames) {
      (void)vantorq::rendering::TextureAtlas::GetFrame(read.page, name);
    }
  } catch (const vantorq::RuntimeError&) {
    // The reader documents RuntimeError alone; anything else is a finding.
  }
  return 0;
}
