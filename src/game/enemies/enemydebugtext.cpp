/*
 * Appends the action lists of an object's enemy behaviours to its debug text. AppendActionLists
 * tries one behaviour type after another, and a type the object does not have adds nothing, so the
 * caller needs no knowledge of the enemy's kind.
 */
#include "game/enemies/enemydebugtext.h"

#include <fmt/format.h>

#include "game/enemies/brawler/brawlerbehaviourcomponent.h"
#include "game/enemies/guardian/guardianbehaviourcomponent.h"
#include "game/enemies/hades/hadesbehaviourcomponent.h"
#include "game/enemies/hercules/herculesbehaviourcomponent.h"
#include "game/enemies/league/leaguebehaviourcomponent.h"
#include "game/enemies/odin/odinbehaviourcomponent.h"
#include "game/enemies/quarrow/quarrowbehaviourcomponent.h"
#include "game/enemies/voiceboss/voicebehaviourcomponent.h"
#include "game/gameobject/gameobject.h"

namespace vantorq::enemy {

namespace {

// One line per action of the first behaviour of this type on the object.
template <typename Behaviour>
void AppendActionList(const GameObject& object, std::string& text) {
  auto* behaviour = object.GetComponent<Behaviour>();
  if (behaviour == nullptr) return;
  for (const auto& action : behaviour->GetActionList().GetActions()) {
    // Lanes are bit masks printed with at least eight binary digits: 1 becomes 00000001 and 255
    // becomes 11111111. Both endings carry the line break, so each action closes its own line.
    text += fmt::format("Action: {}, Lanes:{:08b}, BlockedBy:{:08b} {}", action->GetActionName(),
                        action->GetLanes(), action->GetBlockingLanes(),
                        action->IsBlocked() ? "(blocked)\n" : "\n");
  }
}

}  // namespace

// Text is only appended, so what the caller has already written stays in front.
void AppendActionLists(const GameObject& object, std::string& text) {
  AppendActionList<OdinBehaviourComponent>(object, text);
  AppendActionList<HerculesBehaviourComponent>(object, text);
  AppendActionList<GuardianBehaviourComponent>(object, text);
  AppendActionList<HadesBehaviourComponent>(object, text);
  AppendActionList<BrawlerBehaviourComponent>(object, text);
  AppendActionList<QuarrowBehaviourComponent>(object, text);
  AppendActionList<LeagueBehaviourComponent>(object, text);
  AppendActionList<VoiceBehaviourComponent>(object, text);
}

}  // namespace vantorq::enemy
