#pragma once
// The effect classes of the game, registered by their registry names.

#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"

namespace vantorq::effectsystem {

void RegisterGameEffects(EffectFactory& factory);

}  // namespace vantorq::effectsystem
