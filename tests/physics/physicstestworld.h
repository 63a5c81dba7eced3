#pragma once
// A fresh folder holding a small collision table, and a world to build in.

#include <box2d/box2d.h>

#include <memory>

#include "logcapture.h"
#include "physics/physicsworld.h"

namespace vantorq::physics::test {

// Every layer collides with every layer.
inline const char* kAllCollideTable =
    ";Wall;Actor;ActorSensor;Npc;NpcSensor;Object\n"
    "Wall;x;x;x;x;x;x\n"
    "Actor;;x;x;x;x;x\n"
    "ActorSensor;;;x;x;x;x\n"
    "Npc;;;;x;x;x\n"
    "NpcSensor;;;;;x;x\n"
    "Object;;;;;;x\n";

struct TestWorld {
  TestWorld() { workdir.WriteFile("assets/config/collisiontable.csv", kAllCollideTable); }
  vantorq::test::TempWorkdir workdir;
  PhysicsWorld world{0.0f, -10.0f};
};

}  // namespace vantorq::physics::test
