/*
 * Releases the player's held actions by posting a disable that forgets them; the enable must
 * follow, or controls stay off.
 */
#include "game/events/userinputevents.h"

#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"

namespace vantorq {

void LetGoOfHeldPlayerInputs() {
  if (GameObject* player = GlobalObjectRegistry::Get().player.Get()) {
    player->PostEvent(EnableUserControls(false, true));
    player->PostEvent(EnableUserControls(true, false));
  }
}

}  // namespace vantorq
