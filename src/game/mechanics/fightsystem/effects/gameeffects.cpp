#include "game/mechanics/fightsystem/effects/gameeffects.h"

#include "game/mechanics/fightsystem/effects/itemeffects.h"
#include "game/mechanics/fightsystem/effects/statmodifiers.h"
#include "game/mechanics/fightsystem/effects/statuseffects.h"

namespace vantorq::effectsystem {

void RegisterGameEffects(EffectFactory& factory) {
  factory.Register<EntityStun>("EntityStun");
  factory.Register<MovementSlow>("MovementSlow");
  factory.Register<StatModifiers>("StatModifiers");
  factory.Register<ScrapyardPiggyBank>("ScrapyardPiggyBank");
}

}  // namespace vantorq::effectsystem
