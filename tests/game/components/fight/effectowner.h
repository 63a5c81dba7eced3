/*
 * Puts one game object with an effect system on the headless core and collects what that system
 * announces. EffectOwner prepares the shared effect factory and probe log, and its MakeOwner
 * spawns the object, connects a Recorder and attaches the effect system last, so that
 * announcements made while it is attached are recorded too. Object events reach the Recorder as
 * they are posted, while HUD events wait in the global queue until Hud dispatches them. ItemOwner
 * builds on this with entity definitions and a record of created objects.
 */
#pragma once
// An entity with the effect system and its three siblings on the headless
// game, with the effect classes and the probe registered, and what its owner
// tells the HUD and its own object.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fightfixtures.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/effects/gameeffects.h"
#include "game/effects/statuseffects.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/pickupevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/actor/basemovementcomponent.h"
#include "graphics/scenegraph/transform.h"
#include "probeeffect.h"
#include "testcore.h"

namespace vantorq::test {

using Log = std::vector<std::string>;

// Adds nothing to the base class; it supplies the movement sibling that the effect system requests
// when it is constructed.
class TestMover : public BaseMovementComponent,
                  private ClassIdOverwriteBase<TestMover, BaseMovementComponent> {
 public:
  explicit TestMover(const ComponentCreationData& data)
      : BaseMovementComponent(data), ClassIdOverwriteBase<TestMover, BaseMovementComponent>(this) {}
};

// What the owner tells the HUD and its own object.
struct Recorder {
  // The connections are bound to this address, so a Recorder must stay where it was built;
  // EffectOwner therefore holds it through a unique_ptr.
  explicit Recorder(GameObject* object) {
    global.push_back(eventsystem::GlobalEventQueue::Connect(this, &Recorder::OnItem));
    global.push_back(eventsystem::GlobalEventQueue::Connect(this, &Recorder::OnTooltip));
    auto& queue = object->GetEventQueue();
    local.push_back(queue.Connect(this, &Recorder::OnStun));
    local.push_back(queue.Connect(this, &Recorder::OnStopStun));
    local.push_back(queue.Connect(this, &Recorder::OnStats));
  }
  // Items and tooltips share one log, so a test also checks their order: a first pickup of A with
  // a tooltip reads "A=1", "tip tip.a".
  void OnItem(const GuiUpdateItem& e) { hud.push_back(e.itemId + "=" + std::to_string(e.count)); }
  void OnTooltip(const GuiShowTooltip& e) { hud.push_back("tip " + e.tooltipId); }
  void OnStun(const StunEntityEvent&) { object.push_back("stun"); }
  void OnStopStun(const StopEntityStunEvent&) { object.push_back("stop"); }
  // Keeps the speed as it was announced, so a test can tell a change that was sent at once from
  // one that appears only when the stats are read.
  void OnStats(const StatsChangedEvent& e) {
    if (e.statsKind == statsystem::StatsKind::Movement) {
      speeds.push_back(e.As<statsystem::CommonMovementStats>().speedModifier);
    }
  }
  Log hud;
  Log object;
  std::vector<float> speeds;
  std::vector<eventsystem::ScopedConnection> global;
  std::vector<eventsystem::ScopedConnection> local;
};

class EffectOwner : public ::testing::Test {
 protected:
  // The factory and the probe log outlive a single test, so both are emptied here; the reset has
  // to come before the registrations, or it would drop them.
  EffectOwner() {
    core.Workdir().WriteFile(
        "assets/config/effects.toml",
        test::ReadWholeFile(test::SourceDir() /
                            "tests/game/mechanics/fightsystem/effectsystem/effects.toml"));
    auto& factory = effectsystem::EffectFactory::Instance();
    factory.ResetForTests();
    effectsystem::RegisterGameEffects(factory);
    test::RegisterProbe();
    test::ProbeLog().clear();
  }
  // Runs before the members are destroyed, so the core and its objects still exist during the
  // reset.
  ~EffectOwner() override { effectsystem::EffectFactory::Instance().ResetForTests(); }

  // An entity with the three siblings and then the effect system; with
  // `withBody` it stands on an actor body (64 x 64, origin lower left) at `at`.
  // `front` components come first (a skeleton, a weapon holder).
  EffectSystemComponent* MakeOwner(bool isActor, const std::string& initial = "<>",
                                   bool withMover = true, bool withBody = false,
                                   glm::vec2 at = {0.0f, 0.0f},
                                   std::vector<ComponentSpec> front = {}) {
    core.DispatchGlobalEvents();  // nothing left over from an earlier owner
    std::vector<ComponentSpec> components = std::move(front);
    if (withBody) {
      components.push_back({"@PhysicsBodyComponent", fixtures::ActorBody()});
      components.push_back({"@PhysicsContactHandler", {}});
    }
    components.push_back({"@DamageRouterComponent", test::fight::RouterProperties()});
    components.push_back(
        {"@EntityStatsComponent", test::fight::StatsProperties("100", "100", false, false)});
    object = core.Spawn("owner", components, at);
    // Must come before the effect system is added: initial effects already tell the HUD about
    // themselves. Replacing the recorder also drops the logs of the previous owner.
    recorder = std::make_unique<Recorder>(object);
    ComponentCreationData data = object->MakeComponentCreationData();
    // Without a mover the pointer keeps its earlier value, null on the first call, so Speed must
    // not be used then.
    if (withMover) mover = object->AddComponent<TestMover>(data);
    // Kept in a member because the creation data holds just a pointer to it; the next MakeOwner
    // call overwrites the contents.
    properties = {{"isActor", isActor ? "true" : "false"}, {"initalEffects", initial}};
    data.properties = &properties;
    return object->AddComponent<EffectSystemComponent>(data);
  }
  // Gives one entry per held effect, name and stack count joined by an x, in the order the system
  // holds them: two pickups of A read "Ax2".
  Log Held(const EffectSystemComponent& owner) const {
    Log names;
    for (const auto& effect : owner.effects.Held()) {
      names.push_back(effect->name + "x" + std::to_string(effect->stacks));
    }
    return names;
  }
  // Empties the log after copying it, so a second call returns just what was announced since the
  // first.
  Log Hud() {
    core.DispatchGlobalEvents();
    Log hud = recorder->hud;
    recorder->hud.clear();
    return hud;
  }
  float Speed() { return mover->GetMovementStats().Get().speedModifier; }

  test::TestCore core;
  GameObject* object = nullptr;
  TestMover* mover = nullptr;
  PropertyMap properties;
  std::unique_ptr<Recorder> recorder;
};

// An object an item spawned, where it was created.
struct Spawned {
  std::string type;
  glm::vec2 at;  // world position when created
  // Not owned, and not cleared when the object is destroyed.
  GameObject* object;
};

// An effect owner whose items spawn objects of the given entity definitions;
// every object the factory makes is recorded.
class ItemOwner : public EffectOwner {
 protected:
  explicit ItemOwner(const char* entities) {
    core.LoadDefinitions(entities);
    // The entry is stored before OnSpawned runs, so an override already finds the new object in
    // the list.
    callback_ = core.GetEntityFactory().AddCreationCallback([this](GameObject* object) {
      spawned.push_back({object->GetType(), object->GetTransform()->GetWorldPosition(), object});
      OnSpawned(object);
    });
  }
  // The callback captures this, so it has to go before the list and, in the base class, the core
  // are destroyed.
  ~ItemOwner() override { core.GetEntityFactory().RemoveCreationCallback(callback_); }
  virtual void OnSpawned(GameObject* /*object*/) {}

  std::vector<Spawned> Of(const std::string& type) const {
    std::vector<Spawned> found;
    for (const Spawned& s : spawned) {
      if (s.type == type) found.push_back(s);
    }
    return found;
  }
  template <class T>
  T* Effect(EffectSystemComponent* owner, const std::string& name) {
    // Null if the held effect is of another class than T; a null from FindEffect stays null.
    return dynamic_cast<T*>(owner->effects.FindEffect(name));
  }
  // Looks at the first reported effect alone, and throws if there is none or it lacks the key.
  float Param(EffectSystemComponent* owner, const std::string& key) {
    return owner->QueryEffects().at(0).params.at(key);
  }
  statsystem::ModifiableStats<statsystem::AttackStats>& Attack() {
    return object->GetComponent<DamageRouterComponent>()->attackStats;
  }
  void SetDamageMultiplier(float multiplier) {
    // Starts from a copy of the base values, so the other attack stats keep theirs and modifiers
    // from effects are not folded into the base.
    statsystem::AttackStats stats = Attack().GetBase();
    stats.damageMultiplier = multiplier;
    Attack().SetBase(stats);
  }
  // Goes through the object's own queue like a real pickup; a negative amount stands for a
  // payment.
  void Coins(int amount, Currency currency = Currency::Coins) {
    MoneyPickupEvent money;
    money.amount = amount;
    money.currency = currency;
    object->PostEvent(money);
  }

  std::vector<Spawned> spawned;

 private:
  EntityFactory::CallbackId callback_ = 0;
};

}  // namespace vantorq::test
