/*
 * All the work happens once, in the constructor: it walks the skeleton's slots, collects the
 * skin's attachment names for each and sets one picked with the calling thread's random engine,
 * independently for each slot.
 */
#include "game/components/functions/spinerandomizercomponent.h"

#include <string>
#include <vector>

#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/gameobject/requirecomponent.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "util/random/easyrandom.h"

namespace vantorq {

SpineRandomizerComponent::SpineRandomizerComponent(const ComponentCreationData& data)
    : GameComponent<SpineRandomizerComponent>(data) {
  auto* graphics = RequireComponent<SpineGraphicsComponent>(
      data.gameObject, "vantorq::SpineRandomizerComponent::SpineRandomizerComponent",
      "SpineGraphicsComponent");
  spine::Skeleton& skeleton = *graphics->GetAnimationInstance().skeleton;
  if (skeleton.skin == nullptr) return;
  const auto& attachments = skeleton.skin->attachments;
  random::Engine& engine = random::GetThreadEngine();
  for (const spine::SlotData& slotData : skeleton.data.slots) {
    const spine::Slot* slot = skeleton.FindSlot(slotData.name);
    if (slot == nullptr) continue;
    const int index = slot->data->index;
    std::vector<const std::string*> names;
    // Keys are ordered by slot index and then name, so the empty name finds the first entry of
    // this slot. For index 1 among (0, a), (1, b), (1, c), (2, d), the loop collects b and c.
    for (auto it = attachments.lower_bound({index, std::string()});
         it != attachments.end() && it->first.first == index; ++it) {
      names.push_back(&it->first.second);
    }
    // A slot the skin has nothing for keeps its attachment; without this exit, size() - 1 would
    // wrap around to a huge bound.
    if (names.empty()) continue;
    const std::size_t pick = random::Range<std::size_t>(0, names.size() - 1)(engine);
    skeleton.SetAttachment(slotData.name, *names[pick]);
  }
}

}  // namespace vantorq
