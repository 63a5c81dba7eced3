#pragma once
// The hand-over between the two aiming components of the player's robot, both
// posted at once on the robot's own object: the gamepad takes the aim on any
// stick movement, the mouse takes it back on any button.

#include "eventsystem/eventqueue.h"

namespace vantorq {

struct DisableMouseAiming : eventsystem::Event<DisableMouseAiming> {};

struct DisableGamePadAiming : eventsystem::Event<DisableGamePadAiming> {};

}  // namespace vantorq
