/*
 * Turns add and reset requests for named effects into changes of one entity's effect list and of
 * stats that belong to its sibling components. The constructor borrows pointers to those stats,
 * applies the initial effects and only then connects to the event queue. An add first stacks or
 * builds one effect in AddEffect_; the loop in AddEffect then follows the merge recipes from that
 * name onward. heldItemNames gets an entry per pickup and is what the recipes are checked against,
 * while effects holds the objects that run.
 */
#include "game/components/fight/effectsystemcomponent.h"

#include <algorithm>
#include <deque>
#include <set>
#include <sstream>

#include "common/log/log.h"
#include "game/components/fight/damagerouter.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/requirecomponent.h"
#include "game/mechanics/actor/basemovementcomponent.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"

namespace vantorq {

namespace {
constexpr const char* kSelf = "vantorq::EffectSystemComponent::EffectSystemComponent";
}  // namespace

EffectSystemComponent::EffectSystemComponent(const ComponentCreationData& data)
    : GameComponent<EffectSystemComponent>(data), isActor(PropertyGet::as<bool>(data, "isActor")) {
  // The property's name is spelled so in the entity files.
  const auto initial = PropertyGet::as<std::vector<std::string>>(data, "initalEffects");
  auto* movement =
      RequireComponent<BaseMovementComponent>(gameObject, kSelf, "BaseMovementComponent");
  auto* stats = RequireComponent<EntityStatsComponent>(gameObject, kSelf, "EntityStatsComponent");
  auto* router =
      RequireComponent<DamageRouterComponent>(gameObject, kSelf, "DamageRouterComponent");
  // Effects are built with this component as their context and reach the stats through its
  // getters, so these pointers must be set before the first AddEffect below.
  movementModifiers = &movement->GetMovementStats();
  attackSpeedModifiers = &stats->commonStats;
  defenseStats = &stats->defenseStats;
  attackStats = &router->attackStats;
  for (const std::string& name : initial) AddEffect(name, false, nullptr);
  auto& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &EffectSystemComponent::OnAddEffect));
  connections.push_back(queue.Connect(this, &EffectSystemComponent::OnAddEffectDetail));
  connections.push_back(queue.Connect(this, &EffectSystemComponent::OnResetEffect));
}

EffectSystemComponent::~EffectSystemComponent() {
  // The effects drop their modifiers on the sibling hosts, which still exist.
  effects.Clear();
}

void EffectSystemComponent::Update(float dt) { effects.Update(dt); }

void EffectSystemComponent::AddEffect_(const std::string& name, bool showTooltip,
                                       const EffectOverwriteData* overwrite) {
  heldItemNames.push_back(name);
  effectsystem::EffectBase* effect = effects.FindEffect(name);
  if (effect != nullptr) {
    ++effect->stacks;
    effect->SetStacks(effect->stacks);
  } else {
    auto built = effectsystem::EffectFactory::Instance().BuildEffect(name, *this, overwrite);
    if (!built) return;
    effect = built.get();
    effects.AddEffect(std::move(built));
    // It may have left again inside its own OnAdd.
    effect = effects.FindEffect(name);
    // The pointer taken before the move may dangle by now, so only the result of the fresh lookup
    // is used below.
    if (effect == nullptr) return;
  }
  if (!isActor || (effect->flags & effectsystem::EffectFlag::HiddenFromHud) != 0) return;
  GuiUpdateItem update;
  update.itemId = effect->name;
  // A negative count would wrap in the unsigned field, -1 becoming 4294967295.
  update.count = static_cast<std::uint32_t>(std::max(effect->stacks, 0));
  eventsystem::QueueGlobalEvent(update);
  if (!showTooltip) return;
  if (const auto* definition = effectsystem::EffectFactory::Instance().FindDefinition(name)) {
    const auto it = definition->properties.find("pickupTooltip");
    if (it != definition->properties.end()) {
      GuiShowTooltip tooltip;
      tooltip.tooltipId = it->second;
      eventsystem::QueueGlobalEvent(tooltip);
    }
  }
}

void EffectSystemComponent::AddEffect(const std::string& name, bool showTooltip,
                                      const EffectOverwriteData* overwrite) {
  AddEffect_(name, showTooltip, overwrite);
  // A recipe that leads back to a name merged in this call would go round for
  // ever; such data is reported and the chain stops there.
  std::vector<std::string> chain{name};
  std::set<std::string> visited{name};
  std::deque<std::string> work{name};
  while (!work.empty()) {
    const std::string current = work.front();
    work.pop_front();
    // Each pass takes one name and adds at most one, so the loop walks a chain: if a yields b and
    // b yields c, work holds a, then b, then c.
    const auto result = effectsystem::EffectMerger::CheckForMerge(heldItemNames, current);
    if (!result.merged) continue;
    // With a yielding b and b yielding a, the second result is refused here: the log shows 'a' ->
    // 'b' -> 'a', and that merge neither adds its target nor uses up its ingredients.
    if (!visited.insert(result.target).second) {
      std::ostringstream names;
      for (const std::string& step : chain) names << "'" << step << "' -> ";
      names << "'" << result.target << "'";
      VANTORQ_LOG_ERROR("effect merge recipes form a cycle: " << names.str()
                                                              << ", merging stopped");
      break;
    }
    chain.push_back(result.target);
    work.push_back(result.target);
    AddEffect_(result.target, showTooltip, overwrite);
    for (const std::string& required : *result.requirements) {
      // One entry goes per listed requirement, so a recipe that names an item twice uses up two
      // pickups.
      const auto it = std::find(heldItemNames.begin(), heldItemNames.end(), required);
      if (it != heldItemNames.end()) heldItemNames.erase(it);
    }
  }
}

std::vector<EffectQuery::Info> EffectSystemComponent::QueryEffects() const {
  std::vector<EffectQuery::Info> infos;
  for (const auto& effect : effects.Held()) {
    EffectQuery::Info info;
    info.name = effect->name;
    info.stacks = effect->stacks;
    effect->BuildParams(info);
    infos.push_back(std::move(info));
  }
  return infos;
}

void EffectSystemComponent::ResetEffects_(const std::string& name, bool resetStacks) {
  effects.ForEachNamed(name, [resetStacks](effectsystem::EffectBase& effect) {
    effect.Reset();
    if (resetStacks) {
      // Stacks fall to 1, not 0, because the effect stays held: five stacks become one.
      effect.stacks = 1;
      effect.SetStacks(1);
    }
  });
}

// A refresh of a held effect only restarts it: no new stack, no entry in heldItemNames, no merge,
// and the overwrite is not used. Without the refresh flag, or when the effect is not held yet, the
// event counts as a pickup with tooltip.
template <class E>
void EffectSystemComponent::HandleAdd_(const E& event, const EffectOverwriteData* overwrite) {
  if (!event.refresh || effects.FindEffect(event.name) == nullptr) {
    AddEffect(event.name, true, overwrite);
  } else {
    ResetEffects_(event.name, event.resetStacks);
  }
}

void EffectSystemComponent::OnAddEffect(const AddEffectEvent& event) { HandleAdd_(event, nullptr); }

void EffectSystemComponent::OnAddEffectDetail(const AddEffectDetailEvent& event) {
  HandleAdd_(event, &event.overwrite);
}

void EffectSystemComponent::OnResetEffect(const ResetEffectEvent& event) {
  ResetEffects_(event.name, event.resetStacks);
}

}  // namespace vantorq
