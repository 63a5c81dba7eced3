#pragma once
// The events the game sends to the HTML interface, and the one script call
// that each becomes (GameState.injectMessage("<id>", <payload>);).

#include <cstdint>
#include <string>
#include <vector>

#include "eventsystem/eventqueue.h"

namespace vantorq {

struct GuiInitGui : eventsystem::Event<GuiInitGui> {};
struct GuiInitMainMenu : eventsystem::Event<GuiInitMainMenu> {
  std::int32_t selectedDifficulty = 0;
  std::int32_t availableDifficulty = 0;
};
struct GuiUpdateMoney : eventsystem::Event<GuiUpdateMoney> {
  std::uint32_t amount = 0;
  std::int32_t type = 0;
};
// slot: -1 for a weapon without one.
struct GuiNewWeapon : eventsystem::Event<GuiNewWeapon> {
  std::string weaponName;
  std::string ammoGroup;
  std::uint32_t level = 0;
  std::int32_t slot = 0;
};
struct GuiSelectWeapon : eventsystem::Event<GuiSelectWeapon> {
  std::string weaponName;
  std::uint32_t level = 0;
  std::int32_t slot = 0;
};
struct GuiUpdateAmmo : eventsystem::Event<GuiUpdateAmmo> {
  std::string ammoGroup;
  std::int32_t ammo = 0;
  std::int32_t maxAmmo = 0;
};
struct GuiUpdateItem : eventsystem::Event<GuiUpdateItem> {
  std::string itemId;
  std::uint32_t count = 0;
};
struct GuiItemTriggered : eventsystem::Event<GuiItemTriggered> {
  std::string itemId;
  float cooldown = 0.0f;
};
struct GuiHitpointsChanged : eventsystem::Event<GuiHitpointsChanged> {
  float previousHitpoints = 0.0f;
  float hitpoints = 0.0f;
  float maxHitpoints = 0.0f;
};
struct GuiShowTooltip : eventsystem::Event<GuiShowTooltip> {
  std::string tooltipId;
};
struct GuiUpdateCombo : eventsystem::Event<GuiUpdateCombo> {
  std::uint32_t kills = 0;
  std::uint32_t multiplier = 0;
  std::uint32_t tier = 0;
  float timeout = 0.0f;
};
struct GuiBossShow : eventsystem::Event<GuiBossShow> {
  std::string uuid;
  std::string bossId;
  std::vector<std::string> effectIds;
  bool show = false;
};
struct GuiBossHpChange : eventsystem::Event<GuiBossHpChange> {
  std::string uuid;
  float maxHitpoints = 0.0f;
  float hitpoints = 0.0f;
};
struct GuiInitializeMerchant : eventsystem::Event<GuiInitializeMerchant> {
  std::string data;  // JSON text
};
struct GuiUpdateMerchant : eventsystem::Event<GuiUpdateMerchant> {
  std::string data;  // JSON text
};
struct GuiShowHud : eventsystem::Event<GuiShowHud> {
  bool show = false;
};
struct GuiInitInventory : eventsystem::Event<GuiInitInventory> {
  std::string data;  // JSON text
};
struct GuiLoadProgress : eventsystem::Event<GuiLoadProgress> {
  float progress = 0.0f;
};
struct GuiInitOptions : eventsystem::Event<GuiInitOptions> {
  std::string dataObject;  // JSON text
  bool inGame = false;
};
struct GuiOptionsSendKey : eventsystem::Event<GuiOptionsSendKey> {
  std::string keyId;
  std::int32_t keyCode = 0;
};

// What "gui.init" tells the page.
struct GuiInitPayload {
  std::string versionString;
  bool userconfigValid = false;
  bool firstRun = false;
  std::string userData;  // JSON text
  float volume = 0.0f;
};
// Read from the configuration at the moment of sending.
GuiInitPayload ReadGuiInitPayload();

// The script of each event. Strings become JavaScript string literals; a JSON
// text that does not parse becomes null (with a warning), so that no value
// can end the statement early or run as script; a float that is not finite
// becomes 0.
std::string FormatGuiScript(const GuiInitPayload& payload);
// "gui.init" with the payload read now.
std::string FormatGuiScript(const GuiInitGui& event);
std::string FormatGuiScript(const GuiInitMainMenu& event);
std::string FormatGuiScript(const GuiUpdateMoney& event);
std::string FormatGuiScript(const GuiNewWeapon& event);
std::string FormatGuiScript(const GuiSelectWeapon& event);
std::string FormatGuiScript(const GuiUpdateAmmo& event);
std::string FormatGuiScript(const GuiUpdateItem& event);
std::string FormatGuiScript(const GuiItemTriggered& event);
std::string FormatGuiScript(const GuiHitpointsChanged& event);
std::string FormatGuiScript(const GuiShowTooltip& event);
std::string FormatGuiScript(const GuiUpdateCombo& event);
std::string FormatGuiScript(const GuiBossShow& event);
std::string FormatGuiScript(const GuiBossHpChange& event);
std::string FormatGuiScript(const GuiInitializeMerchant& event);
std::string FormatGuiScript(const GuiUpdateMerchant& event);
std::string FormatGuiScript(const GuiShowHud& event);
std::string FormatGuiScript(const GuiInitInventory& event);
std::string FormatGuiScript(const GuiLoadProgress& event);
std::string FormatGuiScript(const GuiInitOptions& event);
std::string FormatGuiScript(const GuiOptionsSendKey& event);
// "level.progress".
std::string FormatLevelProgressScript(float progress);

}  // namespace vantorq
