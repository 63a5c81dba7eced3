#pragma once
// Paths of the game's files, relative to the current folder, and the build's
// version and platform texts.

#include <filesystem>
#include <string>

namespace vantorq::config {

struct PlatformInfo {
  std::filesystem::path executableName;    // last element of the executable's path
  std::filesystem::path workingDirectory;  // current folder at the first call
  std::string windowsVersion;              // the operating system's name and version
};

// "assets/config/<name>".
std::filesystem::path GetConfigFilePath(const std::filesystem::path& name);
// "assets/common".
std::filesystem::path GetCommonAssetPath();
// "logs/<local start time>.log"; creates "logs"; the name is fixed at the first call.
// Throws std::filesystem::filesystem_error when the folder cannot be made.
std::filesystem::path GetLogFilePath();
// Log file name for a local time, e.g. "2019-03-07-09-05-01.042.log".
std::string FormatLogFileName(int year, int month, int day, int hour, int minute, int second,
                              int millisecond);

// "major.minor.patch+build/x64".
std::string GetVersionString();
std::string FormatVersionString(int major, int minor, int patch, int build);
// Fixed when the executable is built.
const char* GetBuildCommit();
const char* GetBuildBranch();
const char* GetBuildDate();
// What the main menu and "--version" show: "<version>/<commit> (<date>)".
std::string GetFullVersionText();

const PlatformInfo& GetPlatformInfo();
// On Linux the operating system's own name and version.
std::string GetWindowsVersionName();

}  // namespace vantorq::config
