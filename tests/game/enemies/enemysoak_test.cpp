// A room with 30 mixed enemies and a player that keeps firing at them, run
// for a stretch of game time under the sanitizers: enemies notice, chase,
// hit, shoot, explode (their explosions hurt whatever stands near, other
// enemies included), are stunned, die and are replaced; the player dies of
// it now and then and comes back. Nothing may crash, leak or touch a
// destroyed object, and every behaviour must keep a sane list.
//
// The game time is VANTORQ_SOAK_SECONDS (default 60 s; the ten-minute form
// is VANTORQ_SOAK_SECONDS=600).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "enemytestworld.h"
#include "game/effects/statuseffects.h"
#include "game/enemies/brawler/brawlerbehaviourcomponent.h"
#include "game/enemies/drhover/drhoverbehaviourcomponent.h"
#include "game/enemies/hades/hadesbehaviourcomponent.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/targetevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

constexpr int kEnemies = 30;
constexpr float kDt = 1.0f / 60.0f;

const char* const kSoakDefinitions = R"(
[SoakExplosion] (layer=Effects)
@DamageRouterComponent
@ExplodeDamageComponent
    minDamage = 40
    maxDamage = 40
    aoeRadius = 160
)";

float SoakSeconds() {
  const char* text = std::getenv("VANTORQ_SOAK_SECONDS");
  return text != nullptr ? std::strtof(text, nullptr) : 60.0f;
}

// The list of a live enemy: the waiting actions always there, at most one
// stun, one chase, one melee, one range attack, one explosion.
template <typename C>
void CheckList(GameObject* object) {
  auto* behaviour = object->GetComponent<C>();
  ASSERT_NE(behaviour, nullptr);
  const auto names = enemy::ActionNames(behaviour->GetActionList());
  // Actions that finished leave the list at a later update: a stun that ended
  // can still stand beside the next one for a frame. Count the running ones.
  std::vector<std::string> running;
  for (const auto& action : behaviour->GetActionList().GetActions())
    if (!action->IsFinished()) running.push_back(action->GetActionName());
  ASSERT_GE(names.size(), 3u) << object->GetName();
  EXPECT_EQ(names[0], "Idle");
  EXPECT_EQ(names[1], "Patrol");
  EXPECT_EQ(names[2], "WaitBehaviour");
  for (const char* once : {"Stunned", "Move", "DealDamage", "RangeAttack", "ExplodeAttack"})
    EXPECT_LE(std::count(running.begin(), running.end(), once), 1) << once;
  EXPECT_LE(names.size(), 8u);
}

TEST(EnemySoak, ThirtyEnemiesAndAFiringPlayerRunCleanly) {
  test::EnemyTestWorld world(kSoakDefinitions);
  world.AddFloor();
  world.AddWall({{-1600.0f, 0.0f}, {-1500.0f, 800.0f}});
  world.AddWall({{1500.0f, 0.0f}, {1600.0f, 800.0f}});
  world.AddWall({{-300.0f, 0.0f}, {-260.0f, 120.0f}});  // something to jump over
  world.AddWall({{400.0f, 0.0f}, {440.0f, 90.0f}});
  std::mt19937 rng(48);
  std::uniform_real_distribution<float> across(-1400.0f, 1400.0f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  random::GetThreadEngine().seed(48);

  const char* kinds[] = {"Brawler", "DrHover", "Hades"};
  std::vector<SafeGameObjectPtr> enemies(kEnemies);
  std::vector<int> stunFrames(kEnemies, 0);
  SafeGameObjectPtr player;
  int spawned = 0;
  int playerDeaths = 0;
  int kills = 0;
  int explosions = 0;
  const auto callback = world.GetEntityFactory().AddCreationCallback([&](GameObject* object) {
    if (object->GetType() == "SoakExplosion") ++explosions;
  });

  const int frames = static_cast<int>(SoakSeconds() / kDt);
  for (int frame = 0; frame < frames; ++frame) {
    if (!player) {
      if (spawned > 0) ++playerDeaths;
      player.Watch(world.SpawnPlayer({across(rng), 0.0f}, 150.0f));
    }
    for (int i = 0; i < kEnemies; ++i) {
      if (enemies[i]) continue;
      if (frame > 0) ++kills;
      const std::string kind = kinds[i % 3];
      PropertyMap more;
      if (kind == "Hades") more["explodeObject"] = "[SoakExplosion]";
      enemies[i].Watch(world.SpawnEnemy(kind, {across(rng), 0.0f}, more));
      ++spawned;
      // Half of the newcomers are told where the player is, as spawn points do.
      if (unit(rng) < 0.5f) enemies[i]->PostEvent(SetTargetEvent(player.Get()));
    }

    // The player runs about and fires about six shots a second at a random enemy.
    if (frame % 30 == 0) {
      SetLinearVelocityEvent run;
      run.velocity = {unit(rng) < 0.5f ? -6.0f : 6.0f, 0.0f};
      player->PostEvent(run);
    }
    if (frame % 10 == 0) {
      GameObject* target = enemies[rng() % kEnemies].Get();
      RequestAttackEvent shot;
      shot.target = target;
      shot.damage = 15.0f;
      if (target != nullptr) player->PostEvent(shot);
    }
    // Now and then an enemy is stunned for a second.
    for (int i = 0; i < kEnemies; ++i) {
      if (!enemies[i]) {
        stunFrames[i] = 0;
        continue;
      }
      if (stunFrames[i] > 0 && --stunFrames[i] == 0) enemies[i]->PostEvent(StopEntityStunEvent{});
      if (stunFrames[i] == 0 && rng() % 600 == 0) {
        enemies[i]->PostEvent(StunEntityEvent{});
        stunFrames[i] = 60;
      }
    }
    // The hades's explosions of the game remove themselves; here the soak does.
    if (frame % 20 == 0) {
      for (const auto& object : world.GetGameObjectList().GetObjects())
        if (object->GetType() == "SoakExplosion") world.Remove(object.get());
    }
    // Skeleton events nobody animates here: attacks complete, hades go off.
    for (int i = 0; i < kEnemies; ++i) {
      if (!enemies[i] || rng() % 20 != 0) continue;
      world.SendComplete(enemies[i].Get(), "attack");
      if (i % 3 == 2) world.SendEvent(enemies[i].Get(), "explode");
    }

    world.Frame(kDt);

    if (frame % 600 == 0) {
      for (const SafeGameObjectPtr& enemy : enemies) {
        if (!enemy) continue;
        if (enemy->GetComponent<BrawlerBehaviourComponent>())
          CheckList<BrawlerBehaviourComponent>(enemy.Get());
        else if (enemy->GetComponent<DrHoverBehaviourComponent>())
          CheckList<DrHoverBehaviourComponent>(enemy.Get());
        else
          CheckList<HadesBehaviourComponent>(enemy.Get());
      }
      if (HasFailure()) break;
    }
  }
  world.GetEntityFactory().RemoveCreationCallback(callback);
  RecordProperty("kills", kills);
  RecordProperty("player_deaths", playerDeaths);
  RecordProperty("explosions", explosions);
  std::cout << "soak: " << frames << " frames, " << spawned << " enemies spawned, " << kills
            << " killed, " << explosions << " explosions, " << playerDeaths << " player deaths\n";
  EXPECT_GT(kills, 0) << "the player's fire must reach enemies";
  EXPECT_GT(explosions, 0) << "the hades must explode";
}

}  // namespace
}  // namespace vantorq
