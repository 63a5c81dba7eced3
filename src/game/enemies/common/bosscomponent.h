#pragma once
// The behaviour component frame of the bosses: the enemy frame without stuns
// or stat changes, whose list starts as [Win, Frozen] (the frozen boss waits
// on top; the win plays once nothing above it is left) and which pushes the
// boss's death action when its object dies. Main thread only.

#include <memory>
#include <utility>

#include "game/enemies/common/enemycomponent.h"
#include "game/events/entitydiedevent.h"

namespace vantorq::enemy {

template <typename Base, typename Context, typename Win, typename Frozen, typename Death>
class BossBehaviourComponent : public EnemyBehaviourComponent<Base, Context> {
 public:
  using EnemyBehaviourComponent<Base, Context>::EnemyBehaviourComponent;

  void Update(float dt) override {
    updating = true;
    this->behaviour->list.Update(dt);
    updating = false;
  }

  void HandleEntityDied(const EntityDiedEvent&) {
    auto& list = this->behaviour->list;
    // The death's removal of every action is queued; its own push has to
    // come after it, also when the boss dies outside the list's update.
    auto death = std::make_unique<Death>(&list, &this->behaviour->context);
    list.SetDeferred(true);
    list.PushBack(std::move(death));
    list.SetDeferred(updating);
  }

 protected:
  // Takes the filled context, sets the list up and listens for the death.
  void StartBoss(Context&& context) {
    this->StartBehaviour(std::move(context));
    auto& list = this->behaviour->list;
    list.PushBack(std::make_unique<Win>(&list, &this->behaviour->context));
    list.PushBack(std::make_unique<Frozen>(&list, &this->behaviour->context));
    diedConnection =
        this->gameObject->GetEventQueue().Connect(this, &BossBehaviourComponent::HandleEntityDied);
  }

 private:
  bool updating = false;
  eventsystem::ScopedConnection diedConnection;
};

}  // namespace vantorq::enemy
