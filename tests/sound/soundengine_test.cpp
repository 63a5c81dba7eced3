/*
 * Pins down the hash that turns names into ids, the rules RecordingBackend applies to calls, and
 * the swapping of the global backend. RecordingBackend logs calls with their outcome and keeps the
 * resulting state, so tests compare return values, the log and the stored values. Modules must be
 * started in order before engine calls succeed, and calls on an object need it registered first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sound/engine/openalbackend.h"
#include "sound/engine/recordingbackend.h"
#include "sound/engine/soundengine.h"
#include "sound/wwisesound.h"
#include "soundtestsupport.h"

namespace vantorq::soundengine {
namespace {

using ::testing::ElementsAre;

// Pairs a name with the id it must hash to, so a new expectation is one more row in the list
// below.
struct IdCase {
  const char* name;
  UniqueId id;
};

class GetIDFromStringTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(GetIDFromStringTest, HashesTheLowerCasedName) {
  EXPECT_EQ(GetIDFromString(GetParam().name), GetParam().id) << GetParam().name;
}

// Tests are numbered by index because parameterised test names must be unique and not empty, while
// this list repeats volume_main and includes an empty name. The empty name yields the FNV starting
// value unchanged. For "a", multiplying that value by the FNV prime gives 0x050C5D1F, and xor with
// 0x61 gives 0x050C5D7E.
INSTANTIATE_TEST_SUITE_P(
    Names, GetIDFromStringTest,
    ::testing::Values(
        // The sound project's volume parameters, as the banks know them.
        IdCase{"volume_main", WWiseSound::kMasterVolumeRtpc},
        IdCase{"volume_sfx", WWiseSound::kSfxVolumeRtpc},
        IdCase{"volume_music", WWiseSound::kMusicVolumeRtpc}, IdCase{"volume_main", 0xDF59D459u},
        IdCase{"volume_sfx", 0xDAFAFC77u}, IdCase{"volume_music", 0xE7F119BBu},
        // Case does not matter.
        IdCase{"Volume_Main", 0xDF59D459u}, IdCase{"VOLUME_MUSIC", 0xE7F119BBu},
        // Plain 32-bit FNV-1 (multiply, then xor).
        IdCase{"", 0x811C9DC5u}, IdCase{"a", 0x050C5D7Eu}, IdCase{"foobar", 0x31F0B262u},
        // Switch groups the weapons set.
        IdCase{"weapon_type", 0xEAFBB478u}, IdCase{"weapon_level", 0x18234BE2u}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// These are the UTF-8 forms of a capital and a small A with umlaut. Their last bytes differ by
// 0x20, just as ASCII 'A' and 'a' do, so folding that reached beyond ASCII would make the two ids
// equal.
TEST(GetIDFromStringTest, BytesAboveAsciiAreNotFolded) {
  EXPECT_NE(GetIDFromString("\xC3\x84"), GetIDFromString("\xC3\xA4"));
}

class RecordingBackendTest : public ::testing::Test {
 protected:
  // Walks the Module values from 0 upwards, so the enum must list a module after those it depends
  // on, or Start refuses it. The return type has to stay void because ASSERT_TRUE returns from the
  // function on failure.
  void StartAll() {
    for (int i = 0; i < kModuleCount; ++i) ASSERT_TRUE(backend.Start(static_cast<Module>(i)));
  }
  RecordingBackend backend;
};

TEST_F(RecordingBackendTest, ModulesNeedTheirPrerequisites) {
  EXPECT_FALSE(backend.Start(Module::kSoundEngine));
  EXPECT_FALSE(backend.Start(Module::kStreamDevice));
  EXPECT_TRUE(backend.Start(Module::kMemoryManager));
  EXPECT_FALSE(backend.Start(Module::kMemoryManager));  // already running
  EXPECT_TRUE(backend.Start(Module::kStreamManager));
  EXPECT_FALSE(backend.Start(Module::kMusicEngine));
  // The memory manager and stream manager are enough here; the stream device has not been started.
  EXPECT_TRUE(backend.Start(Module::kSoundEngine));
  EXPECT_TRUE(backend.Start(Module::kAuthoringLink));
  // Refused starts are logged too: five succeeded and three failed, which makes eight. Entry 0 is
  // the early sound engine attempt and entry 2 the first memory manager start.
  EXPECT_EQ(backend.CallTexts("Start").size(), 8u);
  EXPECT_FALSE(backend.Calls()[0].succeeded);
  EXPECT_TRUE(backend.Calls()[2].succeeded);
}

TEST_F(RecordingBackendTest, EngineCallsFailBeforeTheSoundEngineRuns) {
  EXPECT_EQ(backend.PostEvent(1, 2), kInvalidPlayingId);
  EXPECT_FALSE(backend.RegisterGameObj(2, "obj", 1));
  EXPECT_FALSE(backend.SetRTPCValue(1, 0.5f, kGlobalGameObject, 0, kCurveLinear, false));
  EXPECT_FALSE(backend.LoadBank("Init.bnk", kDefaultPool).loaded);
  EXPECT_FALSE(backend.RenderAudio(true));
  EXPECT_EQ(backend.RenderCount(), 0u);
  // A refused call leaves no trace in the state: the parameter set above was not stored, and the
  // failed render was not counted.
  EXPECT_FALSE(backend.RTPCValue(1).has_value());
  for (const auto& call : backend.Calls()) EXPECT_FALSE(call.succeeded) << call.Text();
}

TEST_F(RecordingBackendTest, ObjectCallsNeedARegisteredObject) {
  StartAll();
  EXPECT_EQ(backend.PostEvent(10, 7), kInvalidPlayingId);
  EXPECT_FALSE(backend.SetPosition(7, {}));
  // The global object's id is reserved and cannot be registered as an ordinary object.
  EXPECT_FALSE(backend.RegisterGameObj(kGlobalGameObject, "global", 1));
  ASSERT_TRUE(backend.RegisterGameObj(7, "player", 1));
  PlayingId first = backend.PostEvent(10, 7);
  PlayingId second = backend.PostEvent(11, 7);
  EXPECT_NE(first, kInvalidPlayingId);
  EXPECT_NE(first, second);
  EXPECT_TRUE(backend.IsPlaying(first));
  backend.StopPlayingID(first);
  EXPECT_FALSE(backend.IsPlaying(first));
  EXPECT_TRUE(backend.IsPlaying(second));
  // The second sound is still playing at this point, so the check below shows that unregistering
  // an object ends its sounds.
  ASSERT_TRUE(backend.UnregisterGameObj(7));
  EXPECT_FALSE(backend.IsPlaying(second));
  EXPECT_FALSE(backend.IsRegistered(7));
}

TEST_F(RecordingBackendTest, RecordsStatesSwitchesTriggersListenerAndRendering) {
  StartAll();
  ASSERT_TRUE(backend.RegisterGameObj(7, "door", 1));
  // Empties the log of the module starts and the registration, so the exact list below holds only
  // the calls made from here on.
  backend.ClearCalls();
  EXPECT_TRUE(backend.SetState(0x10, 0x20));
  EXPECT_TRUE(backend.SetSwitch(0x30, 0x40, 7));
  EXPECT_TRUE(backend.PostTrigger(0x50, 7));
  SoundTransform listener;
  listener.position = {1.5f, -2.0f, 0.0f};
  EXPECT_TRUE(backend.SetListenerPosition(listener, 0));
  backend.StopAll(kGlobalGameObject);
  EXPECT_TRUE(backend.RenderAudio(true));
  // Ids are logged as eight hex digits, objects in decimal and the global object by name. The
  // front and top vectors are the defaults of SoundTransform, since only the position was set.
  EXPECT_THAT(backend.CallTexts(),
              ElementsAre("SetState(0x00000010, 0x00000020)",
                          "SetSwitch(0x00000030, 0x00000040, 7)", "PostTrigger(0x00000050, 7)",
                          "SetListenerPosition(position (1.5, -2, 0), front (0, 1, 0), top (0, "
                          "0, 1), 0)",
                          "StopAll(global)", "RenderAudio(true)"));
  EXPECT_EQ(backend.State(0x10), 0x20u);
  EXPECT_EQ(backend.Switch(0x30, 7), 0x40u);
  EXPECT_EQ(backend.ListenerPosition(0), listener);
  EXPECT_EQ(backend.RenderCount(), 1u);
}

// A released object's parameters and switches go with it, and only its own:
// its neighbours' stay, and so do the global object's (whose id follows the
// largest an object can have). Registered anew, it starts without them.
TEST_F(RecordingBackendTest, ReleasingAnObjectDropsOnlyItsOwnParametersAndSwitches) {
  StartAll();
  const GameObjectId last = kGlobalGameObject - 1;
  const GameObjectId objects[] = {6, 7, 8, last};
  for (GameObjectId object : objects) {
    ASSERT_TRUE(backend.RegisterGameObj(object, "object", 1));
    // The remainder keeps the values small: objects 6, 7 and 8 store their own number, which the
    // checks on the kept objects rely on.
    ASSERT_TRUE(backend.SetRTPCValue(0x1, float(object % 100), object, 0, kCurveLinear, false));
    ASSERT_TRUE(backend.SetSwitch(0x2, UniqueId(object % 100), object));
  }
  ASSERT_TRUE(backend.SetRTPCValue(0x1, 0.5f, kGlobalGameObject, 0, kCurveLinear, false));
  ASSERT_TRUE(backend.UnregisterGameObj(7));
  ASSERT_TRUE(backend.UnregisterGameObj(last));
  for (GameObjectId gone : {GameObjectId{7}, last}) {
    EXPECT_FALSE(backend.RTPCValue(0x1, gone).has_value()) << gone;
    EXPECT_FALSE(backend.Switch(0x2, gone).has_value()) << gone;
  }
  for (GameObjectId kept : {GameObjectId{6}, GameObjectId{8}}) {
    // The getters return an optional, and an empty one compares unequal to a number, so a value
    // lost by mistake fails the check.
    EXPECT_EQ(backend.RTPCValue(0x1, kept), float(kept)) << kept;
    EXPECT_EQ(backend.Switch(0x2, kept), UniqueId(kept)) << kept;
  }
  EXPECT_EQ(backend.RTPCValue(0x1), 0.5f);
  ASSERT_TRUE(backend.RegisterGameObj(7, "again", 1));
  EXPECT_FALSE(backend.RTPCValue(0x1, 7).has_value());
  EXPECT_FALSE(backend.Switch(0x2, 7).has_value());
}

TEST_F(RecordingBackendTest, StoppingTheSoundEngineDropsItsState) {
  StartAll();
  ASSERT_TRUE(backend.RegisterGameObj(7, "door", 1));
  ASSERT_TRUE(backend.SetRTPCValue(1, 0.5f, kGlobalGameObject, 0, kCurveLinear, false));
  // Stopping the sound engine discards registered objects and parameter values, including those of
  // the global object.
  backend.Stop(Module::kSoundEngine);
  EXPECT_FALSE(backend.IsRegistered(7));
  EXPECT_FALSE(backend.RTPCValue(1).has_value());
  // Stopping a module also stops those that depend on it: the stream device goes down with its
  // manager, while the memory manager beneath them keeps running.
  backend.Stop(Module::kStreamManager);
  EXPECT_FALSE(backend.IsRunning(Module::kStreamDevice));
  EXPECT_TRUE(backend.IsRunning(Module::kMemoryManager));
}

TEST(SoundEngineTest, ReplaceBackendHandsBackThePreviousOne) {
  auto first = std::make_unique<RecordingBackend>();
  // The raw pointer stays usable after the move, because ownership passes to the global slot and
  // returns through the second ReplaceBackend.
  auto* raw = first.get();
  auto before = ReplaceBackend(std::move(first));
  EXPECT_EQ(&GetBackend(), raw);
  auto back = ReplaceBackend(std::move(before));
  EXPECT_EQ(back.get(), raw);
}

TEST(SoundEngineTest, TheDefaultBackendPlaysThroughOpenAL) {
  // With null installed, GetBackend supplies the default backend. The previous one is held here
  // and put back at the end, so that other tests in the same process find what they had before.
  auto previous = ReplaceBackend(nullptr);
  auto& backend = GetBackend();
  EXPECT_NE(dynamic_cast<OpenALBackend*>(&backend), nullptr);
  ReplaceBackend(std::move(previous));
}

}  // namespace
}  // namespace vantorq::soundengine
