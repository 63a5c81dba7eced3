// The game's sound objects and listener heard through the real engine and the
// shipped demo banks, rendered by OpenAL's wave output into a file.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/log/log.h"
#include "game/components/misc/soundobjectcomponent.h"
#include "logcapture.h"
#include "sound/engine/openalbackend.h"
#include "sound/engine/soundengine.h"
#include "sound/wwiseplatform.h"
#include "soundtestsupport.h"
#include "testcore.h"
#include "waverender.h"

namespace vantorq {
namespace {

using test::Rendered;

class SoundObjectAudioTest : public ::testing::Test {
 protected:
  // A fresh game with the shipped banks, on an engine started anew.
  void Start() {
    core.reset();  // its working folder goes first
    core = std::make_unique<test::TestCore>();
    core->Workdir().CopyFromSource(test::kBankFolder);
    WWisePlatform::Init();
    core->GetSound();
  }

  // Frames of the game, each handing its sound over as the frame loop does.
  void Run(double seconds) {
    for (double t = 0.0; t < seconds; t += test::TestCore::kFrameTime) sound.Frame(*core);
  }

  test::LogCapture log;
  test::ScopedWaveBackend sound;
  std::unique_ptr<test::TestCore> core;  // goes before the engine stops
};

struct LifeCase {
  const char* name;
  const char* createEvent;
  const char* destroyEvent;
  bool stopAllOnDestroy;
  // Given the rendering of 0.3 s with the object and 0.9 s after it went,
  // and where in it the object went (the mixer can run ahead of the frames).
  std::function<void(const Rendered&, double removedAt)> check;
};

void PrintTo(const LifeCase& c, std::ostream* out) { *out << c.name; }

class SoundObjectLifeTest : public SoundObjectAudioTest,
                            public ::testing::WithParamInterface<LifeCase> {};

TEST_P(SoundObjectLifeTest, IsHeardAsItsSettingsSay) {
  const LifeCase& c = GetParam();
  Start();
  GameObject* speaker = core->Spawn(
      "speaker",
      {{"@SoundObjectComponent",
        test::fixtures::SoundObject(c.createEvent, c.destroyEvent, "{}", "", c.stopAllOnDestroy)}});
  Run(0.3);
  const double removedAt = test::MixedSeconds();
  ASSERT_GE(removedAt, 0.0) << "the wave output tells no mixing clock";
  core->Remove(speaker);
  Run(0.9);
  const Rendered out = sound.Finish();
  c.check(out, removedAt);
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty()) << log.AtLevel(logging::kWarn)[0].message;
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundObjectLifeTest,
                         ::testing::Values(
                             // The looping music outlives its object...
                             LifeCase{"CreateEventPlaysOn", "Play_Music", "", false,
                                      [](const Rendered& out, double) {
                                        const double begin = out.FirstLoud();
                                        ASSERT_GE(begin, 0.0) << "nothing was heard";
                                        EXPECT_GT(out.LastLoud() - begin, 1.0);
                                      }},
                             // ...unless everything of the object is stopped when it goes.
                             LifeCase{"StopAllSilences", "Play_Music", "", true,
                                      [](const Rendered& out, double removedAt) {
                                        const double begin = out.FirstLoud();
                                        ASSERT_GE(begin, 0.0) << "nothing was heard";
                                        EXPECT_GT(out.Rms(begin, begin + 0.2), 0.05f);
                                        EXPECT_LT(out.LastLoud() - removedAt, 0.3);
                                        EXPECT_LT(out.Rms(out.LastLoud() + 0.01, out.Seconds()),
                                                  0.001f);
                                      }},
                             // The destroy event, after stopping, is heard to its end (0.15 s).
                             LifeCase{"DestroyEventAfterStopAll", "Play_Music", "Play_Land", true,
                                      [](const Rendered& out, double removedAt) {
                                        const double begin = out.FirstLoud();
                                        ASSERT_GE(begin, 0.0) << "nothing was heard";
                                        EXPECT_GT(out.LastLoud() - begin, 0.3);
                                        EXPECT_LT(out.LastLoud() - removedAt, 0.4);
                                      }},
                             LifeCase{"OnlyADestroyEvent", "", "Play_Land", false,
                                      [](const Rendered& out, double) {
                                        const double begin = out.FirstLoud();
                                        ASSERT_GE(begin, 0.3) << "heard too early, or not at all";
                                        EXPECT_NEAR(out.LastLoud() - begin, 0.15, 0.05);
                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The listener is the listening object plus its offset; objects are placed in
// metres, so one 15 m (960 px) to the side is heard fully on that side.
TEST_F(SoundObjectAudioTest, TheListenerHearsFromItsObjectPlusItsOffset) {
  struct Case {
    const char* offset;
    bool heardOnTheLeft;
  };
  for (const Case& c : {Case{"(960, 0)", true}, Case{"(-960, 0)", false}}) {
    SCOPED_TRACE(c.offset);
    Start();
    core->Spawn("ears", {{"@SoundListenerComponent", {{"listenerOffset", c.offset}}}}, {0, 0});
    Run(0.05);
    core->Spawn("speaker", {{"@SoundObjectComponent", test::fixtures::SoundObject("Play_Hit")}},
                {0, 0});
    Run(0.4);
    const Rendered out = sound.Finish();
    const double begin = out.FirstLoud();
    ASSERT_GE(begin, 0.0) << "nothing was heard";
    const float left = out.RmsLeft(begin, begin + 0.2);
    const float right = out.RmsRight(begin, begin + 0.2);
    if (c.heardOnTheLeft) {
      EXPECT_GT(left, 4.0f * right);
    } else {
      EXPECT_GT(right, 4.0f * left);
    }
  }
}

}  // namespace
}  // namespace vantorq
