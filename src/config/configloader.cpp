/*
 * Builds the configuration in layers and writes the player's changes back. Loading puts the
 * defaults into the live and base stores, replaces both with the completed configuration file,
 * then merges the user file into the live store alone. The gap this leaves between live and base
 * is what SaveGameConfig later collects for the user file. The stores are shared globals, so a
 * second load discards live changes that were not saved.
 */
#include "config/configloader.h"

#include <filesystem>

#include "common/filesystem/file.h"
#include "common/platform/commandline.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"
#include "config/defaultconfig.h"

namespace vantorq::config {

DataStore LiveConfig;
DataStore BaseConfig;
DataStore UserConfig;
bool UserConfigValid = true;

namespace {

std::filesystem::path FilePathFromOption(const char* option, const char* fallback) {
  std::string name = GetCommandLineValue(option);
  return GetConfigFilePath(name.empty() ? fallback : name);
}

std::filesystem::path ConfigFilePath() {
  return FilePathFromOption(option::kConfigFile, "config.json");
}
std::filesystem::path UserConfigFilePath() {
  return FilePathFromOption(option::kUserConfigFile, "userconfig.json");
}

void LoadConfigFile(const DataStore& defaults) {
  const auto path = ConfigFilePath();
  try {
    DataStore loaded;
    loaded.Load(path);

    // Defaults the file lacks are added and written back, so keys new to the game appear in an
    // existing configuration file.
    DataStore missing = loaded.CollectMissing(defaults);
    if (!missing.empty()) {
      loaded.Merge(missing);
      loaded.Save(path);
    }

    for (const auto& [key, value] : defaults.CollectMissing(loaded)) {
      VANTORQ_LOG_WARN("unused config option: " << key);
    }

    // Assigned last, so a RuntimeError from Load or Save leaves both stores at the defaults that
    // LoadGameConfig gave them.
    BaseConfig = loaded;
    LiveConfig = loaded;
  } catch (const RuntimeError&) {
    VANTORQ_LOG_WARN("[config] " << ExceptionToString(std::current_exception()));
  }
}

void LoadUserFile() {
  const auto path = UserConfigFilePath();
  try {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // A missing user file is no error: UserConfigValid stays true, so SaveGameConfig still writes.
    if (!std::filesystem::exists(status) || status.type() == std::filesystem::file_type::unknown)
      return;

    DataStore loaded;
    loaded.Load(path);
    // BaseConfig is left out on purpose: with the user's values in it, GetChangedEntries would no
    // longer see them as changes.
    LiveConfig.Merge(loaded);
    UserConfig = loaded;
  } catch (const RuntimeError&) {
    VANTORQ_LOG_WARN("[config] " << ExceptionToString(std::current_exception()));
    UserConfigValid = false;
  }
}

}  // namespace

void LoadGameConfig() {
  // A save killed before its rename leaves its temporary file beside the real
  // one; the real one is whole, the leftover only misleads.
  file::RemoveLeftoverReplacement(ConfigFilePath());
  file::RemoveLeftoverReplacement(UserConfigFilePath());
  const DataStore defaults = detail::BuildDefaultConfig();
  LiveConfig = defaults;
  BaseConfig = defaults;
  UserConfig.clear();
  LoadConfigFile(defaults);
  // Must come before LoadUserFile, which only ever sets the flag to false; a failure in an earlier
  // load would otherwise keep blocking saves.
  UserConfigValid = true;
  LoadUserFile();
}

void SaveGameConfig() {
  if (!UserConfigValid) return;
  try {
    DataStore toSave = UserConfig;
    DataStore changed = GetChangedEntries();
    // Catches user entries set back to their base value. With base 1, user file 0.5 and live 1
    // again, GetChangedEntries skips the key, and without this step the file would keep 0.5.
    DataStore stale = GetStaleEntries(toSave);
    toSave.Merge(changed);
    toSave.Merge(stale);
    toSave.Save(UserConfigFilePath());
  } catch (const RuntimeError&) {
    VANTORQ_LOG_WARN("[config] " << ExceptionToString(std::current_exception()));
  }
}

// A lookup of an unknown key inserts it into LiveConfig; BaseConfig lacks it, so GetChangedEntries
// then counts it as changed.
DataValue& GetValue(const std::string& key) { return LiveConfig[key]; }

std::pair<DataStore::iterator, DataStore::iterator> GetValuesWithPrefix(std::string_view prefix) {
  return LiveConfig.PrefixRange(prefix);
}

DataStore GetChangedEntries() {
  DataStore changed;
  for (const auto& [key, value] : LiveConfig) {
    const DataValue* base = BaseConfig.Find(key);
    if (base == nullptr || !(*base == value)) changed.Add(key, value);
  }
  return changed;
}

DataStore GetStaleEntries(const DataStore& store) {
  DataStore stale;
  for (const auto& [key, value] : LiveConfig) {
    const DataValue* held = store.Find(key);
    if (held != nullptr && !(*held == value)) stale.Add(key, value);
  }
  return stale;
}

logging::LogValueReader LiveLogValues() {
  return {[](const std::string& key) { return GetValue(key).as<bool>(); },
          [](const std::string& key) { return GetValue(key).GetText(); },
          [](const std::string& key) { return GetValue(key).as<unsigned short>(); }};
}

bool ReadWaitForKeyAtStartup() { return GetValue("debug.startup.wait_for_key").as<bool>(); }

}  // namespace vantorq::config
