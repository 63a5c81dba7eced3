// A laid-out world becoming the running level on the main thread, and one
// frame of the first map with the robot drawn.
//
// Build: 30 maps of 64 x 20 tiles side by side, 67 map objects each (walls,
// boundaries, the floor, spawn areas, a merchant, physics crates and lamps;
// the robot on the first), about 2,000 in all, built by the world builder
// into a fresh headless core: tilesets, collision, floor, areas, tile layers,
// entities, merchants; then the object list's additions and the build's
// completion, as the game's load does. The maps are read beforehand (a world
// load reads them on a task runner). Target: 50 ms.
//
// Draw: the shipped map "start" built the same way under a hidden window,
// the camera following the robot, then per frame the object list's update
// (tile layers follow the camera) and the render pipeline's frame. Reported:
// the frame's CPU time and its draw calls. The robot stands in as a plain
// box here: its skeleton is drawn by the graphics component, not measured.
//
// Run from the repository root (the shipped entity interfaces, collision
// table, shaders, map and tileset); the draw case needs a display.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchmarktargets.h"
#include "common/platform/commandline.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/world/areaindex.h"
#include "graphics/opengl/sgl.h"
#include "graphics/pipeline/renderpipeline.h"
#include "graphics/renderer/buffered/bufferedverticerenderer.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "graphics/util/texturelookup.h"
#include "headlesscore.h"
#include "hiddenglwindow.h"
#include "levelwriter.h"
#include "physics/physicsworld.h"
#include "resources/core/resourcekinds.h"
#include "scenebuilders/biotope/biotopescene.h"
#include "scenebuilders/biotope/builder/biotopeworldbuilder.h"
#include "util/tmxloader/tmxparser.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;

constexpr int kMaps = 30;
const auto kBuildTarget = bench::Target::TimeAtMostMs("world_build_30_maps_2000_objects", 50.0);

const char* const kEntities =
    "[Actor] (layer=Actor, updateGroup=Always)\n"
    "@PhysicsBodyComponent\n"
    "    type = Actor\n"
    "    shapeData = <(0, 0), (0, 112), (48, 112), (48, 0)>\n"
    "    fixture = ACTOR\n"
    "    collisionLayer = Actor\n"
    "    bodyType = b2_dynamicBody\n"
    "@FollowedByCamera\n"
    "@TestComponent\n"
    "[Crate] (updateGroup=InUpdateRange)\n"
    "@PhysicsBodyComponent\n"
    "    shapeData = <(0, 0), (0, 48), (48, 48), (48, 0)>\n"
    "    bodyType = b2_dynamicBody\n"
    "@TestComponent\n"
    "[Lamp] (updateGroup=Visible)\n"
    "@TestComponent\n"
    "[Merchant] (layer=Merchant)\n"
    "@TestComponent\n";

// The core a level is built into: the headless core with an entity factory,
// an area index and, under a GL context, the render pipeline.
class BuildCore : public bench::HeadlessCore {
 public:
  explicit BuildCore(EntityFactory& factory, bool draw = false) : factory_(factory) {
    if (draw) pipeline_ = MakeRenderPipeline();
  }
  ~BuildCore() { GetGameObjectList().Clear(); }

  EntityFactory& GetEntityFactory() override { return factory_; }
  std::unique_ptr<AreaIndex>& GetAreaIndex() override { return areaIndex_; }
  rendering::RenderPipeline& GetRenderPipeline() override { return *pipeline_; }

 private:
  EntityFactory& factory_;
  std::unique_ptr<AreaIndex> areaIndex_ = std::make_unique<AreaIndex>();
  std::unique_ptr<rendering::RenderPipeline> pipeline_;
};

// Where nothing is drawn, any address stands for the tileset image (never
// dereferenced; a real texture needs a GL context).
class Textures : public rendering::TextureLookup {
 public:
  const glow::Texture* GetTexture(const std::string&) const override {
    return reinterpret_cast<const glow::Texture*>(this);
  }
};

test::TestMap LevelMap(int index) {
  test::TestMap map;
  map.width = 64;
  map.height = 20;
  map.tilesetImage = fs::absolute("assets/textures/tilesets/levels.png").string();
  test::TestObjectGroup collision{"collision", {}}, placements{"placements", {}},
      entities{"entities <Mobs>", {}};
  for (int i = 0; i < 12; ++i) {
    collision.objects.push_back({"physics_wall", "", i * 340, 1088, 340, 192});
  }
  for (int i = 0; i < 4; ++i) {
    collision.objects.push_back({"npc_boundary", "", i * 1000, 960, 16, 128});
  }
  collision.objects.push_back({"physics_ground_floor", "", 0, 1216, 4096, 64});
  placements.objects = {{"GenericSpawnAreaAir", "", 200, 100, 800, 300},
                        {"GenericSpawnAreaGround", "", 1200, 800, 800, 256},
                        {"Merchant", "", 2000, 928, 96, 160}};
  if (index == 0) placements.objects.push_back({"Actor", "robot", 136, 976, 48, 112});
  for (int i = 0; i < 47; ++i) {
    const bool crate = i % 2 == 0;
    entities.objects.push_back(
        {crate ? "Crate" : "Lamp", "", 40 + i * 85, crate ? 1040 : 700, 48, 48});
  }
  map.groups = {collision, placements, entities};
  return map;
}

struct Level {
  Level() {
    if (!fs::exists("assets/config/entity/interfaces.vscm")) {
      std::fprintf(stderr, "run from the repository root (assets/ missing)\n");
      std::exit(1);
    }
    fs::create_directories(folder);
    std::ofstream(folder / "entities.vscm") << kEntities;
    config::commandLineSwitches[config::option::kEnablePcbGeneration] = false;
    factory.LoadDefinitions(folder / "entities.vscm", "assets/config/entity/interfaces.vscm");
    for (int i = 0; i < kMaps; ++i) {
      const fs::path path = folder / ("map" + std::to_string(i) + ".tmx");
      std::ofstream(path) << test::MapText(LevelMap(i));
      maps.push_back(TMXParser(path));
      world.maps.push_back({path.string(), {world.length, 0}, &maps.back()});
      world.length += maps.back().width * maps.back().tileWidth;
      world.height = std::max(world.height, maps.back().height * maps.back().tileHeight);
      for (const auto& group : maps.back().objectGroups) objects += group.objects.size();
    }
    world.name = "bench";
    world.seed = 77;
    world.merchantMinDist = 3000;
    world.merchantMaxDist = 6000;
  }
  ~Level() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  fs::path folder =
      fs::temp_directory_path() / ("vantorq-worldbuild-benchmark-" + std::to_string(::getpid()));
  EntityFactory factory;
  std::deque<TMXMap> maps;
  biotope::layout::World world;
  std::size_t objects = 0;
};

// The world builder's part of a load and the caller's: tilesets, the build,
// the additions, the completion.
void Build(BuildCore& core, const biotope::layout::World& world, TilesetStore& tilesets) {
  core.SetWorldInfo(biotope::MakeWorldInfo(world));
  biotope::BuildWorld(&core, world, tilesets);
  core.GetGameObjectList().HandleObjectChanges();
  core.GetGameObjectList().NotifyWorldBuild();
}

void BM_BuildAWorldOf30Maps(benchmark::State& state) {
  static Level level;
  Textures textures;
  std::size_t created = 0, bodies = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto core = std::make_unique<BuildCore>(level.factory);
    TilesetStore tilesets(textures);
    state.ResumeTiming();
    Build(*core, level.world, tilesets);
    state.PauseTiming();
    created = core->GetGameObjectList().GetObjects().size();
    bodies = static_cast<std::size_t>(core->GetPhysicsWorld().GetWorld().GetBodyCount());
    core.reset();
    state.ResumeTiming();
  }
  state.counters["map_objects"] = static_cast<double>(level.objects);
  state.counters["game_objects"] = static_cast<double>(created);
  state.counters["bodies"] = static_cast<double>(bodies);
  if (level.objects < 2000 || created < 1400) {
    state.SkipWithError("the world was not built with its 2,000 map objects");
    return;
  }
  kBuildTarget.ReportTime(state);
}
BENCHMARK(BM_BuildAWorldOf30Maps)->Unit(benchmark::kMillisecond);

// The shipped tileset image as the texture of "tmx.levels", as the texture
// list loads it.
class LevelTexture : public rendering::TextureLookup {
 public:
  LevelTexture() {
    const GenericImage<unsigned char> image =
        LoadFlippedImage("assets/textures/tilesets/levels.png");
    sgl::SetTextureImage(texture, {image.width, image.height}, image.data.data(), GL_RGBA8);
  }
  const glow::Texture* GetTexture(const std::string&) const override { return &texture; }
  glow::Texture texture;
};

void BM_DrawTheFirstMapWithTheRobot(benchmark::State& state) {
  static Level level;
  if (!bench::EnsureProgramGlWindow({1280, 720}, "worldbuild_benchmark")) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    TMXMap start = TMXParser("assets/maps/start.tmx");
    biotope::layout::World world;
    world.name = "start";
    world.seed = 1;
    world.maps.push_back({start.path, {0, 0}, &start});
    world.length = start.width * start.tileWidth;
    world.height = start.height * start.tileHeight;
    LevelTexture textures;
    TilesetStore tilesets(textures);
    BuildCore core(level.factory, true);
    Build(core, world, tilesets);
    if (GlobalObjectRegistry::Get().player.Get() == nullptr) {
      state.SkipWithError("no robot on the map");
      return;
    }
    rendering::RenderPipeline& pipeline = core.GetRenderPipeline();
    for (int i = 0; i < 30; ++i) {  // warm up: buffers, shaders, the camera settles
      core.Frame(1.0f / 60.0f);
      pipeline.Render();
    }
    glFinish();
    const std::uint64_t before = pipeline.GetRenderer()->GetDrawCallCount();
    double cpu = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      core.Frame(1.0f / 60.0f);
      pipeline.Render();
      cpu += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      glFinish();  // the GPU's part stays out of the next frame's figure
      ++frames;
    }
    const double calls = static_cast<double>(pipeline.GetRenderer()->GetDrawCallCount() - before) /
                         static_cast<double>(frames);
    state.counters["frame_cpu_ms"] = cpu / static_cast<double>(frames) * 1e3;
    state.counters["draw_calls_per_frame"] = calls;
    state.counters["commands_per_frame"] = static_cast<double>(pipeline.GetCommands().size());
    if (calls < 1.0) state.SkipWithError("nothing was drawn");
  }
}
BENCHMARK(BM_DrawTheFirstMapWithTheRobot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq
