/*
 * Keeps two lists of effects and posts them as AddEffectEvent to whatever this object touches or
 * hits. Contact, polygon and ray events use the contact list, AttackingGameObject the damage list,
 * and all of them end in Apply. The lists start from the blueprint's names and can grow during
 * play through OnAddEffect.
 */
#include "game/components/fight/applyeffectcomponent.h"

#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"

namespace vantorq {

namespace {
std::vector<ApplyEffectComponent::Entry> ReadList(const ComponentCreationData& data,
                                                  const char* property) {
  std::vector<ApplyEffectComponent::Entry> list;
  for (std::string& name : PropertyGet::as<std::vector<std::string>>(data, property)) {
    // Effects from the blueprint ask for neither a refresh nor a stack reset; ones added later
    // bring their own flags.
    list.push_back({std::move(name), false, false});
  }
  return list;
}
}  // namespace

ApplyEffectComponent::ApplyEffectComponent(const ComponentCreationData& data)
    : GameComponent<ApplyEffectComponent>(data),
      contactList(ReadList(data, "applyOnContact")),
      damageList(ReadList(data, "applyOnDealDamage")) {
  auto& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &ApplyEffectComponent::OnBeginContact));
  connections.push_back(queue.Connect(this, &ApplyEffectComponent::OnPolygonContact));
  connections.push_back(queue.Connect(this, &ApplyEffectComponent::OnRayContact));
  connections.push_back(queue.Connect(this, &ApplyEffectComponent::OnAttacking));
  connections.push_back(queue.Connect(this, &ApplyEffectComponent::OnAddEffect));
}

void ApplyEffectComponent::OnBeginContact(const BeginContactEvent& event) {
  Apply(contactList, event.otherObject.Get());
}

void ApplyEffectComponent::OnPolygonContact(const PolygonContact& event) {
  Apply(contactList, event.object);
}

void ApplyEffectComponent::OnRayContact(const RayContact& event) {
  Apply(contactList, event.object);
}

void ApplyEffectComponent::OnAttacking(const AttackingGameObject& event) {
  // Damage components post this event before their attack request, so the effects are asked for
  // ahead of the damage.
  Apply(damageList, event.target);
}

void ApplyEffectComponent::OnAddEffect(const AddEffectToApplyEffectComponentEvent& event) {
  // 0 selects the contact list, 1 the damage list, and other values change nothing. Names are not
  // checked for duplicates, so one added twice is posted twice.
  if (event.selector == 0) {
    contactList.push_back({event.name, event.refresh, event.resetStacks});
  } else if (event.selector == 1) {
    damageList.push_back({event.name, event.refresh, event.resetStacks});
  }
}

void ApplyEffectComponent::Apply(const std::vector<Entry>& list, GameObject* target) {
  if (target == nullptr) return;
  // A copy and a watch: an added effect may add to this list (or destroy
  // this object with it) and may end the target while the walk goes on.
  const std::vector<Entry> entries = list;
  const SafeGameObjectPtr alive = WatchObject(target);
  // The walk uses only locals of a static method, so it can finish after its own object is gone.
  for (const Entry& entry : entries) {
    if (alive.Get() == nullptr) return;
    AddEffectEvent event;
    event.name = entry.name;
    event.refresh = entry.refresh;
    event.resetStacks = entry.resetStacks;
    event.count = 1;
    target->PostEvent(event);
  }
}

}  // namespace vantorq
