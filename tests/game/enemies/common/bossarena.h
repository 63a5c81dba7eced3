#pragma once
// The frame of a boss fight on the headless enemy world: the world with the
// test's own definitions, the player and the boss objects, and the helpers
// the tests share to look at the boss's action list, push actions of their
// own, run frames and hit the boss.
//
//   class Hall : public test::BossArena<VoiceBehaviourComponent> {
//    public:
//     Hall() : BossArena(Definitions()) {}
//   };
//   boss = world.SpawnEnemy("Voice", {0, 300});
//   auto* heal = Push<enemy::voice::HealAction>();   // pushed, one frame run

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "enemytestworld.h"
#include "eventsystem/eventqueue.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/enemies/common/bosstoolkit.h"
#include "game/enemies/common/enemyframe.h"
#include "game/events/fightevents.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/gameobjectlist.h"

namespace vantorq::test {

template <typename Component>
class BossArena : public ::testing::Test {
 public:
  static constexpr float kDt = 1.0f / 16.0f;

  explicit BossArena(const std::string& definitions) : world(definitions) {}

  // An object of the type named `name`, in the list at once.
  GameObject* Named(const std::string& type, const std::string& name, glm::vec2 at) {
    return world.SpawnNamed(type, name, at);
  }

  Component* Behaviour() { return boss->template GetComponent<Component>(); }
  auto& Context() { return Behaviour()->GetContext(); }
  // The actions, front to back.
  std::vector<std::string> Names() { return enemy::ActionNames(Behaviour()->GetActionList()); }
  // The back-most action: the one that runs first.
  std::string Running() {
    const auto& actions = Behaviour()->GetActionList().GetActions();
    return actions.empty() ? "" : actions.back()->GetActionName();
  }
  // The front-most action of the class; null without one.
  template <typename A>
  A* Find() {
    for (const auto& action : Behaviour()->GetActionList().GetActions())
      if (auto* found = dynamic_cast<A*>(action.get())) return found;
    return nullptr;
  }
  // Pushes a new action of the class at the back and runs one frame.
  template <typename A, typename... Args>
  A* Push(Args... args) {
    auto& list = Behaviour()->GetActionList();
    list.PushBack(std::make_unique<A>(&list, &Context(), args...));
    Frame();
    return Find<A>();
  }

  void Frame(float dt = kDt) {
    world.Frame(dt);
    world.DispatchGlobalEvents();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Awake without the boss's own attack choice: the test pushes the actions
  // itself. `Frozen` is the boss's sleeping action.
  template <typename Frozen>
  void Arm() {
    Context().target.Watch(player);
    Context().targetBody = player->template GetComponent<PhysicsBodyComponent>()->GetBody();
    Behaviour()->GetActionList().RemoveAllOfType(actionlist::TypeIdOf<Frozen>());
    enemy::boss::MakeHittable(Context().body);
  }
  // "wakeup", then the wake-up animation's end: the fight is on.
  void Wake() {
    boss->PostEvent(CustomUserEvent("wakeup", ""));
    Frame();
    world.SendComplete(boss, "wakeup");
    Frames(2);
  }
  // The player's shot at the boss.
  void Hit(float damage) {
    RequestAttackEvent shot;
    shot.target = boss;
    shot.damage = damage;
    player->PostEvent(shot);
  }

  EnemyTestWorld world;
  GameObject* player = nullptr;
  GameObject* boss = nullptr;
};

}  // namespace vantorq::test
