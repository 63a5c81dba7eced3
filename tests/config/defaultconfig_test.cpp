/*
 * Pins the built-in configuration: which keys exist, the exact text of each and the type it can be
 * read as. The table lists every key with its text, and the first test compares it with a store
 * that has just been reset. The second test builds a fresh store and converts a sample of the
 * values to the types they stand for, with the log captured so that a failed conversion cannot
 * pass unseen. No configuration file takes part, so a failure here points to the defaults
 * themselves and not to loading or merging.
 */
#include <gtest/gtest.h>

#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "logcapture.h"

namespace vantorq::config {
namespace {

// One expected entry. The value is held as text, because that is how a store keeps it and how it
// appears in the configuration files; conversion to a number, a vector or an enum happens only
// when it is read.
struct Default {
  // The whole dotted name is one key, and the dots build no tree: debug.box2d.overlay has a value
  // of its own although debug.box2d.overlay.colorize exists too. Keys are looked up letter for
  // letter, so the spelling here has to be the one the store uses.
  const char* key;
  // The exact text, so "1" and "1.0" would count as different although both read as the same
  // number. An empty text is a proper value and not a missing key.
  const char* text;
};

// Adding, removing or changing a default means changing this table and, when the number of keys
// changes, the 185 in this file and in the loader's tests. The order of the rows does not matter,
// as each is looked up by key. No key may stand here twice: the second row would make up the count
// for a key that is missing from the table and so hide it. Vectors are written as numbers with
// spaces between them, enums by name, and several bindings for one control as one text with
// commas.
const Default kDefaults[] = {
    {"window.pos", "100 100"},
    {"window.size", "1280 720"},
    {"window.mode", "Fullscreen"},
    {"window.state", "Default"},
    {"window.monitor", "0"},
    {"opengl.vsync", "false"},
    {"opengl.antialias", "0"},
    {"opengl.enable_debug_log", "true"},
    {"opengl.debug_context", "true"},
    {"debug.log.self_debug", "false"},
    {"debug.cef.debug_port", "0"},
    {"debug.cef.show_update_rects", "false"},
    {"debug.box2d.overlay", "false"},
    {"debug.box2d.overlay.colorize", "false"},
    {"debug.rendering.aabb", "false"},
    {"debug.rendering.aabb.start_layer", "FgParalax"},
    {"debug.rendering.aabb.end_layer", "INVALID"},
    {"debug.rendering.aabb.visibility", "8"},
    {"debug.startup.wait_for_key", "false"},
    {"debug.input.keyindikator", "false"},
    {"debug.input.debugcontrols", "false"},
    {"debug.sound.events.enabled", "true"},
    {"debug.gui.show", "false"},
    {"debug.gui.enabled", "false"},
    {"debug.gui.text.enabled", "false"},
    {"debug.gui.spawn.last_item", ""},
    {"debug.update.visible_area", "false"},
    {"debug.pause_on_focus_loss", "true"},
    {"telemetry.run.count", "0"},
    {"telemetry.user.id", ""},
    {"log.console.enabled", "false"},
    {"log.console.level", "trace"},
    {"log.file.enabled", "true"},
    {"log.file.level", "trace"},
    {"log.pipe.enabled", "false"},
    {"log.pipe.name", "dd1d8015-d723-4aca-ae56-663e2264b3e1"},
    {"log.pipe.level", "trace"},
    {"log.network.enabled", "false"},
    {"log.network.port", "11000"},
    {"log.network.host", "localhost"},
    {"log.network.level", "trace"},
    {"game.cvar.gravity", "-43"},
    {"game.cvar.light.ambient", "1 1 1"},
    {"game.cvar.money.coins", "0"},
    {"game.cvar.money.circuits", "0"},
    {"game.cvar.show_hidden_upgrades", "false"},
    {"game.cvar.lock_cursor", "false"},
    {"game.cvar.disable_gamepad", "false"},
    {"game.cvar.allow_crashdumps", "true"},
    {"game.cvar.allow_telemetry", "true"},
    {"game.cvar.gamma_correction", "true"},
    {"game.cvar.cursor.menu", "Menu1"},
    {"game.cvar.cursor.ingame", "Aim1"},
    {"game.cvar.screenshake_intensity", "2"},
    {"game.cvar.language", "en-UK"},
    {"game.cvar.champion.random_increase", "0.1"},
    {"game.cvar.volume.master", "1"},
    {"game.cvar.volume.sfx", "1"},
    {"game.cvar.volume.music", "1"},
    {"game.cvar.volume.mute", "false"},
    {"game.cvar.test.walljumpdelay", "0.2"},
    {"game.cvar.difficulty.curve.damage",
     "0 0 0.103333 0.035 0.146667 0.235 0.27 0.255 0.331667 0.395 0.421053 0.421053 0.486667 0.57 "
     "0.578947 0.578947 0.648333 0.725 0.736842 0.736842 0.81 0.89 0.894737 0.894737 0.947368 "
     "0.947368 1 1 -1 1 -1 1 -1 1 -1 1 -1 1 -1 1"},
    {"game.cvar.difficulty.curve.health",
     "0 0 0.103333 0.035 0.146667 0.235 0.27 0.255 0.331667 0.395 0.421053 0.421053 0.486667 0.57 "
     "0.578947 0.578947 0.648333 0.725 0.736842 0.736842 0.81 0.89 0.894737 0.894737 0.947368 "
     "0.947368 1 1 -1 1 -1 1 -1 1 -1 1 -1 1 -1 1"},
    {"game.cvar.difficulty.curve.amount",
     "0 0 0.0526316 0.0526316 0.105263 0.105263 0.16 0.16 0.210526 0.210526 0.263158 0.263158 "
     "0.315789 0.315789 0.368421 0.368421 0.421053 0.421053 0.473684 0.473684 0.526316 0.526316 "
     "0.578947 0.578947 0.631579 0.631579 0.684211 0.684211 0.736842 0.736842 0.789474 0.789474 "
     "0.842105 0.842105 0.894737 0.894737 0.947368 0.947368 1 1"},
    {"game.cvar.difficulty.level.current", "1"},
    {"game.cvar.difficulty.level.available", "2"},
    {"game.cvar.difficulty.level.level.0.amount", "1 3"},
    {"game.cvar.difficulty.level.level.0.damage", "0.8 1.5"},
    {"game.cvar.difficulty.level.level.0.health", "0.5 3"},
    {"game.cvar.difficulty.level.level.1.amount", "1 3"},
    {"game.cvar.difficulty.level.level.1.damage", "1 2"},
    {"game.cvar.difficulty.level.level.1.health", "1 4"},
    {"game.cvar.difficulty.level.level.2.amount", "2 5"},
    {"game.cvar.difficulty.level.level.2.damage", "2 8"},
    {"game.cvar.difficulty.level.level.2.health", "2 16"},
    {"game.cvar.difficulty.level.level.3.amount", "2 6"},
    {"game.cvar.difficulty.level.level.3.damage", "4 16"},
    {"game.cvar.difficulty.level.level.3.health", "8 32"},
    {"game.cvar.difficulty.level.level.4.amount", "3 7"},
    {"game.cvar.difficulty.level.level.4.damage", "8 32"},
    {"game.cvar.difficulty.level.level.4.health", "16 64"},
    {"game.cvar.difficulty.level.level.5.amount", "4 8"},
    {"game.cvar.difficulty.level.level.5.damage", "16 64"},
    {"game.cvar.difficulty.level.level.5.health", "32 128"},
    {"game.cvar.difficulty.level.level.6.amount", "5 9"},
    {"game.cvar.difficulty.level.level.6.damage", "32 128"},
    {"game.cvar.difficulty.level.level.6.health", "64 256"},
    {"game.cvar.price.weapon.deviance", "0.2"},
    {"game.cvar.price.weapon.level_factor", "1.5"},
    {"game.cvar.price.item.deviance", "0.7"},
    {"game.cvar.price.item.level_factor", "0.5"},
    {"game.cvar.price.heal.base", "750"},
    {"game.cvar.price.heal.deviance", "0.1"},
    {"game.cvar.price.heal.level_factor", "4.2"},
    {"game.cvar.price.ammo.base", "300"},
    {"game.cvar.price.ammo.deviance", "0.1"},
    {"game.cvar.price.ammo.level_factor", "4.2"},
    {"game.cvar.progress.utility.max_health", "0"},
    {"game.cvar.progress.utility.dash.cooldown", "0"},
    {"game.cvar.progress.utility.dash.distance", "0"},
    {"game.cvar.progress.utility.healorb_multiply", "0"},
    {"game.cvar.progress.utility.merchant.discount", "0"},
    {"game.cvar.progress.utility.combo.duration", "0"},
    {"game.cvar.progress.utility.magnet.radius", "0"},
    {"game.cvar.progress.utility.money.keep", "0"},
    {"game.cvar.progress.defense.armor.flat_bonus", "0"},
    {"game.cvar.progress.defense.armor.multiplier", "0"},
    {"game.cvar.progress.defense.piercing_reduction", "0"},
    {"game.cvar.progress.defense.crit_reduction.chance", "0"},
    {"game.cvar.progress.defense.crit_redction.multiplier", "0"},
    {"game.cvar.progress.defense.damage.multiplier", "0"},
    {"game.cvar.progress.attack.armor.penetration", "0"},
    {"game.cvar.progress.attack.armor.reduction", "0"},
    {"game.cvar.progress.attack.piercing", "0"},
    {"game.cvar.progress.attack.crit.chance", "0"},
    {"game.cvar.progress.attack.crit.multiplier", "0"},
    {"game.cvar.progress.attack.damage.multiplier", "0"},
    {"game.cvar.progress.attack.damage.flat_bonus", "0"},
    {"game.cvar.progress.attack.speed", "0"},
    {"game.controls.left.keyboard", "GLFW_KEY_A"},
    {"game.controls.left.gamepad", "GAMEPAD_VBTN_LA_LEFT"},
    {"game.controls.right.keyboard", "GLFW_KEY_D"},
    {"game.controls.right.gamepad", "GAMEPAD_VBTN_LA_RIGHT"},
    {"game.controls.jump.keyboard", "GLFW_KEY_W, GLFW_KEY_SPACE"},
    {"game.controls.jump.gamepad", "GAMEPAD_A, GAMEPAD_VBTN_LT"},
    {"game.controls.down.keyboard", "GLFW_KEY_S"},
    {"game.controls.down.gamepad", "GAMEPAD_VBTN_LA_DOWN"},
    {"game.controls.primary.keyboard", "GLFW_MOUSE_BUTTON_LEFT"},
    {"game.controls.primary.gamepad", "GAMEPAD_VBTN_RT"},
    {"game.controls.secondary.keyboard", "GLFW_MOUSE_BUTTON_RIGHT"},
    {"game.controls.secondary.gamepad", "GAMEPAD_VBTN_LT"},
    {"game.controls.slot0.keyboard", "GLFW_KEY_0"},
    {"game.controls.slot0.gamepad", ""},
    {"game.controls.slot1.keyboard", "GLFW_KEY_1"},
    {"game.controls.slot1.gamepad", ""},
    {"game.controls.slot2.keyboard", "GLFW_KEY_2"},
    {"game.controls.slot2.gamepad", ""},
    {"game.controls.slot3.keyboard", "GLFW_KEY_3"},
    {"game.controls.slot3.gamepad", ""},
    {"game.controls.slot4.keyboard", "GLFW_KEY_4"},
    {"game.controls.slot4.gamepad", ""},
    {"game.controls.slot5.keyboard", "GLFW_KEY_5"},
    {"game.controls.slot5.gamepad", ""},
    {"game.controls.slot6.keyboard", "GLFW_KEY_6"},
    {"game.controls.slot6.gamepad", ""},
    {"game.controls.slot7.keyboard", "GLFW_KEY_7"},
    {"game.controls.slot7.gamepad", ""},
    {"game.controls.slot8.keyboard", "GLFW_KEY_8"},
    {"game.controls.slot8.gamepad", ""},
    {"game.controls.slot9.keyboard", "GLFW_KEY_9"},
    {"game.controls.slot9.gamepad", ""},
    {"game.controls.next_slot.keyboard", "MOUSE_SCROLL_DOWN"},
    {"game.controls.next_slot.gamepad", "GAMEPAD_DPAD_RIGHT"},
    {"game.controls.prev_slot.keyboard", "MOUSE_SCROLL_UP"},
    {"game.controls.prev_slot.gamepad", "GAMEPAD_DPAD_LEFT"},
    {"game.controls.use.keyboard", "GLFW_KEY_E"},
    {"game.controls.use.gamepad", "GAMEPAD_X"},
    {"game.controls.dash.keyboard", "GLFW_MOUSE_BUTTON_RIGHT"},
    {"game.controls.dash.gamepad", "GAMEPAD_LS, GAMEPAD_Y"},
    {"game.controls.menu.left.keyboard", "GLFW_KEY_A, GLFW_KEY_LEFT"},
    {"game.controls.menu.left.gamepad", "GAMEPAD_DPAD_LEFT"},
    {"game.controls.menu.right.keyboard", "GLFW_KEY_D, GLFW_KEY_RIGHT"},
    {"game.controls.menu.right.gamepad", "GAMEPAD_DPAD_RIGHT"},
    {"game.controls.menu.up.keyboard", "GLFW_KEY_W, GLFW_KEY_UP"},
    {"game.controls.menu.up.gamepad", "GAMEPAD_DPAD_UP"},
    {"game.controls.menu.down.keyboard", "GLFW_KEY_S, GLFW_KEY_DOWN"},
    {"game.controls.menu.down.gamepad", "GAMEPAD_DPAD_DOWN"},
    {"game.controls.menu.increase.keyboard", ""},
    {"game.controls.menu.increase.gamepad", "GAMEPAD_Y"},
    {"game.controls.menu.decrease.keyboard", ""},
    {"game.controls.menu.decrease.gamepad", "GAMEPAD_X"},
    {"game.controls.menu.select.keyboard", "GLFW_KEY_ENTER"},
    {"game.controls.menu.select.gamepad", "GAMEPAD_A"},
    {"game.controls.menu.back.keyboard", "GLFW_KEY_ESCAPE"},
    {"game.controls.menu.back.gamepad", "GAMEPAD_B, GAMEPAD_MENU"},
    {"game.controls.menu.ingame.keyboard", "GLFW_KEY_ESCAPE"},
    {"game.controls.menu.ingame.gamepad", "GAMEPAD_MENU"},
    {"game.controls.menu.inventory.keyboard", "GLFW_KEY_I"},
    {"game.controls.menu.inventory.gamepad", "GAMEPAD_Y"},
    {"game.controls.menu.stats.keyboard", "GLFW_KEY_C"},
    {"game.controls.menu.stats.gamepad", ""},
    {"game.controls.menu.archivements.keyboard", "GLFW_KEY_M"},
    {"game.controls.menu.archivements.gamepad", ""},
    {"game.options.firstrun", "true"},
    {"game.interface.user_data", "{}"},
};

// Equal sizes together with a successful lookup of each row mean that the store holds the listed
// keys and no others. Either check alone would miss a case: the size does not notice a renamed
// key, and the lookups do not notice an extra one.
TEST(DefaultConfigTest, HoldsExactlyTheBuiltInKeysAndTexts) {
  DataStore store;
  // The reset has to empty the store before it fills it. If it only wrote the defaults over what
  // was there, this key would survive and the size would be 186.
  store["stale"] = DataValue("gone after the reset");
  detail::ResetToDefaults(store);
  EXPECT_EQ(store.size(), std::size(kDefaults));
  // Stated as a number as well, so that a key added to both the defaults and the table still fails
  // here and brings the other tests that count 185 to mind.
  EXPECT_EQ(store.size(), 185u);
  for (const auto& d : kDefaults) {
    // Find gives a null pointer for a missing key. The index operator would insert an empty value,
    // and a missing key would then look like one with an empty text.
    const DataValue* value = store.Find(d.key);
    // Ends the test at the first missing key, since the next line follows the pointer.
    ASSERT_NE(value, nullptr) << d.key;
    // Compares the stored text without converting it, so a change in how a default is formatted
    // shows up too, for example "0.5" turned into "0.50".
    EXPECT_EQ(value->GetText(), d.text) << d.key;
  }
}

// A default whose text does not fit its type would still give a value, namely the fallback, and
// the game would run on with it. Reading the values with their types and then looking for warnings
// catches that.
TEST(DefaultConfigTest, DefaultsReadAsTheirTypesWithoutWarnings) {
  // Set up before the first read, because a conversion warns at the moment of reading.
  test::LogCapture log;
  DataStore store = detail::BuildDefaultConfig();
  EXPECT_EQ(store["window.mode"].as<WindowMode>(), WindowMode::Fullscreen);
  // The text is "INVALID", and comparing the number checks the value behind the name as well.
  EXPECT_EQ(static_cast<int>(store["debug.rendering.aabb.end_layer"].as<rendering::DrawLayer>()),
            71);
  // Start and end layer are read through the same enum, so both names have to exist in it.
  EXPECT_EQ(store["debug.rendering.aabb.start_layer"].as<rendering::DrawLayer>(),
            rendering::DrawLayer::FgParalax);
  EXPECT_EQ(store["game.cvar.cursor.menu"].as<CursorID>(), CursorID::Menu1);
  EXPECT_EQ(store["game.cvar.cursor.ingame"].as<CursorID>(), CursorID::Aim1);
  // The stored text is "-43"; a whole number without a decimal point has to read as a float, sign
  // included.
  EXPECT_FLOAT_EQ(store["game.cvar.gravity"].as<float>(), -43.0f);
  // The port is read as an unsigned short, which ends at 65535, so a larger default would not fit.
  EXPECT_EQ(store["log.network.port"].as<unsigned short>(), 11000);
  // Two components from one text: "1280 720" gives x 1280 and y 720.
  EXPECT_EQ(store["window.size"].as<glm::ivec2>(), glm::ivec2(1280, 720));
  // Each point takes two numbers, so the 40 numbers of the text give 20 points. In the damage
  // curve 14 points lead from 0 0 to 1 1, and six pairs of -1 1 fill up the rest; they are read
  // like any other point and count towards the 20.
  EXPECT_EQ(store["game.cvar.difficulty.curve.damage"].as<std::vector<glm::vec2>>().size(), 20u);
  // This curve has no filler pairs: its 20 points run from 0 0 to 1 1.
  EXPECT_EQ(store["game.cvar.difficulty.curve.amount"].as<std::vector<glm::vec2>>().size(), 20u);
  // The index operator adds a key it does not find, so a mistyped key in the reads above would
  // raise this to 186.
  EXPECT_EQ(store.size(), 185u);  // reading inserted nothing
  // Covers all the reads above at once: a text that cannot be converted leaves a warning behind.
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
}

}  // namespace
}  // namespace vantorq::config
