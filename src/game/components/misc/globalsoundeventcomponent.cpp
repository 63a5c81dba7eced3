/*
 * Translates configured names into sound engine IDs and queues one global event for each entry.
 * All of it happens in the constructor, so the component needs neither an update nor a connection.
 */
#include "game/components/misc/globalsoundeventcomponent.h"

#include <map>
#include <string>

#include "eventsystem/eventqueue.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/soundevents.h"
#include "sound/engine/soundengine.h"

namespace vantorq {

namespace {
using soundengine::GetIDFromString;
}  // namespace

GlobalSoundEventComponent::GlobalSoundEventComponent(const ComponentCreationData& data)
    : GameComponent<GlobalSoundEventComponent>(data) {
  const auto callEvent = PropertyGet::as<std::string>(data, "callEvent");
  const auto callTrigger = PropertyGet::as<std::string>(data, "callTrigger");
  const auto switches = PropertyGet::as<std::map<std::string, std::string>>(data, "setSwitches");
  const auto states = PropertyGet::as<std::map<std::string, std::string>>(data, "setStates");
  const auto rtpcs = PropertyGet::as<std::map<std::string, float>>(data, "setRtpcs");

  // An empty name means not configured and is skipped, since an ID would otherwise be formed from
  // the empty string.
  if (!callEvent.empty()) eventsystem::QueueGlobalEvent(WWisePlayEvent(GetIDFromString(callEvent)));
  if (!callTrigger.empty()) {
    eventsystem::QueueGlobalEvent(WWisePlayTrigger(GetIDFromString(callTrigger)));
  }
  // Group and value are both names here, so both are converted. An empty map queues nothing.
  for (const auto& [group, value] : switches) {
    eventsystem::QueueGlobalEvent(WWiseSetSwitch(GetIDFromString(group), GetIDFromString(value)));
  }
  for (const auto& [group, value] : states) {
    eventsystem::QueueGlobalEvent(WWiseSetState(GetIDFromString(group), GetIDFromString(value)));
  }
  // Only the parameter's name becomes an ID; the value goes out as the configured number.
  for (const auto& [parameter, value] : rtpcs) {
    eventsystem::QueueGlobalEvent(WWiseSetRTPC(GetIDFromString(parameter), value));
  }
}

}  // namespace vantorq
