// The global game state headless: the real action list and screens, the
// page recorded (its scripts) and fed (its queries) as the browser does.

#include "gamestate/globalgamestate.h"

#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>
#include <stdexcept>

#include "common/platform/commandline.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "gamestate/states/logosandcredits.h"
#include "gamestatetestcore.h"
#include "logcapture.h"
#include "sound/engine/soundengine.h"
#include "testscreens.h"

namespace vantorq {
namespace {

using test::ScreenLog;
using Id = GameStateActionId;
using Scripts = std::vector<std::string>;

std::string ShowView(const std::string& view) {
  return "GameState.injectMessage(\"interface.showView\", { view: \"" + view + "\" });";
}
// The id goes in without JSON escaping, so it must hold no quotes or backslashes; tests that need
// those build the text themselves.
std::string Message(const std::string& id) { return R"({"messageId":")" + id + R"("})"; }

// Keeps the order of the records, so comparing the result with a one-element vector also rules out
// a second warning.
std::vector<std::string> Warnings(const test::LogCapture& log) {
  std::vector<std::string> texts;
  for (const auto& record : log.AtLevel(log4cplus::WARN_LOG_LEVEL)) texts.push_back(record.message);
  return texts;
}

// Holds one game state under test together with the screens it creates. A test usually calls
// StartWith, pushes further screens, empties the log with TakeLog and then sends ids or page
// messages; what the screens wrote since the last TakeLog is the result. The test screens write
// into one shared log, so the order of its entries is the order in which hooks ran across screens.
class GameStateTest : public ::testing::Test {
 protected:
  // The game state over test screens, started, after its first update.
  void StartWith(std::initializer_list<const char*> switches = {}, bool withLoad = true) {
    // The switches live in the global configuration and decide which screens Start puts into the
    // list, so they are set before the game state is created.
    for (const char* name : switches) config::commandLineSwitches[name] = true;
    core.CreateGameState(screens.Make(withLoad));
    GameState().Start();
    core.Frame();
  }
  GlobalGameState& GameState() { return core.GetGlobalGameState(); }
  ScreenLog TakeLog() { return screens.Take(); }
  // Pushes a test screen on top, as a screen would, and lets it run.
  template <typename S = test::TestMenu>
  S* PushOnTop(const std::string& name, const std::string& view = "") {
    auto& list = GameState().GetActionList();
    auto made = std::make_unique<S>(&list, &GameState().GetSharedData(), name, &screens.log, view);
    // Moving the unique_ptr into the list hands over ownership, so the plain pointer is taken
    // first. It is valid until the list destroys the screen, which happens an update after the
    // screen finishes.
    S* raw = made.get();
    list.PushBack(std::move(made));
    core.Frame();
    return raw;
  }

  test::TestScreens screens;  // outlives the screens that write into it
  test::GameStateTestCore core;
};

// With the main menu skipped the logos switch makes no difference: cases three and four expect the
// same list and log. In those the menu still lies at the front but gets menu:music rather than
// menu:activated, as the world load above it is the screen that is activated.
TEST_F(GameStateTest, StartPutsTheFirstScreensByTheSwitches) {
  struct Case {
    std::vector<const char*> switches;
    std::vector<std::string> list;  // front to back
    ScreenLog log;                  // the hooks of the first update
  } cases[] = {
      {{}, {"menu", "LogosViewAction"}, {}},
      {{config::option::kSkipLogos}, {"menu"}, {"menu:activated"}},
      {{config::option::kSkipMainMenu},
       {"menu", "load default"},
       {"menu:music", "load default:activated"}},
      {{config::option::kSkipMainMenu, config::option::kSkipLogos},
       {"menu", "load default"},
       {"menu:music", "load default:activated"}},
  };
  for (const Case& c : cases) {
    // A case needs its own game state, because Start works once per state. The screens are
    // declared before the core, so they are destroyed after it and the log is still there when the
    // core's screens write their last entries.
    test::TestScreens caseScreens;
    test::GameStateTestCore caseCore;
    for (const char* name : c.switches) config::commandLineSwitches[name] = true;
    // With the flag off, SelectStartWorld picks "default", which gives the load its name in the
    // list; with it on, the world would be "firstrun".
    config::GetValue("game.options.firstrun") = DataValue(false);
    caseCore.CreateGameState(caseScreens.Make());
    {
      test::LogCapture log;
      caseCore.GetGlobalGameState().Start();
      EXPECT_TRUE(log.Records().empty()) << c.switches.size();  // a start says nothing
    }
    caseCore.Frame();
    EXPECT_EQ(caseCore.ScreenNames(), c.list) << c.switches.size();
    EXPECT_EQ(caseScreens.Take(), c.log) << c.switches.size();
    // The logos run above the menu and block it; the menu never ran.
    if (c.switches.empty()) {
      EXPECT_EQ(caseCore.TakeScripts(), Scripts{ShowView("LOGOS")});
    }
  }
}

TEST_F(GameStateTest, WithoutAWorldLoadSkippingTheMenuLeavesTheMenu) {
  test::LogCapture log;
  // Make(false) offers no world load, so the switch has nothing to put above the menu. The menu
  // stays as the list's single entry, and no warning is logged.
  StartWith({config::option::kSkipMainMenu}, /*withLoad=*/false);
  EXPECT_EQ(core.ScreenNames(), std::vector<std::string>{"menu"});
  EXPECT_TRUE(log.Records().empty()) << "a start says nothing";
}

TEST_F(GameStateTest, StartRunsOnce) {
  test::LogCapture log;
  StartWith();
  GameState().Start();
  core.Frame();
  EXPECT_EQ(core.ScreenNames(), (std::vector<std::string>{"menu", "LogosViewAction"}));
  EXPECT_EQ(GameState().GetStartCount(), 1);
  EXPECT_TRUE(log.Contains("[gamestate] the game states are started already"));
}

TEST_F(GameStateTest, TheStartWorldComesFromTheOptionOrTheFirstRunFlag) {
  struct Case {
    const char* world;
    const char* firstRun;
    const char* expected;
  } cases[] = {{"", "true", "firstrun"},
               {"", "false", "default"},
               {"forest", "true", "forest"},
               {"forest", "false", "forest"}};
  for (const Case& c : cases) {
    // The option wins over the flag, and an empty text counts as not given. With "" and "true" the
    // flag decides and yields firstrun; with "forest" and "true" the flag has no say and the world
    // is forest.
    config::commandLineValues[config::option::kWorld] = c.world;
    config::GetValue("game.options.firstrun") = DataValue(c.firstRun);
    EXPECT_EQ(SelectStartWorld(), c.expected) << c.world << " " << c.firstRun;
  }
}

TEST_F(GameStateTest, IdsGoTopFirstUntilOneIsConsumed) {
  StartWith({config::option::kSkipLogos});
  auto* middle = PushOnTop("middle");
  auto* top = PushOnTop("top");
  TakeLog();
  // The id travels from the back of the list to the front. The middle screen consumes Pause, so
  // the menu at the front has no entry for it; OpenStats is not in its set and passes through all
  // three screens.
  middle->consumes = {static_cast<int>(Id::Pause)};
  GameState().HandleGameAction(Id::Pause);
  EXPECT_EQ(TakeLog(), (ScreenLog{"top:Pause", "middle:Pause"}));
  GameState().HandleGameAction(Id::OpenStats);  // consumed by none: no further effect
  EXPECT_EQ(TakeLog(), (ScreenLog{"top:OpenStats", "middle:OpenStats", "menu:OpenStats"}));
  (void)top;
}

TEST_F(GameStateTest, ChangesMadeWhileAnIdIsHandledWaitForTheNextUpdate) {
  StartWith({config::option::kSkipLogos});
  auto* top = PushOnTop("top");
  TakeLog();
  auto& list = GameState().GetActionList();
  // This hook runs while the list is being walked. Changing the list right there would disturb the
  // walk, so PushBack merely queues the new screen and SetFinished marks the old one; the next
  // update acts on both.
  top->onGameAction = [&](int) {
    list.PushBack(std::make_unique<test::TestMenu>(&list, &GameState().GetSharedData(), "pushed",
                                                   &screens.log));
    top->SetFinished();
    return false;  // passes on: the menu below still gets the id
  };
  GameState().HandleGameAction(Id::Pause);
  EXPECT_EQ(core.ScreenNames(), (std::vector<std::string>{"menu", "top"}));
  EXPECT_EQ(TakeLog(), (ScreenLog{"top:Pause", "menu:Pause"}));
  core.Frame();
  // The push is applied first; the finished top leaves in the same update.
  EXPECT_EQ(core.ScreenNames(), (std::vector<std::string>{"menu", "top", "pushed"}));
  // A screen leaves in two steps: the removal hook runs in the update that finds it finished, the
  // object is destroyed at the start of the following one. Until then it still shows up in
  // ScreenNames, and pointers to it remain valid.
  EXPECT_EQ(TakeLog(), (ScreenLog{"pushed:activated", "top:removed"}));
  core.Frame();
  EXPECT_EQ(core.ScreenNames(), (std::vector<std::string>{"menu", "pushed"}));
  EXPECT_EQ(TakeLog(), ScreenLog{"top:destroyed"});
}

TEST_F(GameStateTest, LogosEndByBackAndTheMenuBelowShowsItselfInTheSameUpdate) {
  StartWith();
  EXPECT_EQ(core.TakeScripts(), Scripts{ShowView("LOGOS")});
  EXPECT_EQ(GameState().GetCurrentView(), "LOGOS");
  // Ids other than Back pass the logos.
  GameState().HandleGameAction(Id::OpenCredits);
  // The logos write no entry into this log, so the menu's line is the proof that the id went past
  // them; the menu receives ids although it has not been activated yet.
  EXPECT_EQ(TakeLog(), ScreenLog{"menu:OpenCredits"});
  // Two Backs in one frame: the logos consume both, only they close.
  GameState().HandleGameAction(Id::Back);
  GameState().HandleGameAction(Id::Back);
  EXPECT_TRUE(TakeLog().empty());
  core.Frame();
  EXPECT_EQ(TakeLog(), ScreenLog{"menu:activated"});
  EXPECT_EQ(core.TakeScripts(), Scripts{ShowView("MAIN_MENU")});
  // Out of the run at once, destroyed at the start of the next update.
  EXPECT_EQ(core.ScreenNames(), (std::vector<std::string>{"menu", "LogosViewAction"}));
  core.Frame();
  EXPECT_EQ(core.ScreenNames(), std::vector<std::string>{"menu"});
}

// §3.2 with the screens of this part: each shared id from the page, with the
// logos, the credits or the menu on top.
TEST_F(GameStateTest, EveryPageIdReachesTheScreensByTheTopScreen) {
  const std::pair<const char*, Id> ids[] = {
      {"session.start", Id::StartSession},
      {"session.leaveSession", Id::LeaveSession},
      {"session.pause", Id::Pause},
      {"session.resume", Id::Resume},
      {"game.menu.ingameMenu", Id::OpenIngameMenu},
      {"game.menu.stats", Id::OpenStats},
      {"game.menu.inventory", Id::OpenInventory},
      {"game.menu.archivements", Id::OpenArchivements},
      {"game.menu.back", Id::Back},
      {"game.menu.credits", Id::OpenCredits},
      {"game.menu.options", Id::OpenOptions},
      {"game.exit", Id::Exit},
  };
  enum class Top { Logos, Credits, Menu };
  for (Top top : {Top::Logos, Top::Credits, Top::Menu}) {
    for (const auto& [messageId, id] : ids) {
      test::TestScreens caseScreens;
      test::GameStateTestCore caseCore;
      if (top != Top::Logos) config::commandLineSwitches[config::option::kSkipLogos] = true;
      caseCore.CreateGameState(caseScreens.Make());
      GlobalGameState& gameState = caseCore.GetGlobalGameState();
      gameState.Start();
      // The credits screen is pushed before the first update, so the menu below has not run yet,
      // just as with the logos. That is why closing either one is followed by menu:activated.
      if (top == Top::Credits) {
        auto& list = gameState.GetActionList();
        list.PushBack(std::make_unique<CreditsViewAction>(&list, &gameState.GetSharedData()));
      }
      caseCore.Frame();
      caseScreens.Take();
      caseCore.PageMessage(Message(messageId));
      // Two frames are needed for the size check: the first one closes the top screen, but the
      // closed screen stays in the list until the second one destroys it.
      caseCore.Frames(2);
      const bool closesTop = id == Id::Back && top != Top::Menu;
      ScreenLog expected;
      if (closesTop) {
        expected = {"menu:activated"};  // the top closed; the menu runs again
      } else {
        // In the cases left here the menu gets the id, but the raw message reaches it only when it
        // is the top screen. game.menu.stats gives menu:OpenStats under the logos, but
        // menu:message game.menu.stats followed by menu:OpenStats with the menu on top.
        expected = {std::string("menu:") + test::GameStateActionName(static_cast<int>(id))};
        if (top == Top::Menu)
          expected.insert(expected.begin(), std::string("menu:message ") + messageId);
      }
      EXPECT_EQ(caseScreens.Take(), expected) << messageId << " top " << static_cast<int>(top);
      const std::size_t size = top == Top::Menu || closesTop ? 1u : 2u;
      EXPECT_EQ(caseCore.ScreenNames().size(), size) << messageId;
    }
  }
}

TEST_F(GameStateTest, AMessageGoesToTheTopScreenAndAlwaysToTheSharedHandler) {
  StartWith({config::option::kSkipLogos});
  auto* top = PushOnTop("top");
  TakeLog();
  // Even a message the top screen reports as handled goes on to the shared handler, so Back is
  // still sent down the list after it.
  top->handlesMessages = true;
  core.PageMessage(Message("game.menu.back"));
  // Only the top screen ran in the latest update: the menu below is not
  // offered the message, but the shared handler still offers Back.
  EXPECT_EQ(TakeLog(), (ScreenLog{"top:message game.menu.back", "top:Back", "menu:Back"}));

  // A screen's RuntimeError ends the message: no shared handling.
  test::LogCapture log;
  // The throw happens in the screen's message hook, before the shared handling turns the id into
  // Back. The log therefore ends with the message entry, and the page text is quoted in the
  // warning.
  top->onMessage = [](const std::string&) { VANTORQ_THROW("broken"); };
  const std::string text = R"({"messageId":"game.menu.back","data":7})";
  core.PageMessage(text);
  EXPECT_EQ(TakeLog(), ScreenLog{"top:message game.menu.back"});
  EXPECT_EQ(Warnings(log), std::vector<std::string>{
                               "invalid data for message 'game.menu.back' json: '" + text + "'"});

  // So does an exception of any other kind: it never leaves the browser's pump.
  log.Clear();
  top->onMessage = [](const std::string&) { throw std::out_of_range("no such offer"); };
  core.PageMessage(text);
  EXPECT_EQ(TakeLog(), ScreenLog{"top:message game.menu.back"});
  EXPECT_EQ(Warnings(log), std::vector<std::string>{
                               "invalid data for message 'game.menu.back' json: '" + text + "'"});
  EXPECT_EQ(core.MainLoop().haltRequests, 0);
}

TEST_F(GameStateTest, BadMessagesAreLoggedAndDropped) {
  StartWith({config::option::kSkipLogos});
  TakeLog();
  const std::string noId = "invalid browser message, no member 'messageId' or not type 'string'";
  struct Case {
    std::string text;
    std::string warning;
  } cases[] = {
      // The excerpt starts five characters before the error and is as long
      // as the error's offset plus five; the marker stands under the error.
      {"[1,]", "invalid json at '[1,]'\n                    ^~~~\nerror: Invalid value."},
      {"{mess",
       "invalid json at '{mess'\n                  ^~~~\n"
       "error: Missing a name for object member."},
      {R"({"messageId": "x",, "data": 1})",
       "invalid json at ' \"x\",, \"data\": 1}'\n                      ^~~~\n"
       "error: Missing a name for object member."},
      {R"({"messageId": "game.exit", "data": [1, 2, 3, 4, 5, 6, 7, 8 9]})",
       "invalid json at '7, 8 9]}'\n                      ^~~~\n"
       "error: Missing a comma or ']' after an array element."},
      {"", "invalid json at ''\n                 ^~~~\nerror: The document is empty."},
      {"not json", "invalid json at 'not js'\n                  ^~~~\nerror: Invalid value."},
      {"[]", noId},
      {"5", noId},
      {R"("game.exit")", noId},
      {R"({"messageId":5})", noId},
      {"{}", noId},
      {R"({"messageid":"game.exit"})", noId},
      // Text that is not UTF-8 never gets into the settings or the page.
      {"{\"messageId\":\"game.exit\",\"data\":\"\xff\"}",
       "invalid json at 'ta\":\"\\xff\"}'\n                      ^~~~\n"
       "error: Invalid encoding in string."},
  };
  // The text "not json" fails at offset 1: the excerpt starts at the beginning, as there are no
  // five characters before the error, and is 1 + 5 = 6 characters long, "not js". The marker is
  // indented by 17 + 1 = 18 blanks, 17 being the length of the line up to and including the
  // opening quote.
  for (const Case& c : cases) {
    test::LogCapture log;
    core.PageMessage(c.text);
    EXPECT_EQ(Warnings(log), std::vector<std::string>{c.warning}) << c.text;
    EXPECT_TRUE(TakeLog().empty()) << c.text;
  }
  EXPECT_EQ(core.MainLoop().haltRequests, 0);
}

TEST_F(GameStateTest, SoundPlayQueuesTheSoundOfTheName) {
  StartWith({config::option::kSkipLogos});
  core.PageMessage(R"({"messageId":"sound.play","data":{"soundId":"ui_click"}})");
  core.Frame();
  EXPECT_EQ(core.TakeSounds().played,
            std::vector<std::uint32_t>{soundengine::GetIDFromString("ui_click")});

  // Missing, or of another type: one warning naming the message, no sound.
  for (const char* text :
       {R"({"messageId":"sound.play"})", R"({"messageId":"sound.play","data":5})",
        R"({"messageId":"sound.play","data":{"soundId":5}})",
        R"({"messageId":"sound.play","data":{"soundId":["ui_click"]}})"}) {
    test::LogCapture log;
    core.PageMessage(text);
    core.Frame();
    // The four texts fail at different depths: no data, data that is no object, and soundId as a
    // number or an array. They share one warning form, which quotes the message whole since these
    // are short.
    EXPECT_EQ(Warnings(log),
              std::vector<std::string>{"invalid data for message 'sound.play' json: '" +
                                       std::string(text) + "'"});
    EXPECT_TRUE(core.TakeSounds().played.empty()) << text;
  }
}

TEST_F(GameStateTest, LinksOpenTheAddressOfTheirTableEntryOnly) {
  StartWith({config::option::kSkipLogos});
  std::vector<std::string> opened;
  GameState().SetLinkOpener([&](const std::string& address) { opened.push_back(address); });
  // No setting changes them: the addresses are the game's own.
  config::GetValue("game.links.discord") = DataValue("https://elsewhere.example/");
  struct Case {
    std::string urlid;
    std::vector<std::string> opened;
    std::string warning;
  } cases[] = {
      {"discord", {"https://discord.example/invite/vantorq"}, ""},
      {"early-access", {"https://vantorq.example/"}, ""},
      {"deine-mudda", {"https://vantorq.example/deine-mudda"}, ""},
      {"https://elsewhere.example/", {}, "invalid urlid 'https://elsewhere.example/'"},
      {"Discord", {}, "invalid urlid 'Discord'"},
      {"game.links.discord", {}, "invalid urlid 'game.links.discord'"},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    // The urlid has to match a table key exactly: "discord" is found, "Discord" is not, and
    // neither a full address nor the name of a setting is accepted in its place.
    core.PageMessage(R"({"messageId":"game.system.openUrl","data":{"urlid":")" + c.urlid +
                     R"("}})");
    // The exchange empties the record while reading it, so an address opened in one case cannot
    // count in the next.
    EXPECT_EQ(std::exchange(opened, {}), c.opened) << c.urlid;
    EXPECT_EQ(Warnings(log),
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
  test::LogCapture log;
  const std::string wrongType = R"({"messageId":"game.system.openUrl","data":{"urlid":1}})";
  core.PageMessage(wrongType);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(Warnings(log),
            std::vector<std::string>{"invalid data for message 'game.system.openUrl' json: '" +
                                     wrongType + "'"});
}

TEST_F(GameStateTest, ALinkOpensOnceHoweverOftenThePageAsks) {
  StartWith({config::option::kSkipLogos});
  std::vector<std::string> opened;
  GameState().SetLinkOpener([&](const std::string& address) { opened.push_back(address); });
  // Asks enough to show the flood, few enough to come well within the
  // interval between two openings even on a loaded machine under the sanitizers.
  for (int i = 0; i < 50; ++i) {
    // That makes 100 requests for two links in turn. Both open on their first request, so the
    // pause holds for a link by itself: opening discord does not hold up early-access a moment
    // later.
    for (const char* link : {"discord", "early-access"}) {
      core.PageMessage(R"({"messageId":"game.system.openUrl","data":{"urlid":")" +
                       std::string(link) + R"("}})");
    }
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"https://discord.example/invite/vantorq",
                                              "https://vantorq.example/"}));
}

TEST_F(GameStateTest, PageLinesAreBoundedInNumber) {
  StartWith({config::option::kSkipLogos});
  const auto bytes = [](const test::LogCapture& log) {
    std::size_t total = 0;
    for (const auto& record : log.Records()) total += record.message.size();
    return total;
  };
  {
    // A flood of tiny bad messages: the first lines, not one per message.
    test::LogCapture log;
    for (int i = 0; i < 10000; ++i) core.PageMessage("{}");
    // The warning is 67 characters long, so 21 of them make 1407 bytes, which stays below the 2000
    // allowed in the next check; 10000 messages without a limit would make 670000.
    EXPECT_LE(Warnings(log).size(), 21u);
    EXPECT_LT(bytes(log), 2000u);
  }
  {
    // Long ids that nothing knows: not a line.
    test::LogCapture log;
    const std::string longId(64 * 1024, 'i');
    for (int i = 0; i < 100; ++i) core.PageMessage(Message(longId));
    EXPECT_TRUE(log.Records().empty());
  }
}

TEST_F(GameStateTest, APageLineIsAnExcerptOfTheText) {
  StartWith({config::option::kSkipLogos});
  const std::string prefix = R"({"messageId":"sound.play","data":")";
  const std::string longData = prefix + std::string(10 << 20, 'x') + R"("})";
  // The parse error's excerpt reaches as far behind the error as the error
  // lies in the text: it is cut.
  const std::string lateError =
      "[" + std::string(10 << 20, ' ') + "!" + std::string(10 << 20, 'y') + "]";
  const struct {
    const std::string& text;
    std::string warning;
  } cases[] = {
      {longData, "invalid data for message 'sound.play' json: '" + prefix +
                     std::string(200 - prefix.size(), 'x') + "... (" +
                     std::to_string(longData.size()) + " bytes)'"},
      {lateError, "invalid json at '     !" + std::string(74, 'y') + "'\n" + std::string(22, ' ') +
                      "^~~~\nerror: Invalid value."},
  };
  // In the first case the prefix has 34 bytes, so 166 of the x follow to make 200, and the size
  // named is 34 + 10485760 + 2 = 10485796. In the second the error lies at offset 10485761; the
  // excerpt starts five characters earlier but is cut to 80: five blanks, the "!" and 74 y. The
  // marker's 22 blanks are 17 for the text before the excerpt and 5 to the error.
  for (const auto& c : cases) {
    test::LogCapture log;
    core.PageMessage(c.text);
    EXPECT_EQ(Warnings(log), std::vector<std::string>{c.warning});
  }
}

TEST_F(GameStateTest, PageTextCannotStartALogLineOfItsOwn) {
  StartWith({config::option::kSkipLogos});
  test::LogCapture log;
  // A lone CR, VT, ESC, NUL, NEL, the line separator and a direction
  // override, as JSON escapes and as raw bytes.
  const std::string forged = R"(x\r2026 WARN forged\u000b\u001b[2J\u0000\u0085\u2028\u202e)";
  const std::string escaped = R"(x\r2026 WARN forged\x0b\x1b[2J\x00\u0085\u2028\u202e)";
  core.PageMessage(R"({"messageId":"game.system.openUrl","data":{"urlid":")" + forged + R"("}})");
  core.PageMessage(R"({"messageId":")" + forged + R"("})");
  // A raw CR between members is plain whitespace to JSON, so this text parses and fails for its
  // missing data. The raw bytes E2 80 A8 and C2 85 are the UTF-8 forms of U+2028 and U+0085, and
  // the warning shows them as escapes too.
  core.PageMessage("{\"messageId\":\"sound.play\",\r\"x\":\"\xe2\x80\xa8\xc2\x85\"}");
  EXPECT_EQ(
      Warnings(log),
      (std::vector<std::string>{
          "invalid urlid '" + escaped + "'",
          R"(invalid data for message 'sound.play' json: '{"messageId":"sound.play",\r"x":"\u2028\u0085"}')"}));
  // The message of the forged id itself says nothing.
  EXPECT_EQ(log.Records().size(), 2u);
  for (const auto& record : log.Records()) {
    for (const char* bad : {"\r", "\v", "\x1b", "\xe2\x80\xa8", "\xc2\x85", "\xe2\x80\xae"}) {
      EXPECT_EQ(record.message.find(bad), std::string::npos) << record.message;
    }
    // NUL needs a check of its own: as a C string it would be empty, and find would report a match
    // at position 0 in any message.
    EXPECT_EQ(record.message.find('\0'), std::string::npos) << record.message;
  }
}

TEST_F(GameStateTest, SlotResetClearsProgressAndMoneyAndTheGuiReadsTheSettingsAgain) {
  StartWith({config::option::kSkipLogos});
  core.TakeScripts();
  config::GetValue("game.cvar.progress.health") = DataValue(3);
  config::GetValue("game.cvar.progress.speed") = DataValue(1);
  config::GetValue("game.cvar.money.coins") = DataValue(120);
  config::GetValue("game.cvar.money.circuits") = DataValue(7);
  config::GetValue("game.options.firstrun") = DataValue(false);
  test::LogCapture log;
  core.PageMessage(Message("slot.reset"));
  EXPECT_TRUE(log.Contains("clearing all progress"));
  auto [first, last] = config::GetValuesWithPrefix("game.cvar.progress");
  // An empty range would let the loop below pass without checking anything. The range covers
  // whatever keys begin with the prefix, not just the two set above.
  ASSERT_NE(first, last);
  for (auto it = first; it != last; ++it) EXPECT_EQ(it->second.GetText(), "0") << it->first;
  EXPECT_EQ(config::GetValue("game.cvar.money.coins").GetText(), "0");
  EXPECT_EQ(config::GetValue("game.cvar.money.circuits").GetText(), "0");
  EXPECT_EQ(config::GetValue("game.options.firstrun").GetText(), "true");
  EXPECT_TRUE(core.TakeScripts().empty()) << "the answer waits for the global queue";
  core.Frame();
  const Scripts scripts = core.TakeScripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].rfind("GameState.injectMessage(\"gui.init\", {", 0), 0u) << scripts[0];
  EXPECT_NE(scripts[0].find("firstRun: true"), std::string::npos) << scripts[0];
}

TEST_F(GameStateTest, UserDataIsStoredAsCompactJsonAndComesBackWithGuiInit) {
  StartWith({config::option::kSkipLogos});
  core.PageMessage(
      R"({"messageId":"interface.userdata.save", "data": { "a" : [1, 2], "b": {"c": "d"}, "e": "\u00e4\"" }})");
  const std::string stored = R"({"a":[1,2],"b":{"c":"d"},"e":"ä\""})";
  EXPECT_EQ(config::GetValue("game.interface.user_data").GetText(), stored);
  core.TakeScripts();
  // Here slot.reset serves to bring about a gui.init; the user data survives the reset and goes
  // into the script as a JSON value without quotes around it.
  core.PageMessage(Message("slot.reset"));
  core.Frame();
  const Scripts scripts = core.TakeScripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("userData: " + stored + ","), std::string::npos) << scripts[0];

  core.PageMessage(Message("interface.userdata.save"));
  EXPECT_EQ(config::GetValue("game.interface.user_data").GetText(), "null");

  // Nesting deeper than any page keeps is refused, the old data stays.
  config::GetValue("game.interface.user_data") = DataValue(stored);
  // These 5000 levels are refused, while the 100 levels further down are kept and stored as 200
  // brackets, so the limit lies somewhere between.
  const std::string deep = R"({"messageId":"interface.userdata.save","data":)" +
                           std::string(5000, '[') + std::string(5000, ']') + "}";
  test::LogCapture log;
  core.PageMessage(deep);
  EXPECT_EQ(config::GetValue("game.interface.user_data").GetText(), stored);
  EXPECT_TRUE(log.Contains("invalid data for message 'interface.userdata.save' json: '"));
  core.PageMessage(R"({"messageId":"interface.userdata.save","data":)" + std::string(100, '[') +
                   std::string(100, ']') + "}");
  EXPECT_EQ(config::GetValue("game.interface.user_data").GetText().size(), 200u);

  // Up to the stated size it is kept, beyond it refused with a warning.
  const auto save = [&](std::size_t bytes) {
    // The two quotes count towards the stored size: for 65536 bytes the string holds 65534 u, and
    // one u more is refused.
    core.PageMessage(R"({"messageId":"interface.userdata.save","data":")" +
                     std::string(bytes - 2, 'u') + R"("})");
  };
  save(kMaxUserDataBytes);
  const std::string largest = config::GetValue("game.interface.user_data").GetText();
  EXPECT_EQ(largest.size(), kMaxUserDataBytes);
  log.Clear();
  save(kMaxUserDataBytes + 1);
  EXPECT_EQ(config::GetValue("game.interface.user_data").GetText(), largest);
  EXPECT_EQ(Warnings(log),
            std::vector<std::string>{"[gamestate] user data not saved: 65537 bytes, more than the "
                                     "65536 the game keeps; the data saved before stays"});
}

TEST_F(GameStateTest, UnknownMessagesAreIgnoredQuietly) {
  StartWith({config::option::kSkipLogos});
  TakeLog();
  test::LogCapture log;
  core.PageMessage(R"({"messageId":"mainMenu.somethingElse","data":{"x":1},"extra":true})");
  EXPECT_TRUE(log.Records().empty());
  EXPECT_EQ(TakeLog(), ScreenLog{"menu:message mainMenu.somethingElse"});
}

TEST_F(GameStateTest, MenuKeysReachTheScreensThroughTheMenuTable) {
  StartWith({config::option::kSkipLogos});
  TakeLog();
  const std::pair<MenuAction, const char*> keys[] = {
      {MenuAction::MENU_BACK, "Back"},
      {MenuAction::MENU_OPEN_INGAME, "OpenIngameMenu"},
      {MenuAction::MENU_OPEN_INVENTORY, "OpenInventory"},
      {MenuAction::MENU_OPEN_STATS, "OpenStats"},
      {MenuAction::MENU_OPEN_ARCHIVEMENTS, "OpenArchivements"},
      {MenuAction::MENU_OPEN_CREDITS, "OpenCredits"},
      {MenuAction::MENU_OPEN_OPTIONS, "OpenOptions"},
  };
  for (const auto& [key, name] : keys) {
    core.MenuKey(key);
    EXPECT_EQ(TakeLog(), ScreenLog{std::string("menu:") + name}) << name;
  }
  for (MenuAction key :
       {MenuAction::MENU_LEFT, MenuAction::MENU_RIGHT, MenuAction::MENU_UP, MenuAction::MENU_DOWN,
        MenuAction::MENU_SELECT, MenuAction::MENU_VALUE_DOWN, MenuAction::MENU_VALUE_UP}) {
    core.MenuKey(key);
    EXPECT_TRUE(TakeLog().empty()) << static_cast<int>(key);
  }
  // Other system events are not looked at.
  SystemEvent key(SystemEventType::Key);
  // The code equals that of Back, so it is the event's type that keeps this event from having an
  // effect.
  key.code = static_cast<int>(MenuAction::MENU_BACK);
  core.GetSystemEventQueue().PostSystemEvent(key);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(GameStateTest, ViewAndHudScripts) {
  StartWith({config::option::kSkipLogos});
  core.TakeScripts();
  test::LogCapture log;
  GameState().ShowView("DEATH");
  GameState().EnableHud(false);
  GameState().EnableHud(true);
  EXPECT_TRUE(log.Records().empty());  // the page shows it; the log is not told
  EXPECT_EQ(GameState().GetCurrentView(), "DEATH");
  EXPECT_EQ(core.TakeScripts(),
            (Scripts{R"(GameState.injectMessage("interface.showView", { view: "DEATH" });)",
                     R"(GameState.injectMessage("interface.hud.enable", { enable: false });)",
                     R"(GameState.injectMessage("interface.hud.enable", { enable: true });)"}));
  // The name goes in as it stands, unescaped: every view is one of the game's own.
  GameState().ShowView("A\\\"B");
  // Both literals stand for the four characters A, backslash, quote and B; the raw string below
  // shows them as they are.
  EXPECT_EQ(core.TakeScripts(),
            Scripts{R"(GameState.injectMessage("interface.showView", { view: "A\"B" });)"});
  test::GameStateTestCore fresh;
  fresh.CreateGameState(screens.Make());
  EXPECT_EQ(fresh.GetGlobalGameState().GetCurrentView(), "NONE");
}

TEST_F(GameStateTest, ANewWorldLoadGoesUnderThePlayScreenOnly) {
  StartWith({config::option::kSkipLogos});
  GameState().StartNewWorldLoad();
  core.Frame();
  EXPECT_EQ(core.ScreenNames(), std::vector<std::string>{"menu"}) << "no play screen: no load";

  PushOnTop<test::TestPlay>("play");
  PushOnTop("ingame");
  config::GetValue("game.options.firstrun") = DataValue(false);
  // Sending an id leaves the list deferred until the next update, so the load is queued and the
  // names stay as they were. Its place is directly under the play screen, which together with the
  // ingame screen remains above it.
  GameState().HandleGameAction(Id::LeaveSession);  // the list is deferred now
  GameState().StartNewWorldLoad();
  EXPECT_EQ(core.ScreenNames(), (std::vector<std::string>{"menu", "play", "ingame"}));
  core.Frame();
  EXPECT_EQ(core.ScreenNames(),
            (std::vector<std::string>{"menu", "load default", "play", "ingame"}));
}

TEST_F(GameStateTest, BackToMainMenuClearsTheListAtOnce) {
  StartWith();
  test::TestMenu* ingame = PushOnTop("ingame");
  // The id makes the screen queue another one, as a screen opening a screen
  // does: it goes with the list and never runs over the new menu.
  ingame->onGameAction = [this](int) {
    auto& list = GameState().GetActionList();
    list.PushBack(std::make_unique<test::TestMenu>(&list, &GameState().GetSharedData(), "queued",
                                                   &screens.log));
    return true;
  };
  TakeLog();
  GameState().HandleGameAction(Id::Pause);  // leaves the list deferred
  TakeLog();
  GameState().BackToMainMenu();
  // The hooks run from front to back. The queued screen has no removal entry because it never
  // joined the list, so it is merely destroyed; the logos, also in the list, write nothing here.
  EXPECT_EQ(TakeLog(), (ScreenLog{"menu:removed", "menu:destroyed", "ingame:removed",
                                  "ingame:destroyed", "queued:destroyed"}));
  // The list was left deferred by the id: the new menu joins at the next update.
  EXPECT_TRUE(core.ScreenNames().empty());
  core.Frame();
  EXPECT_EQ(TakeLog(), ScreenLog{"menu:activated"});
  EXPECT_EQ(core.ScreenNames(), std::vector<std::string>{"menu"});
}

TEST_F(GameStateTest, TheSharedRecordCarriesTheCursorsOfTheSettings) {
  config::GetValue("game.cvar.cursor.menu") = DataValue("Menu3");
  config::GetValue("game.cvar.cursor.ingame") = DataValue("Crosshair");
  test::LogCapture log;
  // The cursors are read from the settings when the game state is created, so both values have to
  // be set before this. A name that matches no CursorID, such as Crosshair, gives the default
  // value and a warning instead of an error.
  core.CreateGameState(screens.Make());
  const GameStateData& data = GameState().GetSharedData();
  EXPECT_EQ(data.menuCursor, CursorID::Menu3);
  EXPECT_EQ(data.ingameCursor, CursorID::Default);
  EXPECT_TRUE(
      log.Contains("unable to map enum value 'Crosshair' to type 'enum vantorq::CursorID' "
                   "retuning default value 'static_cast<enum vantorq::CursorID>(0)'"));
  EXPECT_EQ(data.gameState, &GameState());
  EXPECT_EQ(data.dispatcher, &GameState().GetEventDispatcher());
  EXPECT_EQ(data.core, &core);
}

TEST_F(GameStateTest, NoPageQueryReachesAGameStateThatIsGone) {
  core.CreateGameState(screens.Make());
  EXPECT_NE(core.Gui().instance.GetMessageHandler(), nullptr);
  core.CreateGameState(screens.Make());  // the old one goes first
  // A state that took its handler down after its successor had registered would leave null here,
  // and page messages would reach nobody.
  EXPECT_NE(core.Gui().instance.GetMessageHandler(), nullptr);
  // The page's data reaches the live game state's settings.
  core.PageMessage(R"({"messageId":"interface.userdata.save","data":{"by":"the new one"}})");
  EXPECT_EQ(config::GetValue("game.interface.user_data").GetText(), R"({"by":"the new one"})");
}

}  // namespace
}  // namespace vantorq
