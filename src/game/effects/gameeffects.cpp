/*
 * Ties the concrete effect classes to the string keys under which an EffectFactory knows them. It
 * is the one place here that needs all the effect headers, since Register takes each class as a
 * template argument.
 */
#include "game/effects/gameeffects.h"

#include "game/effects/applyeffects.h"
#include "game/effects/coineffects.h"
#include "game/effects/comboeffects.h"
#include "game/effects/damageeffects.h"
#include "game/effects/goldencloverdice.h"
#include "game/effects/hydraulicpipe.h"
#include "game/effects/itemeffects.h"
#include "game/effects/judgmentday.h"
#include "game/effects/killeffects.h"
#include "game/effects/membershipcard.h"
#include "game/effects/statmodifiers.h"
#include "game/effects/statuseffects.h"

namespace vantorq::effectsystem {

// The key and the template argument are independent, so the compiler does not notice a key paired
// with the wrong class. Keep the key equal to the class's GetName() text, as it is for
// HydraulicPipe and GoldenCloverDice. A new effect needs its header included above and its own
// line here.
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
