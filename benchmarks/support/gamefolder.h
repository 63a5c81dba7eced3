// The real game's entry run once, through a main function of the caller's,
// in a folder of its own holding a copy of the shipped assets: the
// configuration it saves changes nothing of the repository's.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "gamerun.h"
#include "main/entry.h"

namespace vantorq::bench {

struct EntryRun {
  int exitCode = -1;
  std::string error;  // why the folder could not be made; the game did not run then
};

// The folder's userconfig.json holds the given text; a seed other than 0 is
// fixed for the "default" world. The game starts with its logos skipped and
// no telemetry or crash reports.
inline EntryRun RunEntryInOwnFolder(const std::string& tag, const std::string& userconfig,
                                    std::uint64_t seed, int (*game)(int, char*[])) {
  namespace fs = std::filesystem;
  EntryRun run;
  const fs::path start = fs::current_path();
  const fs::path folder =
      fs::temp_directory_path() / ("vantorq-" + tag + "-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // Seed 0 is the shipped line itself, which the copy then keeps.
  if (!test::PrepareGameFolder(folder, seed) && seed != 0) {
    run.error = "the default world's seed line moved";
  }
  std::ofstream(folder / "assets/config/userconfig.json") << userconfig;
  if (run.error.empty()) {
    fs::current_path(folder);
    char name[] = "vantorq";
    char skipLogos[] = "--skip-logos";
    char noTelemetry[] = "--disable-telemetry";
    char noCrashReport[] = "--disable-crash-report";
    char* argv[] = {name, skipLogos, noTelemetry, noCrashReport, nullptr};
    run.exitCode = RunEntry(4, argv, game);
  }
  std::error_code ignored;
  fs::current_path(start, ignored);
  fs::remove_all(folder, ignored);
  return run;
}

}  // namespace vantorq::bench
