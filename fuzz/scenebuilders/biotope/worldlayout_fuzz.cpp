// A world description laid out over a fixed set of small maps (written once
// into a temporary folder, lengths 0 to 2000 px, one of them broken). Whatever
// the description says, each world is laid out or refused with a
// RuntimeError, never hangs or crashes, and every laid-out world's maps are
// held by the store and sit side by side.
// Seeds: descriptions naming those maps in the shapes the shipped world uses.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/platform/runtimeerror.h"
#include "scenebuilders/biotope/layouter/biotopelayouter.h"

namespace {

void WriteMap(const std::string& path, int width, int tileWidth) {
  std::ofstream out(path);
  out << "<map width=\"" << width << "\" height=\"2\" tilewidth=\"" << tileWidth
      << "\" tileheight=\"64\"></map>";
}

// The maps m0.tmx to m9.tmx (m<i> is i * 200 px long) and broken.tmx, in a
// folder that is the current one while the process runs.
class MapFolder {
 public:
  MapFolder()
      : folder_(std::filesystem::temp_directory_path() /
                ("vantorq-layout-fuzz-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    for (int i = 0; i < 10; ++i) WriteMap("m" + std::to_string(i) + ".tmx", i, 200);
    std::ofstream("broken.tmx") << "<map width=";
  }
  ~MapFolder() {
    std::error_code ignored;
    std::filesystem::current_path(folder_.parent_path(), ignored);
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MapFolder maps;
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const vantorq::BiotopeWorldParser parser(stream);
    for (vantorq::biotope::parser::WorldDefinition world : parser.GetWorldDefinitions()) {
      if (world.seed == 0) world.seed = 1;  // the same layout for the same input
      vantorq::TmxStore store;
      try {
        vantorq::biotope::layout::BiotopeLayouter layouter(parser, world, store);
        const vantorq::biotope::layout::World laid = layouter.BuildWorld();
        std::int64_t x = 0;
        for (const auto& entry : laid.maps) {
          if (entry.map != store.GetMap(entry.path) || entry.offset.x != x) __builtin_trap();
          x += vantorq::biotope::layout::MapLength(*entry.map);
        }
        if (x != laid.length) __builtin_trap();
      } catch (const vantorq::RuntimeError&) {
        // A world that cannot be laid out, with its reason.
      }
    }
  } catch (const vantorq::RuntimeError&) {
    // A description the parser refuses.
  } catch (const std::overflow_error&) {
    // The TOML library's range errors pass through as they are.
  } catch (const std::underflow_error&) {
  }
  return 0;
}
