/*
 * Turns each interface event into one line of JavaScript that calls GameState.injectMessage with a
 * message id and a payload. Each FormatGuiScript overload picks the id and lays out the fields,
 * the helpers at the top turn single values into script text, and Call wraps the result. Overload
 * resolution on the event type chooses the message. No state is kept between calls; only the
 * "gui.init" path reads the configuration.
 */
#include "game/events/guievents.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "common/log/log.h"
#include "common/platform/paths.h"
#include "config/configloader.h"

namespace vantorq {

namespace {

// Dumping a JSON string adds the quotes and escapes quotes, backslashes and control characters, so
// callers must not add quotes of their own. Non-ASCII text stays as UTF-8; the replace handler
// puts U+FFFD for invalid bytes, where the default handler would throw.
std::string Str(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Valid text is passed on unchanged, not re-serialised. Empty text is not valid JSON, so it also
// becomes null. The id is used only in the warning.
std::string Json(const std::string& text, const char* messageId) {
  if (nlohmann::json::accept(text)) return text;
  VANTORQ_LOG_WARN("[cef] invalid json for interface message '" << messageId << "', sent as null");
  return "null";
}

// The check is needed because fmt would print "nan" or "inf", which are not JavaScript numbers.
// {:g} keeps six significant digits: 0.5 gives 0.5, but 1234567 gives 1.23457e+06, so large values
// lose precision.
std::string Num(float value) {
  if (!std::isfinite(value)) return "0";
  return fmt::format("{:g}", static_cast<double>(value));
}

const char* Bool(bool value) { return value ? "true" : "false"; }

// Neither argument is escaped here: the id must be a plain literal, and the payload a finished
// JavaScript expression. For example, "money.changed" with { amount: 5, type: 0 } gives
// GameState.injectMessage("money.changed", { amount: 5, type: 0 });
std::string Call(const char* id, const std::string& payload) {
  return fmt::format("GameState.injectMessage(\"{}\", {});", id, payload);
}

}  // namespace

GuiInitPayload ReadGuiInitPayload() {
  GuiInitPayload payload;
  payload.versionString = config::GetFullVersionText();
  payload.userconfigValid = config::UserConfigValid;
  payload.firstRun = config::GetValue("game.options.firstrun").as<bool>();
  // Taken as raw text; it is checked as JSON only when the payload is formatted.
  payload.userData = config::GetValue("game.interface.user_data").GetText();
  const bool mute = config::GetValue("game.cvar.volume.mute").as<bool>();
  // Mute is folded into the volume, so the page gets no separate flag: master 0.8 is sent as 0.8,
  // or as 0 when muted.
  payload.volume = config::GetValue("game.cvar.volume.master").as<float>() * (mute ? 0.0f : 1.0f);
  return payload;
}

std::string FormatGuiScript(const GuiInitPayload& p) {
  // Doubled braces are fmt's escape for literal ones. The unquoted keys are fine because the
  // result runs as script and is not parsed as JSON.
  return Call("gui.init",
              fmt::format("{{ versionString: {}, userconfigValid: {}, firstRun: {}, userData: {}, "
                          "volume: {} }}",
                          Str(p.versionString), Bool(p.userconfigValid), Bool(p.firstRun),
                          Json(p.userData, "gui.init"), Num(p.volume)));
}

std::string FormatGuiScript(const GuiInitGui&) { return FormatGuiScript(ReadGuiInitPayload()); }

std::string FormatGuiScript(const GuiInitMainMenu& e) {
  return Call("mainMenu.init", fmt::format("{{ selectedDifficulty: {}, availableDifficulty: {} }}",
                                           e.selectedDifficulty, e.availableDifficulty));
}

std::string FormatGuiScript(const GuiUpdateMoney& e) {
  return Call("money.changed", fmt::format("{{ amount: {}, type: {} }}", e.amount, e.type));
}

std::string FormatGuiScript(const GuiNewWeapon& e) {
  return Call("weapon.new", fmt::format("{{ weaponName: {}, ammoGroup: {}, level: {}, slot: {} }}",
                                        Str(e.weaponName), Str(e.ammoGroup), e.level, e.slot));
}

std::string FormatGuiScript(const GuiSelectWeapon& e) {
  return Call("weapon.changed", fmt::format("{{ weaponName: {}, level: {}, slot: {} }}",
                                            Str(e.weaponName), e.level, e.slot));
}

std::string FormatGuiScript(const GuiUpdateAmmo& e) {
  return Call("weapon.ammoChanged", fmt::format("{{ ammoGroup: {}, ammo: {}, maxAmmo: {} }}",
                                                Str(e.ammoGroup), e.ammo, e.maxAmmo));
}

std::string FormatGuiScript(const GuiUpdateItem& e) {
  return Call("items.countChanged",
              fmt::format("{{ itemid: {}, count: {} }}", Str(e.itemId), e.count));
}

std::string FormatGuiScript(const GuiItemTriggered& e) {
  return Call("items.trigger",
              fmt::format("{{ itemid: {}, cooldown: {} }}", Str(e.itemId), Num(e.cooldown)));
}

// previousHitpoints is not passed on to the page.
std::string FormatGuiScript(const GuiHitpointsChanged& e) {
  return Call("player.hpChange",
              fmt::format("{{ newhp: {}, maxhp: {} }}", Num(e.hitpoints), Num(e.maxHitpoints)));
}

std::string FormatGuiScript(const GuiShowTooltip& e) {
  return Call("notification.show", fmt::format("{{ tooltipid: {} }}", Str(e.tooltipId)));
}

std::string FormatGuiScript(const GuiUpdateCombo& e) {
  return Call("combo.changed", fmt::format("{{ kills: {}, multiplier: {}, tier: {}, timeout:{} }}",
                                           e.kills, e.multiplier, e.tier, Num(e.timeout)));
}

std::string FormatGuiScript(const GuiBossShow& e) {
  // The list becomes an array of escaped strings, and an empty list becomes [], so it goes into
  // the payload without Str.
  const std::string effects =
      nlohmann::json(e.effectIds).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return Call("boss.show", fmt::format("{{ uuid: {}, bossid: {}, effectIds:{}, show: {} }}",
                                       Str(e.uuid), Str(e.bossId), effects, Bool(e.show)));
}

std::string FormatGuiScript(const GuiBossHpChange& e) {
  return Call("boss.hpChange", fmt::format("{{ uuid: {}, maxhp: {}, hp: {} }}", Str(e.uuid),
                                           Num(e.maxHitpoints), Num(e.hitpoints)));
}

std::string FormatGuiScript(const GuiInitializeMerchant& e) {
  // The JSON text is the whole payload here, so the page receives a bare null if it does not
  // parse.
  return Call("merchant.init", Json(e.data, "merchant.init"));
}

std::string FormatGuiScript(const GuiUpdateMerchant& e) {
  return Call("merchant.item.update", Json(e.data, "merchant.item.update"));
}

std::string FormatGuiScript(const GuiShowHud& e) {
  return Call("interface.hud.show", fmt::format("{{ show: {} }}", Bool(e.show)));
}

std::string FormatGuiScript(const GuiInitInventory& e) {
  return Call("inventory.init", Json(e.data, "inventory.init"));
}

std::string FormatGuiScript(const GuiLoadProgress& e) {
  return Call("interface.loadProgress", fmt::format("{{ progress: {} }}", Num(e.progress)));
}

std::string FormatGuiScript(const GuiInitOptions& e) {
  // Only dataObject falls back to null on bad JSON; isIngame still reaches the page.
  return Call("game.options.init",
              fmt::format("{{ dataObject: {}, isIngame:{} }}",
                          Json(e.dataObject, "game.options.init"), Bool(e.inGame)));
}

std::string FormatGuiScript(const GuiOptionsSendKey& e) {
  return Call("game.options.controls.request_key",
              fmt::format("{{ keyId: {}, keyCode: {} }}", Str(e.keyId), e.keyCode));
}

// Takes a bare float because no event type stands behind this message; the payload has the same
// shape as that of "interface.loadProgress", so only the id tells them apart.
std::string FormatLevelProgressScript(float progress) {
  return Call("level.progress", fmt::format("{{ progress: {} }}", Num(progress)));
}

}  // namespace vantorq
