// The game's own interface page in the real browser: its views, how it
// answers menu keys and clicks, and what it sends the game. The game's side
// is played by hand: scripts as the game runs them, queries recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "browsertestsupport.h"
#include "fakecore.h"
#include "game/events/guievents.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/menuinput.h"
#include "gui/cefgui/cefgui.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// The upgrade terminal's message with 24 buyable upgrades: more than its
// panel shows at once.
std::string LongUpgradeList() {
  std::string offers;
  for (int i = 0; i < 24; ++i) {
    offers += std::string(i ? "," : "") + R"({"id":"game.cvar.progress.u)" + std::to_string(i) +
              R"(","price":100,"tier":0,"maxLevel":3,"buyable":true,"progress":0,"level":0})";
  }
  return "GameState.injectMessage(\"merchant.init\", [" + offers + "]);";
}

namespace fs = std::filesystem;

static auto* const browserEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::BrowserEnvironment);

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const fs::path kPageFolder = "assets/common/gui/default/default";

std::string Request(const std::string& id, const std::string& data = "") {
  return R"({"messageId":")" + id + "\"" + (data.empty() ? "" : ",\"data\":" + data) + "}";
}

class Page : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_ = std::make_unique<CefGui>(&core_, std::make_unique<test::RecordingHandler>(&requests_));
    // The page is served only from its interface folder: the shipped one.
    gui_->SetInterfaceFolder(test::SourceDir() / "assets/common/gui");
    gui_->Load((test::SourceDir() / kPageFolder / "index.html").string(), [this] { ++loads_; });
    ASSERT_TRUE(test::PumpUntil([&] { return loads_ > 0; }));
    // The page answers its first "gui.init" with its own data.
    Run(FormatGuiInit());
    ASSERT_TRUE(Received(Request("interface.userdata.save", R"({"interfaceStarts":1})")));
    requests_.clear();
  }
  void TearDown() override { gui_.reset(); }

  static std::string FormatGuiInit() {
    return R"(GameState.injectMessage("gui.init", { versionString: "test", userconfigValid: true, )"
           R"(firstRun: true, userData: {}, volume: 1 });)";
  }
  void Run(const std::string& script) { gui_->ExecuteJavaScript(script); }
  void ShowView(const std::string& view) { Run(FormatShowViewScript(view)); }
  void Navigate(const std::string& action) { Run(FormatMenuNavigationScript(action)); }
  void MainMenu(int selected = 1, int available = 2) {
    ShowView("MAIN_MENU");
    Run("GameState.injectMessage(\"mainMenu.init\", { selectedDifficulty: " +
        std::to_string(selected) + ", availableDifficulty: " + std::to_string(available) + " });");
  }
  bool Received(const std::string& request) {
    return test::PumpUntil(
        [&] { return std::find(requests_.begin(), requests_.end(), request) != requests_.end(); });
  }
  // Everything the page sent after a short while, oldest first.
  // What the page sent since the last call: the awaited number of requests
  // (a loaded machine may take longer than the quiet time to send them), then
  // whatever more comes in a quiet time.
  std::vector<std::string> Settle(std::size_t awaited = 0) {
    test::PumpUntil([&] { return requests_.size() >= awaited; }, std::chrono::seconds(20));
    test::PumpFor(std::chrono::milliseconds(300));
    return std::exchange(requests_, {});
  }
  test::Bgra Pixel(int x, int y) const {
    return test::PixelAt(gui_->GetBrowserInstance().pixelBuffer, kWidth, x, y);
  }
  bool ViewPainted(const std::function<bool()>& condition) {
    return test::PumpUntil(condition, std::chrono::seconds(20));
  }
  void MoveTo(int x, int y) {
    SystemEvent move(SystemEventType::CursorPos);
    move.x = x;
    move.y = kHeight - 1 - y;
    gui_->HandleSystemEvent(move);
  }
  // What the page's own script answers, as JSON text.
  std::string Ask(const std::string& expression) {
    requests_.clear();
    Run("window.cefQuery({ request: JSON.stringify({ messageId: \"test.ask\", data: (" +
        expression + ") }) });");
    EXPECT_TRUE(test::PumpUntil([&] { return !requests_.empty(); }));
    const std::string answer = requests_.empty() ? "" : requests_.back();
    requests_.clear();
    const std::size_t at = answer.find(",\"data\":");
    return at == std::string::npos ? answer : answer.substr(at + 8, answer.size() - at - 9);
  }
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    SystemEvent button(SystemEventType::MouseButton);
    button.mouseAction = 1;
    gui_->HandleSystemEvent(button);
    button.mouseAction = 0;
    gui_->HandleSystemEvent(button);
  }

  // The game's boss bar messages.
  void BossHp(const char* uuid, float value, float max) {
    GuiBossHpChange event;
    event.uuid = uuid;
    event.hitpoints = value;
    event.maxHitpoints = max;
    Run(FormatGuiScript(event));
  }
  void ShowBoss(const char* uuid, const char* boss, std::vector<std::string> effects, bool on) {
    GuiBossShow event;
    event.uuid = uuid;
    event.bossId = boss;
    event.effectIds = std::move(effects);
    event.show = on;
    Run(FormatGuiScript(event));
  }

  test::FakeCore core_{{kWidth, kHeight}};
  std::unique_ptr<CefGui> gui_;
  std::vector<std::string> requests_;
  int loads_ = 0;
};

TEST(PageFiles, EveryFileThePageNamesIsShipped) {
  const fs::path folder = test::SourceDir() / kPageFolder;
  const std::string page = test::ReadWholeFile(folder / "index.html");
  const std::regex reference(R"re((?:src|href)="([^"]+)")re");
  std::size_t count = 0;
  for (std::sregex_iterator it(page.begin(), page.end(), reference), end; it != end; ++it) {
    const std::string name = (*it)[1];
    EXPECT_EQ(name.find(':'), std::string::npos) << name << ": the page stays in its folder";
    EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    ++count;
  }
  EXPECT_EQ(count, 5u);
}

TEST_F(Page, TheLogosPlayOnceAndThenLetTheGameGoOn) {
  test::LogCapture log;
  // Timed from the request: the page's own timers start with the view, and
  // its first paint may come late on a loaded machine.
  const auto start = std::chrono::steady_clock::now();
  ShowView("LOGOS");
  ASSERT_TRUE(test::PumpUntil([&] { return log.Contains("view LOGOS"); }));
  // The logo view covers the screen in black.
  ASSERT_TRUE(ViewPainted([&] { return Pixel(20, 20) == (test::Bgra{11, 7, 5, 255}); }));
  ASSERT_TRUE(Received(Request("game.menu.back")));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GT(took, std::chrono::seconds(4));
  EXPECT_LT(took, std::chrono::seconds(15));
  EXPECT_EQ(Settle(1), std::vector<std::string>{Request("game.menu.back")}) << "once";
  // The game switches the view; nothing more comes.
  MainMenu();
  test::PumpFor(std::chrono::seconds(1));
  EXPECT_TRUE(Settle().empty());
}

TEST_F(Page, TheSelectKeyOrAClickSkipsTheLogosAndTheBackKeyIsLeftToTheGame) {
  for (bool click : {false, true}) {
    ShowView("LOGOS");
    Navigate("MENU_BACK");
    Navigate("MENU_DOWN");
    EXPECT_TRUE(Settle().empty());
    if (click) {
      ClickAt(640, 360);
    } else {
      Navigate("MENU_SELECT");
    }
    EXPECT_EQ(Settle(1), std::vector<std::string>{Request("game.menu.back")}) << click;
    // Leaving the view stops the sequence: no late Back reaches another view.
    ShowView("CREDITS");
  }
  test::PumpFor(std::chrono::seconds(7));
  EXPECT_TRUE(Settle().empty());
}

TEST_F(Page, TheMainMenuIsDrivenByTheMenuKeys) {
  MainMenu(1, 2);
  struct Step {
    const char* action;
    std::vector<std::string> sent;
  } steps[] = {
      {"MENU_SELECT", {Request("session.start")}},  // the menu opens on Play
      {"MENU_DOWN", {}},
      {"MENU_SELECT", {Request("game.menu.options")}},
      {"MENU_DOWN", {}},
      {"MENU_SELECT", {Request("game.menu.credits")}},
      {"MENU_DOWN", {}},
      {"MENU_SELECT", {Request("game.exit")}},
      {"MENU_BACK", {}},  // the game's own key
      {"MENU_DOWN", {}},  // round to the difficulty
      {"MENU_RIGHT", {Request("mainMenu.difficultyChanged", R"({"level":2})")}},
      {"MENU_RIGHT", {}},  // 2 is the highest available
      {"MENU_VALUE_UP", {}},
      {"MENU_LEFT", {Request("mainMenu.difficultyChanged", R"({"level":1})")}},
      {"MENU_VALUE_DOWN", {Request("mainMenu.difficultyChanged", R"({"level":0})")}},
      {"MENU_LEFT", {}},
      {"MENU_UP", {}},  // round to Exit
      {"MENU_SELECT", {Request("game.exit")}},
  };
  for (const Step& step : steps) {
    Navigate(step.action);
    EXPECT_EQ(Settle(step.sent.size()), step.sent) << step.action;
  }
}

// The hint says left and right choose the difficulty: they do from any row,
// and the selection stays where it was.
TEST_F(Page, LeftAndRightChooseTheDifficultyFromAnyRowAsTheHintSays) {
  MainMenu(1, 2);
  EXPECT_NE(Ask("document.querySelector('#view-main-menu .hint').textContent").find("F1"),
            std::string::npos)
      << "the hint names the control sheet's key";
  struct Step {
    const char* action;
    std::vector<std::string> sent;
  } steps[] = {
      {"MENU_RIGHT", {Request("mainMenu.difficultyChanged", R"({"level":2})")}},  // on Play
      {"MENU_SELECT", {Request("session.start")}},
      {"MENU_DOWN", {}},
      {"MENU_LEFT", {Request("mainMenu.difficultyChanged", R"({"level":1})")}},  // on Options
      {"MENU_SELECT", {Request("game.menu.options")}},
  };
  for (const Step& step : steps) {
    Navigate(step.action);
    EXPECT_EQ(Settle(step.sent.size()), step.sent) << step.action;
  }
  EXPECT_EQ(Ask("document.getElementById('difficulty-name').textContent"), R"("Standard")");
}

TEST_F(Page, TheDifficultyStaysWithinTheAvailableLevels) {
  MainMenu(5, 3);  // more than available: shown as the highest available
  Navigate("MENU_UP");
  Navigate("MENU_RIGHT");
  EXPECT_TRUE(Settle().empty());
  Navigate("MENU_LEFT");
  EXPECT_EQ(Settle(1),
            std::vector<std::string>{Request("mainMenu.difficultyChanged", R"({"level":2})")});
}

// Wins open levels without end, and the stored number comes as it is: up to
// a row's worth the row has a pip per level; past it, the row keeps its size
// around the chosen level and a line says where that stands, and a step
// still answers at once.
TEST_F(Page, AnyNumberOfOpenLevelsKeepsTheDifficultyRowSmallAndAnswering) {
  const std::string row = R"js([document.querySelectorAll("#difficulty-pips .pip").length,
      document.querySelectorAll("#difficulty-pips .pip.open").length,
      Array.prototype.findIndex.call(document.querySelectorAll("#difficulty-pips .pip"),
                                     function (pip) { return pip.classList.contains("chosen"); }),
      document.getElementById("difficulty-name").textContent,
      document.getElementById("difficulty-where").hidden ? "" :
          document.getElementById("difficulty-where").textContent])js";
  const struct {
    int selected;
    int available;
    const char* step;  // then one step of the difficulty
    std::string sent;  // the level that step sends
    std::string before;
    std::string after;
  } cases[] = {
      {1, 2, "MENU_RIGHT", "2", R"([7,3,1,"Standard",""])", R"([7,3,2,"Hardened",""])"},
      {11, 11, "MENU_LEFT", "10", R"([12,12,11,"Level 11",""])", R"([12,12,10,"Level 10",""])"},
      {12, 12, "MENU_LEFT", "11", R"([12,12,11,"Level 12","level 12 of 12"])",
       R"([12,12,10,"Level 11","level 11 of 12"])"},
      {0, 2147483647, "MENU_RIGHT", "1", R"([12,12,0,"Scrap","level 0 of 2147483647"])",
       R"([12,12,1,"Standard","level 1 of 2147483647"])"},
      {1000, 2147483647, "MENU_RIGHT", "1001",
       R"([12,12,6,"Level 1000","level 1000 of 2147483647"])",
       R"([12,12,6,"Level 1001","level 1001 of 2147483647"])"},
      {2147483647, 2147483647, "MENU_LEFT", "2147483646",
       R"([12,12,11,"Level 2147483647","level 2147483647 of 2147483647"])",
       R"([12,12,10,"Level 2147483646","level 2147483646 of 2147483647"])"},
      {1, 2, "MENU_LEFT", "0", R"([7,3,1,"Standard",""])", R"([7,3,0,"Scrap",""])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + " of " + std::to_string(c.available));
    MainMenu(c.selected, c.available);
    EXPECT_EQ(Ask(row), c.before);
    Navigate(c.step);
    EXPECT_EQ(Settle(1), std::vector<std::string>{
                             Request("mainMenu.difficultyChanged", R"({"level":)" + c.sent + "}")});
    EXPECT_EQ(Ask(row), c.after);
  }
}

TEST_F(Page, MenuItemsAnswerTheMouse) {
  MainMenu();
  // Each item's place, found by the page itself.
  Run(R"js(document.querySelectorAll("#view-main-menu .item").forEach(function (item) {
        var r = item.getBoundingClientRect();
        window.cefQuery({ request: JSON.stringify({ messageId: "test.item",
          data: [item.getAttribute("data-action"), Math.round(r.left + r.width / 2),
                 Math.round(r.top + r.height / 2)] }) });
      });)js");
  ASSERT_TRUE(test::PumpUntil([&] { return requests_.size() == 5; }));
  std::map<std::string, std::pair<int, int>> places;
  for (const std::string& request : std::exchange(requests_, {})) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(request, match, std::regex(R"re(\["(\w+)",(\d+),(\d+)\])re")));
    places[match[1]] = {std::stoi(match[2]), std::stoi(match[3])};
  }
  ClickAt(places["credits"].first, places["credits"].second);
  EXPECT_EQ(Settle(1), std::vector<std::string>{Request("game.menu.credits")});
  ClickAt(places["exit"].first, places["exit"].second);
  EXPECT_EQ(Settle(1), std::vector<std::string>{Request("game.exit")});
}

TEST_F(Page, TheCreditsOfferTheLinksAndBack) {
  ShowView("CREDITS");
  struct Step {
    const char* action;
    std::vector<std::string> sent;
  } steps[] = {
      {"MENU_SELECT", {Request("game.menu.back")}},  // they open on Back
      {"MENU_LEFT", {}},
      {"MENU_SELECT", {Request("game.system.openUrl", R"({"urlid":"discord"})")}},
      {"MENU_LEFT", {}},
      {"MENU_SELECT", {Request("game.system.openUrl", R"({"urlid":"early-access"})")}},
      {"MENU_BACK", {}},
      {"MENU_UP", {}},
  };
  for (const Step& step : steps) {
    Navigate(step.action);
    EXPECT_EQ(Settle(step.sent.size()), step.sent) << step.action;
  }
}

TEST_F(Page, TheScreensOverARunAnswerTheMenuKeys) {
  struct Step {
    const char* action;
    std::vector<std::string> sent;
  };
  struct Screen {
    const char* view;
    std::vector<Step> steps;
  };
  const Screen screens[] = {
      {"INGAME_MENU",
       {{"MENU_SELECT", {Request("game.menu.back")}},  // it opens on Resume
        {"MENU_DOWN", {}},
        {"MENU_SELECT", {Request("game.menu.inventory")}},
        {"MENU_DOWN", {}},
        {"MENU_SELECT", {Request("game.menu.options")}},
        {"MENU_DOWN", {}},
        {"MENU_SELECT", {Request("session.leaveSession")}},
        {"MENU_DOWN", {}},
        {"MENU_SELECT", {Request("game.exit")}},
        {"MENU_BACK", {}}}},
      {"INVENTORY", {{"MENU_SELECT", {Request("game.menu.back")}}, {"MENU_BACK", {}}}},
      {"WIN", {{"MENU_SELECT", {Request("session.leaveSession")}}, {"MENU_BACK", {}}}},
      {"DEATH",
       {{"MENU_SELECT", {Request("session.start")}},
        {"MENU_SELECT", {}},  // one restart per death
        {"MENU_RIGHT", {}},
        {"MENU_SELECT", {Request("session.leaveSession")}}}},
  };
  for (const Screen& screen : screens) {
    ShowView("NONE");
    ShowView(screen.view);
    for (const Step& step : screen.steps) {
      Navigate(step.action);
      EXPECT_EQ(Settle(step.sent.size()), step.sent) << screen.view << " " << step.action;
    }
  }
}

TEST_F(Page, TheInventoryShowsEachEffectWithItsParameters) {
  ShowView("INVENTORY");
  Run(R"(GameState.injectMessage("inventory.init", {"fire":{"count":2,"props":{"damage":1.5,"rate":2}},)"
      R"("ice":{"count":1,"props":{}}});)");
  Run(R"js(window.cefQuery({ request: JSON.stringify({ messageId: "test.inventory",
        data: Array.prototype.map.call(document.querySelectorAll("#inventory-list .effect"),
          function (e) { return e.textContent; }) }) });)js");
  EXPECT_TRUE(Received(Request("test.inventory", R"(["Firex2Damage1.5Rate2","Icex1"])")));
}

TEST_F(Page, OptionsChangesAreSentWholeAndAKeyIsCaughtForABinding) {
  ShowView("OPTIONS");
  Run(R"(GameState.injectMessage("game.options.init", { dataObject: {"controls":{"input_devices":[)"
      R"({"bindings":{"jump":["GLFW_KEY_W","GLFW_KEY_SPACE"],"left":["GLFW_KEY_A"]},"id":"keyboard",)"
      R"("name":"Keyboard","type":"keyboard"},{"bindings":{"jump":["GAMEPAD_A"]},"id":"gamepad",)"
      R"("name":"Gamepad","type":"gamepad"}],"selected":"keyboard"},"general":{"audio":{)"
      R"("music_volume":1,"mute":false,"sfx_volume":1,"volume":1},"main":{)"
      R"("allow_crashdump_reports":true,"allow_telemetry_sends":true,"language":"en-UK",)"
      R"("lock_cursor":false}},"video":{"cursor_ingame":"Aim1","cursor_menu":"Menu1","gamma":1,)"
      R"("screnshake_intensity":2}}, isIngame:true });)");
  const std::string devices =
      R"("controls":{"input_devices":[{"bindings":{"jump":["GLFW_KEY_W","GLFW_KEY_SPACE"],)"
      R"("left":["GLFW_KEY_A"]},"id":"keyboard","name":"Keyboard","type":"keyboard"},)"
      R"({"bindings":{"jump":["GAMEPAD_A"]},"id":"gamepad","name":"Gamepad","type":"gamepad"}],)"
      R"("selected":"keyboard"})";
  const std::string rest =
      R"("main":{"allow_crashdump_reports":true,"allow_telemetry_sends":true,"language":"en-UK",)"
      R"("lock_cursor":false}},"video":{"cursor_ingame":"Aim1","cursor_menu":"Menu1","gamma":1,)"
      R"("screnshake_intensity":2}})";
  // The master volume is the first row: down a tenth, sent whole at once.
  Navigate("MENU_LEFT");
  EXPECT_EQ(Settle(1),
            std::vector<std::string>{Request(
                "game.options.save", "{" + devices +
                                         R"(,"general":{"audio":{"music_volume":1,"mute":false,)" +
                                         R"("sfx_volume":1,"volume":0.9},)" + rest)});
  // Past the eleven settings and the device row to the first binding, "jump".
  for (int row = 0; row < 12; ++row) Navigate("MENU_DOWN");
  Navigate("MENU_SELECT");
  EXPECT_EQ(Settle(1), std::vector<std::string>{Request("game.options.controls.request_key")});
  // While a key is awaited the menu keys are not the page's.
  Navigate("MENU_DOWN");
  Navigate("MENU_SELECT");
  EXPECT_TRUE(Settle().empty());
  Run(R"(GameState.injectMessage("game.options.controls.request_key", { keyId: "GLFW_KEY_J", keyCode: 74 });)");
  const std::vector<std::string> sent = Settle(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"("jump":["GLFW_KEY_J"],"left":["GLFW_KEY_A"])"), std::string::npos)
      << sent[0];
  Navigate("MENU_DOWN");
  Navigate("MENU_DOWN");  // past "left" to Back
  Navigate("MENU_SELECT");
  EXPECT_EQ(Settle(1), std::vector<std::string>{Request("game.menu.back")});
}

TEST_F(Page, WithoutAViewOnlyTheHudShowsAndKeysDoNothing) {
  auto red = [&] {
    std::size_t count = 0;
    for (std::uint32_t p : gui_->GetBrowserInstance().pixelBuffer) {
      const auto b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF, a = p >> 24;
      if (r > 180 && g < 90 && b < 90 && a > 200) ++count;
    }
    return count;
  };
  MainMenu();
  ASSERT_TRUE(ViewPainted([&] { return red() == 0 && Pixel(20, 20).a > 200; }));
  ShowView("NONE");
  ASSERT_TRUE(ViewPainted([&] { return red() > 1000; })) << "the hit-point bar";
  for (const char* action : {"MENU_SELECT", "MENU_UP", "MENU_LEFT", "MENU_BACK"}) Navigate(action);
  EXPECT_TRUE(Settle().empty());
  ShowView("LOGOS");
  ASSERT_TRUE(ViewPainted([&] { return red() == 0; })) << "no HUD under a view";
}

// The shops: an offer is bought by its index, once, and only while the coins
// cover it; the upgrades by their id until their highest level; Leave goes back.
TEST_F(Page, TheShopsSellWhatTheMoneyCovers) {
  Run(R"(GameState.injectMessage("money.changed", { amount: 100, type: 0 });)");
  ShowView("MERCHANT");
  Run(R"(GameState.injectMessage("merchant.init", [{"displayid":"pistol.1","price":50,)"
      R"("bought":false},{"displayid":"ammo.small","price":300,"bought":false},)"
      R"({"displayid":"rustyknuckles","price":10,"bought":true}]);)");
  const std::string buy = "merchant.item.buy";
  struct Step {
    const char* action;
    std::vector<std::string> sent;
  } steps[] = {
      {"MENU_SELECT", {Request(buy, R"({"idx":0})")}},
      {"MENU_SELECT", {}},  // sold
      {"MENU_DOWN", {}},
      {"MENU_SELECT", {}},  // beyond the coins
      {"MENU_DOWN", {}},
      {"MENU_SELECT", {}},  // sold before
      {"MENU_DOWN", {}},
      {"MENU_SELECT", {Request("game.menu.back")}},
  };
  for (const Step& step : steps) {
    Navigate(step.action);
    EXPECT_EQ(Settle(step.sent.size()), step.sent) << step.action;
  }

  Run(R"(GameState.injectMessage("money.changed", { amount: 150, type: 1 });)");
  ShowView("UPGRADE_MERCHANT");
  const std::string entry = R"({"id":"game.cvar.progress.a","price":100,"tier":0,"maxLevel":1,)"
                            R"("buyable":true,"progress":0,"level":)";
  Run("GameState.injectMessage(\"merchant.init\", [" + entry + "0}]);");
  Navigate("MENU_SELECT");
  EXPECT_EQ(Settle(1), std::vector<std::string>{Request(buy, R"({"id":"game.cvar.progress.a"})")});
  Run("GameState.injectMessage(\"merchant.item.update\", [" + entry + "1}]);");
  Navigate("MENU_SELECT");
  EXPECT_EQ(Settle(), std::vector<std::string>{}) << "at its highest level";
}

// The HUD's ammunition is the selected weapon's, right after every switch,
// pickup and refill, whatever order the messages come in.
TEST_F(Page, TheHudShowsTheSelectedWeaponsAmmunition) {
  ShowView("NONE");
  auto added = [&](const char* weapon, const char* group, int slot) {
    GuiNewWeapon event;
    event.weaponName = weapon;
    event.ammoGroup = group;
    event.slot = slot;
    Run(FormatGuiScript(event));
  };
  auto selected = [&](const char* weapon, int slot) {
    GuiSelectWeapon event;
    event.weaponName = weapon;
    event.slot = slot;
    Run(FormatGuiScript(event));
  };
  auto ammo = [&](const char* group, int count, int max) {
    GuiUpdateAmmo event;
    event.ammoGroup = group;
    event.ammo = count;
    event.maxAmmo = max;
    Run(FormatGuiScript(event));
  };
  const struct {
    const char* what;
    std::function<void()> messages;
    const char* shown;
  } steps[] = {
      {"nothing yet", [] {}, "-- / --"},
      {"the pistol at the start",
       [&] {
         ammo("light", -1, -1);
         added("pistol", "light", 1);
         selected("pistol", 1);
       },
       "\u221e / \u221e"},
      {"the shotgun picked up: the pistol stays selected",
       [&] {
         ammo("shells", 0, 24);
         added("shotgun", "shells", 2);
       },
       "\u221e / \u221e"},
      {"switched to the shotgun", [&] { selected("shotgun", 2); }, "0 / 24"},
      {"shells picked up", [&] { ammo("shells", 12, 24); }, "12 / 24"},
      {"another group refilled", [&] { ammo("light", 5, 10); }, "12 / 24"},
      {"back to the pistol", [&] { selected("pistol", 1); }, "5 / 10"},
      {"and to the shotgun", [&] { selected("shotgun", 2); }, "12 / 24"},
      {"a weapon the page has not been told of", [&] { selected("cannon", 3); }, "-- / --"},
      {"its group and count come after",
       [&] {
         ammo("balls", 3, 6);
         added("cannon", "balls", 3);
       },
       "3 / 6"},
  };
  for (const auto& step : steps) {
    step.messages();
    EXPECT_EQ(Ask("document.getElementById('ammo').textContent"),
              std::string("\"") + step.shown + "\"")
        << step.what;
  }
  if (const char* path = std::getenv("VANTORQ_SCREENSHOT_AMMO")) {
    selected("pistol", 1);
    test::PumpFor(std::chrono::milliseconds(500));
    test::WriteBgraPpm(gui_->GetBrowserInstance().pixelBuffer, kWidth, kHeight, path);
  }
}

// The HUD shows how far the run has come through the level, the items the
// robot holds with their counts, and each triggered item (the dash) recovering
// until it is ready; a new run starts with none of them.
TEST_F(Page, TheHudShowsTheLevelProgressHeldItemsAndCooldowns) {
  ShowView("NONE");
  auto text = [&](const char* id) {
    return Ask(std::string("document.getElementById('") + id + "').textContent");
  };
  auto tags = [&] {
    return Ask(R"js(Array.prototype.map.call(document.querySelectorAll("#held span"),
                      function (e) { return e.textContent; }))js");
  };
  auto cooldowns = [&] {
    return Ask(R"js(Array.prototype.map.call(document.querySelectorAll("#cooldowns .cooldown"),
                      function (e) { return e.className + ": " + e.textContent; }))js");
  };
  for (const auto& [progress, shown] : std::vector<std::pair<float, const char*>>{{0.0f, "0%"},
                                                                                  {0.254f, "25%"},
                                                                                  {0.5f, "50%"},
                                                                                  {1.0f, "100%"},
                                                                                  {-0.3f, "0%"},
                                                                                  {2.5f, "100%"}}) {
    Run(FormatLevelProgressScript(progress));
    EXPECT_EQ(text("progress-text"), std::string("\"") + shown + "\"") << progress;
  }

  auto item = [&](const char* id, std::uint32_t count) {
    GuiUpdateItem event;
    event.itemId = id;
    event.count = count;
    Run(FormatGuiScript(event));
  };
  EXPECT_EQ(tags(), "[]");
  item("Rusty Knuckles", 1);
  item("Lead Boots", 1);
  item("Rusty Knuckles", 2);
  item("Skull & Bones Card", 3);
  EXPECT_EQ(tags(), R"(["Rusty Knuckles x2","Lead Boots","Skull & Bones Card x3"])");
  item("Lead Boots", 0);
  EXPECT_EQ(tags(), R"(["Rusty Knuckles x2","Skull & Bones Card x3"])");

  GuiItemTriggered dash;
  dash.itemId = "ActorDash";
  dash.cooldown = 0.8f;
  EXPECT_EQ(cooldowns(), "[]") << "nothing triggered yet";
  Run(FormatGuiScript(dash));
  const std::string recovering = cooldowns();
  EXPECT_TRUE(std::regex_match(recovering, std::regex(R"(\["cooldown: Dash0\.[1-8] s"\])")))
      << recovering;
  const auto ready = [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      if (cooldowns() == R"(["cooldown ready: DashReady"])") return true;
      test::PumpFor(std::chrono::milliseconds(100));
    }
    return false;
  };
  EXPECT_TRUE(ready()) << cooldowns();
  // Dashed again: it recovers anew, in the game's time: not while a menu
  // stops the world.
  dash.cooldown = 0.3f;
  Run(FormatGuiScript(dash));
  ShowView("INGAME_MENU");
  test::PumpFor(std::chrono::milliseconds(600));
  const std::string paused = cooldowns();
  EXPECT_TRUE(std::regex_match(paused, std::regex(R"(\["cooldown: Dash0\.[1-3] s"\])"))) << paused;
  ShowView("NONE");
  EXPECT_TRUE(ready());

  // What else the run put on the HUD: a kill streak, a boss bar, a banner,
  // the HUD hidden for a scene.
  GuiUpdateCombo combo;
  combo.kills = 7;
  combo.multiplier = 1;
  Run(FormatGuiScript(combo));
  GuiBossShow boss;
  boss.uuid = "g-1";
  boss.bossId = "guardian";
  boss.show = true;
  Run(FormatGuiScript(boss));
  GuiShowTooltip banner;
  banner.tooltipId = "ActorDash";
  Run(FormatGuiScript(banner));
  GuiShowHud hide;
  hide.show = false;
  Run(FormatGuiScript(hide));
  const char* runState = R"js([document.getElementById("combo").className,
      document.querySelectorAll("#bosses .boss").length,
      document.getElementById("notice").style.display,
      document.getElementById("hud").className])js";
  EXPECT_EQ(Ask(runState), R"(["running",1,"block","hidden"])");

  // The run ends; the next one starts with a clean HUD.
  Run(FormatEnableHudScript(false));
  Run(FormatEnableHudScript(true));
  EXPECT_EQ(tags(), "[]");
  EXPECT_EQ(cooldowns(), "[]");
  EXPECT_EQ(text("progress-text"), R"("0%")");
  EXPECT_EQ(Ask(runState), R"(["",0,"none",""])");
}

// What the player reads comes from the text tables, never a raw id: the
// pickup banner, the inventory's names, descriptions and parameters, the
// shops' offers and the currency's one word.
TEST_F(Page, PlayersReadTextsNotIds) {
  ShowView("NONE");
  Run(R"(GameState.injectMessage("notification.show", { tooltipid: "weapon.shotgun.tooltip" });)");
  EXPECT_EQ(Ask("document.getElementById('notice').textContent"),
            R"("ShotgunA wide spray of pellets; it takes shells.")");
  EXPECT_EQ(Ask("document.getElementById('currency-0').textContent"), R"("Scrap")");

  ShowView("INVENTORY");
  Run(R"(GameState.injectMessage("inventory.init", {"gentlemen's cane":{"count":1,"props":)"
      R"({"triggerChance":0.2}},"statprogress":{"count":1,"props":{"def.attackSpeedModifier":0.1}},)"
      R"("comboeffect":{"count":1,"props":{}}});)");
  EXPECT_EQ(
      Ask(R"js(Array.prototype.map.call(document.querySelectorAll("#inventory-list .effect"),
                  function (e) { return e.textContent; }))js"),
      R"(["Gentlemen's Canex1Hits may knock the nearest enemy back.Chance0.2",)"
      R"("Upgradesx1What the upgrade terminal's upgrades add to your stats.Fire rate bonus0.1",)"
      R"("Kill Combox1Quick kills in a row raise your damage and critical chance."])");

  Run(R"(GameState.injectMessage("money.changed", { amount: 500, type: 1 });)");
  ShowView("UPGRADE_MERCHANT");
  Run(R"(GameState.injectMessage("merchant.init", [{"id":"game.cvar.progress.defense.crit_redction.multiplier",)"
      R"("price":100,"tier":0,"maxLevel":4,"buyable":true,"progress":0,"level":1}]);)");
  EXPECT_EQ(Ask("document.querySelector('#view-upgrade-merchant .offer-name').textContent"),
            R"("Critical resistance  1 / 4")");
  EXPECT_EQ(Ask("document.querySelector('#view-upgrade-merchant .shop-description').textContent"),
            R"("Critical hits on you deal less damage.")");
  EXPECT_EQ(Ask("document.querySelector('#view-upgrade-merchant .shop-money').textContent"),
            R"("Circuits 500")");

  ShowView("MERCHANT");
  Run(R"(GameState.injectMessage("merchant.init", [{"displayid":"shotgun.1","price":50,)"
      R"("bought":false},{"displayid":"healorb.small","price":30,"bought":false},)"
      R"({"displayid":"gentlemen's cane","price":10,"bought":false}]);)");
  EXPECT_EQ(
      Ask(R"js(Array.prototype.map.call(document.querySelectorAll("#view-merchant .offer-name"),
                  function (e) { return e.textContent; }))js"),
      "[\"Shotgun \u00b7 level 2\",\"Small repair kit\",\"Gentlemen's Cane\"]");
  EXPECT_EQ(Ask("document.querySelector('#view-merchant .shop-money').textContent"),
            R"("Scrap 0")");
}

// With the pointer resting over a list the keys scroll, each key moves the
// selection one row; only a moving pointer selects by pointer.
TEST_F(Page, KeysMoveTheSelectionUnderARestingPointer) {
  Run(R"(GameState.injectMessage("money.changed", { amount: 5000, type: 1 });)");
  ShowView("UPGRADE_MERCHANT");
  Run(LongUpgradeList());
  auto selected = [&] {
    return Ask(R"js(Array.prototype.indexOf.call(
        document.querySelectorAll("#view-upgrade-merchant .item"),
        document.querySelector("#view-upgrade-merchant .item.selected")))js");
  };
  // The middle of an offer row as the list stands now.
  auto middleOf = [&](int row) {
    const std::string place = Ask(R"js((function () {
        var r = document.querySelectorAll("#view-upgrade-merchant .offer")[)js" +
                                  std::to_string(row) + R"js(].getBoundingClientRect();
        return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })())js");
    std::smatch match;
    EXPECT_TRUE(std::regex_search(place, match, std::regex(R"re(\[(\d+),(\d+)\])re"))) << place;
    return match.empty() ? std::pair{0, 0} : std::pair{std::stoi(match[1]), std::stoi(match[2])};
  };
  const auto [x, y] = middleOf(3);
  MoveTo(x, y - 3);
  MoveTo(x, y);
  ASSERT_TRUE(test::PumpUntil([&] { return selected() == "3"; })) << "a pointer move selects";
  for (int press = 1; press <= 12; ++press) {
    Navigate("MENU_DOWN");
    test::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(selected(), std::to_string(3 + press)) << "after " << press << " presses";
  }
  const auto [toX, toY] = middleOf(9);
  MoveTo(toX, toY);
  EXPECT_TRUE(test::PumpUntil([&] { return selected() == "9"; })) << "the pointer moved";
}

// A long upgrade list scrolls inside its panel, and the hint sits clear
// below the panel's border, inside the window.
TEST_F(Page, TheUpgradeHintKeepsClearOfThePanel) {
  ShowView("UPGRADE_MERCHANT");
  Run(LongUpgradeList());
  test::PumpFor(std::chrono::milliseconds(300));
  requests_.clear();
  Run(R"js(var view = document.getElementById("view-upgrade-merchant");
        var panel = view.querySelector(".shop-panel").getBoundingClientRect();
        var hint = view.querySelector(".hint").getBoundingClientRect();
        window.cefQuery({ request: JSON.stringify({ messageId: "test.rects",
          data: [Math.round(panel.bottom), Math.round(hint.top), Math.round(hint.bottom),
                 window.innerHeight] }) });)js");
  ASSERT_TRUE(test::PumpUntil([&] { return !requests_.empty(); }));
  std::smatch match;
  ASSERT_TRUE(std::regex_search(requests_.front(), match,
                                std::regex(R"re(\[(-?\d+),(-?\d+),(-?\d+),(\d+)\])re")))
      << requests_.front();
  const int panelBottom = std::stoi(match[1]);
  const int hintTop = std::stoi(match[2]);
  const int hintBottom = std::stoi(match[3]);
  const int height = std::stoi(match[4]);
  EXPECT_GE(hintTop, panelBottom + 8) << requests_.front();
  EXPECT_LE(hintBottom, height) << requests_.front();
}

// The boss bars as the game's messages draw them: each bar's name, effect
// tags and fill, newest last; hit points may come before their bar.
TEST_F(Page, BossBarsFollowTheirMessages) {
  ShowView("NONE");
  auto bars = [&] {
    Run(R"js(window.cefQuery({ request: JSON.stringify({ messageId: "test.bosses",
          data: Array.prototype.map.call(document.querySelectorAll("#bosses .boss"), function (b) {
            return b.querySelector(".boss-name").textContent + "|" +
              b.querySelector(".boss-effects").textContent + "|" +
              b.querySelector(".boss-fill").style.width; }) }) });)js");
    EXPECT_TRUE(test::PumpUntil([&] { return !requests_.empty(); }));
    std::string answer = requests_.empty() ? "" : requests_.back();
    requests_.clear();
    return answer;
  };
  auto bosses = [](const std::string& list) { return Request("test.bosses", "[" + list + "]"); };

  BossHp("g-1", 75.0f, 100.0f);
  ShowBoss("g-1", "guardian", {"championtough", "newaura"}, true);
  BossHp("c-2", 10.0f, 40.0f);
  ShowBoss("c-2", "night_crawler", {}, true);
  EXPECT_EQ(bars(), bosses(R"("The Guardian|Toughnewaura|75%","night crawler||25%")"));
  if (const char* path = std::getenv("VANTORQ_SCREENSHOT")) {
    test::PumpFor(std::chrono::milliseconds(500));
    test::WriteBgraPpm(gui_->GetBrowserInstance().pixelBuffer, kWidth, kHeight, path);
  }
  const struct {
    std::function<void()> message;
    const char* bars;
  } steps[] = {
      {[&] { BossHp("g-1", 30.0f, 100.0f); },
       R"("The Guardian|Toughnewaura|30%","night crawler||25%")"},
      {[&] { BossHp("c-2", -5.0f, 40.0f); },
       R"("The Guardian|Toughnewaura|30%","night crawler||0%")"},
      {[&] { BossHp("c-2", 50.0f, 0.0f); },
       R"("The Guardian|Toughnewaura|30%","night crawler||0%")"},
      {[&] { ShowBoss("g-1", "", {}, false); }, R"("night crawler||0%")"},
      {[&] { ShowBoss("g-1", "", {}, false); }, R"("night crawler||0%")"},
      // A bar shown again after a hide starts from its show's hit points.
      {[&] {
         BossHp("g-1", 60.0f, 120.0f);
         ShowBoss("g-1", "guardian", {}, true);
       },
       R"("night crawler||0%","The Guardian||50%")"},
      {[&] {
         ShowBoss("c-2", "", {}, false);
         ShowBoss("g-1", "", {}, false);
       },
       ""},
  };
  for (const auto& step : steps) {
    step.message();
    EXPECT_EQ(bars(), bosses(step.bars));
  }
}

// However little a living boss has left, its bar keeps a sliver the player
// can see; a dead boss's bar is empty.
TEST_F(Page, ALivingBossKeepsASliverOfItsBarAndADeadOneNone) {
  ShowView("NONE");
  ShowBoss("q-1", "quarrow", {}, true);
  const struct {
    float hp;
    bool drawn;
  } cases[] = {{1.0f, true}, {0.0f, false}, {1.0f, true}};
  for (const auto& c : cases) {
    BossHp("q-1", c.hp, 600000.0f);
    // The drawn width, once the message and the width's transition are through.
    double width = -1.0;
    test::PumpUntil(
        [&] {
          width = std::stod(
              Ask("document.querySelector('#bosses .boss-fill').getBoundingClientRect().width"));
          return c.drawn ? width >= 1.0 : width == 0.0;
        },
        std::chrono::seconds(5));
    if (c.drawn) {
      EXPECT_GE(width, 1.0) << c.hp << " of 600000 hp";
    } else {
      EXPECT_EQ(width, 0.0) << c.hp << " of 600000 hp";
    }
  }
}

}  // namespace
}  // namespace vantorq
