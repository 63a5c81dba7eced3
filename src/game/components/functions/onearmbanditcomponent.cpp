/*
 * Runs a paid play as a chain of animations: a press charges the user and starts the use
 * animation, and the timeline events of the skeleton carry the play on from there. OnUseObject
 * raises the price and locks the machine through busy; OnTimelineEvent draws the result when the
 * use animation ends and unlocks the machine after the lose animation. Loot depends on the
 * skeleton's spawn event alone, not on the draw directly.
 */
#include "game/components/functions/onearmbanditcomponent.h"

#include <algorithm>

#include "game/components/functions/lootspawning.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/feedbackevents.h"
#include "game/events/physicsevents.h"
#include "game/events/pickupevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/requirecomponent.h"
#include "game/wallet/wallet.h"
#include "graphics/scenegraph/transform.h"
#include "util/random/easyrandom.h"

namespace vantorq {

OneArmBanditComponent::OneArmBanditComponent(const ComponentCreationData& data)
    : GameComponent<OneArmBanditComponent>(data),
      graphics(RequireComponent<SpineGraphicsComponent>(
          gameObject, "vantorq::OneArmBanditComponent::OneArmBanditComponent",
          "SpineGraphicsComponent")),
      tables(&GlobalSpawnTable::Instance()) {
  useAnimation = PropertyGet::as<std::string>(data, "useAnimation");
  winAnimation = PropertyGet::as<std::string>(data, "winAnimation");
  loseAnimation = PropertyGet::as<std::string>(data, "loseAnimation");
  idleAnimation = PropertyGet::as<std::string>(data, "idleAnimation");
  spawnEvent = PropertyGet::as<std::string>(data, "spawnEvent");
  spawnBone = PropertyGet::as<std::string>(data, "spawnBone");
  spawnTable = PropertyGet::as<std::string>(data, "spawnTable");
  chance = PropertyGet::as<float>(data, "chance");
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &OneArmBanditComponent::OnUseObject));
  connections.push_back(queue.Connect(this, &OneArmBanditComponent::OnTimelineEvent));
}

void OneArmBanditComponent::OnUseObject(const UseObjectEvent& event) {
  // Releases are ignored, as are presses during a play or after a win.
  if (!event.pressed || busy || !usable) return;
  // Checked before anything changes, so a refused press leaves price, animation and state as they
  // were.
  if (!Wallet::Get().Covers(Currency::Circuits, price)) {
    AddDamageOverlayText text;
    text.text = "not enough circuits";
    text.position = gameObject->GetTransform()->GetWorldPosition() + glm::vec2(0.0f, 170.0f);
    text.travel = {0.0f, 50.0f};
    text.color = {240.0f, 248.0f, 255.0f, 255.0f};
    text.fontSize = 16;
    text.duration = 2.0f;
    eventsystem::QueueGlobalEvent(text);
    return;
  }
  gameObject->PostEvent(SetObjectUsableState(false));
  gameObject->PostEvent(SetAnimationEvent(useAnimation, false));
  if (event.user != nullptr) {
    MoneyPickupEvent payment;
    // A charge is a pickup of a negative amount, so it takes the same path through wallet, money
    // display and text as a gain.
    payment.amount = -price;
    payment.currency = Currency::Circuits;
    payment.showPickupText = true;
    event.user->PostEvent(payment);
  }
  busy = true;
  const std::int32_t p = price;
  const std::int32_t q = previousPrice;
  // Both values start at 1, so the plays cost 1, 2, 3, 5, 8, 13, 21, 34, 55. After that 34 + 55 =
  // 89 is cut to 55 and the price stays there. The price is raised here, after the payment was
  // built from the old one.
  price = std::min(std::max(p + q, 1), kMaxPrice);
  previousPrice = std::min(std::max(p, 1), kMaxPrice);
}

void OneArmBanditComponent::OnTimelineEvent(const SpineTimelineEvent& event) {
  if (event.IsAnimationComplete(useAnimation)) {
    if (random::Chance(chance, random::GetThreadEngine())) {
      gameObject->PostEvent(SetAnimationEvent(winAnimation, false));
      // The busy flag is left set as well, since only the end of the lose animation clears it.
      usable = false;
    } else {
      gameObject->PostEvent(SetAnimationEvent(loseAnimation, false));
    }
  } else if (event.IsAnimationComplete(loseAnimation)) {
    gameObject->PostEvent(SetObjectUsableState(true));
    // The price is already the next one: after a first loss the name is the prefix followed by 2.
    gameObject->PostEvent(SetAnimationEvent(idleAnimation + std::to_string(price), true));
    busy = false;
    usable = true;
  } else if (event.type == spine::EventType::kEvent && event.event != nullptr &&
             event.event->data != nullptr && event.event->data->name == spawnEvent) {
    SpawnLoot_();
  }
}

void OneArmBanditComponent::SpawnLoot_() {
  const rendering::SpineAnimationBoneTransform bone =
      graphics->GetAnimationInstance().GetBoneTransform(spawnBone, false);
  LootPlacement placement;
  // The bone's place is used as an offset from the object's own position.
  placement.position = gameObject->GetTransform()->GetPosition() + glm::vec2(bone.x, bone.y);
  placement.angle = 0.0f;
  placement.layer = gameObject->GetDrawLayer();
  // An unknown table or an empty one spawns nothing, without a word.
  const SpawnTableItem item = RollSpawnTable(*tables, spawnTable);
  if (!item.present) return;
  SpawnItem(core, item, placement, [](GameObject* object) {
    random::Engine& engine = random::GetThreadEngine();
    ApplyPhysicsKickEvent kick;
    // A draw of 0.5 gives 1.1 in y and 0 in x; the subtraction centres the sideways kick on zero,
    // so loot scatters to both sides.
    kick.kick.y = random::UnitDraw(engine) * 2.2f;
    kick.kick.x = random::UnitDraw(engine) * 0.4f - 0.2f;
    object->PostEvent(kick);
  });
}

}  // namespace vantorq
