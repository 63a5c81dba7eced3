// Maps are made with an editor and shipped as data: whatever a map file
// holds, its walls, boundaries and floor reach Box2D (whose assertions end the
// process) only as shapes it takes, the layer names only as draw layers or a
// RuntimeError naming the layer, and a world of dynamic boxes steps over the
// built walls.
//
// Input: a map file, any bytes. Seeds: the shipped maps and maps of outlines
// Box2D cannot take (crossing, collinear, doubled points, far away, huge
// rectangles, negative sizes).
#include <unistd.h>

#include <box2d/box2d.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "physics/collisionlayers.h"
#include "physics/physicsworld.h"
#include "scenebuilders/biotope/builder/biotopemapbuilder.h"
#include "scenebuilders/biotope/builder/biotopeworldbuilder.h"
#include "scenebuilders/biotope/builder/tmxcollisionbuilder.h"
#include "util/tmxloader/tmxparser.h"

namespace {

using namespace vantorq;

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("vantorq_levelcollision_fuzz_" + std::to_string(::getpid()));
  return folder;
}

// The masks are read once from a table of the game's level layers.
bool Prepare() {
  std::filesystem::create_directories(Folder() / "assets/config");
  std::ofstream(Folder() / "assets/config/collisiontable.csv")
      << ";Wall;NpcBoundary;Actor;Npc\nWall;x;;x;x\nNpcBoundary;;;;x\nActor;;;x;x\nNpc;;;;x\n";
  const auto back = std::filesystem::current_path();
  std::filesystem::current_path(Folder());
  CollisionFilters::Instance();
  std::filesystem::current_path(back);
  return true;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = Prepare();
  static const Cleanup cleanup;
  (void)prepared;
  const std::filesystem::path path = Folder() / "map.tmx";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TMXMap map;
  try {
    map = TMXParser(path);
  } catch (const RuntimeError&) {
    return 0;  // the reader's refusal is its own target's matter
  } catch (const std::invalid_argument&) {
    return 0;  // a point list coordinate that is no number
  } catch (const std::out_of_range&) {
    return 0;  // a point list coordinate beyond 32 bits
  }

  physics::PhysicsWorld world(0.0f, -10.0f);
  TmxCollisionBuilder builder;
  builder.BuildCollision(world, map, 4096);
  builder.BuildCollision(world, map, 0x7FFFF000u);  // a world as long as a length can be
  builder.BuildCollisionByTmxObject(world, biotope::GroundFloorObject(builder.GetFloorBounds()), 0,
                                    "<system>");

  // Something falls onto every wall that was built (a few of them).
  std::vector<b2Vec2> walls;
  for (b2Body* body = world.GetWorld().GetBodyList(); body != nullptr; body = body->GetNext()) {
    if (body->GetFixtureList() != nullptr && walls.size() < 16)
      walls.push_back(body->GetPosition());
  }
  for (const b2Vec2& at : walls) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = at + b2Vec2(0.25f, 0.5f);
    b2Body* body = world.CreateBody(def);
    if (body == nullptr) continue;
    b2PolygonShape box;
    box.SetAsBox(0.4f, 0.4f);
    body->CreateFixture(&box, 1.0f);
  }
  for (int i = 0; i < 4; ++i) world.Step(1.0f / 60.0f, 8, 3);

  // Layer names: draw layers or an error naming the layer.
  const BiotopeMapBuilder layers(nullptr, {});
  try {
    for (const auto& [layer, bucket] : layers.CollectLayers(map)) {
      if (layer == rendering::DrawLayer::LAST) __builtin_trap();
      (void)bucket;
    }
  } catch (const RuntimeError&) {
  }
  for (const TMXObjectGroup& group : map.objectGroups) {
    if (BiotopeWorldBuilder::FindLayer(map, group) == rendering::DrawLayer::LAST &&
        biotope::GetLayerIdentifier(group.name).layer != rendering::DrawLayer::LAST) {
      __builtin_trap();
    }
  }
  return 0;
}
