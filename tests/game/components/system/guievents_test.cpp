// The script call of every interface event.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "game/events/guievents.h"
#include "logcapture.h"

namespace vantorq {
namespace {

struct ScriptCase {
  const char* name;
  // A function rather than a finished string, so that the formatting runs inside the test and
  // events of different types fit one table.
  std::function<std::string()> format;
  std::string expected;
};

class GuiScript : public ::testing::TestWithParam<ScriptCase> {};

// Spacing counts too: a few messages have no space after a colon, as in "timeout:1.5" and
// "effectIds:[".
TEST_P(GuiScript, IsTheExactStatement) { EXPECT_EQ(GetParam().format(), GetParam().expected); }

// Wraps one event type for the table. E is named by the caller and F deduced, so the fill lambdas
// can take auto&. The returned function holds its own copy of fill and builds a new event at each
// call, so fields that fill leaves alone keep their defaults.
template <typename E, typename F>
std::function<std::string()> Of(F fill) {
  return [fill] {
    E event;
    fill(event);
    return FormatGuiScript(event);
  };
}

// At namespace scope, so the captureless lambdas of the table can use them.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Text fields come out as quoted, escaped strings, while fields that already hold JSON go in
// without quotes and turn into null if they do not parse. Infinite and NaN numbers become 0, as
// with the level progress of 100 divided by a length of 0.
INSTANTIATE_TEST_SUITE_P(
    Events, GuiScript,
    ::testing::Values(
        ScriptCase{
            "MainMenu", Of<GuiInitMainMenu>([](auto& e) {
              e.selectedDifficulty = 2;
              e.availableDifficulty = 5;
            }),
            R"(GameState.injectMessage("mainMenu.init", { selectedDifficulty: 2, availableDifficulty: 5 });)"},
        ScriptCase{"Money", Of<GuiUpdateMoney>([](auto& e) {
                     e.amount = 1250;
                     e.type = 1;
                   }),
                   R"(GameState.injectMessage("money.changed", { amount: 1250, type: 1 });)"},
        ScriptCase{
            "NewWeapon", Of<GuiNewWeapon>([](auto& e) {
              e.weaponName = "blaster";
              e.ammoGroup = "energy";
              e.level = 3;
              e.slot = 1;
            }),
            R"(GameState.injectMessage("weapon.new", { weaponName: "blaster", ammoGroup: "energy", level: 3, slot: 1 });)"},
        ScriptCase{
            "SelectWeapon", Of<GuiSelectWeapon>([](auto& e) {
              e.weaponName = "blaster";
              e.level = 3;
              e.slot = 0;
            }),
            R"(GameState.injectMessage("weapon.changed", { weaponName: "blaster", level: 3, slot: 0 });)"},
        ScriptCase{
            "WeaponWithoutSlot", Of<GuiNewWeapon>([](auto& e) {
              e.weaponName = "relic";
              e.ammoGroup = "none";
              e.level = 0;
              // A negative slot is passed on as it is, neither left out nor raised to 0.
              e.slot = -1;
            }),
            R"(GameState.injectMessage("weapon.new", { weaponName: "relic", ammoGroup: "none", level: 0, slot: -1 });)"},
        ScriptCase{
            "Ammo", Of<GuiUpdateAmmo>([](auto& e) {
              e.ammoGroup = "energy";
              // The same holds for a negative ammo count, also when maxAmmo is positive.
              e.ammo = -1;
              e.maxAmmo = 30;
            }),
            R"(GameState.injectMessage("weapon.ammoChanged", { ammoGroup: "energy", ammo: -1, maxAmmo: 30 });)"},
        ScriptCase{
            "Item", Of<GuiUpdateItem>([](auto& e) {
              // The script key is "itemid" in lower case, unlike the field's name; script keys are
              // case-sensitive.
              e.itemId = "medkit";
              e.count = 4;
            }),
            R"(GameState.injectMessage("items.countChanged", { itemid: "medkit", count: 4 });)"},
        ScriptCase{
            "ItemTriggered", Of<GuiItemTriggered>([](auto& e) {
              e.itemId = "medkit";
              e.cooldown = 2.5f;
            }),
            R"(GameState.injectMessage("items.trigger", { itemid: "medkit", cooldown: 2.5 });)"},
        ScriptCase{"HitpointsWithoutThePrevious", Of<GuiHitpointsChanged>([](auto& e) {
                     // Set to a value of its own so that it would show up in the text if the
                     // formatter wrote it; the message has only the new and the maximum hit
                     // points.
                     e.previousHitpoints = 90.0f;
                     e.hitpoints = 75.5f;
                     e.maxHitpoints = 100.0f;
                   }),
                   R"(GameState.injectMessage("player.hpChange", { newhp: 75.5, maxhp: 100 });)"},
        ScriptCase{
            "FloatsHaveSixDigits", Of<GuiHitpointsChanged>([](auto& e) {
              // Six significant digits, not six decimals: 1234567 loses its last digit and
              // switches to an exponent, which script still reads as a number.
              e.hitpoints = 1.0f / 3.0f;
              e.maxHitpoints = 1234567.0f;
            }),
            R"(GameState.injectMessage("player.hpChange", { newhp: 0.333333, maxhp: 1.23457e+06 });)"},
        ScriptCase{"Tooltip", Of<GuiShowTooltip>([](auto& e) { e.tooltipId = "tip.jump"; }),
                   R"(GameState.injectMessage("notification.show", { tooltipid: "tip.jump" });)"},
        ScriptCase{
            "Combo", Of<GuiUpdateCombo>([](auto& e) {
              e.kills = 12;
              e.multiplier = 3;
              e.tier = 2;
              e.timeout = 1.5f;
            }),
            R"(GameState.injectMessage("combo.changed", { kills: 12, multiplier: 3, tier: 2, timeout:1.5 });)"},
        ScriptCase{
            "BossShowEmptyEffects", Of<GuiBossShow>([](auto& e) {
              // The effect list is left untouched here, and an empty list must still be written as
              // [] rather than dropped.
              e.uuid = "u-1";
              e.bossId = "golem";
              e.show = false;
            }),
            R"(GameState.injectMessage("boss.show", { uuid: "u-1", bossid: "golem", effectIds:[], show: false });)"},
        ScriptCase{
            "BossShowEffects", Of<GuiBossShow>([](auto& e) {
              e.uuid = "u-1";
              e.bossId = "golem";
              // Each id is quoted by itself and joined with a bare comma.
              e.effectIds = {"burning", "shielded"};
              e.show = true;
            }),
            R"(GameState.injectMessage("boss.show", { uuid: "u-1", bossid: "golem", effectIds:["burning","shielded"], show: true });)"},
        ScriptCase{
            "BossHp", Of<GuiBossHpChange>([](auto& e) {
              e.uuid = "u-1";
              e.maxHitpoints = 500.0f;
              e.hitpoints = 250.0f;
            }),
            R"(GameState.injectMessage("boss.hpChange", { uuid: "u-1", maxhp: 500, hp: 250 });)"},
        ScriptCase{"MerchantInit", Of<GuiInitializeMerchant>([](auto& e) {
                     // The field is JSON text and becomes the message's whole argument, without
                     // quotes or an object around it.
                     e.data = R"js([{"displayid":"a","price":3}])js";
                   }),
                   R"(GameState.injectMessage("merchant.init", [{"displayid":"a","price":3}]);)"},
        ScriptCase{"MerchantUpdate",
                   Of<GuiUpdateMerchant>([](auto& e) { e.data = R"js({"id":"x"})js"; }),
                   R"(GameState.injectMessage("merchant.item.update", {"id":"x"});)"},
        ScriptCase{"Hud", Of<GuiShowHud>([](auto& e) { e.show = true; }),
                   R"(GameState.injectMessage("interface.hud.show", { show: true });)"},
        ScriptCase{"Inventory", Of<GuiInitInventory>([](auto& e) { e.data = "[]"; }),
                   R"(GameState.injectMessage("inventory.init", []);)"},
        ScriptCase{"LoadProgress", Of<GuiLoadProgress>([](auto& e) { e.progress = 0.25f; }),
                   R"(GameState.injectMessage("interface.loadProgress", { progress: 0.25 });)"},
        ScriptCase{
            "Options", Of<GuiInitOptions>([](auto& e) {
              // Also JSON text, but placed under a key of its own next to the flag, which the
              // script knows as "isIngame".
              e.dataObject = R"js({"a":1})js";
              e.inGame = true;
            }),
            R"(GameState.injectMessage("game.options.init", { dataObject: {"a":1}, isIngame:true });)"},
        ScriptCase{
            "SendKey", Of<GuiOptionsSendKey>([](auto& e) {
              e.keyId = "jump";
              e.keyCode = 32;
            }),
            R"(GameState.injectMessage("game.options.controls.request_key", { keyId: "jump", keyCode: 32 });)"},
        ScriptCase{"LevelProgress", [] { return FormatLevelProgressScript(0.5f); },
                   R"(GameState.injectMessage("level.progress", { progress: 0.5 });)"},
        // What would end the statement early or run as script stays text.
        ScriptCase{
            "QuotesAndLineBreaksStayInTheString",
            Of<GuiShowTooltip>([](auto& e) { e.tooltipId = "a\"b\\c\n\"); game.exit(); (\""; }),
            R"(GameState.injectMessage("notification.show", { tooltipid: "a\"b\\c\n\"); game.exit(); (\"" });)"},
        ScriptCase{"InvalidJsonBecomesNull",
                   Of<GuiInitInventory>([](auto& e) { e.data = "0); evil("; }),
                   R"(GameState.injectMessage("inventory.init", null);)"},
        ScriptCase{"ZeroLevelLengthIsZeroNotInfinity",
                   [] { return FormatLevelProgressScript(100.0f / 0.0f); },
                   R"(GameState.injectMessage("level.progress", { progress: 0 });)"},
        ScriptCase{"NaNHitpointsAreZero", Of<GuiHitpointsChanged>([](auto& e) {
                     // JSON has no number for either value. Both fields are checked, since the
                     // maximum can be just as invalid as the current value.
                     e.hitpoints = kNaN;
                     e.maxHitpoints = kInf;
                   }),
                   R"(GameState.injectMessage("player.hpChange", { newhp: 0, maxhp: 0 });)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The live configuration is shared by the whole test process. It is reset before a test so that
// earlier changes cannot affect it, and after it so that its own changes do not reach later tests.
class GuiInit : public ::testing::Test {
 protected:
  void SetUp() override { config::detail::ResetToDefaults(config::LiveConfig); }
  void TearDown() override { config::detail::ResetToDefaults(config::LiveConfig); }
};

TEST_F(GuiInit, CarriesTheSettingsOfTheMoment) {
  // GetValue gives access to the stored entry itself, so the assignment changes the live setting
  // that the payload is read from.
  config::GetValue("game.cvar.volume.master") = DataValue(0.75f);
  config::GetValue("game.cvar.volume.mute") = DataValue(false);
  config::GetValue("game.options.firstrun") = DataValue(false);
  config::GetValue("game.interface.user_data") = DataValue(R"js({"seen":[1,2]})js");
  // The payload is a copy of the settings at this call: changing the mute entry further down takes
  // a new read to show up.
  GuiInitPayload payload = ReadGuiInitPayload();
  EXPECT_EQ(payload.volume, 0.75f);
  EXPECT_FALSE(payload.firstRun);
  // Filled in by hand, so that the expected text does not depend on the build or on a user file.
  payload.versionString = "1.2.3+4/x64/abc (2026-12-14)";
  payload.userconfigValid = true;
  // The raw string needs the js delimiter, because the version text contains a closing parenthesis
  // followed by a quote, which would end a plain raw string.
  EXPECT_EQ(
      FormatGuiScript(payload),
      R"js(GameState.injectMessage("gui.init", { versionString: "1.2.3+4/x64/abc (2026-12-14)", userconfigValid: true, firstRun: false, userData: {"seen":[1,2]}, volume: 0.75 });)js");

  // Mute wins over the master volume, which is still 0.75 in the configuration.
  config::GetValue("game.cvar.volume.mute") = DataValue(true);
  EXPECT_EQ(ReadGuiInitPayload().volume, 0.0f);
  // A user file edited into script is not run.
  config::GetValue("game.interface.user_data") = DataValue("0});alert(1);({");
  // Created before the formatting call so that the warning is captured.
  test::LogCapture log;
  // The event is given no data here, so the formatter has to read the live settings itself and
  // meets the broken user data set above. Only that value turns into null; the rest of the message
  // is still built.
  EXPECT_NE(FormatGuiScript(GuiInitGui{}).find("userData: null,"), std::string::npos);
  EXPECT_TRUE(log.Contains("invalid json for interface message 'gui.init'"));
}

}  // namespace
}  // namespace vantorq
