// Several weapon holders on the bones of one skeleton, pulled and released by
// the skeleton's timeline events.

#include "game/components/fight/multiweaponcomponent.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/events/spineevents.h"
#include "game/events/userinputevents.h"
#include "game/events/weaponevents.h"
#include "graphics/scenegraph/transform.h"
#include "input/mapping/gameactions.h"
#include "logcapture.h"
#include "weapontest.h"

namespace vantorq {
namespace {

using test::LogCapture;
using test::weapons::ProbeWeapon;
using test::weapons::WeaponBench;
using test::weapons::WeaponLog;

// Spawns objects that carry one weapon holder for each named skeleton bone and checks what pulls
// and releases their triggers: game actions, hand-made timeline events and a playing animation.
// SpawnGunner builds the object from a weapons text, Timeline posts skeleton events to it, and
// Held reads back which bones have their trigger held. The graphics component stands first in the
// list because the weapon component requests it during construction. Logs and captures see only
// what happens after they are created, so their place in a test is part of the check.
GameObject* SpawnGunner(WeaponBench& bench, const std::string& weapons) {
  return bench.core.Spawn(
      "gunner", {{"@SpineGraphicsComponent", test::fixtures::SpineGraphics(bench.skeleton.Id())},
                 {"@MultiWeaponComponent", {{"weapons", weapons}}}});
}

// A timeline event of the skeleton as the graphics component reports it.
class Timeline {
 public:
  // event_ points at data_ in the same object, so a copy of a Timeline would still refer to the
  // original's data. Build it where it is sent.
  Timeline(const std::string& name, const std::string& text) {
    data_.name = name;
    event_.data = &data_;
    event_.stringValue = text;
  }
  // The posted event carries a pointer to event_, not the event itself. The tests send from
  // temporaries that die at the end of the statement, so the handlers must be done when PostEvent
  // returns.
  void Send(GameObject* gunner, spine::EventType type = spine::EventType::kEvent) {
    SpineTimelineEvent timeline;
    timeline.type = type;
    timeline.event = &event_;
    gunner->PostEvent(timeline);
  }

 private:
  spine::EventData data_;
  spine::Event event_;
};

// Bones come out in the order of GetWeapons(), by name and not by the order of the weapons text.
// Expected lists must be written as gun_l before gun_r.
std::vector<std::string> Held(const MultiWeaponComponent& multi) {
  std::vector<std::string> held;
  for (const auto& [bone, child] : multi.GetWeapons()) {
    if (child->IsTriggerHeld()) held.push_back(bone);
  }
  return held;
}

TEST(MultiWeaponComponent, ChildrenSitOnTheirBonesWithUnlimitedAmmunitionAndNoDisplay) {
  WeaponBench bench;
  // gun_r is named first on purpose: the check of the bone order below would otherwise pass for a
  // container that merely keeps the text's order.
  GameObject* gunner = SpawnGunner(bench, "{{gun_r, cannon}, {gun_l, blaster}}");
  WeaponLog log(gunner);
  const auto& multi = *gunner->GetComponent<MultiWeaponComponent>();
  ASSERT_EQ(multi.GetWeapons().size(), 2u);
  std::vector<std::string> bones;
  for (const auto& [bone, child] : multi.GetWeapons()) {
    bones.push_back(bone);
    ASSERT_NE(child->GetCurrentWeapon(), nullptr) << bone;
    // -1 is the count that stands for unlimited, so it must still read -1 after the shots further
    // down.
    EXPECT_EQ(child->GetCurrentWeapon()->GetAmmo(), -1) << bone;
    EXPECT_EQ(child->GetMuzzleBoneNode()->GetParent(), gunner->GetTransform());
  }
  EXPECT_EQ(bones, (std::vector<std::string>{"gun_l", "gun_r"}));
  EXPECT_EQ(multi.GetWeapons().at("gun_l")->GetCurrentDefinition()->name, "blaster");
  EXPECT_EQ(multi.GetWeapons().at("gun_r")->GetCurrentDefinition()->name, "cannon");

  // A game action reaches every child; they fire from their own bones without
  // spending anything and without telling the display.
  gunner->PostEvent(GameActionEvent(GameAction::FIRE_PRIMARY_START));
  // 64 frames make a second, so this is 0.625 s, time for about five shots of a blaster that fires
  // 8 a second.
  bench.Frames(40);
  EXPECT_EQ(Held(multi), (std::vector<std::string>{"gun_l", "gun_r"}));
  ASSERT_GE(ProbeWeapon::Shots().size(), 2u);
  const glm::vec2 left = multi.GetWeapons().at("gun_l")->GetMuzzleBoneNode()->GetWorldPosition();
  const glm::vec2 right = multi.GetWeapons().at("gun_r")->GetMuzzleBoneNode()->GetWorldPosition();
  int fromLeft = 0;
  int fromRight = 0;
  // The probe pools the shots of both children, so position tells them apart. The comparison is
  // exact and relies on the muzzles standing where they stood when the shots left.
  for (glm::vec2 shot : ProbeWeapon::Shots()) {
    fromLeft += shot == left;
    fromRight += shot == right;
  }
  EXPECT_GT(fromLeft, 0);
  EXPECT_GT(fromRight, 0);
  // The sum closes the gap the two counts leave: a shot from any other place would belong to
  // neither side and make the total too small.
  EXPECT_EQ(fromLeft + fromRight, static_cast<int>(ProbeWeapon::Shots().size()));
  for (const auto& [bone, child] : multi.GetWeapons()) {
    EXPECT_EQ(child->GetCurrentWeapon()->GetAmmo(), -1) << bone;
  }
  log.Take();
  EXPECT_TRUE(log.texts.empty());
  const std::vector<std::string> gui = log.Take({"ammo"});
  EXPECT_TRUE(gui.empty());
}

TEST(MultiWeaponComponent, TimelineTextsPullAndReleaseTheNamedBones) {
  struct Case {
    const char* name;
    const char* text;
    spine::EventType type;
    std::vector<std::string> held;
    std::size_t warnings;
    const char* warning;
  };
  // Names may be split by a comma or by a space. A comma followed by a space still pulls both guns
  // but costs one warning, and an unknown bone does not stop the known one beside it. Event names
  // must match exactly, including case and trailing blanks, and other event kinds are passed over
  // without a warning.
  const Case cases[] = {
      {"attack_start", "gun_l", spine::EventType::kEvent, {"gun_l"}, 0, nullptr},
      {"attack_start", "gun_l,gun_r", spine::EventType::kEvent, {"gun_l", "gun_r"}, 0, nullptr},
      {"attack_start", "gun_r gun_l", spine::EventType::kEvent, {"gun_l", "gun_r"}, 0, nullptr},
      {"attack_start",
       "gun_l, gun_r",
       spine::EventType::kEvent,
       {"gun_l", "gun_r"},
       1,
       "invalid weapon 'gun_l, gun_r' for event 'attack_start'"},
      {"attack_start",
       "gun_l,arm",
       spine::EventType::kEvent,
       {"gun_l"},
       1,
       "invalid weapon 'gun_l,arm' for event 'attack_start'"},
      {"attack_start",
       "",
       spine::EventType::kEvent,
       {},
       1,
       "missing weapon bone for event 'attack_start'"},
      {"attack_stop",
       "",
       spine::EventType::kEvent,
       {},
       1,
       "missing weapon bone for event 'attack_stop'"},
      {"Attack_start", "gun_l", spine::EventType::kEvent, {}, 0, nullptr},
      {"attack_start ", "gun_l", spine::EventType::kEvent, {}, 0, nullptr},
      {"attack_start", "gun_l", spine::EventType::kStart, {}, 0, nullptr},
      {"attack_start", "gun_l", spine::EventType::kComplete, {}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " '" + c.text + "' kind " +
                 std::to_string(static_cast<int>(c.type)));
    // A new bench for each case keeps a trigger held in one case from showing up in the next.
    WeaponBench bench;
    GameObject* gunner = SpawnGunner(bench, "{{gun_l, blaster}, {gun_r, blaster}}");
    const auto& multi = *gunner->GetComponent<MultiWeaponComponent>();
    LogCapture capture;
    Timeline(c.name, c.text).Send(gunner, c.type);
    EXPECT_EQ(Held(multi), c.held);
    // The total is checked besides the text, so an extra warning of another wording fails too. It
    // is read before the stop event below, whose own warnings therefore do not count.
    EXPECT_EQ(capture.AtLevel(log4cplus::WARN_LOG_LEVEL).size(), c.warnings);
    if (c.warning != nullptr) {
      EXPECT_EQ(capture.Count(c.warning), 1u);
    }
    // The same text in a stop event releases what the start pulled.
    if (!c.held.empty()) {
      Timeline("attack_stop", c.text).Send(gunner);
      EXPECT_TRUE(Held(multi).empty());
    }
  }
}

TEST(MultiWeaponComponent, ReleasingAllReleasesEveryChildPulledOrNot) {
  WeaponBench bench;
  GameObject* gunner = SpawnGunner(bench, "{{gun_l, blaster}, {gun_r, blaster}}");
  const auto& multi = *gunner->GetComponent<MultiWeaponComponent>();
  Timeline("attack_start", "gun_r").Send(gunner);
  // Attached after the pull, so the log holds the release alone and not the pull's sound and
  // animations.
  WeaponLog log(gunner);
  gunner->PostEvent(ReleaseMultiWeaponTriggers());
  EXPECT_TRUE(Held(multi).empty());
  // Both play their release sound and stop animation, in bone order.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"sound A77AFEF3", "anim stop track 2",
                                                  "sound A77AFEF3", "anim stop track 2"}));
}

TEST(MultiWeaponComponent, EmptyMapHasNoChildrenAndOnlyWarns) {
  WeaponBench bench;
  GameObject* gunner = SpawnGunner(bench, "{}");
  EXPECT_TRUE(gunner->GetComponent<MultiWeaponComponent>()->GetWeapons().empty());
  EXPECT_EQ(gunner->GetComponent<SpineWeaponComponent>(), nullptr);
  LogCapture capture;
  Timeline("attack_start", "gun_l").Send(gunner);
  // With no children the release has nothing to do and must pass quietly; the warning counted
  // below belongs to the start event.
  gunner->PostEvent(ReleaseMultiWeaponTriggers());
  EXPECT_EQ(capture.Count("invalid weapon 'gun_l' for event 'attack_start'"), 1u);
}

TEST(MultiWeaponComponent, ChildErrorsEndTheObjectAndUnknownWeaponsOnlyWarn) {
  WeaponBench bench;
  try {
    // The first entry is valid, so the error shows that one bad bone fails the whole spawn and not
    // just its own child.
    SpawnGunner(bench, "{{gun_l, blaster}, {nope, blaster}}");
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.GetMessage(), "invalid muzzleBone name 'nope'");
  }
  try {
    bench.core.Spawn("gunner", {{"@MultiWeaponComponent", {{"weapons", "{{gun_l, blaster}}"}}}});
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& error) {
    // Only the middle of the message is compared, because the full text also names the requesting
    // constructor.
    EXPECT_NE(error.GetMessage().find("requests component 'SpineGraphicsComponent'"),
              std::string::npos);
  }
  LogCapture capture;
  GameObject* gunner = SpawnGunner(bench, "{{gun_l, nothing}}");
  EXPECT_EQ(capture.Count("invalid weapon name 'nothing'"), 1u);
  const auto& multi = *gunner->GetComponent<MultiWeaponComponent>();
  Timeline("attack_start", "gun_l").Send(gunner);
  EXPECT_TRUE(Held(multi).empty());  // a child without weapon does nothing
}

// The skeleton's own timeline: "attack" pulls gun_l at 0.1 s and releases it
// at 0.3 s; the event between them is not the weapons'.
TEST(MultiWeaponComponent, TheAnimationDecidesWhenTheGunsFire) {
  WeaponBench bench;
  GameObject* gunner = SpawnGunner(bench, "{{gun_l, blaster}, {gun_r, blaster}}");
  const auto& multi = *gunner->GetComponent<MultiWeaponComponent>();
  SetAnimationEvent attack;
  attack.animation = "attack";
  attack.track = 0;
  gunner->PostEvent(attack);
  struct Step {
    int frames;
    std::vector<std::string> held;
  };
  // The frames add up to 4, 8, 16 and 24, which at 64 a second is 0.0625, 0.125, 0.25 and 0.375 s.
  // The first lies before the pull at 0.1 s, the next two inside the held span and the last after
  // the release at 0.3 s.
  const Step steps[] = {{4, {}}, {4, {"gun_l"}}, {8, {"gun_l"}}, {8, {}}};
  for (const Step& step : steps) {
    bench.Frames(step.frames);
    EXPECT_EQ(Held(multi), step.held);
  }
  // Fired from gun_l only, while held (8 a second over 0.2 s).
  const glm::vec2 left = multi.GetWeapons().at("gun_l")->GetMuzzleBoneNode()->GetWorldPosition();
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(ProbeWeapon::Shots().empty());
  for (glm::vec2 shot : ProbeWeapon::Shots()) EXPECT_EQ(shot, left);
}

}  // namespace
}  // namespace vantorq
