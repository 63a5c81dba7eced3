/*
 * Holds what main menus share: opening the credits or the options, asking the main loop to stop,
 * and exchanging the difficulty with the page. The current level lives in one configuration value,
 * which ApplyDifficultyMessage writes and QueueMainMenuInit reads back for the page.
 */
#include "gamestate/states/mainmenucommon.h"

#include <rapidjson/document.h>

#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "coreinterface/mainloopinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/events/guievents.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/jsondatahelper.h"
#include "gamestate/states/logosandcredits.h"
#include "gamestate/states/optionsviewaction.h"
#include "window/cursorlist.h"

namespace vantorq {

namespace {
using Id = GameStateActionId;
}  // namespace

// The flag is only ever set here, so the caller has to clear it when its menu shows again. Exit
// counts as handled but leaves the flag alone, as no screen was pushed.
bool HandleCreditsAndExit(int id, GameStateList& list, GameStateData* data, bool& opened) {
  switch (static_cast<Id>(id)) {
    case Id::OpenCredits:
      list.PushBack(std::make_unique<CreditsViewAction>(&list, data));
      opened = true;
      return true;
    case Id::OpenOptions:
      OptionsViewAction::Create(list, data);
      opened = true;
      return true;
    case Id::Exit:
      if (MainLoopInterface* loop = data->core->GetMainLoop()) loop->RequestHalt();
      return true;
    default:
      return false;
  }
}

void QueueMainMenuInit() {
  eventsystem::QueueGlobalEvent(GuiInitGui{});
  GuiInitMainMenu menu;
  menu.selectedDifficulty = config::GetValue("game.cvar.difficulty.level.current").as<int>();
  menu.availableDifficulty = config::GetValue("game.cvar.difficulty.level.available").as<int>();
  eventsystem::QueueGlobalEvent(menu);
}

void ApplyDifficultyMessage(const rapidjson::Document& doc, GameStateInterface& gameState) {
  // {"data": {"level": 2}} stores 2, while {} and {"level": 2} both store 0, because the level is
  // looked for only inside "data".
  int level = 0;
  if (const rapidjson::Value* data = json::FindMemberValue(doc, "data")) {
    // A "data" that is present but null is an error, unlike a missing one. Both throws come before
    // the store, so a bad message leaves the current level as it was.
    if (!data->IsObject()) VANTORQ_THROW("invalid json type at path 'data', expected object");
    if (const rapidjson::Value* value = json::FindMemberValue(*data, "level")) {
      if (!value->IsInt()) VANTORQ_THROW("invalid json type at path 'data.level', expected int");
      level = value->GetInt();
    }
  }
  // Stored as it came, also past the table: applying it takes the nearest
  // level of the table, with a warning that the page may repeat at will.
  config::GetValue("game.cvar.difficulty.level.current") = DataValue(level);
  config::detail::UpdateDifficulty(config::globalGamedata, [&gameState](const std::string& text) {
    gameState.WarnOfPage(text);
  });
}

}  // namespace vantorq
