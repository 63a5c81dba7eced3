// A world of 30 maps laid out and its resources gathered, as a world load
// does on its task runner: the description read, every map parsed into a
// fresh store, the layout drawn, then the gatherer's walk over every map
// object, weapon, spawn table and effect with the shipped entity definitions
// and resource groups (run from the repository root). The maps are 40 x 20
// tiles with 30 objects each (collision, spawn areas, enemies with
// overwrites, the robot) and are written into a temporary folder once; their
// tileset is the shipped image.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "benchmarktargets.h"
#include "common/platform/commandline.h"
#include "game/entityfactory/entityfactory.h"
#include "levelwriter.h"
#include "resources/batchloader.h"
#include "resources/core/resourcelist.h"
#include "scenebuilders/biotope/helper/biotoperesourceloadadder.h"
#include "scenebuilders/biotope/layouter/biotopelayouter.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;

constexpr int kMapsPerFiller = 14;

test::TestMap LevelMap(int seed) {
  test::TestMap map;
  map.width = 40;
  map.height = 20;
  map.tilesetImage = fs::absolute("assets/textures/tilesets/levels.png").string();
  test::TestObjectGroup collision{"collision", {}}, entities{"entities <Mobs>", {}};
  for (int i = 0; i < 10; ++i) {
    collision.objects.push_back({"physics_wall", "", i * 256, 1088, 256, 192});
  }
  const char* types[] = {"Brawler",      "DrHover",     "GenericSpawnAreaGround",
                         "BulletPistol", "PlayerRobot", "Marker"};
  for (int i = 0; i < 20; ++i) {
    test::TestObject object{types[(i + seed) % 6], std::string("o"), i * 120, 960, 64, 112};
    object.name += std::to_string(i);
    if (i % 3 == 0) {
      object.properties = {{"@SpineGraphicsComponent#animation", "run"}, {"spawn_chance", "0.5"}};
    }
    entities.objects.push_back(std::move(object));
  }
  map.groups = {collision, entities};
  return map;
}

// Start, two fillers of fourteen random maps each, then the goal: 30 maps
// of one group, so that no transition is needed.
std::string Description(const fs::path& folder) {
  std::ostringstream text;
  auto biotope = [&](const char* name, const char* type, int count) {
    text << "[[biotope]]\nname = \"" << name << "\"\ngroup = \"g\"\ntype = \"" << type
         << "\"\nmaps = [";
    for (int i = 0; i < count; ++i) {
      text << (i ? ", " : "") << '"' << (folder / (name + std::to_string(i) + ".tmx")).string()
           << '"';
    }
    text << "]\n";
  };
  biotope("start", "linear", 1);
  biotope("a", "random", kMapsPerFiller);
  biotope("b", "random", kMapsPerFiller);
  biotope("goal", "linear", 1);
  text << "[w]\nseed = 77\n[[w.poi]]\nbiotope = \"start\"\nposition = 0\n[[w.poi]]\n"
          "biotope = \"goal\"\nposition = 1000000\nfill = [\"a\", \"b\"]\n"
          "[[w.biotopes]]\nbiotope = \"a\"\n[[w.biotopes]]\nbiotope = \"b\"\n";
  return text.str();
}

struct Level {
  Level() {
    if (!fs::exists("assets/config/entity/main.vscm")) {
      std::fprintf(stderr, "run from the repository root (assets/ missing)\n");
      std::exit(1);
    }
    fs::create_directories(folder);
    int seed = 0;
    for (const auto& [prefix, count] :
         {std::pair{"start", 1}, {"a", kMapsPerFiller}, {"b", kMapsPerFiller}, {"goal", 1}}) {
      for (int i = 0; i < count; ++i) {
        std::ofstream(folder / (std::string(prefix) + std::to_string(i) + ".tmx"))
            << test::MapText(LevelMap(seed++));
      }
    }
    description = Description(folder);
    config::commandLineSwitches[config::option::kEnablePcbGeneration] = false;
    factory.LoadDefinitions("assets/config/entity/main.vscm",
                            "assets/config/entity/interfaces.vscm");
  }
  ~Level() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  fs::path folder =
      fs::temp_directory_path() / ("vantorq-worldload-benchmark-" + std::to_string(::getpid()));
  std::string description;
  EntityFactory factory;
  ResourceLists lists;
};

const auto kWorldLayoutAndGather30MapsTarget =
    bench::Target::TimeAtMostMs("world_layout_and_gather_30_maps", 100.0);
void BM_LayOutAndGatherAWorldOf30Maps(benchmark::State& state) {
  static Level level;
  std::size_t maps = 0, ids = 0;
  for (auto _ : state) {
    std::istringstream in(level.description);
    const BiotopeWorldParser parser(in);
    TmxStore store;
    biotope::layout::BiotopeLayouter layouter(parser, parser.GetWorldDefinitions().front(), store);
    const biotope::layout::World world = layouter.BuildWorld();
    BatchLoader batch(level.lists);
    const biotope::BiotopeResourceLoadAdder adder(world, batch, level.factory, -1);
    maps = world.maps.size();
    ids = adder.GetReferencedResources().size();
  }
  if (maps != 30) state.SkipWithError("the world is not 30 maps long");
  state.counters["maps"] = static_cast<double>(maps);
  state.counters["resource_ids"] = static_cast<double>(ids);
  kWorldLayoutAndGather30MapsTarget.ReportTime(state);
}
BENCHMARK(BM_LayOutAndGatherAWorldOf30Maps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq
