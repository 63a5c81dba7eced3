#pragma once
// Events of the weapon holders, posted on the holder's own queue.

#include <vector>

#include "eventsystem/eventqueue.h"

namespace vantorq {

class GameObject;

// One shot of the holder's current weapon and the objects it spawned; item
// effects hear it to add to the shot. Extra shots fired by such effects are
// not announced.
struct WeaponTriggerRelease : eventsystem::Event<WeaponTriggerRelease> {
  std::vector<GameObject*> spawned;
};

// Releases every weapon of a multi-weapon holder.
struct ReleaseMultiWeaponTriggers : eventsystem::Event<ReleaseMultiWeaponTriggers> {};

}  // namespace vantorq
