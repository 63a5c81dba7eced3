#pragma once
// What both map reader targets share: the input becomes a map file of its own
// (the reader opens files by path), and whatever it holds the reader answers
// with a whole map, a RuntimeError, or the standard library's error for a bad
// point list. Any other exception ends the run.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "common/platform/runtimeerror.h"
#include "util/tmxloader/tmxparser.h"

namespace vantorq::fuzz {

struct MapFile {
  MapFile()
      : path(std::filesystem::temp_directory_path() /
             ("vantorq-tmx-fuzz-" + std::to_string(::getpid()) + ".tmx")) {}
  ~MapFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  std::filesystem::path path;
};

inline void ParseAsMapFile(std::string_view text) {
  static const MapFile file;
  {
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  try {
    const TMXMap map = TMXParser(file.path);
    // Later readers index width × height cells of every layer.
    for (const TMXTileLayer& layer : map.tileLayers) {
      if (layer.tiles.size() !=
          static_cast<std::size_t>(layer.width) * static_cast<std::size_t>(layer.height)) {
        __builtin_trap();
      }
    }
    for (const TMXObjectGroup& group : map.objectGroups) {
      for (const TMXObject& object : group.objects) {
        if (object.rotation != object.rotation) __builtin_trap();  // NaN
      }
    }
  } catch (const RuntimeError&) {
    // A map the reader refuses, with its reason.
  } catch (const std::invalid_argument&) {
    // A point list coordinate that is no number.
  } catch (const std::out_of_range&) {
    // A point list coordinate beyond 32 bits.
  }
}

}  // namespace vantorq::fuzz
