/*
 * Builds the table of default settings in code, from window and logging to difficulty, prices and
 * control bindings. BuildDefaultConfig fills a fresh store through one small helper, and loops and
 * a second helper spell out the families of keys that differ in a single part. Nothing is kept
 * between calls, so each caller gets a store of its own to change.
 */
#include "config/defaultconfig.h"

#include <string>

namespace vantorq::config::detail {

namespace {
// Lets enum defaults be written by enumerator; E can be any type that FromValue accepts.
template <class E>
DataValue Named(E value) {
  DataValue named;
  named.FromValue(value);
  return named;
}

// Relies on the digit keys being numbered in a row from Key::Num0, and on a digit from 0 to 9; it
// checks neither.
Key DigitKey(int digit) { return static_cast<Key>(static_cast<int>(Key::Num0) + digit); }
}  // namespace

// The configuration file is laid over this table. A key added here is written into an existing
// file at the next load, and a key removed here is logged as unused if the file still has it. A
// changed value, however, does not reach a file that already holds the key, because the file's
// value wins.
DataStore BuildDefaultConfig() {
  DataStore s;
  // Numbers, bools and vectors are wrapped in DataValue by the caller, while plain string literals
  // convert on the call.
  auto add = [&s](const std::string& key, DataValue value) { s.Add(key, std::move(value)); };

  // Window and OpenGL.
  add("window.pos", DataValue(glm::ivec2(100, 100)));
  add("window.size", DataValue(glm::ivec2(1280, 720)));
  add("window.mode", Named(WindowMode::Fullscreen));
  add("window.state", Named(WindowState::Default));
  add("window.monitor", DataValue(0));
  add("opengl.vsync", DataValue(false));
  add("opengl.antialias", DataValue(0));
  add("opengl.enable_debug_log", DataValue(true));
  add("opengl.debug_context", DataValue(true));

  // Debug switches.
  add("debug.log.self_debug", DataValue(false));
  add("debug.cef.debug_port", DataValue(0));
  add("debug.cef.show_update_rects", DataValue(false));
  add("debug.box2d.overlay", DataValue(false));
  add("debug.box2d.overlay.colorize", DataValue(false));
  add("debug.rendering.aabb", DataValue(false));
  add("debug.rendering.aabb.start_layer", Named(rendering::DrawLayer::FgParalax));
  add("debug.rendering.aabb.end_layer", Named(rendering::DrawLayer::INVALID));
  add("debug.rendering.aabb.visibility", DataValue(8));
  add("debug.startup.wait_for_key", DataValue(false));
  add("debug.input.keyindikator", DataValue(false));
  add("debug.input.debugcontrols", DataValue(false));
  add("debug.sound.events.enabled", DataValue(true));
  add("debug.gui.show", DataValue(false));
  add("debug.gui.enabled", DataValue(false));
  add("debug.gui.text.enabled", DataValue(false));
  add("debug.gui.spawn.last_item", "");
  add("debug.update.visible_area", DataValue(false));
  add("debug.pause_on_focus_loss", DataValue(true));

  // Telemetry.
  add("telemetry.run.count", DataValue(0));
  add("telemetry.user.id", "");

  // Logging outputs.
  add("log.console.enabled", DataValue(false));
  add("log.console.level", "trace");
  add("log.file.enabled", DataValue(true));
  add("log.file.level", "trace");
  add("log.pipe.enabled", DataValue(false));
  add("log.pipe.name", "dd1d8015-d723-4aca-ae56-663e2264b3e1");
  add("log.pipe.level", "trace");
  add("log.network.enabled", DataValue(false));
  add("log.network.port", DataValue(11000));
  add("log.network.host", "localhost");
  add("log.network.level", "trace");

  // Game console variables.
  add("game.cvar.gravity", DataValue(-43.0f));
  add("game.cvar.light.ambient", DataValue(glm::vec3(1.0f, 1.0f, 1.0f)));
  add("game.cvar.money.coins", DataValue(0));
  add("game.cvar.money.circuits", DataValue(0));
  add("game.cvar.show_hidden_upgrades", DataValue(false));
  add("game.cvar.lock_cursor", DataValue(false));
  add("game.cvar.disable_gamepad", DataValue(false));
  add("game.cvar.allow_crashdumps", DataValue(true));
  add("game.cvar.allow_telemetry", DataValue(true));
  // Built as a bool though the options page reads it as a number: the shipped
  // configuration file gives it its number.
  add("game.cvar.gamma_correction", DataValue(true));
  add("game.cvar.cursor.menu", "Menu1");
  add("game.cvar.cursor.ingame", "Aim1");
  add("game.cvar.screenshake_intensity", DataValue(2));
  add("game.cvar.language", "en-UK");
  add("game.cvar.champion.random_increase", DataValue(0.1f));
  add("game.cvar.volume.master", DataValue(1.0f));
  add("game.cvar.volume.sfx", DataValue(1.0f));
  add("game.cvar.volume.music", DataValue(1.0f));
  add("game.cvar.volume.mute", DataValue(false));
  add("game.cvar.test.walljumpdelay", DataValue(0.2f));

  // Difficulty: one curve per quantity, one range per level and quantity.
  const char* damageCurve =
      "0 0 0.103333 0.035 0.146667 0.235 0.27 0.255 0.331667 0.395 0.421053 0.421053 0.486667 0.57 "
      "0.578947 0.578947 0.648333 0.725 0.736842 0.736842 0.81 0.89 0.894737 0.894737 0.947368 "
      "0.947368 "
      "1 1 -1 1 -1 1 -1 1 -1 1 -1 1 -1 1";
  // Damage and health start from the same text. Adjacent literals join without a separator, hence
  // the space that closes each piece but the last: without it 0.57 and 0.578947 would run together
  // as 0.570.578947.
  add("game.cvar.difficulty.curve.damage", damageCurve);
  add("game.cvar.difficulty.curve.health", damageCurve);
  // Holds 20 pairs like the damage curve, but the two numbers of each pair are equal, from 0 0 up
  // to 1 1.
  add("game.cvar.difficulty.curve.amount",
      "0 0 0.0526316 0.0526316 0.105263 0.105263 0.16 0.16 0.210526 0.210526 0.263158 0.263158 "
      "0.315789 0.315789 0.368421 0.368421 0.421053 0.421053 0.473684 0.473684 0.526316 0.526316 "
      "0.578947 0.578947 0.631579 0.631579 0.684211 0.684211 0.736842 0.736842 0.789474 0.789474 "
      "0.842105 0.842105 0.894737 0.894737 0.947368 0.947368 1 1");
  add("game.cvar.difficulty.level.current", "1");
  add("game.cvar.difficulty.level.available", "2");
  struct LevelRange {
    const char* amount;
    const char* damage;
    const char* health;
  };
  // The position of a row is its level number in the key, so inserting a row in the middle
  // renumbers the levels after it.
  const LevelRange levels[] = {
      {"1 3", "0.8 1.5", "0.5 3"}, {"1 3", "1 2", "1 4"},    {"2 5", "2 8", "2 16"},
      {"2 6", "4 16", "8 32"},     {"3 7", "8 32", "16 64"}, {"4 8", "16 64", "32 128"},
      {"5 9", "32 128", "64 256"},
  };
  // The bound has to match the number of rows above: a larger one reads past the array, a smaller
  // one drops levels. For n = 3 the loop adds game.cvar.difficulty.level.level.3 with .amount "2
  // 6", .damage "4 16" and .health "8 32".
  for (int n = 0; n < 7; ++n) {
    const std::string prefix = "game.cvar.difficulty.level.level." + std::to_string(n);
    add(prefix + ".amount", levels[n].amount);
    add(prefix + ".damage", levels[n].damage);
    add(prefix + ".health", levels[n].health);
  }

  // Merchant prices.
  add("game.cvar.price.weapon.deviance", DataValue(0.2f));
  add("game.cvar.price.weapon.level_factor", DataValue(1.5f));
  add("game.cvar.price.item.deviance", DataValue(0.7f));
  add("game.cvar.price.item.level_factor", DataValue(0.5f));
  // Heal and ammo have a base price besides deviance and level factor; weapon and item have no
  // base key in this table.
  add("game.cvar.price.heal.base", DataValue(750.0f));
  add("game.cvar.price.heal.deviance", DataValue(0.1f));
  add("game.cvar.price.heal.level_factor", DataValue(4.2f));
  add("game.cvar.price.ammo.base", DataValue(300.0f));
  add("game.cvar.price.ammo.deviance", DataValue(0.1f));
  add("game.cvar.price.ammo.level_factor", DataValue(4.2f));

  // Bought tiers of the permanent upgrades.
  for (const char* upgrade : {
           "utility.max_health",
           "utility.dash.cooldown",
           "utility.dash.distance",
           "utility.healorb_multiply",
           "utility.merchant.discount",
           "utility.combo.duration",
           "utility.magnet.radius",
           "utility.money.keep",
           "defense.armor.flat_bonus",
           "defense.armor.multiplier",
           "defense.piercing_reduction",
           "defense.crit_reduction.chance",
           "defense.crit_redction.multiplier",
           "defense.damage.multiplier",
           "attack.armor.penetration",
           "attack.armor.reduction",
           "attack.piercing",
           "attack.crit.chance",
           "attack.crit.multiplier",
           "attack.damage.multiplier",
           "attack.damage.flat_bonus",
           "attack.speed",
       }) {
    // The list entries are parts of stored keys, so their spelling matters as it stands. A
    // respelled entry becomes a new key that starts at 0, while a tier already saved stays under
    // the old key.
    add(std::string("game.cvar.progress.") + upgrade, DataValue(0));
  }

  // Control bindings.
  auto bind = [&add](const std::string& action, DataValue keyboard, DataValue gamepad) {
    // Each action yields two keys: "jump" becomes game.controls.jump.keyboard and
    // game.controls.jump.gamepad. One text can name several inputs, separated by commas.
    add("game.controls." + action + ".keyboard", std::move(keyboard));
    add("game.controls." + action + ".gamepad", std::move(gamepad));
  };
  bind("left", "GLFW_KEY_A", "GAMEPAD_VBTN_LA_LEFT");
  bind("right", "GLFW_KEY_D", "GAMEPAD_VBTN_LA_RIGHT");
  bind("jump", "GLFW_KEY_W, GLFW_KEY_SPACE", "GAMEPAD_A, GAMEPAD_VBTN_LT");
  bind("down", "GLFW_KEY_S", "GAMEPAD_VBTN_LA_DOWN");
  bind("primary", "GLFW_MOUSE_BUTTON_LEFT", "GAMEPAD_VBTN_RT");
  // Inputs need not be unique across actions: the right mouse button also stands for dash, and
  // GAMEPAD_VBTN_LT also for jump.
  bind("secondary", "GLFW_MOUSE_BUTTON_RIGHT", "GAMEPAD_VBTN_LT");
  // Ten slots use up the ten digits DigitKey can serve: slot0 gets Key::Num0 and slot9 the key
  // nine places on.
  for (int slot = 0; slot < 10; ++slot)
    bind("slot" + std::to_string(slot), DataValue(DigitKey(slot)), "");
  bind("next_slot", "MOUSE_SCROLL_DOWN", "GAMEPAD_DPAD_RIGHT");
  bind("prev_slot", "MOUSE_SCROLL_UP", "GAMEPAD_DPAD_LEFT");
  bind("use", "GLFW_KEY_E", "GAMEPAD_X");
  bind("dash", "GLFW_MOUSE_BUTTON_RIGHT", "GAMEPAD_LS, GAMEPAD_Y");
  bind("menu.left", "GLFW_KEY_A, GLFW_KEY_LEFT", "GAMEPAD_DPAD_LEFT");
  bind("menu.right", "GLFW_KEY_D, GLFW_KEY_RIGHT", "GAMEPAD_DPAD_RIGHT");
  bind("menu.up", "GLFW_KEY_W, GLFW_KEY_UP", "GAMEPAD_DPAD_UP");
  bind("menu.down", "GLFW_KEY_S, GLFW_KEY_DOWN", "GAMEPAD_DPAD_DOWN");
  bind("menu.increase", "", "GAMEPAD_Y");
  bind("menu.decrease", "", "GAMEPAD_X");
  bind("menu.select", "GLFW_KEY_ENTER", "GAMEPAD_A");
  bind("menu.back", "GLFW_KEY_ESCAPE", "GAMEPAD_B, GAMEPAD_MENU");
  bind("menu.ingame", "GLFW_KEY_ESCAPE", "GAMEPAD_MENU");
  // Reaches a letter by its distance from A, which needs the letter keys of Key in alphabetical
  // order without gaps: 'I' - 'A' is 8, so this is Key::A + 8. The two bindings below do the same
  // with 2 for C and 12 for M.
  bind("menu.inventory", DataValue(static_cast<Key>(static_cast<int>(Key::A) + ('I' - 'A'))),
       "GAMEPAD_Y");
  bind("menu.stats", DataValue(static_cast<Key>(static_cast<int>(Key::A) + ('C' - 'A'))), "");
  bind("menu.archivements", DataValue(static_cast<Key>(static_cast<int>(Key::A) + ('M' - 'A'))),
       "");

  // Options and interface.
  add("game.options.firstrun", DataValue(true));
  // The text of a JSON object without members, not an empty text.
  add("game.interface.user_data", "{}");
  return s;
}

// Assigns instead of merging, so keys in the store that the table does not have disappear too.
void ResetToDefaults(DataStore& store) { store = BuildDefaultConfig(); }

}  // namespace vantorq::config::detail
