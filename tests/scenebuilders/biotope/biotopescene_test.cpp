// World loads through a real core (its resource lists under a GL context, its
// entity factory with the shipped definitions, its task runners): the shipped
// worlds, and small worlds written by the tests.

#include "scenebuilders/biotope/biotopescene.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "common/tasksystem/taskscheduler.h"
#include "coretestfixture.h"
#include "errorchain.h"
#include "eventsystem/eventqueue.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/guievents.h"
#include "gltestenvironment.h"
#include "levelwriter.h"
#include "resources/core/resourcelist.h"
#include "scenebuilders/biotope/helper/tmxstore.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;
using Chain = std::vector<std::string>;

// The layout on a task runner, remembering which thread ran it.
class RecordingLoadTask : public BiotopeSceneLoadTask {
 public:
  using BiotopeSceneLoadTask::BiotopeSceneLoadTask;
  void Execute() override {
    worker = std::this_thread::get_id();
    BiotopeSceneLoadTask::Execute();
  }
  std::thread::id worker;
};

// What reaches the main thread: progress as the load screen gets it (a
// GuiLoadProgress on the global queue), and the end of the load.
struct LoadWatcher {
  LoadWatcher() {
    connection = eventsystem::GlobalEventQueue::Connect(this, &LoadWatcher::OnProgress);
  }
  void OnProgress(const GuiLoadProgress& event) {
    progress.push_back(event.progress);
    EXPECT_EQ(std::this_thread::get_id(), main);
  }
  BiotopeScene::LoadedCallback Loaded() {
    return [this] {
      ++loaded;
      EXPECT_EQ(std::this_thread::get_id(), main);
    };
  }
  static BiotopeScene::ProgressCallback Progress() {
    return [](float fraction) {
      GuiLoadProgress event;
      event.progress = fraction;
      eventsystem::QueueGlobalEvent(event);
    };
  }

  std::thread::id main = std::this_thread::get_id();
  std::vector<float> progress;
  int loaded = 0;
  eventsystem::ScopedConnection connection;
};

class SceneLoad : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    for (const char* shipped :
         {"assets/maps", "assets/config/world.toml", "assets/textures/tilesets/levels.png",
          "assets/resourcegroups", "assets/animations", "assets/textures/atlantes"}) {
      workdir_->CopyFromSource(shipped);
    }
    StartCore();
  }

  // A world "w" of the given maps, each 4 tiles long, in one linear biotope.
  void WriteWorld(const std::vector<std::pair<std::string, test::TestMap>>& maps) const {
    std::string list;
    for (const auto& [path, map] : maps) {
      workdir_->WriteFile(path, test::MapText(map));
      list += (list.empty() ? "\"" : ", \"") + path + "\"";
    }
    workdir_->WriteFile("assets/config/world.toml",
                        "[[biotope]]\nname = \"b\"\ngroup = \"g\"\ntype = \"linear\"\nmaps = [" +
                            list + "]\n[w]\nseed = 5\n[[w.biotopes]]\nbiotope = \"b\"\n");
  }

  // Laid out, prepared and started on the main thread, as the main menu's
  // world is.
  void LoadOnTheMainThread(BiotopeScene& scene, std::int32_t flags) {
    scene.LayoutWorld();
    scene.PrepareResourceLoad(flags);
    scene.StartResourceLoad();
  }

  static test::TestMap Bare() {
    test::TestMap map;
    map.width = 4;
    map.tilesetImage.clear();
    return map;
  }

  test::LogCapture log;
  LoadWatcher watcher;
};

TEST_F(SceneLoad, TheDefaultWorldIsLaidOutOnAWorkerAndLoadedOnTheMainThread) {
  BiotopeScene scene("default", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
  RecordingLoadTask task(scene, BiotopeScene::kAllResources);
  GetCore().GetTaskScheduler().AddTask(task);
  ASSERT_TRUE(RunUntil([&] { return watcher.loaded > 0; }));
  Frame(0.0f);  // the last progress event
  EXPECT_NE(task.worker, watcher.main);
  EXPECT_EQ(watcher.loaded, 1);

  const biotope::layout::World& world = scene.GetWorld();
  ASSERT_GE(world.maps.size(), 5u);
  EXPECT_EQ(world.maps.front().path, "assets/maps/entrance.tmx");
  EXPECT_EQ(world.maps[1].path, "assets/maps/start.tmx");
  EXPECT_EQ(world.maps.back().path, "assets/maps/exit.tmx");
  EXPECT_EQ(world.maps[world.maps.size() - 2].path, "assets/maps/arena.tmx");
  EXPECT_NE(world.seed, 0u);  // drawn: the description says 0
  ASSERT_NE(scene.GetTmxStore(), nullptr);
  for (const auto& entry : world.maps) {
    EXPECT_EQ(entry.map, scene.GetTmxStore()->GetMap(entry.path));
  }
  // The core knows the world before its load started.
  const WorldInfo& info = GetCore().GetWorldInfo();
  EXPECT_EQ(info.levelLength, world.length);
  EXPECT_EQ(info.seed, world.seed);
  EXPECT_EQ(info.boundsUpper, glm::vec2(world.length, world.height));

  // Every tileset image of the maps is loaded under its name.
  std::set<std::string> tilesets;
  for (const auto& entry : world.maps) {
    for (const TMXTileset& tileset : entry.map->tilesets) tilesets.insert("tmx." + tileset.name);
  }
  EXPECT_EQ(tilesets, std::set<std::string>{"tmx.levels"});
  EXPECT_TRUE(GetCore().GetResourceLists().textures.Contains("tmx.levels"));
  ASSERT_FALSE(watcher.progress.empty());
  EXPECT_FLOAT_EQ(watcher.progress.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(watcher.progress.begin(), watcher.progress.end()));

  // Only the boss arena's objects, whose entities arrive with the bosses, are
  // warned about, each once, as placed on a map. Hidden objects (the spawn
  // areas) make no entity and are not looked up; every effect's visual is an
  // entity.
  const EntityFactory& factory = GetCore().GetEntityFactory();
  std::set<std::string> missing;
  for (const auto& entry : world.maps) {
    for (const TMXObjectGroup& group : entry.map->objectGroups) {
      for (const TMXObject& object : group.objects) {
        const std::string& type = object.type;
        if (type.rfind("physics_", 0) == 0 || type == "npc_boundary" || type.empty()) continue;
        if (!group.visible || !object.visible) continue;
        if (!factory.GetBlueprint(type)) missing.insert(type);
      }
    }
  }
  std::size_t warned = 0;
  for (const std::string& type : missing) {
    EXPECT_TRUE(type == "Guardian" || type == "ArenaBound") << type;
    warned += log.Count("no blueprint for entity [name: '" + type + "', referenced in: 'tiled']");
  }
  EXPECT_EQ(warned, missing.size());
  EXPECT_EQ(log.Count("no blueprint for entity"), missing.size());
  EXPECT_EQ(log.MessagesAtLevel(logging::kError), Chain{});
  EXPECT_TRUE(log.Contains("[task] world layout done"));
}

TEST_F(SceneLoad, TheMenuWorldLoadsOnTheMainThreadWithItsMapsResourcesOnly) {
  BiotopeScene scene("menu_world", &GetCore(), watcher.Loaded(), [](float) {});
  LoadOnTheMainThread(scene, BiotopeScene::kMapResources);
  ASSERT_TRUE(RunUntil([&] { return watcher.loaded > 0; }));
  ASSERT_EQ(scene.GetWorld().maps.size(), 1u);
  EXPECT_EQ(scene.GetWorld().maps[0].path, "assets/maps/menu.tmx");
  EXPECT_EQ(scene.GetWorld().seed, 1u);
  EXPECT_TRUE(GetCore().GetResourceLists().textures.Contains("tmx.levels"));
  // Weapons, drops and effects were left out.
  EXPECT_FALSE(log.Contains("referenced in: 'weapons'"));
  EXPECT_FALSE(log.Contains("referenced in: 'drops'"));
  EXPECT_FALSE(log.Contains("referenced in: 'effects'"));
}

TEST_F(SceneLoad, AnUnknownWorldFailsOnTheMainThreadBeforeAnyMapIsRead) {
  BiotopeScene scene("nowhere", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
  std::vector<Chain> failures;
  RecordingLoadTask task(scene, BiotopeScene::kAllResources, [&](std::exception_ptr failure) {
    EXPECT_EQ(std::this_thread::get_id(), watcher.main);
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      failures.push_back(test::ErrorChain(e));
    }
  });
  GetCore().GetTaskScheduler().AddTask(task);
  ASSERT_TRUE(RunUntil([&] { return !failures.empty(); }));
  const Chain expected = {"world not found [name:'nowhere']"};
  EXPECT_EQ(failures, std::vector<Chain>{expected});
  EXPECT_EQ(scene.GetTmxStore(), nullptr);
  EXPECT_TRUE(log.Contains("[task] start world layout"));
  EXPECT_FALSE(log.Contains("[task] world layout done"));
  EXPECT_EQ(watcher.loaded, 0);
}

// A world.toml that cannot be read is an empty description: no world is found
// in it. A named pipe in its place is refused, not waited on.
TEST_F(SceneLoad, AWorldDescriptionThatCannotBeReadHasNoWorld) {
  const std::string path = "assets/config/world.toml";
  const std::string text = workdir_->ReadFile(path);
  const struct {
    const char* what;
    std::function<void()> prepare;
  } cases[] = {
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
      {"a folder", [&] { fs::create_directory(path); }},
      {"a missing file", [] {}},
      // Cut before the default world's table.
      {"a file cut in half",
       [&] { workdir_->WriteFile(path, text.substr(0, text.find("\n[default]"))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    c.prepare();
    BiotopeScene scene("default", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
    auto layout = std::async(std::launch::async,
                             [&] { return test::ErrorChainOf([&] { scene.LayoutWorld(); }); });
    if (layout.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Let a reader that waits on the pipe go before failing.
      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "the layout waits on " << c.what;
    }
    EXPECT_EQ(layout.get(), Chain{"world not found [name:'default']"});
    EXPECT_EQ(scene.GetTmxStore(), nullptr);
  }
}

// The parser's errors, the TOML library's among them, pass through as they are.
TEST_F(SceneLoad, TheParsersErrorsPassThroughUnchanged) {
  const std::string path = "assets/config/world.toml";
  workdir_->WriteFile(path, "[[biotope]]\nname = 1\n");
  BiotopeScene scene("default", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
  EXPECT_EQ(test::ErrorChainOf([&] { scene.LayoutWorld(); }), Chain{"invalid toml key 'name'"});
  workdir_->WriteFile(path, "[default]\nseed = -1\n");
  EXPECT_THROW(scene.LayoutWorld(), std::underflow_error);
}

// What the resource gathering and the build throw passes out of the scene as
// it is.
TEST_F(SceneLoad, TheGatheringsAndTheBuildsErrorsPassThroughUnchanged) {
  workdir_->WriteFile("unknown.vscm",
                      "[Uses_unknown]\n@SpineGraphicsComponent\n"
                      "    resourceId = \"no.such.id\"\n");
  GetCore().GetEntityFactory().LoadDefinitions("unknown.vscm",
                                               "assets/config/entity/interfaces.vscm");
  test::TestMap map = Bare();
  map.groups = {{"things <Mobs>", {{"Uses_unknown", "u", 64, 0}}}};
  WriteWorld({{"maps/a.tmx", map}});
  BiotopeScene scene("w", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
  scene.LayoutWorld();
  EXPECT_EQ(test::ErrorChainOf([&] { scene.PrepareResourceLoad(BiotopeScene::kMapResources); }),
            Chain{"invalid resource 'no.such.id' requested from '[entity: 'Uses_unknown', map: "
                  "'maps/a.tmx', object group: 'things <Mobs>', object: 'u']'"});

  map.groups = {{"things <NoSuchLayer>", {}}};
  WriteWorld({{"maps/a.tmx", map}});
  scene.LayoutWorld();
  EXPECT_EQ(test::ErrorChainOf([&] { scene.BuildWorld(); }),
            Chain{"objectgroup has an invalid layer identifier [map: 'maps/a.tmx', layerName: "
                  "'things <NoSuchLayer>']"});
}

// A skeleton whose atlas is missing, or whose group names no atlas at all,
// fails where its load starts, with the load's own error.
TEST_F(SceneLoad, AStartThatFailsIsTheLoadsFailureToo) {
  const struct {
    const char* what;
    const char* group;  // a later file wins
    const char* error;  // found in the failure
  } cases[] = {
      {"an atlas that is missing", "[robot]\nassets/animations/robot/robot.anim\nmissing.atlas\n",
       "missing.atlas"},
      {"no atlas path", "[robot]\nassets/animations/robot/robot.anim\n", "range"},
  };
  test::TestMap map = Bare();
  map.groups = {{"entities <Mobs>", {{"PlayerRobot", "robot", 64, 0, 48, 112}}}};
  WriteWorld({{"maps/a.tmx", map}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    workdir_->WriteFile("assets/resourcegroups/zz.txt", c.group);
    BiotopeScene scene("w", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
    std::vector<std::string> failures;
    RecordingLoadTask task(scene, BiotopeScene::kMapResources, [&](std::exception_ptr failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        failures.push_back(e.what());
      }
    });
    GetCore().GetTaskScheduler().AddTask(task);
    ASSERT_TRUE(RunUntil([&] { return !failures.empty(); }));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(c.error), std::string::npos) << failures[0];
    EXPECT_EQ(watcher.loaded, 0);
    EXPECT_FALSE(GetCore().GetResourceLists().spineAnimations.Contains("robot"));
  }
}

TEST_F(SceneLoad, WithoutAFailureHandlerTheWorkersErrorIsRaisedInTheCompletion) {
  workdir_->WriteFile("assets/config/world.toml", "[[biotope]]\nname = 1\n");
  BiotopeScene scene("default", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
  BiotopeSceneLoadTask task(scene, BiotopeScene::kAllResources);
  EXPECT_NO_THROW(task.Execute());
  EXPECT_EQ(test::ErrorChainOf([&] { task.OnComplete(); }), Chain{"invalid toml key 'name'"});
  // Handed over once.
  EXPECT_EQ(test::ErrorChainOf([&] { task.OnComplete(); }),
            Chain{"no resources prepared [world: 'default']"});
}

// A batch with nothing to load ends inside the start, so the world's build
// runs there: the load gives the core the world's information before it.
TEST_F(SceneLoad, ABatchWithNothingToLoadEndsInsideTheStart) {
  WriteWorld({{"maps/a.tmx", Bare()}, {"maps/b.tmx", Bare()}});
  BiotopeScene scene("w", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
  LoadOnTheMainThread(scene, BiotopeScene::kMapResources);
  EXPECT_EQ(watcher.loaded, 1);
  EXPECT_EQ(scene.GetWorld().length, 512);

  GetCore().SetWorldInfo(WorldInfo{});
  std::vector<std::int32_t> lengthsAtTheEnd;
  BiotopeScene loaded(
      "w", &GetCore(), [&] { lengthsAtTheEnd.push_back(GetCore().GetWorldInfo().levelLength); },
      LoadWatcher::Progress());
  BiotopeSceneLoadTask task(loaded, BiotopeScene::kMapResources);
  task.Execute();
  task.OnComplete();
  EXPECT_EQ(lengthsAtTheEnd, std::vector<std::int32_t>{512});
}

TEST_F(SceneLoad, ALaidOutWorldStaysWhenTheNextLayoutFails) {
  WriteWorld({{"maps/a.tmx", Bare()}});
  BiotopeScene scene("w", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
  scene.LayoutWorld();
  const TmxStore* first = scene.GetTmxStore().get();
  scene.LayoutWorld();  // a new store each time
  EXPECT_NE(scene.GetTmxStore().get(), first);
  const TmxStore* second = scene.GetTmxStore().get();
  EXPECT_EQ(scene.GetWorld().maps.at(0).map, second->GetMap("maps/a.tmx"));

  fs::remove("maps/a.tmx");
  EXPECT_FALSE(test::ErrorChainOf([&] { scene.LayoutWorld(); }).empty());
  EXPECT_EQ(scene.GetTmxStore().get(), second);
  EXPECT_EQ(scene.GetWorld().maps.at(0).map, second->GetMap("maps/a.tmx"));
}

TEST_F(SceneLoad, ProgressNamesAnItemByItsFirstPath) {
  test::TestMap map = Bare();
  map.groups = {{"entities <Mobs>", {{"PlayerRobot", "robot", 64, 0, 48, 112}}}};
  WriteWorld({{"maps/a.tmx", map}});
  BiotopeScene scene("w", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
  LoadOnTheMainThread(scene, BiotopeScene::kMapResources);
  ASSERT_TRUE(RunUntil([&] { return watcher.loaded > 0; }));
  EXPECT_TRUE(GetCore().GetResourceLists().spineAnimations.Contains("robot"));
  EXPECT_TRUE(log.Contains("loaded: 100% (assets/animations/robot/robot.anim)"));
  EXPECT_FALSE(log.Contains("robot.atlas)"));
}

TEST_F(SceneLoad, AResourceThatFailsToLoadIsAnErrorOnTheMainThread) {
  test::TestMap map = Bare();
  map.tilesetImage = "../textures/missing.png";
  WriteWorld({{"maps/a.tmx", map}});
  BiotopeScene scene("w", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
  LoadOnTheMainThread(scene, BiotopeScene::kAllResources);
  // Frames until one raises the error (RunUntil's own frames would not be
  // looked at).
  Chain error;
  for (int frame = 0; frame < 60000 && error.empty(); ++frame) {
    error = test::ErrorChainOf([&] { Frame(0.0f); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(error.size(), 1u);
  EXPECT_NE(error[0].find("textures/missing.png"), std::string::npos) << error[0];
  EXPECT_TRUE(log.Contains("Error: " + error[0]));
}

// One id of each kind of resource group, named by entities placed on a map.
TEST_F(SceneLoad, EachKindOfResourceLoadsIntoItsList) {
  const fs::path source = test::SourceDir();
  auto copy = [&](const std::string& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(source / from, to, fs::copy_options::overwrite_existing);
  };
  copy("assets/common/fonts/vector/cubicfive10.ttf", "k/font.ttf");
  copy("assets/common/fonts/vector/cubicfive10.ttf", "k/font.otf");
  copy("assets/particles/effects.ptc", "k/effects.ptc");
  for (const char* image : {"smoke.png", "flash.png", "spark.png"}) {
    copy(std::string("assets/particles/images/") + image, fs::path("k/images") / image);
  }
  copy("assets/textures/atlantes/common.png", "k/pic.png");
  copy("assets/textures/atlantes/common.png", "k/pic.jpeg");  // read by its content
  const unsigned char pixels[4 * 4 * 3] = {200};
  ASSERT_NE(stbi_write_jpg("k/pic.jpg", 4, 4, 3, pixels, 90), 0);
  workdir_->WriteFile("assets/resourcegroups/kinds.txt",
                      "[k.png]\nk/pic.png\n[k.jpg]\nk/pic.jpg\n[k.jpeg]\nk/pic.jpeg\n"
                      "[k.ttf]\nk/font.ttf\n[k.otf]\nk/font.otf\n"
                      "[k.atlas]\nassets/textures/atlantes/common.atlas\n"
                      "[k.ptc]\nk/effects.ptc\n"
                      "[k.pngatlas]\nk/pic.png\nassets/textures/atlantes/common.atlas\n");
  std::string entities;
  std::vector<test::TestObject> objects;
  for (const char* id :
       {"k.png", "k.jpg", "k.jpeg", "k.ttf", "k.otf", "k.atlas", "k.ptc", "k.pngatlas", "robot"}) {
    const std::string name = std::string("Uses_") + (id + (id[0] == 'k' ? 2 : 0));
    entities += "[" + name + "]\n@SpineGraphicsComponent\n    resourceId = \"" + id + "\"\n";
    objects.push_back({name, name, 64, 0});
  }
  workdir_->WriteFile("kinds.vscm", entities);
  // More entities for the core's factory (its interfaces stay as they are).
  GetCore().GetEntityFactory().LoadDefinitions("kinds.vscm",
                                               "assets/config/entity/interfaces.vscm");
  ASSERT_NE(GetCore().GetEntityFactory().GetBlueprint("Uses_ptc"), nullptr);
  log.Clear();
  test::TestMap map = Bare();
  map.groups = {{"entities <Mobs>", objects}};
  WriteWorld({{"maps/a.tmx", map}});

  BiotopeScene scene("w", &GetCore(), watcher.Loaded(), LoadWatcher::Progress());
  LoadOnTheMainThread(scene, BiotopeScene::kMapResources);
  ASSERT_TRUE(RunUntil([&] { return watcher.loaded > 0; }));
  ResourceLists& lists = GetCore().GetResourceLists();
  for (const char* id : {"k.png", "k.jpg", "k.jpeg", "k.pngatlas"}) {
    EXPECT_TRUE(lists.textures.Contains(id)) << id;
  }
  EXPECT_TRUE(lists.fonts.Contains("k.ttf"));
  EXPECT_TRUE(lists.fonts.Contains("k.otf"));
  EXPECT_TRUE(lists.atlases.Contains("k.atlas"));
  EXPECT_TRUE(lists.particleStores.Contains("k.ptc"));
  EXPECT_TRUE(lists.spineAnimations.Contains("robot"));
  EXPECT_EQ(log.MessagesAtLevel(logging::kError), Chain{});
}

}  // namespace
}  // namespace vantorq
