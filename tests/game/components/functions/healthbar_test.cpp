// Health bars and looks: what an entity's health-bar reporter tells the
// global handler, the bar of the shipped champion on its way to the HUD and
// the stars of its stun, the shipped one-shot screen effects, and the
// skeleton randomizer's draws.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../fight/effectowner.h"
#include "../physics/recorder.h"
#include "common/platform/runtimeerror.h"
#include "game/components/functions/healthbarguicomponent.h"
#include "game/components/functions/spinerandomizercomponent.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/misc/gamefeedbackcomponent.h"
#include "game/components/system/globalhealthbarhandlercomponent.h"
#include "game/events/fightevents.h"
#include "game/events/guievents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/soundevents.h"
#include "game/events/targetevents.h"
#include "gameplaytest.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "graphics/systems/spine/spineanimationrenderer.h"
#include "logcapture.h"
#include "shortnumber.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

using Lines = std::vector<std::string>;

using test::ShortNumber;

// The comma goes in front of a name once the text is no longer empty, so {"a", "b"} gives "[a,b]"
// and an empty list gives "[]".
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return "[" + text + "]";
}

// The reports of every reporter, as text in the order they were queued.
class ReportLog {
 public:
  // Reports sit in the global queue until it is dispatched, so that comes first. The exchange then
  // leaves the log empty, and an expectation sees just what was reported since the previous call.
  Lines Take() {
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    return std::exchange(lines, {});
  }
  Lines lines;

 private:
  void OnShow(const HealthbarEntityShow& e) {
    // A hide must carry no boss id, effects or modifier. One that does becomes "hide with data", a
    // text that no test expects, so it fails there. The hit points of a hide are not looked at.
    lines.push_back(
        e.show ? "show " + e.bossId + " " + Joined(e.effects) + " " + e.biotopeModifier + " " +
                     ShortNumber(e.hitpoints) + "/" + ShortNumber(e.maxHitpoints)
        : e.bossId.empty() && e.effects.empty() && e.biotopeModifier.empty() ? "hide"
                                                                             : "hide with data");
    // A set, so repeated reports of one bar count once and its size is the number of different
    // bars.
    uuids.insert(e.uuid);
  }
  void OnHp(const HealthbarEntityHpChange& e) {
    lines.push_back("hp " + ShortNumber(e.hitpoints) + "/" + ShortNumber(e.maxHitpoints));
    uuids.insert(e.uuid);
  }

 public:
  // Take() leaves this alone: it gathers over the whole test, across all the reporters built in
  // it.
  std::set<std::string> uuids;

 private:
  // The connections are declared after the containers their handlers fill, so they are destroyed
  // before them.
  eventsystem::ScopedConnection show_ =
      eventsystem::GlobalEventQueue::Connect(this, &ReportLog::OnShow);
  eventsystem::ScopedConnection hp_ =
      eventsystem::GlobalEventQueue::Connect(this, &ReportLog::OnHp);
};

// Builds its entity by hand, one component after another, so that a test can leave the effect
// system out or choose the effects. What the reporter queues globally ends up in the log as text.
class HealthbarReporter : public test::EffectOwner {
 protected:
  // Two of the effects carry the Champion flag, one of them together with System, and Shop carries
  // Buff alone, so the reports show which flag decides the listing. They alter critical chance
  // alone, which keeps the hit point sums in the tests plain.
  HealthbarReporter() {
    // Effects that change no hit points or damage taken.
    core.Workdir().WriteFile("assets/config/effects.toml",
                             "[FireAura]\neffectType = \"StatModifiers\"\n"
                             "effectFlags = \"Champion\"\natk_critChance = 0.1\n"
                             "[ChampionTough]\neffectType = \"StatModifiers\"\n"
                             "effectFlags = \"Champion|System\"\natk_critChance = 0.2\n"
                             "[Shop]\neffectType = \"StatModifiers\"\n"
                             "effectFlags = \"Buff\"\natk_critChance = 0.3\n");
    // The factory is a single shared instance, so what it holds from before has to go now that the
    // file is a different one.
    effectsystem::EffectFactory::Instance().ResetForTests();
    // Whatever the setup itself queued is delivered and thrown away, so a test's first Take()
    // starts from nothing.
    core.DispatchGlobalEvents();
    log.Take();
  }

  // An entity with stats (dying at 0 hit points), optionally an effect
  // system holding `effects`, then the reporter.
  HealthbarGuiComponent* Reporter(bool withEffects, const std::vector<std::string>& effects = {},
                                  const std::string& modifier = "") {
    // The entity starts hurt, at 80 of 120 hit points, so that a report mixing up the current and
    // the greatest value shows.
    object = core.Spawn("boss", {{"@DamageRouterComponent", test::fight::RouterProperties()},
                                 {"@EntityStatsComponent",
                                  test::fight::StatsProperties("80", "120", false, true)}});
    ComponentCreationData data = object->MakeComponentCreationData();
    if (withEffects) {
      object->AddComponent<test::TestMover>(data);
      properties = {{"isActor", "false"}, {"initalEffects", "<>"}};
      data.properties = &properties;
      auto* system = object->AddComponent<EffectSystemComponent>(data);
      // The effects are on the entity before the reporter is built. Reports list them in this
      // order but in lower case: "FireAura" comes out as "fireaura".
      for (const std::string& name : effects) system->AddEffect(name, false, nullptr);
    }
    // String properties carry their own quotes inside the value, so an empty modifier is a pair of
    // quotes and not an empty text.
    reporterProperties = {{"bossId", "\"guardian\""}, {"biotopeModifier", "\"" + modifier + "\""}};
    // The data holds a pointer, not a map. It is turned from the effect system's properties to the
    // reporter's here, and the map must live on while the component is built, hence a member and
    // not a local.
    data.properties = &reporterProperties;
    return object->AddComponent<HealthbarGuiComponent>(data);
  }
  void Hit(float damage) {
    AttackMessage message;
    message.damage = damage;
    object->PostEvent(message);
  }
  void Seen() { object->PostEvent(TargetSeenEvent(nullptr)); }

  PropertyMap reporterProperties;
  ReportLog log;
};

TEST_F(HealthbarReporter, ReportsItsBarFromTheTargetSeenToItsDeath) {
  // The hit points run 80 - 5 = 75, then 75 - 15 = 60, and the last hit of 100 stops at 0 instead
  // of -40. Shop is missing from the reports for want of the Champion flag.
  HealthbarGuiComponent* reporter = Reporter(true, {"Shop", "FireAura", "ChampionTough"}, "boss");
  Hit(5.0f);
  EXPECT_EQ(log.Take(), Lines{}) << "not seen yet";
  // The earlier hit made no report of its own, but the first show already counts it: 75, not 80.
  Seen();
  EXPECT_EQ(log.Take(), Lines{"show guardian [fireaura,championtough] boss 75/120"});
  Hit(15.0f);
  EXPECT_EQ(log.Take(), Lines{"hp 60/120"});
  Seen();  // again: another show of the same bar
  EXPECT_EQ(log.Take(), Lines{"show guardian [fireaura,championtough] boss 60/120"});
  // Leaving the active area hides the bar, coming back shows it again.
  reporter->OnDeactivate();
  EXPECT_EQ(log.Take(), Lines{"hide"});
  reporter->OnActivate();
  EXPECT_EQ(log.Take(), Lines{"show guardian [fireaura,championtough] boss 60/120"});
  // Death hides it; the removal of the object reports the hide once more.
  Hit(100.0f);
  // The order matters here: the bar drops to 0 before it is hidden.
  EXPECT_EQ(log.Take(), (Lines{"hp 0/120", "hide"}));
  core.Frame();
  EXPECT_EQ(log.Take(), Lines{"hide"});
  EXPECT_EQ(core.GetGameObjectList().GetObjects().size(), 0u);
  // All reports of this test name one bar, through hiding, coming back and death. 36 characters is
  // the usual text form of a UUID: 32 hex digits and 4 hyphens.
  EXPECT_EQ(log.uuids.size(), 1u);
  EXPECT_EQ(log.uuids.begin()->size(), 36u);
}

TEST_F(HealthbarReporter, WhatEachReporterSaysForItsEntity) {
  // A case builds a fresh reporter, lets `act` do something to it and compares the reports. The
  // loop below then removes the entity and expects one more hide, whether or not the bar was ever
  // shown.
  const struct {
    const char* name;
    bool withEffects;
    std::vector<std::string> effects;
    std::function<void(HealthbarGuiComponent*)> act;
    Lines reports;
  } cases[] = {
      {"no effect system: no effects",
       false,
       {},
       [this](auto*) { Seen(); },
       {"show guardian [] boss 80/120"}},
      {"no champion among the effects",
       true,
       {"Shop"},
       [this](auto*) { Seen(); },
       {"show guardian [] boss 80/120"}},
      {"a never-shown reporter leaving the active area still hides",
       true,
       {"FireAura"},
       [](auto* r) { r->OnDeactivate(); },
       {"hide"}},
      {"a never-shown reporter coming into the active area shows nothing",
       true,
       {"FireAura"},
       [](auto* r) { r->OnActivate(); },
       {}},
      {"after its death a reporter coming back shows nothing",
       false,
       {},
       [this](auto* r) {
         // The death is posted by hand, without the hit points reaching 0, and the object stays,
         // so there is still a reporter to hit and activate afterwards. Neither of those may add a
         // line after the hide. `keepAlive` points at a local, which is valid until this lambda
         // returns.
         Seen();
         EntityDiedEvent died;
         bool keep = true;
         died.keepAlive = &keep;
         object->PostEvent(died);
         Hit(1.0f);
         r->OnActivate();
       },
       {"show guardian [] boss 80/120", "hide"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HealthbarGuiComponent* reporter = Reporter(c.withEffects, c.effects, "boss");
    c.act(reporter);
    EXPECT_EQ(log.Take(), c.reports);
    core.Remove(object);
    core.Frame();
    // This hide also brings in the uuid of a reporter that said nothing before, so the count after
    // the loop can equal the number of cases.
    EXPECT_EQ(log.Take(), Lines{"hide"}) << "at its removal";
  }
  // Every reporter has a bar of its own.
  EXPECT_EQ(log.uuids.size(), std::size(cases));
}

TEST_F(HealthbarReporter, WithoutStatsBeforeItTheEntityCannotBeBuilt) {
  object = core.Spawn("boss", {});
  reporterProperties = {{"bossId", "\"x\""}, {"biotopeModifier", "\"\""}};
  ComponentCreationData data = object->MakeComponentCreationData();
  data.properties = &reporterProperties;
  try {
    object->AddComponent<HealthbarGuiComponent>(data);
    // Reached if the constructor did not throw, since without this line a successful build would
    // pass unnoticed.
    ADD_FAILURE() << "built";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.GetMessage(),
              "'vantorq::HealthbarGuiComponent::HealthbarGuiComponent' requests component "
              "'EntityStatsComponent', either missing or components specified in wrong order");
  }
  // The refusal comes before any report: not even the hide of a removed reporter is queued.
  EXPECT_EQ(log.Take(), Lines{});
}

// --- the shipped champion -------------------------------------------------------

// What the HUD and the music get, as text.
class HudLog {
 public:
  // Unlike ReportLog this one does not dispatch the queue itself. A test has to run frames through
  // Run() before reading it, and clears it by hand.
  Lines lines;

 private:
  void OnShow(const GuiBossShow& e) {
    // No space stands between the id and the list, so a show reads "show champion[...]" and a hide
    // without data reads "hide []".
    lines.push_back(std::string(e.show ? "show " : "hide ") + e.bossId + Joined(e.effectIds));
  }
  void OnHp(const GuiBossHpChange& e) {
    lines.push_back("hp " + ShortNumber(e.hitpoints) + "/" + ShortNumber(e.maxHitpoints));
  }
  void OnState(const WWiseSetState& e) { lines.push_back("state " + std::to_string(e.stateId)); }
  eventsystem::ScopedConnection show_ =
      eventsystem::GlobalEventQueue::Connect(this, &HudLog::OnShow);
  eventsystem::ScopedConnection hp_ = eventsystem::GlobalEventQueue::Connect(this, &HudLog::OnHp);
  eventsystem::ScopedConnection state_ =
      eventsystem::GlobalEventQueue::Connect(this, &HudLog::OnState);
};

class ShippedChampion : public test::Gameplay {
 protected:
  ShippedChampion() {
    // HudLog listens to the GUI's events, not to those of the reporters. This handler has to be in
    // the scene to turn the one into the other.
    core.Spawn("<global_healthbar_handler>", {{"@GlobalHealthbarHandlerComponent", {}}});
  }
  // Frames with the global queue dispatched as the main loop does.
  void Run(float seconds) {
    // Counts in frame times, so a duration that is no whole number of frames is rounded up to the
    // next one, and 0 runs none.
    for (float t = 0.0f; t < seconds; t += test::TestCore::kFrameTime) {
      core.Frame();
      core.DispatchGlobalEvents();
    }
  }
  // The base fixture asks for the skeletons of the world objects and the robot. These two are
  // added before a test body creates its enemy.
  test::ShippedSkeletons enemySkeletons{core, {"brawler", "enemyfx"}};
  HudLog hud;
};

TEST_F(ShippedChampion, ItsBarWithItsEffectsComesWhenItNoticesTheRobotAndGoesWhenItDies) {
  // Nobody posts a target event in this test: the champion has to notice the robot, 300 units
  // away, by itself within the three seconds.
  Robot({0.0f, 0.0f});
  GameObject* champion = Create("Spawn_Champion", {300.0f, 0.0f});
  ASSERT_NE(champion, nullptr);
  Run(3.0f);
  ASSERT_FALSE(hud.lines.empty()) << "the champion noticed the robot";
  // Its hit points first, then the bar with the champion effects it was given.
  ASSERT_GE(hud.lines.size(), 2u);
  // rfind() with position 0 can match at the start alone, so a result of 0 means "begins with".
  EXPECT_EQ(hud.lines[0].rfind("hp ", 0), 0u) << hud.lines[0];
  const std::string& show = hud.lines[1];
  EXPECT_EQ(show.rfind("show champion[champion", 0), 0u) << show;
  // Effect ids reach the HUD in lower case. The cast is needed because isupper() is undefined for
  // negative char values.
  for (const char c : show) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << show;
  for (const std::string& line : hud.lines) {
    EXPECT_EQ(line.rfind("state", 0), std::string::npos) << "no boss music for a champion";
  }
  hud.lines.clear();
  AttackMessage kill;
  kill.damage = 100000.0f;
  champion->PostEvent(kill);
  // The comparison below is exact: the killing hit brings no "hp" line to the HUD, and the
  // object's removal brings no second hide.
  Run(0.5f);
  // The last bar gone, the boss music state goes back to its default.
  EXPECT_EQ(hud.lines,
            (Lines{"state " + std::to_string(GlobalHealthbarHandlerComponent::kDefaultSoundState),
                   "hide []"}));
  EXPECT_EQ(CountOf("Spawn_Champion"), 0u);
}

// A hit blinks the champion's skeleton in its definition's colour, unlit: the
// skeleton is made before the damage visualisation, which finds it then.
TEST_F(ShippedChampion, AHitBlinksItsSkeleton) {
  GameObject* champion = Create("Spawn_Champion", {300.0f, 0.0f});
  ASSERT_NE(champion, nullptr);
  const rendering::BaseNode* node = champion->GetComponent<SpineGraphicsComponent>()->renderer;
  ASSERT_NE(node, nullptr);
  AttackMessage hit;
  hit.damage = 20.0f;
  champion->PostEvent(hit);
  // No frame runs between the hit and this check, so the blink is set while the event is handled
  // and has not begun to fade.
  EXPECT_EQ(node->overlayColor, glm::vec4(1.0f, 1.0f, 1.0f, 200.0f / 255.0f));
  EXPECT_EQ(node->lightInfluence, 0.0f);
}

// A stun shows its stars at the champion's head for as long as it lasts: the
// enemy's skeleton comes before its feedback, which finds it when it is made.
TEST_F(ShippedChampion, AStunShowsItsStarsAtItsHeadUntilItEnds) {
  GameObject* champion = Create("Spawn_Champion", {300.0f, 0.0f});
  ASSERT_NE(champion, nullptr);
  const auto* feedback = champion->GetComponent<GameFeedbackComponent>();
  const auto* graphics = champion->GetComponent<SpineGraphicsComponent>();
  ASSERT_NE(feedback, nullptr);
  ASSERT_NE(graphics, nullptr);
  // The stars among what the feedback shows (a walk's dust too, perhaps).
  auto stars = [&] {
    // The pointers lead into the feedback's own list, so the tests call this anew after the list
    // may have changed instead of keeping a result.
    std::vector<const GameFeedbackComponent::ActiveEffect*> found;
    for (const auto& entry : feedback->GetActiveEffects()) {
      if (entry.effect && entry.effect->GetType() == "StunStarsFx") found.push_back(&entry);
    }
    return found;
  };
  auto heldBones = [&] {
    std::vector<std::string> names;
    for (const auto& [bone, held] : graphics->boneTransforms) names.push_back(bone.boneName);
    return names;
  };
  test::LogCapture log;
  AddEffectEvent stun;
  stun.name = "stun";
  champion->PostEvent(stun);
  // The capture began after the champion was built, so this covers what the stun logs, not the
  // creation.
  EXPECT_FALSE(log.Contains("has no SpineGraphicsComponent"));
  ASSERT_EQ(stars().size(), 1u);
  const GameFeedbackComponent::ActiveEffect& shown = *stars().front();
  ASSERT_NE(shown.bone, nullptr);
  // The stars hang on the bone's node as their parent, which is what makes them follow the head.
  EXPECT_EQ(shown.effect->GetTransform()->GetParent(), shown.bone);
  // `shown` refers to an entry that goes away with the stun, so the node's address is copied out
  // now to be compared with that of the second stun.
  const auto* headNode = shown.bone;
  EXPECT_EQ(heldBones(), Lines{"head"});
  Run(2.5f);
  EXPECT_TRUE(stars().empty()) << "the stars end with the stun";
  // The head's node stays for the next effect there: a second stun uses it again.
  EXPECT_EQ(heldBones(), Lines{"head"});
  champion->PostEvent(stun);
  ASSERT_EQ(stars().size(), 1u);
  EXPECT_EQ(stars().front()->bone, headNode);
  EXPECT_EQ(heldBones(), Lines{"head"});
}

// --- the shipped one-shot screen effects -----------------------------------------

using ShippedOneShots = test::Gameplay;

// Each asks its handler once, at its creation, and is gone after its first update.
TEST_F(ShippedOneShots, FlashesAndShakesAskOnceAndGo) {
  test::GlobalEventRecorder<ScreenFlashEvent> flashes;
  test::GlobalEventRecorder<ScreenShakeEvent> shakes;
  // Writes flashes before shakes and then empties both recorders, so the next call returns just
  // what came after this one.
  auto text = [&] {
    Lines lines;
    for (const auto& e : flashes.events) {
      lines.push_back("flash " + ShortNumber(e.duration) + " " + ShortNumber(e.color.r) + "," +
                      ShortNumber(e.color.g) + "," + ShortNumber(e.color.b) + "," +
                      ShortNumber(e.color.a));
    }
    for (const auto& e : shakes.events) {
      lines.push_back("shake " + ShortNumber(e.position.x) + "," + ShortNumber(e.position.y) + " " +
                      ShortNumber(e.strength) + " " + ShortNumber(e.duration));
    }
    flashes.events.clear();
    shakes.events.clear();
    return lines;
  };
  // The colour parts are fractions of 255: 0.627451 is 160/255, 0.470588 is 120/255 and 0.501961
  // is 128/255. A shake also names the place where its entity was created, here 120,40.
  const struct {
    const char* type;
    Lines sent;
  } cases[] = {
      {"HitFlash", {"flash 0.1 1,0,0,0.627451"}},
      {"HealFlash", {"flash 0.2 0.313726,1,0.470588,0.501961"}},
      {"SmallShake", {"shake 120,40 4 0.25"}},
      {"BigShake", {"shake 120,40 20 0.5"}},
  };
  for (const auto& c : cases) {
    ASSERT_NE(Create(c.type, {120.0f, 40.0f}), nullptr) << c.type;
    // Dispatched before any frame has run, so a request found here was made by the creation. The
    // three frames further down must add no second one.
    core.DispatchGlobalEvents();
    EXPECT_EQ(text(), c.sent) << c.type;
    core.Frames(3);
    core.DispatchGlobalEvents();
    EXPECT_EQ(text(), Lines{}) << c.type;
    EXPECT_EQ(CountOf(c.type), 0u) << c.type;
  }
}

// --- the skeleton randomizer ----------------------------------------------------

// Slot "head" has three attachments in the skin "variants", "body" one,
// "decal" two (and none in the setup pose); "arm" has only its setup one in
// the default skin.
constexpr const char* kVariantSkeleton = R"({
  "bones": [{"name": "root"}],
  "slots": [
    {"name": "head", "bone": "root", "attachment": "head_a"},
    {"name": "body", "bone": "root", "attachment": "body"},
    {"name": "arm", "bone": "root", "attachment": "arm_setup"},
    {"name": "decal", "bone": "root"}
  ],
  "attachments": {
    "arm": {"arm_setup": {"type": "boundingbox", "vertices": [0, 0, 1, 0, 1, 1]}}
  },
  "skins": {
    "variants": {
      "head": {"head_a": {"type": "boundingbox", "vertices": [0, 0, 1, 0, 1, 1]},
               "head_b": {"type": "boundingbox", "vertices": [0, 0, 2, 0, 2, 2]},
               "head_c": {"type": "boundingbox", "vertices": [0, 0, 3, 0, 3, 3]}},
      "body": {"body": {"type": "boundingbox", "vertices": [0, 0, 1, 0, 1, 1]}},
      "decal": {"decal_x": {"type": "boundingbox", "vertices": [0, 0, 1, 0, 1, 1]},
                "decal_y": {"type": "boundingbox", "vertices": [0, 0, 2, 0, 2, 2]}}
    }
  },
  "animations": {"idle": {}}
})";

// Stands on a bare test core and not on Gameplay, so nothing seeds the random engine here: a test
// that relies on particular draws seeds it itself.
class SpineRandomizer : public ::testing::Test {
 protected:
  // The attachment each slot shows on a new entity with that skin.
  std::map<std::string, std::string> Look(const std::string& skin) {
    PropertyMap graphics = test::fixtures::SpineGraphics(skeleton.Id());
    graphics["skin"] = "\"" + skin + "\"";
    // The graphics component is listed first because the randomizer looks for it while being
    // built.
    GameObject* object = core.Spawn(
        "varied", {{"@SpineGraphicsComponent", graphics}, {"@SpineRandomizerComponent", {}}});
    std::map<std::string, std::string> look;
    auto* spine = object->GetComponent<SpineGraphicsComponent>();
    for (const spine::Slot& slot : spine->GetAnimationInstance().skeleton->slots) {
      // An empty slot is written as "-" instead of being left out, so a look names all the slots
      // and two looks can be compared whole.
      look[slot.data->name] = slot.attachment != nullptr ? slot.attachment->name : "-";
    }
    // The names have been copied by now, so the entity can go. The frame completes its removal,
    // and the next call starts without it.
    core.Remove(object);
    core.Frame();
    return look;
  }

  test::TestCore core;
  // Made with the core, so it is declared after it and destroyed before it.
  test::fixtures::SkeletonFixture skeleton{core, "variant.test", kVariantSkeleton};
};

TEST_F(SpineRandomizer, EverySlotShowsOneOfItsSkinsAttachmentsDrawnUniformly) {
  // With a fixed seed the counts are the same in each run, so the tolerances below cannot fail by
  // chance now and then.
  random::GetThreadEngine().seed(2024);
  std::map<std::string, std::map<std::string, int>> counts;
  constexpr int kEntities = 600;
  for (int i = 0; i < kEntities; ++i) {
    for (const auto& [slot, attachment] : Look("variants")) ++counts[slot][attachment];
  }
  // One attachment: always that one; none in the skin: the setup one stays.
  EXPECT_EQ(counts["body"], (std::map<std::string, int>{{"body", kEntities}}));
  EXPECT_EQ(counts["arm"], (std::map<std::string, int>{{"arm_setup", kEntities}}));
  // An empty slot would count as one more name, "-", so a size of three also says that the head
  // was never bare.
  ASSERT_EQ(counts["head"].size(), 3u);
  // 600 entities over three attachments make 200 each. The standard deviation is about 11.5, so 60
  // leaves room for more than five of them.
  for (const auto& [name, n] : counts["head"]) EXPECT_NEAR(n, kEntities / 3, 60) << name;
  // The setup pose has no decal, yet exactly two names are expected: the draw fills the slot on
  // all 600 entities.
  ASSERT_EQ(counts["decal"].size(), 2u);
  for (const auto& [name, n] : counts["decal"]) EXPECT_NEAR(n, kEntities / 2, 70) << name;
}

TEST_F(SpineRandomizer, OneSeedGivesOneLookAndEntitiesDrawApart) {
  random::GetThreadEngine().seed(7);
  const auto first = Look("variants");
  std::set<std::map<std::string, std::string>> looks{first};
  for (int i = 0; i < 20; ++i) looks.insert(Look("variants"));
  // Three heads times two decals allow six looks, as body and arm do not vary. The 21 entities
  // must show at least four of them.
  EXPECT_GT(looks.size(), 3u) << "two entities of one definition draw on their own";
  random::GetThreadEngine().seed(7);
  EXPECT_EQ(Look("variants"), first);
}

TEST_F(SpineRandomizer, ASkeletonWithoutItsSkinKeepsItsSetupLook) {
  // The setup attachments of head and body exist in the skin "variants" alone, so without it those
  // slots stay empty. The arm's is in the default skin and is still found.
  const std::map<std::string, std::string> setup = {
      {"head", "-"}, {"body", "-"}, {"arm", "arm_setup"}, {"decal", "-"}};
  // Repeated, since a single entity could match the setup look by a lucky draw.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Look("nosuchskin"), setup);
}

TEST_F(SpineRandomizer, WithoutTheGraphicsBeforeItTheEntityCannotBeBuilt) {
  try {
    core.Spawn("varied", {{"@SpineRandomizerComponent", {}}});
    ADD_FAILURE() << "built";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.GetMessage(),
              "'vantorq::SpineRandomizerComponent::SpineRandomizerComponent' requests component "
              "'SpineGraphicsComponent', either missing or components specified in wrong order");
  }
}

}  // namespace
}  // namespace vantorq
