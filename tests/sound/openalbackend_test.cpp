#include "sound/engine/openalbackend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/log/log.h"
#include "logcapture.h"
#include "sound/engine/soundengine.h"
#include "sound/wwiseplatform.h"
#include "sound/wwisesound.h"
#include "soundtestsupport.h"
#include "waverender.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;
using soundengine::GetIDFromString;
using soundengine::kGlobalGameObject;
using soundengine::kInvalidPlayingId;
using soundengine::OpenALBackend;
using soundengine::PlayingId;
using soundengine::SoundTransform;
using test::kBankFolder;
using test::Pump;
using test::Rendered;

constexpr soundengine::GameObjectId kPlayer = 7;

constexpr const char* kInitBank =
    "bus master volume=Volume_Main\n"
    "bus effects parent=master volume=Volume_SFX\n"
    "bus music parent=master volume=Volume_Music\n";

SoundTransform At(float x, float y = 0.0f) {
  SoundTransform transform;
  transform.position = {x, y, 0.0f};
  return transform;
}

class OpenALBackendTest : public ::testing::Test {
 protected:
  OpenALBackendTest() { WriteBank("Init.bnk", kInitBank); }

  void WriteBank(const fs::path& name, const std::string& text) const {
    dir.WriteFile(kBankFolder / name, text);
  }
  void Tone(const std::string& name, double hertz, double seconds) const {
    test::WriteTone(dir.Path() / kBankFolder / name, hertz, seconds);
  }

  // Starts the engine on the wave output and loads the named banks.
  void Start(std::initializer_list<const char*> banks = {"Init.bnk", "test.bnk"}) {
    WWisePlatform::Init();
    ASSERT_TRUE(backend->HasDevice()) << "the wave output did not open";
    backend->SetBankBasePath(kBankFolder);
    for (const char* bank : banks) {
      ASSERT_TRUE(backend->LoadBank(bank, soundengine::kDefaultPool).loaded) << bank;
    }
    ASSERT_TRUE(backend->RegisterGameObj(kPlayer, "player", 1));
  }

  // A step whose sound the object's Surface switch chooses: grass (440 Hz)
  // or stone (880 Hz). Starts the engine, posts the step for the player after
  // `first` and again after `second`, and checks the pitch of each.
  void StepTwice(const std::function<void()>& first, const std::function<void()>& second,
                 double firstHertz, double secondHertz) {
    Tone("media/grass.wav", 440.0, 0.15);
    Tone("media/stone.wav", 880.0, 0.15);
    WriteBank("test.bnk",
              "sound grass media/grass.wav\nsound stone media/stone.wav\n"
              "event Play_Step\nplay grass bus=effects switch=Surface\nwhen Stone stone\n");
    Start();
    for (const auto* step : {&first, &second}) {
      (*step)();
      Post("Play_Step");
      Pump(*backend, 0.35);
    }
    Rendered out = backend.Finish();
    const double begin = out.FirstLoud();
    const double end = out.LastLoud();
    ASSERT_GE(begin, 0.0);
    EXPECT_NEAR(out.Frequency(begin + 0.01, begin + 0.13), firstHertz, firstHertz * 0.0205);
    EXPECT_NEAR(out.Frequency(end - 0.13, end - 0.01), secondHertz, secondHertz * 0.0205);
  }

  PlayingId Post(const char* event, soundengine::GameObjectId object = kPlayer) {
    return backend->PostEvent(GetIDFromString(event), object);
  }

  void Volume(const char* parameter, float value) {
    backend->SetRTPCValue(GetIDFromString(parameter), value, kGlobalGameObject, 0,
                          soundengine::kCurveLinear, false);
  }

  test::TempWorkdir dir;
  test::LogCapture log;
  test::ScopedWaveBackend backend;
};

// A tone comes out at its own pitch (twice it an octave up), from a WAV,
// FLAC or Ogg Vorbis file, decoded whole or streamed.
TEST_F(OpenALBackendTest, AToneComesOutAtItsFrequency) {
  struct Case {
    const char* file;
    const char* play;
    double hertz;
  } cases[] = {
      {"media/tone.wav", "play tone bus=effects", 440.0},
      {"media/tone.wav", "play tone bus=effects pitch=2", 880.0},
      {"media/tone.flac", "play tone", 440.0},
      {"media/tone.ogg stream", "play tone", 440.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.play);
    const std::string file = std::string(c.file).substr(0, std::string(c.file).find(' '));
    Tone(file, 440.0, 0.4);
    WriteBank("test.bnk",
              std::string("sound tone ") + c.file + "\nevent Play_Tone\n" + c.play + "\n");
    Start();
    ASSERT_NE(Post("Play_Tone"), kInvalidPlayingId);
    Pump(*backend, 0.6);
    Rendered out = backend.Finish();
    double begin = out.FirstLoud();
    ASSERT_GE(begin, 0.0) << "nothing was heard";
    EXPECT_NEAR(out.Frequency(begin + 0.02, out.LastLoud() - 0.02), c.hertz, c.hertz * 0.01);
    EXPECT_NEAR(out.LastLoud() - begin, 0.4 * 440.0 / c.hertz, 0.03);
  }
}

// A switch is the object's own: it chooses the sound when the event starts.
TEST_F(OpenALBackendTest, AnObjectsSwitchChoosesItsSound) {
  StepTwice(
      [&] {
        ASSERT_TRUE(backend->RegisterGameObj(kPlayer + 1, "other", 1));
        // Another object's switch does not count for the player.
        backend->SetSwitch(GetIDFromString("Surface"), GetIDFromString("Stone"), kPlayer + 1);
      },
      [&] { backend->SetSwitch(GetIDFromString("Surface"), GetIDFromString("Stone"), kPlayer); },
      440.0, 880.0);
}

// A released object's switch goes with it, and only its: the neighbours'
// releases leave the player's, and the player registered anew starts without.
TEST_F(OpenALBackendTest, AReleasedObjectsSwitchGoesWithItAndOnlyIts) {
  StepTwice(
      [&] {
        for (soundengine::GameObjectId object : {kPlayer - 1, kPlayer, kPlayer + 1}) {
          if (object != kPlayer) ASSERT_TRUE(backend->RegisterGameObj(object, "neighbour", 1));
          ASSERT_TRUE(
              backend->SetSwitch(GetIDFromString("Surface"), GetIDFromString("Stone"), object));
        }
        ASSERT_TRUE(backend->UnregisterGameObj(kPlayer - 1));
        ASSERT_TRUE(backend->UnregisterGameObj(kPlayer + 1));
      },
      [&] {
        ASSERT_TRUE(backend->UnregisterGameObj(kPlayer));
        ASSERT_TRUE(backend->RegisterGameObj(kPlayer, "player", 1));
      },
      880.0, 440.0);
}

TEST_F(OpenALBackendTest, AnObjectPansToItsSideAndFadesWithDistance) {
  struct Case {
    float x;
    float y;
    float leftOverRight;  // lower bound, or upper bound when below 1
    bool silent;
  };
  for (const Case& c : {Case{-20.0f, 0.0f, 4.0f, false}, Case{20.0f, 0.0f, 0.25f, false},
                        Case{0.0f, 60.0f, 1.0f, true}}) {
    SCOPED_TRACE(c.x);
    Tone("media/tone.wav", 440.0, 0.3);
    WriteBank("test.bnk", "sound tone media/tone.wav\nevent Play_Tone\nplay tone bus=effects\n");
    Start();
    backend->SetListenerPosition(At(100.0f, 5.0f), 0);
    backend->SetPosition(kPlayer, At(100.0f + c.x, 5.0f + c.y));
    Post("Play_Tone");
    Pump(*backend, 0.5);
    Rendered out = backend.Finish();
    if (c.silent) {
      EXPECT_LT(out.Peak(), 0.001f);
      continue;
    }
    ASSERT_GT(out.Peak(), 0.05f);
    float ratio = out.RmsLeft(0, out.Seconds()) / out.RmsRight(0, out.Seconds());
    if (c.leftOverRight > 1.0f) {
      EXPECT_GT(ratio, c.leftOverRight);
    } else {
      EXPECT_LT(ratio, c.leftOverRight);
    }
  }
}

TEST_F(OpenALBackendTest, DistanceFadesGradually) {
  Tone("media/tone.wav", 440.0, 0.3);
  WriteBank("test.bnk", "sound tone media/tone.wav\nevent Play_Tone\nplay tone bus=effects\n");
  float peaks[2];
  for (int i = 0; i < 2; ++i) {
    Start();
    backend->SetListenerPosition(At(0.0f), 0);
    backend->SetPosition(kPlayer, At(0.0f, i == 0 ? 0.0f : 22.0f));  // halfway into the fade
    Post("Play_Tone");
    Pump(*backend, 0.45);
    peaks[i] = backend.Finish().Peak();
  }
  EXPECT_NEAR(peaks[1] / peaks[0], 0.5f, 0.05f);
}

// Each case renders an effect and a music sound, one after the other.
TEST_F(OpenALBackendTest, VolumeParametersScaleTheirBuses) {
  struct Case {
    const char* name;
    float master, sfx, music;
    float effectGain, musicGain;  // expected, relative to full volume
  };
  Tone("media/fx.wav", 440.0, 0.25);
  Tone("media/song.wav", 330.0, 0.25);
  WriteBank("test.bnk",
            "sound fx media/fx.wav\nsound song media/song.wav\n"
            "event Play_Fx\nplay fx bus=effects\nevent Play_Song\nplay song bus=music\n");
  auto render = [&](const char* event, float master, float sfx, float music) {
    Start();
    Volume("Volume_Main", master);
    Volume("Volume_SFX", sfx);
    Volume("Volume_Music", music);
    Post(event);
    Pump(*backend, 0.4);
    return backend.Finish().Peak();
  };
  float fullEffect = render("Play_Fx", 1, 1, 1);
  float fullMusic = render("Play_Song", 1, 1, 1);
  ASSERT_GT(fullEffect, 0.1f);
  ASSERT_GT(fullMusic, 0.1f);
  for (const Case& c :
       {Case{"effects half", 1, 0.5f, 1, 0.5f, 1}, Case{"music quarter", 1, 1, 0.25f, 1, 0.25f},
        Case{"master half times effects half", 0.5f, 0.5f, 1, 0.25f, 0.5f},
        Case{"master zero silences all", 0, 1, 1, 0, 0}}) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(render("Play_Fx", c.master, c.sfx, c.music) / fullEffect, c.effectGain, 0.03f);
    EXPECT_NEAR(render("Play_Song", c.master, c.sfx, c.music) / fullMusic, c.musicGain, 0.03f);
  }
}

// A change with a change time ramps the bus down instead of jumping.
TEST_F(OpenALBackendTest, AVolumeChangeWithAChangeTimeRampsLinearly) {
  Tone("media/song.wav", 330.0, 0.25);
  WriteBank("test.bnk", "sound song media/song.wav\nevent Play_Song\nplay song bus=music loop\n");
  Start();
  Post("Play_Song");
  Pump(*backend, 0.3);
  backend->SetRTPCValue(GetIDFromString("Volume_Music"), 0.0f, kGlobalGameObject, 500,
                        soundengine::kCurveLinear, false);
  Pump(*backend, 0.8);
  Rendered out = backend.Finish();
  double begin = out.FirstLoud();
  double end = out.LastLoud(0.002f);
  ASSERT_GE(begin, 0.0);
  float full = out.Rms(begin + 0.05, begin + 0.2);
  double half = -1.0;
  for (double t = begin; t < end; t += 0.01) {
    if (out.Rms(t, t + 0.01) < full / 2) {
      half = t;
      break;
    }
  }
  ASSERT_GT(half, begin + 0.2) << "the volume fell at once";
  // Linear from full to nothing in 0.5 s: half way down 0.25 s before the end.
  EXPECT_NEAR(end - half, 0.25, 0.06);
}

// Only a regular file is a bank; a named pipe in its place is refused without
// waiting for a writer.
TEST_F(OpenALBackendTest, AFolderOrAPipeIsNoBank) {
  Start({"Init.bnk"});
  fs::create_directories(dir.Path() / kBankFolder / "folder.bnk");
  ASSERT_EQ(::mkfifo((dir.Path() / kBankFolder / "pipe.bnk").c_str(), 0600), 0);
  for (const char* name : {"folder.bnk", "pipe.bnk"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(backend->LoadBank(name, soundengine::kDefaultPool).loaded);
    EXPECT_EQ(
        log.Count("[sound] bank '" + (kBankFolder / name).generic_string() + "' cannot be opened"),
        1u);
  }
}

// The game's own wrapper plays through the backend: its mute silences it.
TEST_F(OpenALBackendTest, TheWrapperPlaysAndItsMuteSilences) {
  Tone("media/tone.wav", 440.0, 0.25);
  WriteBank("test.bnk", "sound tone media/tone.wav\nevent Play_Tone\nplay tone bus=effects\n");
  for (bool mute : {false, true}) {
    SCOPED_TRACE(mute);
    WWisePlatform::Init();
    {
      WWiseSound sound(WWiseSoundSettings{true, 1.0f, 1.0f, 1.0f, mute});
      EXPECT_EQ(sound.GetLoadedBanks().size(), 2u);
      backend->RegisterGameObj(kPlayer, "player", 1);
      sound.SetPosition(kPlayer, 128.0f, -64.0f);
      EXPECT_NE(sound.PostEvent(GetIDFromString("Play_Tone"), kPlayer), kInvalidPlayingId);
      Pump(*backend, 0.4);
    }
    Rendered out = backend.Finish();
    if (mute) {
      EXPECT_EQ(out.Peak(), 0.0f);
    } else {
      EXPECT_GT(out.Peak(), 0.1f);
    }
  }
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty()) << log.AtLevel(logging::kWarn)[0].message;
}

TEST_F(OpenALBackendTest, AStateChoosesTheSoundAndItsChangeCrossFades) {
  Tone("media/calm.wav", 440.0, 0.5);
  Tone("media/boss.wav", 880.0, 0.5);
  WriteBank("test.bnk",
            "sound calm media/calm.wav stream\nsound boss media/boss.wav stream\n"
            "event Play_Music\nplay calm bus=music loop state=Level fade=0.3\nwhen Boss boss\n");
  // Set before the event: the event starts on the state's sound.
  Start();
  backend->SetState(GetIDFromString("Level"), GetIDFromString("Boss"));
  Post("Play_Music", kPlayer);
  Pump(*backend, 0.4);
  Rendered before = backend.Finish();
  double begin = before.FirstLoud();
  ASSERT_GE(begin, 0.0);
  EXPECT_NEAR(before.Frequency(begin + 0.02, before.LastLoud()), 880.0, 9.0);

  // Changed while playing: the first sound fades into the second without a gap.
  Start();
  Post("Play_Music", kPlayer);
  Pump(*backend, 0.8);
  backend->SetState(GetIDFromString("Level"), GetIDFromString("Boss"));
  Pump(*backend, 1.0);
  Rendered change = backend.Finish();
  begin = change.FirstLoud();
  double end = change.LastLoud();
  ASSERT_GE(begin, 0.0);
  EXPECT_NEAR(change.Frequency(begin + 0.05, begin + 0.6), 440.0, 5.0);
  EXPECT_NEAR(change.Frequency(end - 0.4, end), 880.0, 9.0);
  for (double t = begin + 0.01; t < end - 0.02; t += 0.01) {
    ASSERT_GT(change.Rms(t, t + 0.01), 0.05f) << "a gap at " << t << " s";
  }
}

TEST_F(OpenALBackendTest, StoppingBringsSilenceAndFreesThePlayingId) {
  struct Case {
    const char* name;
    std::function<void(OpenALBackend&, PlayingId)> stop;
  };
  Tone("media/tone.wav", 440.0, 0.2);
  WriteBank("test.bnk",
            "sound tone media/tone.wav\nevent Play_Loop\nplay tone bus=effects loop\n"
            "event Stop_Loop\nstop Play_Loop\n");
  auto postStop = [&](OpenALBackend&, PlayingId) { Post("Stop_Loop"); };
  for (const Case& c :
       {Case{"StopPlayingID", [](OpenALBackend&b, PlayingId id) { b.StopPlayingID(id); }},
        Case{"StopAll of the object", [](OpenALBackend&b, PlayingId) { b.StopAll(kPlayer); }},
        Case{"StopAll", [](OpenALBackend&b, PlayingId) { b.StopAll(kGlobalGameObject); }},
        Case{"a stop action", postStop}}) {
    SCOPED_TRACE(c.name);
    Start();
    PlayingId playing = Post("Play_Loop");
    Pump(*backend, 0.5);
    EXPECT_TRUE(backend->IsPlaying(playing));
    c.stop(*backend, playing);
    EXPECT_FALSE(backend->IsPlaying(playing));
    EXPECT_EQ(backend->PlayingCount(), 0u);
    Pump(*backend, 0.4);
    Rendered out = backend.Finish();
    double begin = out.FirstLoud();
    ASSERT_GE(begin, 0.0);
    EXPECT_GT(out.Rms(begin, begin + 0.3), 0.1f);
    // Looping would have gone on to the end of the file.
    EXPECT_LT(out.LastLoud(), out.Seconds() - 0.25);
  }
}

// Unregistering an object takes away control over it, not what it plays:
// that goes on to its end where it was placed.
TEST_F(OpenALBackendTest, AnUnregisteredObjectsSoundsPlayToTheirEnd) {
  Tone("media/tone.wav", 440.0, 0.3);
  WriteBank("test.bnk", "sound tone media/tone.wav\nevent Play_Tone\nplay tone bus=effects\n");
  Start();
  backend->SetListenerPosition(At(0.0f), 0);
  ASSERT_TRUE(backend->SetPosition(kPlayer, At(-20.0f)));
  ASSERT_NE(Post("Play_Tone"), kInvalidPlayingId);
  ASSERT_TRUE(backend->UnregisterGameObj(kPlayer));
  EXPECT_EQ(backend->PlayingCount(), 1u);
  Pump(*backend, 0.5);
  EXPECT_EQ(backend->PlayingCount(), 0u);
  Rendered out = backend.Finish();
  const double begin = out.FirstLoud();
  ASSERT_GE(begin, 0.0) << "nothing was heard";
  EXPECT_NEAR(out.LastLoud() - begin, 0.3, 0.03);
  // Still on the left, where it was placed.
  EXPECT_GT(out.RmsLeft(begin, begin + 0.25) / out.RmsRight(begin, begin + 0.25), 4.0f);
}

TEST_F(OpenALBackendTest, FinishedVoicesLeaveTheMapOfPlayingIds) {
  Tone("media/blip.wav", 440.0, 0.05);
  WriteBank("test.bnk", "sound blip media/blip.wav\nevent Play_Blip\nplay blip bus=effects\n");
  Start();
  std::vector<PlayingId> ids;
  for (int i = 0; i < 40; ++i) ids.push_back(Post("Play_Blip"));
  EXPECT_EQ(backend->PlayingCount(), 40u);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (backend->PlayingCount() != 0 && std::chrono::steady_clock::now() < deadline) {
    Pump(*backend, 0.02);
  }
  EXPECT_EQ(backend->PlayingCount(), 0u);
  for (PlayingId id : ids) EXPECT_FALSE(backend->IsPlaying(id));
}

TEST_F(OpenALBackendTest, StreamedMusicPlaysOnWithoutGapsAndLoops) {
  // Longer than the stream's buffers together, and looped past its end.
  Tone("media/long.wav", 330.0, 1.0);
  WriteBank("test.bnk",
            "sound long media/long.wav stream\nevent Play_Long\nplay long bus=music loop\n");
  Start();
  Post("Play_Long");
  Pump(*backend, 1.6);
  backend->StopAll(kGlobalGameObject);
  Pump(*backend, 0.1);
  Rendered out = backend.Finish();
  double begin = out.FirstLoud();
  double end = out.LastLoud();
  ASSERT_GE(begin, 0.0);
  EXPECT_GT(end - begin, 1.3);
  EXPECT_NEAR(out.Frequency(begin, end), 330.0, 3.0);
  for (double t = begin + 0.01; t < end - 0.02; t += 0.01) {
    ASSERT_GT(out.Rms(t, t + 0.01), 0.1f) << "a gap at " << t << " s";
  }
}

// The page may ask for any event, as often as it likes: with the engine's
// monitor on, each event in no bank plays nothing and the engine writes
// nothing to the game's log, while it runs or as it stops (the wrapper warns
// of unplayable events itself, within its bound).
TEST_F(OpenALBackendTest, AFloodOfEventsInNoBankPlaysNothingAndLogsNothing) {
  Start({"Init.bnk"});
  backend->SetLocalOutput(soundengine::kMonitorAll);
  log.Clear();
  constexpr int kFlood = 1000;
  for (int i = 0; i < kFlood; ++i) {
    EXPECT_EQ(Post(("Play_Nothing_" + std::to_string(i)).c_str()), kInvalidPlayingId);
  }
  EXPECT_EQ(backend->PlayingCount(), 0u);
  WWisePlatform::Term();
  EXPECT_TRUE(log.Records().empty()) << log.Records()[0].message;
}

TEST_F(OpenALBackendTest, NoDeviceWarnsOnceAndRunsSilent) {
  // The wave output cannot open its file where a folder stands.
  fs::create_directories(test::WaveOutputFile());
  Tone("media/blip.wav", 440.0, 0.05);
  WriteBank("test.bnk", "sound blip media/blip.wav\nevent Play_Blip\nplay blip bus=effects\n");
  WWisePlatform::Init();
  EXPECT_FALSE(backend->HasDevice());
  WWiseSound sound;
  EXPECT_EQ(sound.GetLoadedBanks().size(), 2u);
  backend->RegisterGameObj(kPlayer, "player", 1);
  PlayingId playing = sound.PostEvent(GetIDFromString("Play_Blip"), kPlayer);
  EXPECT_NE(playing, kInvalidPlayingId);
  EXPECT_TRUE(backend->IsPlaying(playing));
  sound.SetPosition(kPlayer, 10.0f, 10.0f);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (backend->IsPlaying(playing) && std::chrono::steady_clock::now() < deadline) {
    Pump(*backend, 0.02);
  }
  EXPECT_FALSE(backend->IsPlaying(playing)) << "a silent voice lasts as long as its sound";
  auto warnings = log.AtLevel(logging::kWarn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message,
            "[sound] no audio device could be opened; the game runs without sound");
  WWisePlatform::Term();
  fs::remove(test::WaveOutputFile());
}

TEST_F(OpenALBackendTest, ABankThatCannotBeLoadedNamesItsFileAndLineAndOthersStillLoad) {
  struct Case {
    const char* text;
    std::string message;
  };
  Tone("media/tone.wav", 440.0, 0.1);
  WriteBank("Init.bnk",
            std::string(kInitBank) + "sound tone media/tone.wav\nevent Play_Taken\nplay tone\n");
  WriteBank("other.bnk", "event Play_Other\nplay tone\nsound tone media/tone.wav\n");
  // A named pipe as a wave file: refused, not waited on.
  ASSERT_EQ(::mkfifo((dir.Path() / kBankFolder / "media/pipe.wav").c_str(), 0600), 0);
  const std::string file = (kBankFolder / "broken.bnk").generic_string();
  for (const Case& c : {
           Case{"sound a media/tone.wav\n\nevent E\nplay a bus=nowhere\n",
                "line 4: bus 'nowhere' is not defined"},
           Case{"# missing file\nsound a media/none.wav\n", "line 2: cannot read sound file"},
           Case{"sound a media/pipe.wav\n", "line 1: cannot read sound file"},
           Case{"bus master\n", "line 1: bus 'master' is already defined"},
           Case{"bus extra parent=none\n", "line 1: parent bus 'none' is not defined"},
           Case{"sound a media/tone.wav\nevent Play_Taken\nplay a\n",
                "line 2: event 'Play_Taken' is already loaded from another bank"},
           Case{"sound a media/tone.wav\nevent E\nplay a\nwhen x a\n",
                "line 4: 'when' follows a play with state= or switch="},
           Case{"event E\nplay a\n", "line 2: sound 'a' is not defined in this bank"},
           Case{"sound a media/tone.wav\nevent E\nplay a volume=loud\n",
                "line 3: 'volume' needs a number, not 'loud'"},
       }) {
    SCOPED_TRACE(c.text);
    WriteBank("broken.bnk", c.text);
    log.Clear();
    WWisePlatform::Init();
    {
      WWiseSound sound;
      // Init and the other bank load; the broken one does not.
      EXPECT_EQ(sound.GetLoadedBanks().size(), 2u);
      EXPECT_EQ(log.Count("[WWISE] unable to load sound bank 'broken.bnk'"), 1u);
      EXPECT_EQ(log.Count("[sound] bank '" + file + "', " + c.message), 1u);
      backend->RegisterGameObj(kPlayer, "player", 1);
      EXPECT_NE(Post("Play_Other"), kInvalidPlayingId);
    }
    WWisePlatform::Term();
  }
}

// The shipped banks load and every one of their events plays.
TEST_F(OpenALBackendTest, TheShippedBanksLoadAndTheirEventsPlay) {
  fs::remove_all(dir.Path() / kBankFolder);
  dir.CopyFromSource(kBankFolder);
  WWisePlatform::Init();
  {
    WWiseSound sound;
    EXPECT_EQ(sound.GetLoadedBanks().size(), 3u);
    backend->RegisterGameObj(kPlayer, "player", 1);
    for (const char* event : {"Play_Jump", "Play_Land", "Play_Hit", "Play_Footstep", "Play_Coin",
                              "Play_Music", "weapon_switch", "weapon_attack_start",
                              "weapon_attack_stop", "weapon_muzzle_flash", "weapon_out_of_ammo"}) {
      EXPECT_NE(sound.PostEvent(GetIDFromString(event), kPlayer), kInvalidPlayingId) << event;
    }
    // These are posted by id. The actor's movement: land, jump, double jump,
    // wall jump, dash, slide start and end.
    for (soundengine::UniqueId id :
         {0x42E1F7A9u, 0xB47A5309u, 0xB47A530Au, 0x0F788CA6u, 0x80218C2Bu, 0x6C526F17u, 0xE8D3D2FDu,
          // The merchants: open, close, purchase.
          0xB3ACB1EEu, 0x0EEF5714u, 0xC7AC44F4u,
          // The in-game menu, a touch attack, the hercules and the odin.
          0xA53E13A8u, 0x3767D822u, 0x1BC04741u, 0x27C3D645u, 0xD5347A41u, 0xFF7724FAu, 0x74A568C7u,
          0x6CB8DB9Cu,
          // The guardian's death; a hit taken by any fighter.
          0xC789ECC1u, 0x5E376079u}) {
      EXPECT_NE(sound.PostEvent(id, kPlayer), kInvalidPlayingId) << std::hex << id;
    }
    Pump(*backend, 0.3);
    backend->SetState(GetIDFromString("Music"), GetIDFromString("combat"));
    Pump(*backend, 0.3);
    Post("Stop_Music");
    Pump(*backend, 0.1);
  }
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty()) << log.AtLevel(logging::kWarn)[0].message;
  EXPECT_GT(backend.Finish().Peak(), 0.1f);
}

// The game starts its music by id: the main menu's loop, then the session's
// on the state it sets first. One loop plays at a time, and it follows the
// state the game sets.
TEST_F(OpenALBackendTest, TheMenuAndSessionMusicEventsPlayOneLoopByTheirState) {
  fs::remove_all(dir.Path() / kBankFolder);
  dir.CopyFromSource(kBankFolder);
  constexpr soundengine::UniqueId kGroup = 0xF3E1B942, kMenu = 0x778C9DFC, kSession = 0x3AB133BA;
  WWisePlatform::Init();
  {
    WWiseSound sound;
    backend->RegisterGameObj(kPlayer, "player", 1);
    backend->SetState(kGroup, kMenu);
    PlayingId menu = sound.PostEvent(0xDE14C7BF, kPlayer);
    ASSERT_NE(menu, kInvalidPlayingId);
    Pump(*backend, 0.3);
    EXPECT_EQ(backend->PlayingCount(), 1u);
    backend->SetState(kGroup, kSession);
    PlayingId session = sound.PostEvent(0x57488108, kPlayer);
    ASSERT_NE(session, kInvalidPlayingId);
    EXPECT_FALSE(backend->IsPlaying(menu));
    Pump(*backend, 0.3);
    EXPECT_EQ(backend->PlayingCount(), 1u);
    // Back to the menu: its event stops the session's loop.
    backend->SetState(kGroup, kMenu);
    EXPECT_NE(sound.PostEvent(0xDE14C7BF, kPlayer), kInvalidPlayingId);
    EXPECT_FALSE(backend->IsPlaying(session));
    EXPECT_EQ(backend->PlayingCount(), 1u);
    Pump(*backend, 0.2);
  }
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty()) << log.AtLevel(logging::kWarn)[0].message;
  EXPECT_GT(backend.Finish().Peak(), 0.1f);
}

// The guardian's wake-up replaces the session's loop with its fight's, which
// follows the boss state group through the phases and the death; the
// session's event (a new run) stops it again.
TEST_F(OpenALBackendTest, TheGuardianFightsLoopFollowsItsStates) {
  fs::remove_all(dir.Path() / kBankFolder);
  dir.CopyFromSource(kBankFolder);
  constexpr soundengine::UniqueId kBossGroup = 0xDD830EDB;
  WWisePlatform::Init();
  {
    WWiseSound sound;
    backend->RegisterGameObj(kPlayer, "player", 1);
    backend->SetState(0xF3E1B942, 0x3AB133BA);
    PlayingId session = sound.PostEvent(0x57488108, kPlayer);
    ASSERT_NE(session, kInvalidPlayingId);
    Pump(*backend, 0.2);
    backend->SetState(kBossGroup, 0x52EC39E7);
    PlayingId boss = sound.PostEvent(0xEF16DB5A, kPlayer);
    ASSERT_NE(boss, kInvalidPlayingId);
    EXPECT_FALSE(backend->IsPlaying(session));
    Pump(*backend, 0.2);
    for (soundengine::UniqueId state : {0x52EC39E4u, 0x52EC39E5u, 0xEAF84BA7u}) {
      backend->SetState(kBossGroup, state);
      Pump(*backend, 0.3);
      EXPECT_TRUE(backend->IsPlaying(boss)) << std::hex << state;
    }
    EXPECT_NE(sound.PostEvent(0x57488108, kPlayer), kInvalidPlayingId);
    EXPECT_FALSE(backend->IsPlaying(boss));
    Pump(*backend, 0.1);
  }
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty()) << log.AtLevel(logging::kWarn)[0].message;
  EXPECT_GT(backend.Finish().Peak(), 0.1f);
}

}  // namespace
}  // namespace vantorq
