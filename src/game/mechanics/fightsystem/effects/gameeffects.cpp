#include "game/mechanics/fightsystem/effects/gameeffects.h"

#include "game/mechanics/fightsystem/effects/goldencloverdice.h"
#include "game/mechanics/fightsystem/effects/hydraulicpipe.h"
#include "game/mechanics/fightsystem/effects/itemeffects.h"
#include "game/mechanics/fightsystem/effects/judgmentday.h"
#include "game/mechanics/fightsystem/effects/membershipcard.h"
#include "game/mechanics/fightsystem/effects/statmodifiers.h"
#include "game/mechanics/fightsystem/effects/statuseffects.h"

namespace vantorq::effectsystem {

void RegisterGameEffects(EffectFactory& factory) {
  factory.Register<EntityStun>("EntityStun");
  factory.Register<MovementSlow>("MovementSlow");
  factory.Register<StatModifiers>("StatModifiers");
  factory.Register<StatProgress>("StatProgress");
  factory.Register<ScrapyardPiggyBank>("ScrapyardPiggyBank");
  factory.Register<JudgmentDay>("JudgmentDay");
  factory.Register<SkullAndBonesMembershipCard>("SkullAndBonesMembershipCard");
  factory.Register<GoldenCloverDice>("GoldenCloverDice");
  factory.Register<HydraulicPipe>("HydraulicPipe");
}

}  // namespace vantorq::effectsystem
