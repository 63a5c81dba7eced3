#pragma once
// The game's configuration: built-in defaults, then "assets/config/config.json",
// then "assets/config/userconfig.json" (names from the `config-file` and
// `user-config-file` options). All code reads and writes the live store:
//
//   float gravity = config::GetValue("game.cvar.gravity").as<float>();
//   config::GetValue("game.cvar.volume.music") = DataValue(0.5f);
//
// The stores have no lock: use them on the main thread only.

#include <utility>

#include "common/log/log.h"
#include "util/datastore/datastore.h"

namespace vantorq::config {

// Defaults, overwritten by the configuration file, overwritten by the user file.
extern DataStore LiveConfig;
// Defaults overwritten by the configuration file: what saving compares against.
extern DataStore BaseConfig;
// The entries read from the user file at start.
extern DataStore UserConfig;
// False once the user file existed but could not be read; nothing is saved
// then, so the damaged file stays for the user to mend.
extern bool UserConfigValid;

// Fills the three stores; errors are logged, never passed on.
void LoadGameConfig();
// Writes every user-file key and every key whose live text differs from the
// base text to the user file; errors are logged, never passed on.
void SaveGameConfig();

// The live value of the key, inserted with the empty text when missing.
DataValue& GetValue(const std::string& key);
// The live entries whose keys begin with the prefix; both end() when none.
std::pair<DataStore::iterator, DataStore::iterator> GetValuesWithPrefix(std::string_view prefix);
// Live entries that the base store lacks or holds with another text.
DataStore GetChangedEntries();
// Live entries that the given store holds with another text.
DataStore GetStaleEntries(const DataStore& store);

// Reads the logging set-up's keys from the live store at each call.
logging::LogValueReader LiveLogValues();
// `debug.startup.wait_for_key`.
bool ReadWaitForKeyAtStartup();

}  // namespace vantorq::config
