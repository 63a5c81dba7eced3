/*
 * Builds relative paths for assets and logs and formats the version texts from build constants.
 * The asset paths are only put together, without a look at the disk. The log file's name and the
 * platform details are computed once per process and then kept, so later calls agree with the
 * first.
 */
#include "common/platform/paths.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "common/platform/buildinfo.h"
#include "common/platform/platform.h"

namespace vantorq::config {

// An absolute name replaces the prefix: /tmp/a.json comes back unchanged, while a.json gives
// assets/config/a.json.
std::filesystem::path GetConfigFilePath(const std::filesystem::path& name) {
  return std::filesystem::path("assets") / "config" / name;
}

std::filesystem::path GetCommonAssetPath() { return std::filesystem::path("assets") / "common"; }

std::string FormatLogFileName(int year, int month, int day, int hour, int minute, int second,
                              int millisecond) {
  return fmt::format("{}-{:02}-{:02}-{:02}-{:02}-{:02}.{:03}.log", year, month, day, hour, minute,
                     second, millisecond);
}

std::filesystem::path GetLogFilePath() {
  std::filesystem::path folder = "logs";
  std::filesystem::create_directories(folder);
  static const std::string name = [] {
    auto now = std::chrono::system_clock::now();
    auto seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the part within the second: 5042 ms since the epoch is second 5 and
    // 42 ms, written .042.
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0, so 119 and 2 become 2019 and 03.
    return FormatLogFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec, static_cast<int>(millis.count()));
  }();
  return folder / name;
}

std::string FormatVersionString(int major, int minor, int patch, int build) {
  // Version 1, 2, 3 with build 45 gives 1.2.3+45/x64.
  return fmt::format("{}.{}.{}+{}/{}", major, minor, patch, build, "x64");
}

std::string GetVersionString() {
  return FormatVersionString(build::kVersionMajor, build::kVersionMinor, build::kVersionPatch,
                             build::kBuildNumber);
}

const char* GetBuildCommit() { return build::kCommit; }
const char* GetBuildBranch() { return build::kBranch; }
const char* GetBuildDate() { return build::kDate; }

std::string GetFullVersionText() {
  return fmt::format("{}/{} ({})", GetVersionString(), GetBuildCommit(), GetBuildDate());
}

std::string GetWindowsVersionName() { return platform::GetOperatingSystemName(); }

const PlatformInfo& GetPlatformInfo() {
  static const PlatformInfo info = [] {
    PlatformInfo result;
    result.executableName = std::filesystem::path(platform::GetExecutablePath()).filename();
    std::error_code ec;
    // With an error code, a failed lookup leaves the path empty instead of throwing.
    result.workingDirectory = std::filesystem::current_path(ec);
    result.windowsVersion = GetWindowsVersionName();
    return result;
  }();
  return info;
}

}  // namespace vantorq::config
