// Maps ship with the game and modders edit them: a map object gives its
// level-scripting component its shape and property overwrites. Whatever they
// hold, the component is made or refused with an error, and a few frames of
// its work (paths, triggers going off, clouds drifting, removals, scripted
// moments, doors, parallax rows and groups, teleports) leave no position that is not a
// number and end nothing but the process's fuzzing run.
//
// Input: the first byte picks the component; then lines "name value" give
// its properties, and a line "points x,y x,y ..." (with "shape <type>") the
// map object's shape. Other entities are of the types "Piece" and "Empty".
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/components/functions/teleportcomponents.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/physicsevents.h"
#include "game/events/sceneryevents.h"
#include "game/events/triggerevents.h"
#include "game/events/useevents.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/valueparsing/enumtables.h"
#include "graphics/scenegraph/transform.h"
#include "headlesscore.h"

using namespace vantorq;

namespace {

const char* const kComponents[] = {"@FollowPathComponent",
                                   "@TriggerComponent",
                                   "@CloudComponent",
                                   "@ParallaxLayerComponent",
                                   "@ParallaxBuilderComponent",
                                   "@RemoveOnConditionComponent",
                                   "@ActivateActionComponent",
                                   "@DoorComponent",
                                   "@ParallaxObjectComponent",
                                   "@AmbientChangeComponent",
                                   "@TeleportToTargetComponent",
                                   "@TeleportTargetComponent"};

const char* const kDefinitions =
    "[Piece] (layer=BackObjects10, updateGroup=Always)\n"
    "@LevelEndCoverComponent\n"
    "    size = (40, 20)\n"
    "[Empty] (layer=BackObjects10, updateGroup=Always)\n";

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

void Check(GameObject* object) {
  const glm::vec2 at = object->GetTransform()->GetWorldPosition();
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    logging::RemoveAllOutputs();
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const char* component = kComponents[data[0] % std::size(kComponents)];
  PropertyMap properties;
  ObjectShape shape;
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  for (std::string line; std::getline(lines, line);) {
    line = Trim(line);
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (name == "points") {
      std::istringstream points(value);
      for (std::string point; points >> point && shape.points.size() < 64;) {
        int x = 0, y = 0;
        if (std::sscanf(point.c_str(), "%d,%d", &x, &y) == 2) {
          shape.points.emplace_back(static_cast<float>(x), static_cast<float>(y));
        }
      }
    } else if (name == "shape") {
      shape.shapeType = LookupName(TMXObjectShapeTypeNameMap(), value);
    } else if (!name.empty()) {
      properties[name] = value;
    }
  }

  bench::HeadlessCore core;
  static const std::string definitions = [] {
    char path[] = "/tmp/vantorq-levelscripting-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) std::abort();
    const std::string text = kDefinitions;
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    return std::string(path);
  }();
  core.GetEntityFactory().LoadDefinitions(
      definitions, std::string(VANTORQ_SOURCE_DIR) + "/assets/config/entity/interfaces.vscm");
  // Objects the component may look for by name.
  // "target" stands in for the player too, whom teleports move.
  GameObject* player = core.Spawn({}, {300.0f, 40.0f}, rendering::DrawLayer::Mobs, "target");
  GlobalObjectRegistry::Get().player.Watch(player);
  struct Unregister {
    ~Unregister() { GlobalObjectRegistry::Get().player.Reset(); }
  } unregister;
  core.Spawn({}, {-200.0f, 10.0f}, rendering::DrawLayer::Mobs, "hills_far");

  GameObjectCreationInfo info;
  info.core = &core;
  info.drawLayer = rendering::DrawLayer::Mobs;
  info.position = {100.0f, 50.0f};
  auto object = std::make_unique<GameObject>("subject", "subject", info, 0);
  const std::string key = component;
  try {
    ComponentCreationData creation = object->MakeComponentCreationData();
    creation.properties = &properties;
    creation.componentName = &key;
    creation.shape = &shape;
    object->AddComponent(ComponentFactory::CreateComponent_(creation));
  } catch (const RuntimeError&) {
    return 0;
  }
  object->OnComponentsCreated();
  GameObject* subject = object.get();
  core.GetGameObjectList().AddGameObject(std::move(object));
  core.GetGameObjectList().HandleObjectChanges();
  core.GetGameObjectList().NotifyWorldBuild();

  BeginContactEvent enter;
  enter.otherFixture = FixtureID::ACTOR;
  EndContactEvent leave;
  leave.otherFixture = FixtureID::ACTOR;
  for (const float dt : {0.0f, 1.0f / 60.0f, 0.5f, 3.0f, 0.05f}) {
    if (core.GetGameObjectList().FindGameObjectByName("subject") != subject) break;
    subject->PostEvent(enter);
    subject->PostEvent(UseObjectEvent(nullptr, true));
    subject->PostEvent(CustomUserEvent("start_follow", ""));
    subject->PostEvent(CustomUserEvent("open_door", ""));
    subject->PostEvent(CustomUserEvent("start_teleport", ""));
    TeleportCompletedEvent arrived;
    arrived.object = player;
    subject->PostEvent(arrived);
    subject->PostEvent(ActivateParallaxLayerGroupEvent("outskirts"));
    subject->PostEvent(leave);
    core.Frame(dt);
    for (const auto& each : core.GetGameObjectList().GetObjects()) Check(each.get());
  }
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  return 0;
}
