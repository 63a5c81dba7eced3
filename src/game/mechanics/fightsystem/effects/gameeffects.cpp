/*
 * Binds effect classes to the texts by which the factory builds them. It holds no state of its
 * own: one call fills the factory passed in, and an effect can be requested under one of these
 * texts only after that call has run.
 */
#include "game/mechanics/fightsystem/effects/gameeffects.h"

#include "game/mechanics/fightsystem/effects/applyeffects.h"
#include "game/mechanics/fightsystem/effects/coineffects.h"
#include "game/mechanics/fightsystem/effects/comboeffects.h"
#include "game/mechanics/fightsystem/effects/damageeffects.h"
#include "game/mechanics/fightsystem/effects/goldencloverdice.h"
#include "game/mechanics/fightsystem/effects/hydraulicpipe.h"
#include "game/mechanics/fightsystem/effects/itemeffects.h"
#include "game/mechanics/fightsystem/effects/judgmentday.h"
#include "game/mechanics/fightsystem/effects/killeffects.h"
#include "game/mechanics/fightsystem/effects/membershipcard.h"
#include "game/mechanics/fightsystem/effects/statmodifiers.h"
#include "game/mechanics/fightsystem/effects/statuseffects.h"

namespace vantorq::effectsystem {

// Each text here equals the class identifier, but nothing ties the two together: renaming a class
// leaves its text as it was, and changing a text changes what a request has to ask for.
void RegisterGameEffects(EffectFactory& factory) {
  factory.Register<EntityStun>("EntityStun");
  factory.Register<MovementSlow>("MovementSlow");
  // StatModifiers and StatProgress return this same text from GetName, which
  // EffectContainer::HasEffect compares for held effects. That text is written separately in the
  // class, so both places have to change together.
  factory.Register<StatModifiers>("StatModifiers");
  factory.Register<StatProgress>("StatProgress");
  factory.Register<ScrapyardPiggyBank>("ScrapyardPiggyBank");
  factory.Register<JudgmentDay>("JudgmentDay");
  factory.Register<SkullAndBonesMembershipCard>("SkullAndBonesMembershipCard");
  factory.Register<GoldenCloverDice>("GoldenCloverDice");
  factory.Register<HydraulicPipe>("HydraulicPipe");
  factory.Register<CapitalistGun>("CapitalistGun");
  factory.Register<ComboEffect>("ComboEffect");
  factory.Register<FatLady>("FatLady");
  factory.Register<GoldenPocketWatch>("GoldenPocketWatch");
  factory.Register<DoomWatch>("DoomWatch");
  factory.Register<GentlemensCane>("GentlemensCane");
  factory.Register<IceCreamGun>("IceCreamGun");
  factory.Register<LaserMonocle>("LaserMonocle");
  factory.Register<Incinerator>("Incinerator");
  factory.Register<InvertedMagnet>("InvertedMagnet");
  factory.Register<OldMoney>("OldMoney");
  factory.Register<GoldenMarble>("GoldenMarble");
  factory.Register<MoustacheExtension>("MoustacheExtension");
  factory.Register<ScrapDigger>("ScrapDigger");
  factory.Register<ScavengerTool>("ScavengerTool");
  factory.Register<OsterveldRifle>("OsterveldRifle");
  factory.Register<ScrapCloverPin>("ScrapCloverPin");
  factory.Register<ToxicTobacco>("ToxicTobacco");
}

}  // namespace vantorq::effectsystem
