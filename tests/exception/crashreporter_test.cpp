/*
 * Drives the crash reporter from building install options through installing, registering files
 * and properties, and generating a report, to uninstalling. Reports land in a per-user root folder
 * under TMPDIR, so the fixture points that variable into its own working folder before each test.
 * The installed reporter and the crash dump policy outlive a single call, so tear-down resets both
 * and no test inherits them. Results are checked on the real file system: file contents,
 * permission bits and links.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "exception/crashreporter.h"
#include "logcapture.h"

namespace vantorq::crashreport {
namespace {

namespace fs = std::filesystem;

// Each test gets its own working and temporary folders.
class CrashReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(workdir_.Path() / "tmp");
    ::setenv("TMPDIR", (workdir_.Path() / "tmp").c_str(), 1);
    SetCrashDumpsAllowed(nullptr);
  }
  // The result of Uninstall is ignored on purpose: it is non-zero when a test installed nothing or
  // has already uninstalled.
  void TearDown() override {
    Uninstall();
    SetCrashDumpsAllowed(nullptr);
    ::unsetenv("TMPDIR");
  }
  // Builds the expected root independently of the reporter, for example tmp/vantorq-crash-1000 for
  // user id 1000, so a test can plant something there before the reporter looks.
  fs::path Root() const {
    return workdir_.Path() / "tmp" / ("vantorq-crash-" + std::to_string(::getuid()));
  }

  test::TempWorkdir workdir_;
};

TEST_F(CrashReporterTest, InstallRecordCarriesTheForceSendFlag) {
  auto normal = MakeInstallOptions(false);
  EXPECT_EQ(normal.flags, 0x460000u);
  EXPECT_EQ(normal.applicationName, "Vantorq - Morvath");
  EXPECT_EQ(normal.emailSubject, "Vantorq Crashreport (direct)");
  EXPECT_EQ(normal.languageFile, fs::path("assets/common/crashrpt/crashrpt_lang.ini"));
  // Force-send adds one bit to the normal flags: 0x460000 | 0x2000 = 0x462000.
  EXPECT_EQ(MakeInstallOptions(true).flags, 0x462000u);
}

TEST_F(CrashReporterTest, FilesAndPropertiesNeedAnInstalledReporter) {
  EXPECT_NE(AddFile("a.txt", "A"), 0);
  EXPECT_NE(AddProperty("build", "1"), 0);
  EXPECT_NE(GenerateReport({}), 0);
  EXPECT_FALSE(GetLastErrorText().empty());

  ASSERT_EQ(Install(MakeInstallOptions(false)), 0) << GetLastErrorText();
  // The refused second install leaves the first one working, as the next two calls show.
  EXPECT_NE(Install(MakeInstallOptions(false)), 0);  // twice
  EXPECT_EQ(AddFile("a.txt", "A"), 0);
  EXPECT_EQ(AddProperty("build", "1"), 0);
  EXPECT_EQ(Uninstall(), 0);
  EXPECT_NE(Uninstall(), 0);
}

TEST_F(CrashReporterTest, ReportHoldsCopiesOfTheFilesAndTheProperties) {
  workdir_.WriteFile("assets/config/config.json", "[{\"a\": \"1\"}]\n");
  ASSERT_EQ(Install(MakeInstallOptions(true)), 0) << GetLastErrorText();
  // GenerateReport writes into the folder prepared here, which is why its path is taken before the
  // report is made.
  auto folder = PrepareReportFolder();
  EXPECT_EQ(folder.parent_path(), Root());
  EXPECT_EQ(AddCrashReportFile("assets/config/config.json", "Game Config"), 0);
  // A file that does not exist is still accepted with 0. The report lists it as <missing> and no
  // copy appears in the folder.
  EXPECT_EQ(AddCrashReportFile("assets/config/userconfig.json", "User Config"), 0);  // missing
  EXPECT_EQ(AddCrashReportProperty("build", "0.1.0+1/x64"), 0);
  EXPECT_EQ(AddCrashReportProperty("ram", "16384"), 0);
  ASSERT_EQ(GenerateReport({}), 0) << GetLastErrorText();

  EXPECT_EQ(test::ReadWholeFile(folder / "config.json"), "[{\"a\": \"1\"}]\n");
  EXPECT_FALSE(fs::exists(folder / "userconfig.json"));
  std::string report = test::ReadWholeFile(folder / "crashreport.txt");
  EXPECT_NE(report.find("application: Vantorq - Morvath\n"), std::string::npos) << report;
  EXPECT_NE(report.find("flags: 0x462000\n"), std::string::npos);
  EXPECT_NE(report.find("exception code: 1337\n"), std::string::npos);
  // The line holds the description, the path as given and the name of the copy, which keeps only
  // the last path component.
  EXPECT_NE(report.find("file: Game Config: assets/config/config.json -> config.json\n"),
            std::string::npos);
  EXPECT_NE(report.find("file: User Config: assets/config/userconfig.json -> <missing>\n"),
            std::string::npos);
  EXPECT_LT(report.find("property: build: 0.1.0+1/x64\n"), report.find("property: ram: 16384\n"));

  // The folders are private to the user.
  struct stat st {};
  ASSERT_EQ(::stat(Root().c_str(), &st), 0);
  // The mask drops the file type bits of st_mode, leaving only the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder / "crashreport.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second crash gets a folder of its own.
  EXPECT_NE(PrepareReportFolder(), folder);
}

TEST_F(CrashReporterTest, RefusesAReportFolderThatIsNotPrivate) {
  const fs::path elsewhere = workdir_.Path() / "elsewhere";
  fs::create_directories(elsewhere);
  // Each case occupies the root path before the reporter can create it.
  std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"a link to another folder", [&] { fs::create_directory_symlink(elsewhere, Root()); }},
      {"a folder others may enter",
       [&] {
         // The mode given at creation is cut down by the umask, so chmod sets 0755 exactly.
         fs::create_directory(Root());
         ::chmod(Root().c_str(), 0755);
       }},
      {"a file", [&] { std::ofstream(Root()) << "x"; }},
  };
  for (const auto& [what, plant] : cases) {
    plant();
    // Asking for the root directly throws, while Install reports the same refusal as a non-zero
    // result with an error text.
    EXPECT_THROW(GetReportRootDirectory(), std::runtime_error) << what;
    EXPECT_NE(Install(MakeInstallOptions(false)), 0) << what;
    EXPECT_NE(GetLastErrorText().find("crash report folder"), std::string::npos)
        << GetLastErrorText();
    // For the link case this proves that nothing was written through the link.
    EXPECT_TRUE(fs::is_empty(elsewhere)) << what;
    // Removes a link itself, not its target, and frees the path for the next case.
    fs::remove(Root());
  }
}

TEST_F(CrashReporterTest, PrivateFilesNeverFollowLinksNorReplaceFiles) {
  workdir_.WriteFile("target.txt", "keep");
  fs::create_symlink(workdir_.Path() / "target.txt", workdir_.Path() / "link.dmp");
  // A negative result means refusal. On success the caller gets an open descriptor and has to
  // close it.
  EXPECT_LT(CreatePrivateFile(workdir_.Path() / "link.dmp"), 0);
  EXPECT_LT(CreatePrivateFile(workdir_.Path() / "target.txt"), 0);
  EXPECT_EQ(workdir_.ReadFile("target.txt"), "keep");
  int fd = CreatePrivateFile(workdir_.Path() / "new.dmp");
  ASSERT_GE(fd, 0);
  ::close(fd);
}

TEST_F(CrashReporterTest, CrashDumpPolicyIsAskedAtTheTimeOfTheCrash) {
  EXPECT_TRUE(CrashDumpsAllowed());
  bool allowed = false;
  // The callback captures the variable by reference, so flipping it changes the next answer only
  // if the policy is asked afresh.
  SetCrashDumpsAllowed([&] { return allowed; });
  EXPECT_FALSE(CrashDumpsAllowed());
  allowed = true;
  EXPECT_TRUE(CrashDumpsAllowed());
  // A policy that throws counts as a refusal, and the exception does not reach the caller.
  SetCrashDumpsAllowed([]() -> bool { throw std::runtime_error("no configuration"); });
  EXPECT_FALSE(CrashDumpsAllowed());

  auto options = MakeInstallOptions(false);
  options.allowCrashDumps = [] { return false; };
  ASSERT_EQ(Install(options), 0);
  EXPECT_FALSE(CrashDumpsAllowed());
}

TEST_F(CrashReporterTest, TextsMustBeUtf8) {
  ASSERT_EQ(Install(MakeInstallOptions(false)), 0);
  // The byte 0xff cannot occur in UTF-8. Below, 0xc3 opens a two-byte sequence: alone it is cut
  // short, followed by 0xa9 it is valid.
  EXPECT_THROW(AddCrashReportFile("a.txt", "bad \xff text"), utf8::exception);
  EXPECT_THROW(AddCrashReportProperty("gpu", "\xc3"), utf8::exception);
  EXPECT_EQ(AddCrashReportProperty("gpu", "llvmpipe \xc3\xa9"), 0);
}

}  // namespace
}  // namespace vantorq::crashreport
