#pragma once
// The behaviour component frame of the simple enemies: it owns the behaviour
// (the context, then the action list, so that the list goes first), runs the
// list once per object update, scales the speeds by the movement modifier,
// and stuns the enemy.
//
// Overlapping stuns nest: a stun that starts while one runs keeps the running
// stun action, and the enemy moves again only when every started stun has
// ended (each stun effect sends one start and one stop).

#include <memory>
#include <utility>

#include "common/actionlist/actionlist.h"
#include "game/effects/statuseffects.h"
#include "game/enemies/common/enemyframe.h"
#include "game/events/statrecords.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/actor/basemovementcomponent.h"

namespace vantorq::enemy {

template <typename Base, typename Context>
struct Behaviour {
  explicit Behaviour(Context&& shared) : context(std::move(shared)) {}
  Context context;
  actionlist::ActionList<Base> list;  // destroyed before the context
};

template <typename Base, typename Context>
class EnemyBehaviourComponent : public BaseMovementComponent {
 public:
  using List = actionlist::ActionList<Base>;
  using Stun = StunnedAction<Base, Context>;

  explicit EnemyBehaviourComponent(const ComponentCreationData& data)
      : BaseMovementComponent(data) {}
  ~EnemyBehaviourComponent() override { behaviour.reset(); }

  void Update(float dt) override { behaviour->list.Update(dt); }

  // For the debug text and tests.
  List& GetActionList() { return behaviour->list; }
  Context& GetContext() { return behaviour->context; }
  bool IsStunned() const { return stun != nullptr; }

  void HandleStatsChanged(const StatsChangedEvent& event) {
    if (event.statsKind != statsystem::StatsKind::Movement) return;
    const float modifier = event.As<statsystem::CommonMovementStats>().speedModifier;
    behaviour->context.moveSpeed = baseMoveSpeed * modifier;
    behaviour->context.patrolSpeed = basePatrolSpeed * modifier;
  }

  void HandleStun(const StunEntityEvent&) {
    if (stun != nullptr) {
      ++stunDepth;
      return;
    }
    auto action = std::make_unique<Stun>(&behaviour->list, &behaviour->context, &stun);
    OnStunCreated(*action);
    stun = action.get();
    stunDepth = 1;
    behaviour->list.PushBack(std::move(action));
  }

  void HandleStopStun(const StopEntityStunEvent&) {
    if (stun == nullptr || --stunDepth > 0) return;
    static_cast<Stun*>(stun)->SetFinished();
    stun = nullptr;
  }

 protected:
  // Takes the filled context and the speeds as read; the caller then sets
  // the list up and calls SubscribeFrame.
  void StartBehaviour(Context&& context) {
    baseMoveSpeed = context.moveSpeed;
    basePatrolSpeed = context.patrolSpeed;
    behaviour = std::make_unique<Behaviour<Base, Context>>(std::move(context));
  }

  template <typename Self>
  void SubscribeFrame(Self* self) {
    eventsystem::EventQueue& queue = gameObject->GetEventQueue();
    connections.push_back(queue.Connect(self, &EnemyBehaviourComponent::HandleStatsChanged));
    connections.push_back(queue.Connect(self, &EnemyBehaviourComponent::HandleStun));
    connections.push_back(queue.Connect(self, &EnemyBehaviourComponent::HandleStopStun));
  }

  // An enemy's own additions to a new stun action.
  virtual void OnStunCreated(Stun&) {}

  std::unique_ptr<Behaviour<Base, Context>> behaviour;
  float baseMoveSpeed = 0.0f;
  float basePatrolSpeed = 0.0f;

 private:
  Base* stun = nullptr;  // the running stun action, cleared when it leaves the list
  int stunDepth = 0;
};

}  // namespace vantorq::enemy
