// A long level map, as the world load reads maps: 200 x 34 tiles of 64 px,
// four tile layers (back walls, terrain, front details, sparse props) and 300
// objects in three groups (collision rectangles and slopes, spawns with
// properties, entities with overwrites). Reports the time of one read and,
// from the same run, its ratio to the time tinyxml2 alone takes to load the
// same file: the reader's own work on top of the XML.

#include <benchmark/benchmark.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchmarktargets.h"
#include "tmxwriter.h"
#include "util/tmxloader/tmxparser.h"

namespace vantorq {
namespace {

// The map tag in MapFile's constructor repeats 200 and 34 as text, so a change of size has to be
// made there too.
constexpr int kWidth = 200, kHeight = 34, kObjects = 300;

// Scrambles a cell number into bits that look random but are the same in every run, so that each
// run measures the same map. The multiplication wraps, which is well defined for unsigned values.
std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  return x;
}

// Builds one layer's XML. The density is the percentage of cells to fill, ground the number of
// solid rows at the bottom, and ids both shifts the hash input and picks the layer's own block of
// eight tile ids: 8 gives 9 to 16.
std::string Layer(const std::string& name, int density, int ground, std::uint32_t ids) {
  std::vector<std::uint32_t> gids;
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const std::uint32_t h = Mix(static_cast<std::uint32_t>(row * kWidth + column) + ids);
      // With a ground of 6, rows 28 to 33 are solid, as 34 - 28 is 6. Elsewhere the hash decides:
      // with a density of 4, only remainders 0 to 3 fill the cell.
      const bool filled = kHeight - row <= ground || static_cast<int>(h % 100) < density;
      // An empty cell is 0, hence the 1 added to every tile id. For ids 8 and a hash of 261, a
      // filled cell gets 1 + 8 + 5 = 14, and bit 0x100 being set adds the horizontal flip.
      gids.push_back(filled ? (1 + ids + h % 8) | (h & 0x100 ? kTMXFlipHorizontal : 0) : 0);
    }
  }
  return " <layer name=\"" + name + "\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
         std::to_string(kHeight) + "\">\n  <data encoding=\"base64\" compression=\"zlib\">\n   " +
         test::EncodeTileData(gids) + "\n  </data>\n </layer>\n";
}

// The remainder of the number by 3 picks the kind of object, so the caller chooses the kind
// through the number it passes.
std::string Object(int i) {
  const std::string at =
      " x=\"" + std::to_string(i * 42) + "\" y=\"" + std::to_string(1600 - (i % 9) * 64) + "\"";
  switch (i % 3) {
    case 0:
      // Odd numbers become rectangles and even ones polygons: 3 is a box, 6 a slope. The polygon's
      // tag stays open for its child element.
      return "  <object id=\"" + std::to_string(i) + "\" type=\"physics_wall\"" + at +
             (i % 2 ? " width=\"256\" height=\"64\"/>\n"
                    : ">\n   <polygon points=\"0,0 192,0 192,-192 96,-240\"/>\n  </object>\n");
    case 1:
      return "  <object id=\"" + std::to_string(i) + "\" name=\"spawn" + std::to_string(i) +
             "\" type=\"GenericSpawnAreaGround\"" + at +
             " width=\"320\" height=\"192\">\n   <properties>\n    <property name=\"spawn_chance\" "
             "value=\"0.5\"/>\n    <property name=\"kind\" value=\"ground\"/>\n   </properties>\n  "
             "</object>\n";
    default:
      return "  <object id=\"" + std::to_string(i) + "\" name=\"enemy" + std::to_string(i) +
             "\" type=\"Brawler\"" + at +
             " width=\"64\" height=\"112\" rotation=\"0\">\n   <properties>\n    <property "
             "name=\"@BrawlerBehaviourComponent#moveSpeed\" value=\"4.5\"/>\n    <property "
             "name=\"@DamageRouterComponent#armor\" value=\"2\"/>\n    <property "
             "name=\"spawn_chance\" value=\"0.75\"/>\n   </properties>\n  </object>\n";
  }
}

// The map file, written once and removed at exit.
struct MapFile {
  MapFile();
  ~MapFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  // Initialised before the constructor's body runs, which writes to this path. The process id
  // keeps benchmarks running at the same time from sharing a file.
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("vantorq-tmx-benchmark-" + std::to_string(::getpid()) + ".tmx");
};

MapFile::MapFile() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
      "width=\"200\" height=\"34\" tilewidth=\"64\" tileheight=\"64\">\n <properties>\n  <property "
      "name=\"music\" value=\"factory\"/>\n </properties>\n <tileset firstgid=\"1\" "
      "name=\"levels\" tilewidth=\"64\" tileheight=\"64\" tilecount=\"64\" columns=\"8\">\n  "
      "<image "
      "source=\"../textures/tilesets/levels.png\" width=\"512\" height=\"512\"/>\n </tileset>\n";
  text += Layer("back <BackObjects5>", 60, 0, 0);
  text += Layer("terrain <BehindActionLayers>", 4, 6, 8);
  const char* groups[] = {"collision", "placements", "entities <Mobs>"};
  for (int g = 0; g < 3; ++g) {
    text += " <objectgroup name=\"" + std::string(groups[g]) + "\">\n";
    // Each group takes a third of the range, and i * 3 + g leaves remainder g, so a group holds
    // one kind of object. Group 1 runs i from 100 to 199 and gets the numbers 301, 304 and so on
    // to 598; no number occurs twice.
    for (int i = g * kObjects / 3; i < (g + 1) * kObjects / 3; ++i) text += Object(i * 3 + g);
    text += " </objectgroup>\n";
  }
  text += Layer("front <FrontObjects>", 8, 0, 16);
  text += Layer("props", 2, 0, 24);
  text += "</map>\n";
  // The stream is a temporary, so the file is flushed and closed by the end of this statement,
  // before anything reads it.
  std::ofstream(path, std::ios::binary) << text;
}

const auto kTmxRead200x34MapTarget = bench::Target::TimeAtMostMs("tmx_read_200x34_map", 5.0);
const auto kTmxReadPerTinyxml2LoadTarget = bench::Target::AtMost("tmx_read_per_tinyxml2_load", 3.0);
void BM_ReadLevelMap(benchmark::State& state) {
  // Static because the library may call this function several times while it looks for an
  // iteration count; the map is written only at the first call.
  static const MapFile file;
  const std::filesystem::path& path = file.path;
  using Clock = std::chrono::steady_clock;
  double reader = 0.0, xml = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // The map lives until the iteration ends, so freeing it falls outside both timed spans.
    const TMXMap map = TMXParser(path);
    const auto read = Clock::now();
    benchmark::DoNotOptimize(map.tileLayers.data());
    // The same file through tinyxml2 alone, in turn with the reader.
    tinyxml2::XMLDocument document;
    document.LoadFile(path.string().c_str());
    benchmark::DoNotOptimize(document.RootElement());
    const auto loaded = Clock::now();
    const double seconds = std::chrono::duration<double>(read - start).count();
    reader += seconds;
    xml += std::chrono::duration<double>(loaded - read).count();
    // Only the reader's span counts as the iteration's time; the tinyxml2 load must not add to it.
    // This needs UseManualTime in the registration below.
    state.SetIterationTime(seconds);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["tinyxml2_ms"] = xml / iterations * 1e3;
  kTmxRead200x34MapTarget.ReportTime(state);
  // Divides the two sums rather than averaging a ratio per iteration: 6 ms of reading against 3 ms
  // of loading gives 2.0, under the limit of 3.0.
  kTmxReadPerTinyxml2LoadTarget.Report(state, reader / xml);
}
BENCHMARK(BM_ReadLevelMap)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq
