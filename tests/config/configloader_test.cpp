/*
 * Drives loading and saving of the game configuration on real files in a temporary working
 * directory, and checks the stores, the files and the logged warnings afterwards. A load starts
 * from the built-in defaults, lays the configuration file over them to form the base, and lays the
 * user file over that to form the live values. Tests then change live values through GetValue and
 * save, which writes to the user file only what differs from the base or was in that file at the
 * start. The stores are shared by the whole process, so a test has to load before it reads them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "common/platform/commandline.h"
#include "config/configloader.h"
#include "logcapture.h"

namespace vantorq::config {
namespace {

using test::LogCapture;
using test::TempWorkdir;

// Both paths are relative, so they reach the test's files only while the temporary folder is the
// working directory.
const char* kConfig = "assets/config/config.json";
const char* kUser = "assets/config/userconfig.json";

// Gives each test an empty assets/config folder and a log to inspect. The command line values are
// cleared before and after, so the loader falls back to config.json and userconfig.json and a test
// that sets other names does not pass them on. The log member is declared after the folder and so
// goes away first.
class ConfigLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    commandLineValues.clear();
    std::filesystem::create_directories("assets/config");
  }
  void TearDown() override { commandLineValues.clear(); }

  // Counts messages, not occurrences: each comparison adds 0 or 1, so a message that holds the
  // text twice still counts once.
  std::size_t Warnings(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& r : log.AtLevel(logging::kWarn))
      count += r.message.find(text) != std::string::npos;
    return count;
  }

  TempWorkdir dir;
  LogCapture log;
};

TEST_F(ConfigLoaderTest, NoFilesGiveTheDefaultsAndSaveOnlyChanges) {
  LoadGameConfig();
  EXPECT_EQ(LiveConfig.size(), 185u);
  EXPECT_EQ(BaseConfig.size(), 185u);
  EXPECT_TRUE(UserConfig.empty());
  // A missing user file counts as valid, which is what lets the save below create it.
  EXPECT_TRUE(UserConfigValid);
  EXPECT_FALSE(std::filesystem::exists(kConfig));
  EXPECT_FALSE(std::filesystem::exists(kUser));
  EXPECT_EQ(Warnings("unable to parse config file 'assets/config/config.json'"), 1u);

  // GetValue hands out the stored value itself, so assigning to it changes the live store. Reading
  // an unknown key puts an empty value there, and as the base has no such key, the save writes it
  // out too.
  GetValue("game.cvar.volume.music") = DataValue(0.5f);
  (void)GetValue("some.unknown.key").as<int>();
  SaveGameConfig();
  EXPECT_EQ(dir.ReadFile(kUser),
            "[\n  {\"game.cvar.volume.music\": \"0.5\"},\n  {\"some.unknown.key\": \"\"}\n]");
}

TEST_F(ConfigLoaderTest, UserFileOverridesConfigFileOverridesDefaults) {
  // The options are spread over two objects on purpose: the loader merges all objects of the array
  // into one flat store.
  dir.WriteFile(kConfig,
                R"([{"window.monitor": "1"}, {"game.cvar.volume.music": "0.3", "foo.bar": "x"}])");
  dir.WriteFile(kUser, R"([{"window.monitor": "2", "user.only": "u"}])");
  LoadGameConfig();

  // The default is 0, the configuration file says 1 and the user file says 2, so the last layer
  // wins. The music volume is only in the configuration file and the window position in neither,
  // so they show the two lower layers.
  EXPECT_EQ(GetValue("window.monitor").as<int>(), 2);
  EXPECT_FLOAT_EQ(GetValue("game.cvar.volume.music").as<float>(), 0.3f);
  EXPECT_EQ(GetValue("window.pos").GetText(), "100 100");
  // The base stops short of the user file. Saving compares with it, so user values must not leak
  // into it.
  EXPECT_EQ(BaseConfig["window.monitor"].GetText(), "1");
  EXPECT_EQ(UserConfig.size(), 2u);
  EXPECT_EQ(GetValue("foo.bar").GetText(), "x");
  EXPECT_EQ(GetValue("user.only").GetText(), "u");
  // Only the configuration file is checked for keys without a default; the user file may hold
  // extra keys without a warning.
  EXPECT_EQ(Warnings("unused config option: foo.bar"), 1u);
  EXPECT_EQ(Warnings("user.only"), 0u);

  // The configuration file now holds every default, its own values kept.
  DataStore rewritten;
  rewritten.Load(kConfig);
  // 185 defaults plus foo.bar make 186. The other two keys of the file are defaults already, and
  // user.only stays out because user values are not written here.
  EXPECT_EQ(rewritten.size(), 186u);
  EXPECT_EQ(rewritten["window.monitor"].GetText(), "1");
  EXPECT_EQ(rewritten["foo.bar"].GetText(), "x");
}

TEST_F(ConfigLoaderTest, CompleteConfigFileIsNotRewrittenAndUsesTheCommandLineNames) {
  // The options carry bare file names, which the loader looks up in assets/config.
  commandLineValues[option::kConfigFile] = "other.json";
  commandLineValues[option::kUserConfigFile] = "otheruser.json";
  dir.WriteFile("assets/config/other.json", R"([{"window.mode": "Windowed"}])");
  LoadGameConfig();
  EXPECT_EQ(GetValue("window.mode").as<WindowMode>(), WindowMode::Windowed);
  EXPECT_EQ(BaseConfig["window.mode"].as<WindowMode>(), WindowMode::Windowed);
  // The first load has filled in the missing defaults, so this is the complete text that the
  // second load must leave alone.
  auto completed = dir.ReadFile("assets/config/other.json");

  LoadGameConfig();
  EXPECT_EQ(dir.ReadFile("assets/config/other.json"), completed);
  // The log was not cleared between the loads, so this covers both. It also shows that a missing
  // user file gives no warning, as otheruser.json does not exist yet.
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());

  GetValue("window.monitor") = DataValue(3);
  SaveGameConfig();
  EXPECT_EQ(dir.ReadFile("assets/config/otheruser.json"), "[\n  {\"window.monitor\": \"3\"}\n]");
}

TEST_F(ConfigLoaderTest, WrongTypesWarnAndReadAsZero) {
  // None of the three texts fits its type. Enum names are matched by case, so "windowed" is not
  // Windowed.
  dir.WriteFile(kUser,
                R"([{"window.size": "big", "window.mode": "windowed", "opengl.vsync": "yes"}])");
  LoadGameConfig();
  EXPECT_EQ(GetValue("window.size").as<glm::ivec2>(), glm::ivec2(0, 0));
  // This is the zero fallback and not a lenient match: Windowed is the enumerator with the value
  // 0, as the warning checked below shows.
  EXPECT_EQ(GetValue("window.mode").as<WindowMode>(), WindowMode::Windowed);
  EXPECT_FALSE(GetValue("opengl.vsync").as<bool>());
  // Values stay text until they are read, so one read of a bad value gives one warning. The type
  // names are part of the expected message.
  EXPECT_EQ(Warnings("unable to parse datastore value 'big' to type 'glm::vec<2,int,0>' retuning "
                     "default value '0 0'"),
            1u);
  EXPECT_EQ(Warnings("unable to map enum value 'windowed' to type 'enum vantorq::WindowMode' "
                     "retuning default value "
                     "'static_cast<enum vantorq::WindowMode>(0)'"),
            1u);
  EXPECT_EQ(
      Warnings(
          "unable to parse datastore value 'yes' to type 'bool' retuning default value 'false'"),
      1u);
}

TEST_F(ConfigLoaderTest, BrokenConfigFileKeepsDefaultsAndIsNotWritten) {
  // The first object is complete and only the second is cut off, so a loader that applied options
  // while parsing would set the monitor to 1.
  const std::string broken = "[{\"window.monitor\": \"1\"},\n {\"opengl.vsync\": \"true\"";
  dir.WriteFile(kConfig, broken);
  dir.WriteFile(kUser, R"([{"window.state": "Maximized"}])");
  LoadGameConfig();

  EXPECT_EQ(Warnings("unable to parse config file 'assets/config/config.json'"), 1u);
  EXPECT_EQ(Warnings("invalid json around '"), 1u);
  EXPECT_EQ(dir.ReadFile(kConfig), broken);
  // Still the default: a file that fails to parse contributes nothing, not even its readable part.
  EXPECT_EQ(GetValue("window.monitor").as<int>(), 0);
  EXPECT_EQ(GetValue("window.state").as<WindowState>(), WindowState::Maximized);
  EXPECT_TRUE(UserConfigValid);

  // A broken configuration file does not block saving; only a bad user file does. The window state
  // differs from the base and is written back.
  SaveGameConfig();
  DataStore saved;
  saved.Load(kUser);
  EXPECT_EQ(saved["window.state"].GetText(), "Maximized");
}

TEST_F(ConfigLoaderTest, BrokenUserFileIsIgnoredAndNeverOverwritten) {
  // An array that is never closed, an object where the array should be, and a number where a text
  // is required.
  const std::string cases[] = {"[{\"window.monitor\": \"1\"", "{\"window.monitor\": \"1\"}",
                               "[{\"a\": 1}]"};
  for (const auto& broken : cases) {
    SCOPED_TRACE(broken);
    // The same warning is expected once per case, so those of the case before must go.
    log.Clear();
    dir.WriteFile(kUser, broken);
    LoadGameConfig();
    EXPECT_FALSE(UserConfigValid);
    EXPECT_EQ(Warnings("unable to parse config file 'assets/config/userconfig.json'"), 1u);
    // After the first case this also shows that a load resets the live store, since the pass
    // before left 5 in it.
    EXPECT_EQ(GetValue("window.monitor").as<int>(), 0);
    GetValue("window.monitor") = DataValue(5);
    // With UserConfigValid false the save must do nothing, or the user would lose a file that may
    // need only a small repair by hand.
    SaveGameConfig();
    EXPECT_EQ(dir.ReadFile(kUser), broken);
  }
}

// A named pipe in place of the user file is reported and skipped (opening
// it would wait for a writer for ever) and is never replaced.
TEST_F(ConfigLoaderTest, ANamedPipeInPlaceOfTheUserFileIsSkipped) {
  ASSERT_EQ(::mkfifo(kUser, 0600), 0);
  // The load runs on its own thread so that a blocked open shows up as a failure after ten seconds
  // and does not hang the whole test run.
  auto loading = std::async(std::launch::async, [] { LoadGameConfig(); });
  if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the start waits on the named pipe";
    // Let the reader go: a writer that closes at once gives it end of file.
    int writer = ::open(kUser, O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails at once when nobody has the pipe open for reading, so
    // the descriptor may be negative here.
    if (writer >= 0) ::close(writer);
  }
  // Waits for the load to end and passes on anything it threw. The log and the stores may be read
  // only after this.
  loading.get();
  EXPECT_EQ(Warnings("not a regular file"), 1u);
  EXPECT_FALSE(UserConfigValid);
  GetValue("game.cvar.volume.music") = DataValue(0.5f);
  SaveGameConfig();
  EXPECT_TRUE(std::filesystem::is_fifo(kUser));
}

// The user file may be a link (to a synchronised folder, say): saving updates
// its target and keeps the link.
TEST_F(ConfigLoaderTest, SavingThroughALinkUpdatesItsTarget) {
  std::filesystem::create_directories("elsewhere");
  dir.WriteFile("elsewhere/user.json", R"([{"window.monitor": "2"}])");
  // A relative link target is resolved from the folder of the link, so it climbs out of
  // assets/config first.
  std::filesystem::create_symlink("../../elsewhere/user.json", kUser);
  LoadGameConfig();
  EXPECT_EQ(GetValue("window.monitor").as<int>(), 2);
  GetValue("game.cvar.volume.music") = DataValue(0.5f);
  SaveGameConfig();
  // A rename onto the link's own path would have put a plain file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(kUser));
  EXPECT_NE(dir.ReadFile("elsewhere/user.json").find("\"game.cvar.volume.music\": \"0.5\""),
            std::string::npos);
}

TEST_F(ConfigLoaderTest, FoldersInPlaceOfTheFilesAreReportedNotFatal) {
  std::filesystem::create_directories(kConfig);
  std::filesystem::create_directories(kUser);
  LoadGameConfig();
  EXPECT_EQ(LiveConfig.size(), 185u);
  EXPECT_FALSE(UserConfigValid);
  EXPECT_EQ(Warnings("unable to parse config file 'assets/config/config.json'"), 1u);
  EXPECT_EQ(Warnings("unable to parse config file 'assets/config/userconfig.json'"), 1u);
  // The two warnings above are the only ones; the folders must not set off further messages.
  EXPECT_EQ(log.AtLevel(logging::kWarn).size(), 2u);
}

TEST_F(ConfigLoaderTest, ConfigFileThatCannotBeCompletedTakesNoEffect) {
  // Two keys are far from the 185, so the loader has to write the file out in full, and the
  // missing write permission stops that.
  const std::string partial = R"([{"window.mode": "Windowed", "window.monitor": "2"}])";
  dir.WriteFile(kConfig, partial);
  // Read-only: a rename over it would need only the folder's permission.
  ASSERT_EQ(::chmod(kConfig, 0444), 0);
  LoadGameConfig();

  // The file says Windowed and 2, yet the defaults hold in the live store and in the base: values
  // count only once the completed file is written.
  EXPECT_EQ(GetValue("window.mode").as<WindowMode>(), WindowMode::Fullscreen);
  EXPECT_EQ(GetValue("window.monitor").as<int>(), 0);
  EXPECT_EQ(BaseConfig["window.monitor"].as<int>(), 0);
  EXPECT_EQ(LiveConfig.size(), 185u);
  const auto warnings = log.AtLevel(logging::kWarn);
  // An assertion, because the next lines index the first warning.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message.rfind("[config] ", 0), 0u) << warnings[0].message;
  EXPECT_NE(warnings[0].message.find("unable to open file for writing 'assets/config/config.json'"),
            std::string::npos)
      << warnings[0].message;
  EXPECT_EQ(dir.ReadFile(kConfig), partial);
  // The failed write leaves no temporary file beside the original.
  EXPECT_FALSE(std::filesystem::exists(std::string(kConfig) + ".tmp"));
}

TEST_F(ConfigLoaderTest, SaveKeepsStartKeysAndDropsRevertedOnes) {
  dir.WriteFile(kUser, R"([{"game.cvar.volume.sfx": "0.2"}])");
  LoadGameConfig();
  GetValue("game.cvar.volume.music") = DataValue(0.5f);
  // The sound effects key was in the user file at load, the music key was not. That difference
  // decides what remains after the second save.
  GetValue("game.cvar.volume.sfx") = DataValue(0.4f);
  SaveGameConfig();
  EXPECT_EQ(
      dir.ReadFile(kUser),
      "[\n  {\"game.cvar.volume.music\": \"0.5\"},\n  {\"game.cvar.volume.sfx\": \"0.4\"}\n]");

  // Back to the base text: a key the file held at start stays, others go.
  GetValue("game.cvar.volume.music") = DataValue(1.0f);
  // 1.0f is stored as "1", the same text as the default, so both keys now equal the base.
  GetValue("game.cvar.volume.sfx") = DataValue(1.0f);
  SaveGameConfig();
  EXPECT_EQ(dir.ReadFile(kUser), "[\n  {\"game.cvar.volume.sfx\": \"1\"}\n]");
}

TEST_F(ConfigLoaderTest, FailedSaveLeavesTheUserFileWhole) {
  const std::string before = "[\n  {\"window.monitor\": \"1\"}\n]";
  dir.WriteFile(kUser, before);
  LoadGameConfig();
  GetValue("window.monitor") = DataValue(4);
  // A save writes to this temporary name first and renames it afterwards. A folder in its place
  // makes the opening fail, before the user file is touched.
  std::filesystem::create_directories(std::string(kUser) + ".tmp");
  SaveGameConfig();
  EXPECT_EQ(Warnings("unable to open file for writing 'assets/config/userconfig.json.tmp'"), 1u);
  EXPECT_EQ(dir.ReadFile(kUser), before);
}

// A read-only user file is loaded, and a save leaves it as it is with the
// one warning of a failed save.
TEST_F(ConfigLoaderTest, ReadOnlyUserFileIsNotSavedOver) {
  const std::string before = "[\n  {\"window.monitor\": \"1\"}\n]";
  dir.WriteFile(kUser, before);
  ASSERT_EQ(::chmod(kUser, 0444), 0);
  LoadGameConfig();
  EXPECT_EQ(GetValue("window.monitor").as<int>(), 1);
  GetValue("window.monitor") = DataValue(4);
  // Drops the messages of the load, so that the count below belongs to the save alone.
  log.Clear();
  SaveGameConfig();
  const auto warnings = log.AtLevel(logging::kWarn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message.rfind("[config] ", 0), 0u) << warnings[0].message;
  // The message names the user file itself and not the temporary one, unlike in the test before.
  EXPECT_NE(
      warnings[0].message.find("unable to open file for writing 'assets/config/userconfig.json'"),
      std::string::npos)
      << warnings[0].message;
  EXPECT_EQ(dir.ReadFile(kUser), before);
  EXPECT_EQ(std::filesystem::status(kUser).permissions(), std::filesystem::perms(0444));
  // The failed save does not undo the change in memory.
  EXPECT_EQ(GetValue("window.monitor").as<int>(), 4);
}

// The logging set-up's reader goes to the live store at each read, so each
// value is read when the set-up comes to it.
TEST_F(ConfigLoaderTest, LogValuesAreReadFromTheLiveStoreAtEachRead) {
  LoadGameConfig();
  // Made once, before the changes below; the same reader must see them without being made again.
  const logging::LogValueReader read = LiveLogValues();
  EXPECT_FALSE(read.flag("log.console.enabled"));
  EXPECT_TRUE(read.flag("log.file.enabled"));
  EXPECT_EQ(read.text("log.network.host"), "localhost");
  EXPECT_EQ(read.port("log.network.port"), 11000);
  EXPECT_FALSE(ReadWaitForKeyAtStartup());

  GetValue("log.console.enabled") = DataValue(true);
  GetValue("log.console.level") = DataValue("info");
  GetValue("log.pipe.name") = DataValue("p");
  GetValue("log.network.port") = DataValue(12345);
  GetValue("debug.startup.wait_for_key") = DataValue(true);
  EXPECT_TRUE(read.flag("log.console.enabled"));
  EXPECT_EQ(read.text("log.console.level"), "info");
  EXPECT_EQ(read.text("log.pipe.name"), "p");
  EXPECT_EQ(read.port("log.network.port"), 12345);
  EXPECT_TRUE(ReadWaitForKeyAtStartup());

  // A missing key is read as the empty text: a switch is then off.
  EXPECT_FALSE(read.flag("log.nowhere.enabled"));
  // Find does not insert, so the key is there because the flag read above added it with an empty
  // text.
  EXPECT_TRUE(LiveConfig.Find("log.nowhere.enabled") != nullptr);
}

TEST_F(ConfigLoaderTest, AStartRemovesTheTemporaryFilesOfASaveKilledBeforeItsRename) {
  dir.WriteFile(kUser, R"([{"window.monitor": "2"}])");
  // Cut off in the middle of a key, as a killed write would leave it. It must be deleted, not
  // loaded.
  dir.WriteFile(std::string(kUser) + ".tmp", R"([{"window.mon)");
  dir.WriteFile(std::string(kConfig) + ".tmp", "");
  LoadGameConfig();

  EXPECT_FALSE(std::filesystem::exists(std::string(kUser) + ".tmp"));
  EXPECT_FALSE(std::filesystem::exists(std::string(kConfig) + ".tmp"));
  EXPECT_EQ(GetValue("window.monitor").as<int>(), 2);
  // Loading does not rewrite or complete the user file, unlike the configuration file.
  EXPECT_EQ(dir.ReadFile(kUser), R"([{"window.monitor": "2"}])");
}

// A folder of that name is nothing a save leaves: it stays.
TEST_F(ConfigLoaderTest, AFolderInPlaceOfTheTemporaryFileIsKept) {
  std::filesystem::create_directories(std::string(kUser) + ".tmp");
  LoadGameConfig();
  EXPECT_TRUE(std::filesystem::is_directory(std::string(kUser) + ".tmp"));
}

}  // namespace
}  // namespace vantorq::config
