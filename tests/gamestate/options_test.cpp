// The options screen on the real game state, configuration files, sound layer
// (over a recording engine) and input mapping: what the page is sent, saving
// and applying, refused saves, and catching an input for a binding.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/platform/commandline.h"
#include "config/configloader.h"
#include "eventsystem/eventqueue.h"
#include "game/events/guievents.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "gamestate/states/optionsviewaction.h"
#include "gamestatetestcore.h"
#include "input/mapping/usercontrolsmapping.h"
#include "logcapture.h"
#include "mainmenustandin.h"
#include "sound/wwisesound.h"
#include "soundtestsupport.h"
#include "telemetry/telemetrycollector.h"
#include "testscreens.h"

namespace vantorq {
namespace {

using Id = GameStateActionId;
using nlohmann::json;

// What the options screen queues for the page.
struct OptionsRecorder {
  // Both handlers run when the global queue dispatches its queued events, not when the screen
  // queues them, so a test must run a frame or dispatch the queue itself before it reads inits or
  // keys.
  OptionsRecorder() {
    using Q = eventsystem::GlobalEventQueue;
    connections.push_back(Q::Connect(this, &OptionsRecorder::OnInit));
    connections.push_back(Q::Connect(this, &OptionsRecorder::OnKey));
  }
  // Keeps each event rather than just the last, so a test can also tell that the page was sent its
  // data once.
  void OnInit(const GuiInitOptions& e) { inits.push_back(e); }
  void OnKey(const GuiOptionsSendKey& e) { keys.emplace_back(e.keyId, e.keyCode); }

  std::vector<GuiInitOptions> inits;
  std::vector<std::pair<std::string, int>> keys;
  // Declared last and so destroyed first: the connections go before the two vectors their handlers
  // write into.
  std::vector<eventsystem::ScopedConnection> connections;
};

// The game actions the bindings make of raw input, seen before any screen.
struct GameActionSpy : SystemEventHandler {
  explicit GameActionSpy(SystemEventQueue& queue) : SystemEventHandler(queue, -100) {}
  void OnSystemEvent(SystemEvent& event) override {
    // Other event types are ignored, and the event is left as it came, so the spy does not disturb
    // what later handlers see.
    if (event.Is(SystemEventType::GameActionInput)) actions.push_back(event.code);
  }
  std::vector<int> actions;
};

// Each test starts on a running game state with the main menu reached, built over a temporary
// working folder, a recording sound engine and the real input mapping. The order of the members
// matters: they are destroyed from the last to the first, so the core goes while the sound, the
// screen log and the recorder it may still reach are alive.
class Options : public ::testing::Test {
 protected:
  // The order of the steps counts: the configuration and the bank file must be in the folder
  // before the configuration is loaded and the sound is built, and the core needs its sound,
  // mapping and screens before the game state starts.
  Options() {
    workdir.CopyFromSource("assets/config/config.json");
    workdir.WriteFile(test::kBankFolder / "Init.bnk", "");
    config::LoadGameConfig();
    sound.emplace();
    core.SetSound(&*sound);
    // Turns raw keys into game actions by the configured bindings; without it the spy in the save
    // test would record nothing.
    core.GetSystemEventQueue().AddTransformer(
        std::make_unique<UserControlsMapping>(&core.GetSystemEventQueue()));
    GameStateScreens screens = MenuOnlyGameStateScreens();
    // Names the same type that the in-run test pushes as its play screen.
    screens.playType = actionlist::TypeIdOf<test::TestPlay>();
    core.CreateGameState(std::move(screens));
    // Without the logos the one frame below is enough to reach the main menu, from which
    // OpenFromMainMenu() sends its message.
    config::commandLineSwitches[config::option::kSkipLogos] = true;
    // Saving starts or stops telemetry; this process sends nothing.
    config::commandLineSwitches[config::option::kDisableTelemetry] = true;
    State().Start();
    core.Frame();
  }
  // This body runs before any member is destroyed, so the core has let go of its pointer into
  // sound by the time the members go.
  ~Options() override { core.SetSound(nullptr); }

  GlobalGameState& State() { return core.GetGlobalGameState(); }
  void OpenFromMainMenu() {
    // The message asks for the screen; the frame after it brings the screen up and delivers its
    // init event to the recorder.
    core.PageMessage(R"({"messageId":"game.menu.options"})");
    core.Frame();
  }
  // Runs no frame: the tests read the configuration and the log right after the call, so a save
  // has to take effect while its message is handled.
  void Save(const json& data) {
    core.PageMessage(json{{"messageId", "game.options.save"}, {"data", data}}.dump());
  }
  // Reads the latest init event. A fatal assertion cannot be used in a function that returns a
  // value, so a missing event fails the test softly and gives a null value instead of reading an
  // empty vector.
  json SentData() {
    EXPECT_FALSE(recorder.inits.empty());
    return recorder.inits.empty() ? json() : json::parse(recorder.inits.back().dataObject);
  }
  // Takes the raw key code and its action, 1 for a press and 0 for a release, and sends them
  // through the same queue as real input.
  void Key(int key, int action) {
    SystemEvent event(SystemEventType::Key);
    event.key = key;
    event.keyAction = action;
    core.GetSystemEventQueue().PostSystemEvent(event);
  }

  test::TempWorkdir workdir;
  test::LogCapture log;
  test::RecordedSound engine;
  // Optional so that it can be built in the constructor's body, after the configuration is loaded,
  // and not along with the other members.
  std::optional<WWiseSound> sound;
  OptionsRecorder recorder;
  test::ScreenLog screens;  // outlives the screens, which write into it
  test::GameStateTestCore core;
};

TEST_F(Options, ThePageGetsEverySettingAndBothDevicesBindings) {
  // Emptied before the screen opens, to pin how a binding without inputs is sent: as a list
  // holding one empty text, not as an empty list.
  config::GetValue("game.controls.fire.keyboard") = "";
  OpenFromMainMenu();
  EXPECT_EQ(State().GetCurrentView(), "OPTIONS");
  ASSERT_EQ(recorder.inits.size(), 1u);
  EXPECT_FALSE(recorder.inits[0].inGame);
  const json data = SentData();
  // The inner parentheses keep the commas between the braces from splitting the macro's arguments.
  // Pairs that each start with a text make a JSON object here.
  EXPECT_EQ(data["general"]["main"], (json{{"language", "en-UK"},
                                           {"allow_crashdump_reports", true},
                                           {"allow_telemetry_sends", true},
                                           {"lock_cursor", false}}));
  EXPECT_EQ(data["general"]["audio"],
            (json{{"volume", 1.0}, {"sfx_volume", 1.0}, {"music_volume", 1.0}, {"mute", false}}));
  EXPECT_EQ(data["video"], (json{{"gamma", 1.0},
                                 {"screnshake_intensity", 2},
                                 {"cursor_ingame", "Aim1"},
                                 {"cursor_menu", "Menu1"}}));
  EXPECT_EQ(data["controls"]["selected"], "keyboard");
  // The order is fixed, keyboard first and gamepad second; the other tests address the devices by
  // these indexes.
  const json& devices = data["controls"]["input_devices"];
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0]["name"], "Keyboard");
  EXPECT_EQ(devices[1]["type"], "gamepad");
  const json& keyboard = devices[0]["bindings"];
  // Two plain texts in braces make a JSON list, not an object, and its order is part of the
  // comparison.
  EXPECT_EQ(keyboard["jump"], (json{"GLFW_KEY_W", "GLFW_KEY_SPACE"}));
  EXPECT_EQ(keyboard["menu.up"], (json{"GLFW_KEY_W", "GLFW_KEY_UP"}));
  EXPECT_EQ(keyboard["fire"], json{""});
  EXPECT_EQ(devices[1]["bindings"]["jump"], (json{"GAMEPAD_A", "GAMEPAD_VBTN_LT"}));
  // No slow-down and no sound without a run.
  EXPECT_EQ(statsystem::GlobalModifiers::commonStats.Get().timeScale, 1.0f);
  EXPECT_TRUE(core.TakeSounds().played.empty());
}

TEST_F(Options, InARunTheyPlayTheMenuSoundAndSlowTheWorld) {
  GameStateList& list = State().GetActionList();
  list.PushBack(
      std::make_unique<test::TestPlay>(&list, &State().GetSharedData(), "play", &screens));
  core.Frame();
  // Throws away whatever sounds were recorded so far, so that the check below sees just the one
  // the options screen plays.
  core.TakeSounds();
  list.PushBack(std::make_unique<OptionsViewAction>(&list, &State().GetSharedData()));
  core.Frame();
  ASSERT_EQ(recorder.inits.size(), 1u);
  EXPECT_TRUE(recorder.inits[0].inGame);
  EXPECT_EQ(core.TakeSounds().played, std::vector<std::uint32_t>{kIngameMenuOpenSound});
  EXPECT_EQ(statsystem::GlobalModifiers::commonStats.Get().timeScale, 0.005f);
  // The time scale is static state shared by the whole process, so closing the screen has to put
  // it back to 1; two frames are given for that.
  State().HandleGameAction(Id::Back);
  core.Frames(2);
  EXPECT_EQ(statsystem::GlobalModifiers::commonStats.Get().timeScale, 1.0f);
}

TEST_F(Options, ASaveIsAppliedAtOnceAndKeptThroughTheFilesAfterARestart) {
  GameActionSpy spy(core.GetSystemEventQueue());
  OpenFromMainMenu();
  // The page's data is changed and sent back whole, as the page does it: settings not touched here
  // travel along with their old values.
  json data = SentData();
  // The three volumes differ, so that two settings mixed up would show, and each is exact as a
  // float, so that the checks can compare for equality.
  data["general"]["audio"]["volume"] = 0.25;
  data["general"]["audio"]["sfx_volume"] = 0.5;
  data["general"]["audio"]["music_volume"] = 0.75;
  data["general"]["audio"]["mute"] = true;
  data["general"]["main"]["lock_cursor"] = true;
  data["video"]["cursor_menu"] = "Menu3";
  data["video"]["gamma"] = 1.8;
  json& keyboard = data["controls"]["input_devices"][0]["bindings"];
  // A key and a wheel step together: a binding may mix kinds of input. In the configuration they
  // become one text, joined by a comma and a space.
  keyboard["jump"] = json{"GLFW_KEY_J", "MOUSE_SCROLL_UP"};
  keyboard["left"] = json::array();  // nothing given: the binding stays
  Save(data);
  EXPECT_FALSE(log.Contains("[options]"));

  // Applied now.
  EXPECT_EQ(sound->GetMasterVolume(), 0.25f);
  EXPECT_EQ(engine->RTPCValue(WWiseSound::kSfxVolumeRtpc), 0.5f);
  EXPECT_EQ(engine->RTPCValue(WWiseSound::kMusicVolumeRtpc), 0.75f);
  EXPECT_TRUE(sound->IsMuted());
  EXPECT_EQ(State().GetSharedData().menuCursor, CursorID::Menu3);
  // The options screen is closed first, so the two keys below are pressed with the main menu back
  // on top.
  State().HandleGameAction(Id::Back);
  core.Frames(2);
  Key(74, 1);  // J
  Key(65, 1);  // A: still left
  // J gives action 4 because jump is bound to it now, and A gives 0 because the empty list left
  // that binding alone. The whole list is compared, so an extra action would fail too.
  EXPECT_EQ(spy.actions, (std::vector<int>{4, 0}));

  // Written with the next save of the configuration, read at the next start.
  config::SaveGameConfig();
  // Loading replaces the values in memory by those in the files, so the checks that follow test
  // what was written and not what the save left in memory.
  config::LoadGameConfig();
  EXPECT_EQ(config::GetValue("game.controls.jump.keyboard").GetText(),
            "GLFW_KEY_J, MOUSE_SCROLL_UP");
  EXPECT_EQ(config::GetValue("game.controls.left.keyboard").GetText(), "GLFW_KEY_A");
  EXPECT_EQ(config::GetValue("game.cvar.volume.master").as<float>(), 0.25f);
  EXPECT_EQ(config::GetValue("game.cvar.volume.music").as<float>(), 0.75f);
  EXPECT_TRUE(config::GetValue("game.cvar.volume.mute").as<bool>());
  EXPECT_TRUE(config::GetValue("game.cvar.lock_cursor").as<bool>());
  EXPECT_EQ(config::GetValue("game.cvar.cursor.menu").GetText(), "Menu3");
  // Without this, SentData() could hand back the data of the first opening if the second one sent
  // nothing.
  recorder.inits.clear();
  OpenFromMainMenu();
  const json again = SentData();
  EXPECT_EQ(again["general"]["audio"]["volume"], 0.25);
  // As the stored float reads: the float nearest 1.8.
  EXPECT_EQ(again["video"]["gamma"], static_cast<double>(1.8f));
  EXPECT_EQ(again["controls"]["input_devices"][0]["bindings"]["jump"],
            (json{"GLFW_KEY_J", "MOUSE_SCROLL_UP"}));
  // Unchanged bindings go back as they came.
  EXPECT_EQ(again["controls"]["input_devices"][1], data["controls"]["input_devices"][1]);
}

// Any number is stored as a float and the intensity as the integer it is,
// through the file as the next start reads them.
TEST_F(Options, NumbersAreStoredAsTheyCameAndReadBack) {
  OpenFromMainMenu();
  const json sent = SentData();
  struct Case {
    json::json_pointer at;
    json value;
    const char* key;
    float stored;
  };
  // Nothing is clamped: a volume of 2.5 or -0.5 is kept as it came. The whole number 3 does for a
  // float setting, and 3.4e38 lies just below the largest float, about 3.4028e38.
  const Case cases[] = {
      {json::json_pointer("/video/gamma"), json(0.0), "game.cvar.gamma_correction", 0.0f},
      {json::json_pointer("/video/gamma"), json(7.25), "game.cvar.gamma_correction", 7.25f},
      {json::json_pointer("/video/gamma"), json(3), "game.cvar.gamma_correction", 3.0f},
      {json::json_pointer("/general/audio/volume"), json(2.5), "game.cvar.volume.master", 2.5f},
      {json::json_pointer("/general/audio/sfx_volume"), json(-0.5), "game.cvar.volume.sfx", -0.5f},
      {json::json_pointer("/general/audio/music_volume"), json(3.4e38), "game.cvar.volume.music",
       3.4e38f},
      {json::json_pointer("/video/screnshake_intensity"), json(7),
       "game.cvar.screenshake_intensity", 7.0f},
      {json::json_pointer("/video/screnshake_intensity"), json(-3),
       "game.cvar.screenshake_intensity", -3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.to_string() + " = " + c.value.dump());
    // Each case starts from the data first sent. As a save carries the other settings too, it also
    // puts back what the case before it changed.
    json data = sent;
    data[c.at] = c.value;
    log.Clear();
    Save(data);
    EXPECT_FALSE(log.Contains("[options]"));
    config::SaveGameConfig();
    config::LoadGameConfig();
    const std::string text = config::GetValue(c.key).GetText();
    EXPECT_EQ(config::GetValue(c.key).as<float>(), c.stored) << text;
    // Checked after the value was read as a float, since a text that does not convert is reported
    // during that read.
    EXPECT_FALSE(log.Contains("unable to")) << text;
  }
}

// A value of another type than its setting's counts as absent: that setting
// keeps its value, a flag reads false, a cursor is any name, and the rest of
// the save goes through.
TEST_F(Options, ValuesOfAnotherTypeLeaveTheirSettingAndTheRestIsSaved) {
  OpenFromMainMenu();
  const json sent = SentData();
  // Set after the page's data was taken and away from its value there, false, so that the two odd
  // mute values can be seen to write false rather than leave the flag as it was.
  config::GetValue("game.cvar.volume.mute") = DataValue(true);
  struct Case {
    const char* what;
    json::json_pointer at;
    std::optional<json> value;  // none: the member is removed
    const char* key;
    const char* stored;  // the key's text after the save; null: as before
  };
  // Two limits to note: 4294967296.0 is whole but is 2 to the power of 32, too large for a 32-bit
  // integer; and a binding list is filtered, so 32 beside "GLFW_KEY_J" leaves the key, while 32
  // alone counts as nothing given and the old binding stays.
  const Case cases[] = {
      {"no video", json::json_pointer("/video"), std::nullopt, "game.cvar.gamma_correction",
       nullptr},
      {"video not an object", json::json_pointer("/video"), json(3),
       "game.cvar.screenshake_intensity", nullptr},
      {"volume as text", json::json_pointer("/general/audio/volume"), json("0.5"),
       "game.cvar.volume.master", nullptr},
      {"gamma as a flag", json::json_pointer("/video/gamma"), json(true),
       "game.cvar.gamma_correction", nullptr},
      {"mute as number", json::json_pointer("/general/audio/mute"), json(1),
       "game.cvar.volume.mute", "false"},
      {"mute as text", json::json_pointer("/general/audio/mute"), json("true"),
       "game.cvar.volume.mute", "false"},
      {"intensity not whole", json::json_pointer("/video/screnshake_intensity"), json(1.5),
       "game.cvar.screenshake_intensity", nullptr},
      {"intensity beyond an int", json::json_pointer("/video/screnshake_intensity"),
       json(4294967296.0), "game.cvar.screenshake_intensity", nullptr},
      {"language as number", json::json_pointer("/general/main/language"), json(7),
       "game.cvar.language", nullptr},
      {"unknown cursor", json::json_pointer("/video/cursor_menu"), json("Arrow"),
       "game.cvar.cursor.menu", "Arrow"},
      {"a binding holding a number", json::json_pointer("/controls/input_devices/0/bindings/jump"),
       json{32, "GLFW_KEY_J"}, "game.controls.jump.keyboard", "GLFW_KEY_J"},
      {"a binding of numbers only", json::json_pointer("/controls/input_devices/0/bindings/jump"),
       json{32}, "game.controls.jump.keyboard", nullptr},
      {"a binding not a list", json::json_pointer("/controls/input_devices/0/bindings/jump"),
       json("GLFW_KEY_J"), "game.controls.jump.keyboard", nullptr},
      {"a device type not a text", json::json_pointer("/controls/input_devices/0/type"), json(0),
       "game.controls.left.keyboard", "GLFW_KEY_A"},
      {"devices not a list", json::json_pointer("/controls/input_devices"), json("keyboard"),
       "game.controls.left.keyboard", "GLFW_KEY_A"},
  };
  // A full copy of the live configuration, put back before each case so that no case builds on
  // what another one saved.
  const DataStore before = config::LiveConfig;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config::LiveConfig = before;
    json data = sent;
    // A change beside the odd value, which must be saved.
    data["general"]["audio"]["sfx_volume"] = 0.5;
    // And one the odd value would hide, where it does.
    data["controls"]["input_devices"][0]["bindings"]["left"] = json{"GLFW_KEY_H"};
    if (!c.value) {
      // back() is the pointer's last name, here "video", and erase looks for it at the top level
      // of the data, so a case without a value has to name a top-level member.
      data.erase(c.at.back());
    } else {
      // Written after the two changes above, so that an odd value can replace the part holding one
      // of them: text in place of the device list also removes the new binding for left.
      data[c.at] = *c.value;
    }
    log.Clear();
    Save(data);
    EXPECT_EQ(config::GetValue(c.key).GetText(),
              c.stored != nullptr ? c.stored : before.Find(c.key)->GetText());
    EXPECT_EQ(config::GetValue("game.cvar.volume.sfx").as<float>(), 0.5f);
    // In these two cases the keyboard's bindings cannot be reached, so left keeps GLFW_KEY_A; in
    // the others it must become GLFW_KEY_H despite the odd value.
    const bool bindingsRead = std::string(c.what) != "a device type not a text" &&
                              std::string(c.what) != "devices not a list";
    EXPECT_EQ(config::GetValue("game.controls.left.keyboard").GetText(),
              bindingsRead ? "GLFW_KEY_H" : "GLFW_KEY_A");
    // An odd type is passed over silently, unlike the refusals in the next test, which log a
    // warning.
    EXPECT_FALSE(log.Contains("[options]"));
  }
  // A name that is no cursor is read as the default one, with the
  // configuration's warning.
  config::LiveConfig = before;
  log.Clear();
  json data = sent;
  data["video"]["cursor_menu"] = "Arrow";
  Save(data);
  EXPECT_EQ(State().GetSharedData().menuCursor, CursorID::Default);
  EXPECT_TRUE(log.Contains("unable to map enum value 'Arrow' to type 'enum vantorq::CursorID'"));
  // Data that is no object changes nothing.
  config::LiveConfig = before;
  log.Clear();
  // Here the message has its data, only of a useless type, so nothing is logged; a message without
  // any data is refused with a warning, as the next test shows.
  Save(json(42));
  EXPECT_TRUE(config::LiveConfig == before);
  EXPECT_FALSE(log.Contains("[options]"));
}

// A save is all or nothing: one refused value keeps the good ones beside it from being stored or
// applied, and the log gets a single warning with the reason.
TEST_F(Options, ABrokenSaveChangesNothingAndSaysWhy) {
  OpenFromMainMenu();
  const json sent = SentData();
  struct Case {
    const char* what;
    json::json_pointer at;
    json value;
    const char* reason;
  };
  // The sizes sit at or beyond the limits: 33 bytes is the first length over 32. Binding keys end
  // in the device type, so the wheel case checks just that ending and leaves open which action is
  // reported. 1e300 and -3.5e38 are valid doubles that a float cannot hold. Control characters
  // must appear escaped in the warning.
  const Case cases[] = {
      {"unknown key name", json::json_pointer("/controls/input_devices/0/bindings/jump"),
       json{"GLFW_KEY_SPACE", "GLFW_KEY_WHATEVER"}, "no key or button 'GLFW_KEY_WHATEVER'"},
      {"unknown action", json::json_pointer("/controls/input_devices/0/bindings/debug.cheat"),
       json{"GLFW_KEY_F1"}, "no binding 'game.controls.debug.cheat.keyboard'"},
      {"unknown device", json::json_pointer("/controls/input_devices/1/type"), json("wheel"),
       ".wheel'"},
      {"a language of a megabyte", json::json_pointer("/general/main/language"),
       json(std::string(1 << 20, 'e')), "'general.main.language' is longer than 32 bytes"},
      {"a cursor of 33 bytes", json::json_pointer("/video/cursor_ingame"),
       json(std::string(33, 'c')), "'video.cursor_ingame' is longer than 32 bytes (33)"},
      {"a binding of 20,000 keys", json::json_pointer("/controls/input_devices/0/bindings/jump"),
       json(std::vector<std::string>(20000, "GLFW_KEY_SPACE")),
       "binding 'game.controls.jump.keyboard' has more than 8 inputs (20000)"},
      {"a cursor of control characters", json::json_pointer("/video/cursor_menu"),
       json("Menu1\r\u2028\u001b[2J"),
       "'video.cursor_menu' holds characters that cannot go into the log: "
       "'Menu1\\r\\u2028\\x1b[2J'"},
      {"a gamma beyond a float", json::json_pointer("/video/gamma"), json(1e300),
       "'video.gamma' is beyond a float's range"},
      {"a volume beyond a float", json::json_pointer("/general/audio/volume"), json(-3.5e38),
       "'general.audio.volume' is beyond a float's range"},
  };
  const DataStore before = config::LiveConfig;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json data = sent;
    // A change that is not a broken one, so a partial save would show.
    data["general"]["audio"]["volume"] = 0.5;
    // Writing through the pointer creates a member that is missing, which is how the unknown
    // action gets in. Pointers split at slashes, so "debug.cheat" stays one name.
    data[c.at] = c.value;
    log.Clear();
    Save(data);
    EXPECT_TRUE(config::LiveConfig == before);
    const auto warnings = log.MessagesAtLevel(logging::kWarn);
    // Fatal, because the lines below read the first warning and there may be none.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("[options] not saved"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
  }
  // The sound layer must not have heard of the 0.5 that each refused save carried.
  EXPECT_EQ(sound->GetMasterVolume(), 1.0f);
  log.Clear();
  core.PageMessage(R"({"messageId":"game.options.save"})");
  EXPECT_TRUE(log.Contains("[options] not saved: the message has no 'data'"));
  EXPECT_TRUE(config::LiveConfig == before);
}

// Every save starts or stops telemetry, and the page may save at will: two
// slices of the most the page can send, switching it on and off, leave a few
// lines for each ten seconds they took. (The lines themselves: the
// collector's tests.)
TEST_F(Options, AFloodOfSavesLeavesFewTelemetryLines) {
  // The fixture switches telemetry off; here the saves must really start and stop it.
  config::commandLineSwitches[config::option::kDisableTelemetry] = false;
  auto& collector = telemetry::TelemetryCollector::Get();
  collector.SetSettingsSource([] { return telemetry::TelemetrySettings{}; });  // no server
  OpenFromMainMenu();
  json data = SentData();
  std::string saves[2];
  for (bool allowed : {false, true}) {
    data["general"]["main"]["allow_telemetry_sends"] = allowed;
    // Both messages are built before the clock starts, indexed by the flag: 0 switches telemetry
    // off, 1 on.
    saves[allowed] = json{{"messageId", "game.options.save"}, {"data", data}}.dump();
  }
  log.Clear();
  const auto start = std::chrono::steady_clock::now();
  for (int slice = 0; slice < 2; ++slice) {
    // Even steps send the message that allows telemetry and odd ones the one that forbids it, so
    // each save in a slice reverses the one before.
    for (int i = 0; i < browser::kMaxPageMessagesPerSlice; ++i) core.PageMessage(saves[i % 2 == 0]);
    core.Frame();
  }
  // Stopped before the held-back counts are asked for, so that lines from the stop itself are
  // counted as well. The settings source is restored afterwards because the collector outlives
  // this test.
  collector.Shutdown_();
  collector.ReportHeldBackLines();
  collector.SetSettingsSource([] { return telemetry::TelemetrySettings::FromEnvironment(); });
  std::size_t lines = 0;
  // rfind with position 0 matches only at the start of the message; each match adds 1.
  for (const auto& record : log.Records()) lines += record.message.rfind("[telemetry] ", 0) == 0;
  // Ten lines a period of ten seconds for the starts and stops and for the
  // send threads, and the count of each held back.
  const auto periods = 1 + (std::chrono::steady_clock::now() - start) / std::chrono::seconds(10);
  // Makes sure that telemetry did run; otherwise silence would pass the upper limit.
  EXPECT_GT(lines, 0u);
  EXPECT_LE(lines, static_cast<std::size_t>(periods * 22));
}

TEST_F(Options, CatchesTheNextInputOfEachKindForABinding) {
  struct Case {
    const char* what;
    SystemEvent event;
    std::optional<std::pair<std::string, int>> sent;  // none: nothing sent
    bool stillCatching;
  };
  // Builds an event in one expression, so the table can hold it: fill sets the fields that matter
  // and the others keep their defaults.
  const auto event = [](SystemEventType type, auto fill) {
    SystemEvent e(type);
    fill(e);
    return e;
  };
  using T = SystemEventType;
  // Releases are passed over and leave the catch open. A wheel event sends just its direction, so
  // a y of 2 gives code 1; with no step it sends nothing, yet ends the catch. The right stick's
  // 105 arrives as GAMEPAD_MENU with code 7, while pad button 3 keeps its number.
  const Case cases[] = {
      {"key press", event(T::Key, [](SystemEvent& e) { e.key = 69, e.keyAction = 1; }),
       std::pair<std::string, int>{"GLFW_KEY_E", 69}, false},
      {"key release", event(T::Key, [](SystemEvent& e) { e.key = 69, e.keyAction = 0; }),
       std::nullopt, true},
      {"mouse button", event(T::MouseButton, [](SystemEvent& e) { e.mouseAction = 1; }),
       std::pair<std::string, int>{"GLFW_MOUSE_BUTTON_1", 0}, false},
      {"mouse release",
       event(T::MouseButton, [](SystemEvent& e) { e.mouseButton = 1, e.mouseAction = 0; }),
       std::nullopt, true},
      {"wheel up", event(T::Scroll, [](SystemEvent& e) { e.y = 2; }),
       std::pair<std::string, int>{"MOUSE_SCROLL_UP", 1}, false},
      {"wheel down", event(T::Scroll, [](SystemEvent& e) { e.y = -1; }),
       std::pair<std::string, int>{"MOUSE_SCROLL_DOWN", -1}, false},
      {"wheel without a step", event(T::Scroll, [](SystemEvent&) {}), std::nullopt, false},
      {"pad button",
       event(T::JoystickButton,
             [](SystemEvent& e) { e.joystickButton = 3, e.joystickButtonAction = 1; }),
       std::pair<std::string, int>{"GAMEPAD_Y", 3}, false},
      {"right stick",
       event(T::JoystickButton,
             [](SystemEvent& e) { e.joystickButton = 105, e.joystickButtonAction = 1; }),
       std::pair<std::string, int>{"GAMEPAD_MENU", 7}, false},
      {"pad release",
       event(T::JoystickButton,
             [](SystemEvent& e) { e.joystickButton = 3, e.joystickButtonAction = 0; }),
       std::nullopt, true},
  };
  OpenFromMainMenu();
  auto* options = dynamic_cast<OptionsViewAction*>(core.Top());
  ASSERT_NE(options, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.keys.clear();
    // Asked anew for each case, since a caught input ends the catch.
    core.PageMessage(R"({"messageId":"game.options.controls.request_key"})");
    ASSERT_TRUE(options->IsCapturingKey());
    // Handlers receive the event by a reference they can change, so a copy is posted and the table
    // stays as it is.
    SystemEvent e = c.event;
    core.GetSystemEventQueue().PostSystemEvent(e);
    // The answer to the page is queued, not sent at once; dispatching here brings it to the
    // recorder without running a frame.
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    if (c.sent) {
      EXPECT_EQ(recorder.keys, (std::vector<std::pair<std::string, int>>{*c.sent}));
    } else {
      EXPECT_TRUE(recorder.keys.empty());
    }
    EXPECT_EQ(options->IsCapturingKey(), c.stillCatching);
  }
  // Without a request no input is caught.
  Key(69, 1);
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  ASSERT_FALSE(options->IsCapturingKey());
  recorder.keys.clear();
  Key(70, 1);
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_TRUE(recorder.keys.empty());
}

}  // namespace
}  // namespace vantorq
