/*
 * Checks WWiseSound from bank files on disk to the calls that reach the engine. The fixture gives
 * a test its own working folder, a recording backend and a captured log, then starts the platform;
 * the test writes its bank files before it builds a WWiseSound, because the constructor does the
 * loading. Results are read from three places: the recorded calls, the backend's resulting state
 * and the log. Tables drive the bank and position tests, and the last test builds the object with
 * no platform started.
 */
#include "sound/wwisesound.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/log/log.h"
#include "logcapture.h"
#include "sound/engine/soundengine.h"
#include "sound/wwiseplatform.h"
#include "soundtestsupport.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;
using soundengine::GetIDFromString;
using test::kBankFolder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

class WWiseSoundTest : public ::testing::Test {
 protected:
  // The members below are complete before this body runs and still alive in the destructor's body,
  // so both Init and Term reach the recording backend and not the one it replaced.
  WWiseSoundTest() { WWisePlatform::Init(); }
  ~WWiseSoundTest() override { WWisePlatform::Term(); }

  void WriteBank(const fs::path& relative) const { dir.WriteFile(kBankFolder / relative, "bank"); }

  test::TempWorkdir dir;
  test::ScopedRecordingBackend backend;
  test::LogCapture log;
};

TEST_F(WWiseSoundTest, SetsUpTheEngineInOrderWithTheConfiguredVolumes) {
  WriteBank("Init.bnk");
  // Removes the module starts made by the fixture, which would otherwise head the exact list
  // below.
  backend->ClearCalls();
  // Three different volumes show which parameter gets which: 0.8 is the master, 0.5 the effects
  // and 0.25 the music. The master is sent last, and the volumes are set before the first bank
  // loads.
  WWiseSound sound(WWiseSoundSettings{true, 0.8f, 0.5f, 0.25f, false});
  EXPECT_THAT(
      backend->CallTexts(),
      ElementsAre("SetCurrentLanguage(English(US))",
                  "SetBankBasePath(assets/sounds/vantorq/GeneratedSoundBanks/Windows)",
                  "SetLocalOutput(3)", "SetListenerSpatialization(0, true)",
                  "SetRTPCValue(0xDAFAFC77, 0.5, global, 0, 4, false)",
                  "SetRTPCValue(0xE7F119BB, 0.25, global, 0, 4, false)",
                  "SetRTPCValue(0xDF59D459, 0.8, global, 0, 4, false)", "LoadBank(Init.bnk, -1)"));
  // The texts compared above do not tell whether the engine accepted a call, so that is checked
  // separately.
  for (const auto& call : backend->Calls()) EXPECT_TRUE(call.succeeded) << call.Text();
  EXPECT_EQ(backend->Language(), "English(US)");
  EXPECT_EQ(sound.GetBankFolder(), kBankFolder);
  EXPECT_EQ(log.Count("[wwise] loading soundbanks"), 1u);
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
}

TEST_F(WWiseSoundTest, DefaultSettingsGiveFullVolumeUnmutedWithEvents) {
  // No bank is written here, so Init.bnk fails to load; the volumes are set all the same.
  WWiseSound sound;
  EXPECT_EQ(backend->RTPCValue(WWiseSound::kMasterVolumeRtpc), 1.0f);
  EXPECT_EQ(backend->RTPCValue(WWiseSound::kSfxVolumeRtpc), 1.0f);
  EXPECT_EQ(backend->RTPCValue(WWiseSound::kMusicVolumeRtpc), 1.0f);
  EXPECT_TRUE(sound.EventsEnabled());
  EXPECT_FALSE(sound.IsMuted());
}

// One folder layout and what loading it must give. The loads include attempts that fail, while the
// loaded list has only the banks that stayed.
struct BankCase {
  const char* name;
  std::vector<const char*> files;  // written below the bank folder
  std::vector<std::string> loads;  // LoadBank calls in order
  std::vector<std::string> warnings;
  std::vector<std::pair<const char*, const char*>> loaded;  // stem, relative path
};

void PrintTo(const BankCase& c, std::ostream* out) { *out << c.name; }

class WWiseSoundBankTest : public WWiseSoundTest, public ::testing::WithParamInterface<BankCase> {};

// Init first, then every bank by its relative path; a bank that is missing or
// refused is skipped with a warning and the others still load. The log has
// the wrapper's lines only: the engine's own reasons are not among them.
TEST_P(WWiseSoundBankTest, LoadsInitFirstThenTheOthersSkippingFailures) {
  const BankCase& c = GetParam();
  for (const char* file : c.files) WriteBank(file);
  WWiseSound sound;
  EXPECT_THAT(backend->CallTexts("LoadBank"), ::testing::ElementsAreArray(c.loads));
  std::vector<std::string> warnings;
  for (const auto& record : log.AtLevel(logging::kWarn)) warnings.push_back(record.message);
  EXPECT_EQ(warnings, c.warnings);
  std::map<std::uint32_t, std::string> banks;
  // The wrapper keys its banks by the id made from the file name without folder or ending:
  // sub/b.bnk is found under the id of "b".
  for (auto [stem, path] : c.loaded) banks[GetIDFromString(stem)] = path;
  EXPECT_EQ(sound.GetLoadedBanks(), banks);
  std::vector<std::string> lines;
  for (const auto& record : log.Records()) lines.push_back(record.message);
  std::vector<std::string> expected{"[wwise] loading soundbanks"};
  expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
  // Comparing the whole log, not just the warnings, catches extra lines of other levels. The
  // capture is in place before the fixture calls WWisePlatform::Init, so that call may not log
  // either.
  EXPECT_EQ(lines, expected);
}

// The files are listed out of load order in the first case, so the expected order has to come from
// the loader and not from the order of writing. Init.bnk is tried even when it does not exist,
// which gives the one warning in the second and third cases.
INSTANTIATE_TEST_SUITE_P(
    Banks, WWiseSoundBankTest,
    ::testing::Values(
        // Capitals and other endings are not bank names the pattern accepts.
        BankCase{
            "every bank by its relative path",
            {"a.bnk", "sub/deeper/c.bnk", "Init.bnk", "sub/b.bnk", "D.BNK", "e.bnk.bak",
             "sub/notes.txt"},
            {"LoadBank(Init.bnk, -1)", "LoadBank(a.bnk, -1)", "LoadBank(sub/b.bnk, -1)",
             "LoadBank(sub/deeper/c.bnk, -1)"},
            {},
            {{"Init", "Init.bnk"}, {"a", "a.bnk"}, {"b", "sub/b.bnk"}, {"c", "sub/deeper/c.bnk"}}},
        BankCase{"a missing Init bank",
                 {"a.bnk", "sub/b.bnk"},
                 {"LoadBank(Init.bnk, -1)", "LoadBank(a.bnk, -1)", "LoadBank(sub/b.bnk, -1)"},
                 {"[WWISE] unable to load sound bank 'Init.bnk'"},
                 {{"a", "a.bnk"}, {"b", "sub/b.bnk"}}},
        BankCase{"a missing bank folder",
                 {},
                 {"LoadBank(Init.bnk, -1)"},
                 {"[WWISE] unable to load sound bank 'Init.bnk'"},
                 {}},
        // sub/a.bnk has a.bnk's id: the engine refuses it, and the first
        // stays loaded.
        BankCase{"a bank that does not load",
                 {"Init.bnk", "a.bnk", "sub/a.bnk", "z.bnk"},
                 {"LoadBank(Init.bnk, -1)", "LoadBank(a.bnk, -1)", "LoadBank(sub/a.bnk, -1)",
                  "LoadBank(z.bnk, -1)"},
                 {"[WWISE] unable to load sound bank 'sub/a.bnk'"},
                 {{"Init", "Init.bnk"}, {"a", "a.bnk"}, {"z", "z.bnk"}}}),
    // "a missing bank folder" becomes "AMissingBankFolder".
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the spaces must
      // go.
      std::string name;
      bool upper = true;
      for (const char c : std::string(info.param.name)) {
        if (c == ' ') {
          upper = true;
        } else {
          // toupper is undefined for negative values, which a plain char can hold, hence the cast
          // to unsigned char first.
          name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
          upper = false;
        }
      }
      return name;
    });

TEST_F(WWiseSoundTest, LinksInTheBankFolderNeitherLoopNorCrash) {
  WriteBank("Init.bnk");
  WriteBank("sub/b.bnk");
  // The target is relative to the link's own folder, so sub/up leads back to the bank folder. A
  // walk that followed it would meet sub/up again inside itself without end.
  fs::create_directory_symlink("..", kBankFolder / "sub" / "up");
  fs::create_symlink("missing.bnk", kBankFolder / "gone.bnk");
  WWiseSound sound;
  EXPECT_THAT(backend->CallTexts("LoadBank"),
              ElementsAre("LoadBank(Init.bnk, -1)", "LoadBank(sub/b.bnk, -1)"));
  // A link to nothing is no file: reported, not loaded.
  auto warnings = log.AtLevel(logging::kWarn);
  // Exactly one warning: the link to the parent folder is passed over silently, and only the
  // dangling one is reported.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message,
            "unknown filesystem entry [path: " + (kBankFolder / "gone.bnk").string() + "]");
}

TEST_F(WWiseSoundTest, TheShippedBanksLoad) {
  dir.CopyFromSource("assets/sounds");
  WWiseSound sound;
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
  // Init and at least one more. An empty warning list alone would not show that anything beyond
  // Init was found.
  EXPECT_GE(sound.GetLoadedBanks().size(), 2u);
  EXPECT_EQ(sound.GetLoadedBanks().count(GetIDFromString("Init")), 1u);
}

TEST_F(WWiseSoundTest, MuteAtStartKeepsTheMasterVolumeForUnmuting) {
  // Starts muted with 0.7: the engine must get 0 while the object keeps 0.7 for the first
  // SetMute(false).
  WWiseSound sound(WWiseSoundSettings{true, 0.7f, 1.0f, 1.0f, true});
  EXPECT_EQ(backend->RTPCValue(WWiseSound::kMasterVolumeRtpc), 0.0f);
  EXPECT_TRUE(sound.IsMuted());

  sound.SetMute(false);
  EXPECT_EQ(backend->RTPCValue(WWiseSound::kMasterVolumeRtpc), 0.7f);

  sound.SetMute(true);
  // Cleared after muting, so that an empty list proves SetMasterVolume sent nothing.
  backend->ClearCalls();
  sound.SetMasterVolume(0.3f);  // muted: only kept
  EXPECT_THAT(backend->CallTexts(), IsEmpty());
  EXPECT_EQ(backend->RTPCValue(WWiseSound::kMasterVolumeRtpc), 0.0f);
  EXPECT_EQ(sound.GetMasterVolume(), 0.3f);

  sound.SetMute(false);
  EXPECT_EQ(backend->RTPCValue(WWiseSound::kMasterVolumeRtpc), 0.3f);
}

TEST_F(WWiseSoundTest, TheOptionsScreenSettersSetTheGlobalParameters) {
  WWiseSound sound;
  backend->ClearCalls();
  sound.SetMasterVolume(0.9f);
  sound.SetSfxVolume(0.4f);
  sound.SetMusicVolume(0.0f);
  // Muting sends 0 to the same parameter as the master volume, so the id of the first expected
  // call returns in the last.
  sound.SetMute(true);
  EXPECT_THAT(backend->CallTexts(),
              ElementsAre("SetRTPCValue(0xDF59D459, 0.9, global, 0, 4, false)",
                          "SetRTPCValue(0xDAFAFC77, 0.4, global, 0, 4, false)",
                          "SetRTPCValue(0xE7F119BB, 0, global, 0, 4, false)",
                          "SetRTPCValue(0xDF59D459, 0, global, 0, 4, false)"));
}

TEST_F(WWiseSoundTest, PostEventReturnsThePlayingIdOrWarns) {
  WWiseSound sound;
  ASSERT_TRUE(backend->RegisterGameObj(7, "player", 1));
  // Clears the warning about the Init.bnk that this test never wrote, so that only event warnings
  // are counted.
  log.Clear();
  auto playing = sound.PostEvent(123, 7);
  EXPECT_NE(playing, 0u);
  EXPECT_TRUE(backend->IsPlaying(playing));
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());

  backend->FailPostEvent();
  // An id above 2147483647 shows that the warning prints it unsigned; as a signed 32-bit number it
  // would read -294967296.
  EXPECT_EQ(sound.PostEvent(4000000000u, 7), 0u);
  EXPECT_EQ(sound.PostEvent(5, 8), 0u);  // an object the engine does not know
  auto warnings = log.AtLevel(logging::kWarn);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].message, "[WWISE] unable to play event id 4000000000");
  EXPECT_EQ(warnings[1].message, "[WWISE] unable to play event id 5");
}

// Anyone may ask for any event id, the page too, as often as it likes: the
// first failures of a period are logged, the rest counted, and the count
// comes when the sound goes.
TEST_F(WWiseSoundTest, AFloodOfUnplayableEventsLogsItsFirstLinesThenACount) {
  // The exact number of logged lines is left open between 1 and 20. The closing count must make up
  // the rest: with 10 lines logged it has to say 990.
  constexpr std::uint32_t kFlood = 1000;
  std::size_t lines = 0;
  {
    // The inner scope destroys the sound before the final check, because its destructor writes the
    // count.
    WWiseSound sound;
    ASSERT_TRUE(backend->RegisterGameObj(7, "player", 1));
    backend->FailPostEvent();
    log.Clear();
    for (std::uint32_t id = 1; id <= kFlood; ++id) EXPECT_EQ(sound.PostEvent(id, 7), 0u);
    lines = log.Count("[WWISE] unable to play event id ");
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 20u);
    EXPECT_EQ(log.AtLevel(logging::kWarn).size(), lines);
  }
  EXPECT_TRUE(log.Contains("[WWISE] " + std::to_string(kFlood - lines) +
                           " more sound events unable to play not logged"));
}

TEST_F(WWiseSoundTest, WithEventsOffNothingIsPostedButEverythingElseWorks) {
  // The first setting turns events off. PostEvent then returns 0 without a call or a warning, so a
  // caller cannot tell this from a failed event by the result.
  WWiseSound sound(WWiseSoundSettings{false, 1.0f, 1.0f, 1.0f, false});
  ASSERT_TRUE(backend->RegisterGameObj(7, "player", 1));
  log.Clear();
  EXPECT_EQ(sound.PostEvent(123, 7), 0u);
  EXPECT_EQ(sound.PostEvent(124, 7), 0u);
  EXPECT_THAT(backend->CallTexts("PostEvent"), IsEmpty());
  EXPECT_THAT(log.Records(), IsEmpty());
  sound.SetSfxVolume(0.5f);
  sound.SetPosition(7, 64.0f, 64.0f);
  EXPECT_EQ(backend->RTPCValue(WWiseSound::kSfxVolumeRtpc), 0.5f);
  EXPECT_TRUE(backend->Position(7).has_value());
}

// A folder named like a bank is no bank: it is walked like any folder, and
// the banks inside it load.
TEST_F(WWiseSoundTest, AFolderNamedLikeABankIsWalkedLikeAnyFolder) {
  WriteBank("Init.bnk");
  WriteBank("music.bnk/inner.bnk");
  WWiseSound sound;
  EXPECT_THAT(backend->CallTexts("LoadBank"),
              ElementsAre("LoadBank(Init.bnk, -1)", "LoadBank(music.bnk/inner.bnk, -1)"));
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
}

// The input is in pixels and the expected vector in metres, with z staying 0.
struct PositionCase {
  float x, y;
  soundengine::Vector3 expected;
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << "(" << c.x << ", " << c.y << ")"; }

class WWiseSoundPositionTest : public WWiseSoundTest,
                               public ::testing::WithParamInterface<PositionCase> {};

TEST_P(WWiseSoundPositionTest, PixelsBecomeMetresOf64Pixels) {
  WWiseSound sound;
  ASSERT_TRUE(backend->RegisterGameObj(3, "crate", 1));
  // Both axes are divided by 64 and keep their sign: (128, -64) becomes (2, -1). Front and top are
  // the same for every position.
  sound.SetPosition(3, GetParam().x, GetParam().y);
  auto placed = backend->Position(3);
  ASSERT_TRUE(placed.has_value());
  EXPECT_EQ(placed->position, GetParam().expected);
  EXPECT_EQ(placed->front, (soundengine::Vector3{0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(placed->top, (soundengine::Vector3{0.0f, 0.0f, 1.0f}));
}

INSTANTIATE_TEST_SUITE_P(Positions, WWiseSoundPositionTest,
                         ::testing::Values(PositionCase{128.0f, -64.0f, {2.0f, -1.0f, 0.0f}},
                                           PositionCase{0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
                                           PositionCase{32.0f, 6400.0f, {0.5f, 100.0f, 0.0f}}),
                         [](const auto& info) {
                           // A minus sign is not allowed in a test name, so -64 becomes "Minus64"
                           // and the first case is named X128YMinus64.
                           const auto number = [](float value) {
                             const std::string digits = std::to_string(static_cast<int>(value));
                             return value < 0 ? "Minus" + digits.substr(1) : digits;
                           };
                           return "X" + number(info.param.x) + "Y" + number(info.param.y);
                         });

// Uses no fixture, since that would start the platform. The sound is declared last and so is
// destroyed while the recording backend is still installed.
TEST(WWiseSoundWithoutEngineTest, ConstructsAndWarnsWhenTheEngineIsDown) {
  test::TempWorkdir dir;
  test::ScopedRecordingBackend backend;
  test::LogCapture log;
  WWiseSound sound;
  EXPECT_EQ(log.Count("[WWISE] unable to load sound bank 'Init.bnk'"), 1u);
  EXPECT_EQ(sound.PostEvent(1, 2), 0u);
  sound.SetPosition(2, 1.0f, 1.0f);  // no crash; the engine refuses it
  EXPECT_FALSE(backend->Position(2).has_value());
}

}  // namespace
}  // namespace vantorq
