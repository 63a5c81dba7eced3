#pragma once
// The options screen (view "OPTIONS"), from the main menu or the in-game
// menu. It sends the page every user setting and the keyboard and gamepad
// bindings as one data object ("game.options.init"); the page's
// "game.options.save" writes them into the live configuration and applies
// them at once (volumes, telemetry, cursors, screen shake, bindings); the
// page's "game.options.controls.request_key" makes it catch the next key,
// mouse button, wheel step or pad button and send its name back.
//
// A saved object is checked whole before anything changes: a missing member,
// a value of the wrong type, an unknown device or action, or an input name
// the bindings do not know refuses the save with a warning.

#include <string>

#include <rapidjson/fwd.h>

#include "gamestate/states/sessionscreens.h"

namespace vantorq {

class DataStore;

class OptionsViewAction : public SlowMotionScreen<OptionsViewAction> {
 public:
  OptionsViewAction(GameStateList* owner, GameStateData* data);

  // Constructs the screen and pushes it at the back of the list.
  static OptionsViewAction* Create(GameStateList& list, GameStateData* data);

  void OnActivated() override;
  bool HandleGameAction(int id) override;
  // Always false: the shared handler sees the message as well.
  bool HandleBrowserMessage(const std::string& id, const rapidjson::Document& doc) override;
  void OnSystemEvent(SystemEvent& event) override;

  bool IsCapturingKey() const { return capturing_; }

 private:
  void SendOptions();
  void Save(const rapidjson::Value& data);
  void SendKey(std::string keyId, int keyCode);

  bool capturing_ = false;
};

// The page's data object from the live configuration (compact JSON text).
std::string BuildOptionsJson();

// The configuration entries of a data object from the page: a member that is
// missing or of another type is left out. Throws RuntimeError naming the first
// value the configuration cannot take (a number beyond a float, a text too
// long or unfit for the log, a binding the game does not have, too many
// inputs or an input name that is no key or button).
DataStore ReadOptionsData(const rapidjson::Value& data);

}  // namespace vantorq
