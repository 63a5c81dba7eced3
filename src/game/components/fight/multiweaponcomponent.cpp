/*
 * Builds the child weapon holders in the constructor and from then on only works their triggers. A
 * timeline event is filtered by type and name, its text is cut into bone names, and each name is
 * looked up in componentsByBone to pull or release that child. The map keeps plain pointers, so
 * the children must stay in the holder's container as long as this component handles events.
 */
#include "game/components/fight/multiweaponcomponent.h"

#include <memory>
#include <utility>

#include "common/log/log.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/spineevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobject.h"

namespace vantorq {

namespace {
const std::string kChildComponentName = "@SpineWeaponComponent";
const std::string kAttackStart = "attack_start";
const std::string kAttackStop = "attack_stop";
}  // namespace

MultiWeaponComponent::MultiWeaponComponent(const ComponentCreationData& data)
    : GameComponent<MultiWeaponComponent>(data) {
  weaponsByBone = PropertyGet::as<std::map<std::string, std::string>>(data, "weapons");
  for (const auto& [bone, definition] : weaponsByBone) {
    CreateWeaponComponent_(data, bone, definition);
  }
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &MultiWeaponComponent::HandleSpineAnimationEvent));
  connections.push_back(queue.Connect(this, &MultiWeaponComponent::HandleReleaseTriggers));
}

MultiWeaponComponent::~MultiWeaponComponent() = default;

void MultiWeaponComponent::CreateWeaponComponent_(const ComponentCreationData& holder,
                                                  const std::string& bone,
                                                  const std::string& definition) {
  // These are the nine properties that the constructor of SpineWeaponComponent reads, with the
  // keys spelled as it reads them. The empty ejection port means no shells, and isActor "false"
  // keeps the child from announcing weapons and ammunition.
  const PropertyMap properties = {
      {"muzzleBone", bone},        {"initWeapon", definition},      {"initAmmo", "-1"},
      {"isActor", "false"},        {"ejectionPortBone", ""},        {"emmitOverlayText", "false"},
      {"overlayTextTheme", "bot"}, {"overlayTextOffset", "(0, 0)"}, {"ammoWeights", "{}"},
  };
  ComponentCreationData data = holder;
  // The map is a local, so the child has to read its properties while it is being constructed and
  // must not keep this pointer.
  data.properties = &properties;
  data.componentName = &kChildComponentName;
  std::unique_ptr<ComponentBase> child = ComponentFactory::CreateComponent_(data);
  componentsByBone[bone] = static_cast<SpineWeaponComponent*>(child.get());
  gameObject->AddComponent(std::move(child));
}

void MultiWeaponComponent::HandleSpineAnimationEvent(const SpineTimelineEvent& event) {
  if (event.type != spine::EventType::kEvent || event.event == nullptr ||
      event.event->data == nullptr) {
    return;
  }
  const std::string& name = event.event->data->name;
  const bool start = name == kAttackStart;
  if (!start && name != kAttackStop) return;
  const std::string& text = event.event->stringValue;
  if (text.empty()) {
    VANTORQ_LOG_WARN("missing weapon bone for event '" << name << "'");
    return;
  }
  // Every ',' and ' ' separates on its own: ", " leaves an empty piece.
  pieces.clear();
  std::string::size_type from = 0;
  while (true) {
    const std::string::size_type at = text.find_first_of(", ", from);
    // "gun_l, gun_r" gives "gun_l" (0 to 4), an empty piece between ',' and ' ', and "gun_r". For
    // the last piece at is npos, and substr cuts the oversized length to the end of the text.
    pieces.push_back(text.substr(from, at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  for (const std::string& piece : pieces) {
    // An unknown bone costs only its own piece; the other bones named in the text still react.
    const auto child = componentsByBone.find(piece);
    if (child == componentsByBone.end()) {
      VANTORQ_LOG_WARN("invalid weapon '" << text << "' for event '" << name << "'");
    } else if (start) {
      child->second->PullTrigger();
    } else {
      child->second->ReleaseTrigger();
    }
  }
}

void MultiWeaponComponent::HandleReleaseTriggers(const ReleaseMultiWeaponTriggers& /*event*/) {
  for (const auto& [bone, child] : componentsByBone) child->ReleaseTrigger();
}

}  // namespace vantorq
