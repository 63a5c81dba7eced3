/*
 * Checks the paths, log file name and version text the program works out for itself, with
 * temporary folders around the log tests because GetLogFilePath creates logs relative to the
 * working directory.
 */
#include <gtest/gtest.h>

#include <regex>

#include "common/platform/paths.h"
#include "logcapture.h"

namespace vantorq::config {
namespace {

TEST(PathsTest, AssetFolders) {
  EXPECT_EQ(GetConfigFilePath("config.json"), std::filesystem::path("assets/config/config.json"));
  EXPECT_EQ(GetCommonAssetPath(), std::filesystem::path("assets/common"));
}

TEST(PathsTest, LogFileNameIsFixedOnceAndFolderIsMadeOnEveryCall) {
  EXPECT_EQ(FormatLogFileName(2019, 3, 7, 9, 5, 1, 42), "2019-03-07-09-05-01.042.log");
  test::TempWorkdir dir;
  auto first = GetLogFilePath();
  EXPECT_TRUE(std::filesystem::is_directory("logs"));
  EXPECT_EQ(first.parent_path(), std::filesystem::path("logs"));
  test::TempWorkdir other;
  // The path is relative, so it stays equal to the first one while the folder it names has to be
  // made again here.
  EXPECT_EQ(GetLogFilePath(), first);
  EXPECT_TRUE(std::filesystem::is_directory("logs"));
}

TEST(PathsTest, LogFolderThatCannotBeMadeThrows) {
  test::TempWorkdir dir;
  // A plain file already holds the name, so making the directory fails whatever rights the user
  // has.
  dir.WriteFile("logs", "a file where the folder should be");
  EXPECT_THROW(GetLogFilePath(), std::filesystem::filesystem_error);
}

TEST(PathsTest, VersionAndPlatform) {
  EXPECT_EQ(FormatVersionString(1, 2, 3, 456), "1.2.3+456/x64");
  EXPECT_TRUE(std::regex_match(GetVersionString(), std::regex(R"(\d+\.\d+\.\d+\+\d+/x64)")));
  const auto& info = GetPlatformInfo();
  EXPECT_EQ(&info, &GetPlatformInfo());
  EXPECT_EQ(info.executableName, "vantorq_common_tests");
  EXPECT_FALSE(info.workingDirectory.empty());
  EXPECT_FALSE(info.windowsVersion.empty());
}

}  // namespace
}  // namespace vantorq::config
