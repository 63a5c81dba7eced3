#pragma once
// A headless world for enemy tests and benchmarks: the test core (real Box2D,
// object list, entity factory) with the enemies, the player and the effect
// entities defined in a small entity text of its own, a settable game time,
// an event probe that writes a compact trace of what an object asks of its
// other components, and skeleton events injected without a skeleton.
//
//   test::EnemyTestWorld world;
//   GameObject* player = world.SpawnPlayer({0, 0});        // also the registry's player
//   GameObject* brawler = world.SpawnEnemy("Brawler", {300, 0}, {{"damage", "7"}});
//   test::EventProbe probe(brawler);
//   world.Frame(0.125f);
//   EXPECT_THAT(probe.Take(), Contains("anim:seen"));
//   world.SendEvent(brawler, "explode");                   // a timeline event
//
// Enemy property overrides name the behaviour's properties. Spawned objects
// are in the list at once.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "game/entityfactory/entityfactory.h"
#include "game/events/spineevents.h"
#include "game/gameobject/gameobject.h"
#include "testcore.h"

namespace vantorq::test {

// The definitions the world loads: "TestPlayer"; "Brawler", "DrHover",
// "Hercules" and "Hades" (each with its router, Enemy body with side sensors, wall sensor,
// contact handler, sound object, stats, game feedback, take-damage
// visualisation and behaviour); their effects
// "WalkDust", "RunDust", "JumpPuff", "HitSpark", the hercules's "ChargeGlow",
// "DashStreak" and "DashHit", and the hades's "Explosion"; the flying "Odin"
// (a kinematic 48 x 48 body centred on its position, router, behaviour).
extern const char* const kEnemyTestDefinitions;

class EnemyTestWorld : public TestCore {
 public:
  // `more` adds definitions of the test's own to the world's.
  explicit EnemyTestWorld(const std::string& more = "");
  ~EnemyTestWorld() override;

  // The player robot stand-in: an Actor box 48 x 112 with sensors, router,
  // stats (hit points `hp`) and contacts; registered as the game's player.
  // With gravityScale 0 it floats where it is put.
  GameObject* SpawnPlayer(glm::vec2 at, float hp = 1000.0f, float gravityScale = 1.0f);
  // An enemy of the type with the behaviour's (and the body's) properties overridden.
  GameObject* SpawnEnemy(const std::string& type, glm::vec2 at, const PropertyMap& behaviour = {},
                         const PropertyMap& body = {});
  // An object of the type with the object name `name`, in the list at once.
  GameObject* SpawnNamed(const std::string& type, const std::string& name, glm::vec2 at);
  // A floor under the room: x from -3000 to 3000 px, top at y = 0.
  void AddFloor();
  // Puts the object, its body and its transform, on the other's world
  // position: where an enemy measures the direction to it from.
  void PlaceOn(GameObject* object, GameObject* other);

  void SetGameTime(float seconds) { gameTime_ = seconds; }

  // Skeleton events of the object's animation state, as its graphics
  // component reports them: the completion of an animation (type 3) and a
  // keyed timeline event (type 5); `type` overrides the event type.
  void SendComplete(GameObject* object, const std::string& animation);
  void SendEvent(GameObject* object, const std::string& name,
                 spine::EventType type = spine::EventType::kEvent);

 private:
  std::vector<std::unique_ptr<spine::Animation>> animations_;
  std::vector<std::unique_ptr<spine::EventData>> eventData_;
};

// Writes one line per event an enemy sends to its own object:
//   anim:<name> [loop] [track=N] [record]   dir:<-1|0|1>   sound:<id>
//   switch:<group>,<state>   vfx:<effect>   stopvfx   seen:<name>
//   attack:<victim> dmg=<d> kind=<k>   action:<code>   aim:<0|1>   aimat:<name|none>
// Kicks the object receives are written as kick:<x>,<y>.
class EventProbe {
 public:
  explicit EventProbe(GameObject* object);
  ~EventProbe();
  EventProbe(const EventProbe&) = delete;
  EventProbe& operator=(const EventProbe&) = delete;

  // The lines so far; clears them.
  std::vector<std::string> Take();
  const std::vector<std::string>& Lines() const { return lines_; }
  // How many lines start with the prefix.
  int Count(const std::string& prefix) const;

 private:
  struct Listener;
  std::vector<std::string> lines_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace vantorq::test
