#include "game/components/system/globalhealthbarhandlercomponent.h"

#include <algorithm>

#include "common/log/log.h"
#include "game/events/guievents.h"
#include "game/events/soundevents.h"
#include "sound/engine/soundengine.h"

namespace vantorq {

GlobalHealthbarHandlerComponent::GlobalHealthbarHandlerComponent(const ComponentCreationData& data)
    : GameComponent<GlobalHealthbarHandlerComponent>(data) {
  connections.push_back(eventsystem::GlobalEventQueue::Connect(
      this, &GlobalHealthbarHandlerComponent::HandleEntityShow));
  connections.push_back(eventsystem::GlobalEventQueue::Connect(
      this, &GlobalHealthbarHandlerComponent::HandleEntityHpChange));
}

bool GlobalHealthbarHandlerComponent::IsShown(const std::string& uuid) const {
  return std::find(shown.begin(), shown.end(), uuid) != shown.end();
}

void GlobalHealthbarHandlerComponent::HandleEntityShow(const HealthbarEntityShow& event) {
  if (event.show) {
    Show(event);
  } else {
    Hide(event.uuid);
  }
}

void GlobalHealthbarHandlerComponent::Show(const HealthbarEntityShow& event) {
  // An entry that only hit-point reports made was never shown: it is taken
  // over, or a bar that left the active area while hit would not come back.
  if (IsShown(event.uuid)) {
    VANTORQ_LOG_WARN("duplicate healthbar uuid");
    return;
  }
  Bar& bar = bars[event.uuid];
  bar = Bar{};
  bar.uuid = event.uuid;
  bar.bossId = event.bossId;
  bar.hitpoints = event.hitpoints;
  bar.maxHitpoints = event.maxHitpoints;
  bar.effectIds = event.effects;
  bar.soundState = event.biotopeModifier;
  shown.push_back(event.uuid);

  GuiBossHpChange hp;
  hp.uuid = bar.uuid;
  hp.maxHitpoints = bar.maxHitpoints;
  hp.hitpoints = bar.hitpoints;
  eventsystem::QueueGlobalEvent(hp);
  GuiBossShow show;
  show.uuid = bar.uuid;
  show.bossId = bar.bossId;
  show.effectIds = bar.effectIds;
  show.show = true;
  eventsystem::QueueGlobalEvent(show);
  if (!bar.soundState.empty()) {
    eventsystem::QueueGlobalEvent(
        WWiseSetState(kSoundStateGroup, soundengine::GetIDFromString(bar.soundState)));
  }
}

void GlobalHealthbarHandlerComponent::Hide(const std::string& uuid) {
  const auto entry = bars.find(uuid);
  if (entry == bars.end()) return;
  const auto place = std::find(shown.begin(), shown.end(), uuid);
  if (place == shown.end()) {
    // Never shown: nothing on the HUD or in the music to undo.
    bars.erase(entry);
    return;
  }
  // Hiding the oldest bar goes back to the default music; hiding the newest
  // goes back to the newest earlier bar with music of its own; one in between
  // leaves the music alone.
  if (place == shown.begin()) {
    eventsystem::QueueGlobalEvent(WWiseSetState(kSoundStateGroup, kDefaultSoundState));
  } else if (place + 1 == shown.end()) {
    std::uint32_t state = kDefaultSoundState;
    for (auto earlier = std::make_reverse_iterator(place); earlier != shown.rend(); ++earlier) {
      const Bar& bar = bars.at(*earlier);
      if (!bar.soundState.empty()) {
        state = soundengine::GetIDFromString(bar.soundState);
        break;
      }
    }
    eventsystem::QueueGlobalEvent(WWiseSetState(kSoundStateGroup, state));
  }
  shown.erase(place);
  bars.erase(entry);

  GuiBossShow hide;
  hide.uuid = uuid;
  hide.show = false;
  eventsystem::QueueGlobalEvent(hide);
}

void GlobalHealthbarHandlerComponent::HandleEntityHpChange(const HealthbarEntityHpChange& event) {
  Bar& bar = bars[event.uuid];
  bar.uuid = event.uuid;
  bar.hitpoints = event.hitpoints;
  bar.maxHitpoints = event.maxHitpoints;
  bar.changed = true;
}

void GlobalHealthbarHandlerComponent::Update(float dt) {
  clock += dt;
  for (auto& [uuid, bar] : bars) {
    if (!bar.changed || !(clock - bar.lastUpdate > kHpUpdateInterval)) continue;
    GuiBossHpChange hp;
    hp.uuid = uuid;
    hp.maxHitpoints = bar.maxHitpoints;
    hp.hitpoints = bar.hitpoints;
    eventsystem::QueueGlobalEvent(hp);
    bar.changed = false;
    bar.lastUpdate = clock;
  }
}

}  // namespace vantorq
