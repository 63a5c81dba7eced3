#pragma once
// The league boss: it stands where it is placed. It sleeps (FrozenAction),
// bullet-proof, until the level sends it "wakeup"; it then shuts the arena's
// doors and plays its wake-up animation, and once that has ended it attacks
// back to back: the AttackSelectorAction pushes one AttackAction after the
// other, each playing an attack animation drawn at random whose own events
// fire the boss's weapons. Its death (DeathAction) makes it untouchable and
// opens the doors. The selector never ends, so WinAction, at the front from
// the start, stays behind it: the boss attacks for as long as it lives.

#include <cstdint>
#include <string>
#include <vector>

#include "game/enemies/common/enemyframe.h"

namespace vantorq {

struct CustomUserEvent;

namespace enemy::league {

class LeagueActionBase : public ActionBase {};

struct ContextData : BaseContext {
  std::vector<std::string> attackAnimations;  // never empty
  std::string wakeupAnimation;
  std::vector<std::string> activateOnWakeupObjects;
  std::string deathAnimation;
  std::string winAnimation;
};

struct Sounds {
  static constexpr std::uint32_t kWakeup = 0xf9eade5au;
  static constexpr std::uint32_t kDeath = 0xc789ecc1u;
  static constexpr std::uint32_t kStateGroup = 0xdd830edbu;
  static constexpr std::uint32_t kDeathState = 0xeaf84ba7u;
};

using List = actionlist::ActionListActionInterface<LeagueActionBase>;

template <typename X>
using Action = DefaultEnemyAction<LeagueActionBase, ContextData, X>;

class FrozenAction : public Action<FrozenAction> {
 public:
  FrozenAction(List* list, ContextData* context);
  void HandleUserEvent(const CustomUserEvent& event);
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  bool IsWoken() const { return woken; }

 private:
  bool woken = false;
};

// Pushes the next attack each time it runs again; it never ends.
class AttackSelectorAction : public Action<AttackSelectorAction> {
 public:
  AttackSelectorAction(List* list, ContextData* context);
  void OnActivated() override;
};

class AttackAction : public Action<AttackAction> {
 public:
  AttackAction(List* list, ContextData* context);
  void OnActivated() override;
  void HandleTimelineEvent(const SpineTimelineEvent& event);

  const std::string& GetChosenAnimation() const { return chosenAnimation; }

 private:
  std::string chosenAnimation;
};

// Does the whole death at its construction; never ends.
class DeathAction : public Action<DeathAction> {
 public:
  DeathAction(List* list, ContextData* context);
  void HandleTimelineEvent(const SpineTimelineEvent& event);
};

class WinAction : public Action<WinAction> {
 public:
  WinAction(List* list, ContextData* context);
  void OnActivated() override;
  void Update(float dt) override;
};

}  // namespace enemy::league
}  // namespace vantorq
