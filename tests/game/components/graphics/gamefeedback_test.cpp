// The game feedback and the take-damage visualisation on the headless game:
// effects are real objects of the entity factory (with the test skeleton's
// bones), sounds are the events the sound object hears, and the damage
// numbers, texts, overlay and shake are read off the global queue.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "common/platform/runtimeerror.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/components/graphics/takedamagevisualizationcomponent.h"
#include "game/components/misc/gamefeedbackcomponent.h"
#include "game/events/feedbackevents.h"
#include "game/events/fightevents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "sound/engine/soundengine.h"
#include "testcore.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

using test::EventRecorder;
using test::GlobalEventRecorder;
using test::TestCore;

// Builds owners from definition text, posts hit point, damage, contact, timeline and request
// events to them, and checks what comes out. Events posted to an object take effect at once, so
// created effects and entity sounds are checked right after the post; damage numbers, texts,
// overlays and shakes wait in the global queue until DispatchGlobalEvents hands them to the
// recorders. The Feedback fixture holds the shared state: the game core, the test skeleton and the
// list of effects the factory made. Time passes in frames of kDt, whose eighth of a second is
// exact in binary, so two frames are exactly 0.25 s and four exactly 0.5 s.
constexpr float kDt = 0.125f;

// The tests trace their expected numbers back to these values, so a change here needs the matching
// change there: with a maximum of 100 the low-health limit is 25 points, and a loss of a quarter
// shakes with 0.25 x 8 = 2. Component order within a definition matters as well, since components
// look up the ones they need while they are being built.
const char* const kDefinitions = R"(
[Owner] (layer=Mobs, updateGroup=Always)
@SpineGraphicsComponent
    resourceId = "skeleton.test"
@SoundObjectComponent
@GameFeedbackComponent
    animationEventEffectMapping = {{attack_start, "{Spark, false}"}, {attack_stop, "{Glow, true}"}}
    animationEventSoundMapping = {{attack_start, "Play_Hit"}}
    lowHealthEffect = [Glow]
    lowHealthTreshold = 0.25
    playSoundEventOnFloor = "Play_Land"
    setAnimationOnFloor = "spin"
    playEffectsOnFloor = <[Spark], [Dust]>
    onFloorOnce = true
    stopAllEffectsEvent = "attack_stop"
    initialBoneEffects = {{hand, Dust}}
@TakeDamageVisualizationComponent
    blinkColor = (255, 0, 0, 255)
    blinkDuration = 0.25
    damageNumberOffset = (0, 50)
    overlayTextTheme = "bot"
    postDamageOverlayMessage = true
    shakeStrength = 8
    shakeDuration = 0.5

// No skeleton: effects at bones cannot be placed; an unknown theme.
[Plain] (layer=Mobs, updateGroup=Always)
@SoundObjectComponent
@GameFeedbackComponent
@TakeDamageVisualizationComponent
    overlayTextTheme = "nobody"
    damageNumberRandomDist = (30, 10)

// A low-health effect the factory cannot make: its own feedback lacks the
// sound object it needs.
[Faint] (layer=Mobs, updateGroup=Always)
@SoundObjectComponent
@GameFeedbackComponent
    lowHealthEffect = [Broken]
    lowHealthTreshold = 0.25
[Broken] (layer=Effects, updateGroup=Always)
@GameFeedbackComponent

// The skeleton after the visualisation, which finds its graphics when it is
// made.
[LateSkeleton] (layer=Mobs, updateGroup=Always)
@TakeDamageVisualizationComponent
@SpineGraphicsComponent
    resourceId = "skeleton.test"

[SkeletonAfter] (layer=Mobs, updateGroup=Always)
@SoundObjectComponent
@GameFeedbackComponent
@SpineGraphicsComponent
    resourceId = "skeleton.test"

// Effects fade out for half a second once they are asked to end, and so
// outlive an owner that goes at once.
[Effect] (intermediate, updateGroup=Always)
@FadeComponent
    fadeOut = 0.5
[Spark : Effect] (layer=Effects, updateGroup=Always)
[Glow : Effect] (layer=Effects, updateGroup=Always)
[Dust : Effect] (layer=Effects, updateGroup=Always)
)";

// Shared base of the feedback and visualisation tests. A callback on the entity factory notes
// created objects, which lets a test count and inspect effects it has no reference to, such as
// those started by timeline events or contacts.
class Feedback : public ::testing::Test {
 protected:
  // The definitions must be loaded before an owner can be created by type name. The callback
  // captures this, so it must not outlive the fixture.
  Feedback() {
    core.LoadDefinitions(kDefinitions);
    callback = core.GetEntityFactory().AddCreationCallback([this](GameObject* object) {
      if (object->GetType() != "Owner" && object->GetType() != "Plain") created.push_back(object);
    });
  }
  // The callback goes first because it writes to a member of this object. The objects are then
  // cleared while the skeleton fixture and the core still exist, as members are destroyed only
  // after this body, in reverse order of declaration.
  ~Feedback() override {
    core.GetEntityFactory().RemoveCreationCallback(callback);
    core.GetGameObjectList().Clear();
  }

  GameObject* Owner(const std::string& type = "Owner", glm::vec2 at = {100.0f, 200.0f}) {
    // Creating an owner also creates its initial bone effects, and owner types other than Owner
    // and Plain pass the callback's filter themselves. Clearing afterwards makes created start
    // empty, so tests count just what their own events cause. The initial Dust still stands in the
    // active list, which is why that list starts at one entry and not at zero.
    GameObject* owner = core.Create(type, at);
    created.clear();
    return owner;
  }
  GameFeedbackComponent* FeedbackOf(GameObject* owner) {
    return owner->GetComponent<GameFeedbackComponent>();
  }
  // Posts a keyed skeleton event as the animation would. The event points to data and keyed on
  // this stack frame, so it is valid only during the post. The tests pass the bone name for the
  // effect as text; left empty, it names no bone.
  void Timeline(GameObject* owner, const std::string& name, const std::string& text = "") {
    spine::EventData data;
    data.name = name;
    spine::Event keyed;
    keyed.data = &data;
    keyed.stringValue = text;
    SpineTimelineEvent event;
    event.type = spine::EventType::kEvent;
    event.event = &keyed;
    owner->PostEvent(event);
  }
  // The new value comes before the old one: Hitpoints(20, 50, 100) is a fall from 50 to 20 out of
  // 100. The heal flag is set on its own and need not agree with the two values, which the blink
  // test makes use of.
  static HitpointsChangeEvent Hitpoints(float hp, float old, float max, bool heal = false) {
    HitpointsChangeEvent event;
    event.hp = hp;
    event.oldHp = old;
    event.maxHp = max;
    event.isHeal = heal;
    return event;
  }

  // Declared first and so destroyed last, because the skeleton fixture is built on it.
  TestCore core;
  test::fixtures::SkeletonFixture skeleton{core};
  // Plain pointers that are not cleared when an object is deleted. A test that lets effects die
  // must copy them into SafeGameObjectPtr before that.
  std::vector<GameObject*> created;
  EntityFactory::CallbackId callback = 0;
};

TEST(GameFeedbackConstruction, NeedsASoundObjectBeforeIt) {
  TestCore core;
  try {
    core.Spawn("owner", {{"@GameFeedbackComponent", {}}});
    // Reached only when Spawn does not throw; without it the test would pass although the missing
    // component went unnoticed.
    ADD_FAILURE() << "created";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "'vantorq::GameFeedbackComponent::GameFeedbackComponent' requests component "
              "'SoundObjectComponent', either missing or components specified in wrong order");
  }
}

// --- requests -----------------------------------------------------------------------

struct RequestCase {
  const char* name;
  VisualFeedbackEvent request;
  bool created;
  // A tracked effect is in the active list and is handed back through request.spawned. One that is
  // placed once is created but leaves both untouched.
  bool tracked;
  const char* parent;  // "owner", "unrotated", "bone", "none"
  glm::vec2 world;     // where the effect ends up (owner at (100, 200))
  // Part of the expected log text. An empty one means the log is not looked at, not that it has to
  // be empty.
  const char* warning;
};

class FeedbackRequests : public Feedback, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(FeedbackRequests, PlaceTrackAndReportEffects) {
  const RequestCase& c = GetParam();
  GameObject* owner = Owner();
  GameFeedbackComponent* feedback = FeedbackOf(owner);
  // The owner already tracks its initial Dust, so the check below compares the growth of the list
  // and not its size.
  const std::size_t before = feedback->GetActiveEffects().size();
  SafeGameObjectPtr spawned;
  // The row is const and shared, so the address of the local reference goes into a copy.
  VisualFeedbackEvent request = c.request;
  request.spawned = &spawned;
  test::LogCapture log;
  owner->PostEvent(request);
  ASSERT_EQ(created.size(), c.created ? 1u : 0u);
  EXPECT_EQ(feedback->GetActiveEffects().size() - before, c.tracked ? 1u : 0u);
  EXPECT_EQ(spawned.Get(), c.tracked ? created.front() : nullptr);
  if (*c.warning) {
    EXPECT_TRUE(log.Contains(c.warning)) << c.warning;
  }
  // Rows without an effect stop here, as created.front() would not exist; their parent and world
  // values are not read.
  if (!c.created) return;
  GameObject* effect = created.front();
  EXPECT_EQ(effect->GetName(), c.request.effect);
  rendering::Transform* parent = effect->GetTransform()->GetParent();
  // The bone case is found by elimination: a parent that is neither the owner's transform nor the
  // unrotated node counts as a bone's node.
  const std::string kind = parent == nullptr                        ? "none"
                           : parent == owner->GetTransform()        ? "owner"
                           : parent == feedback->GetUnrotatedNode() ? "unrotated"
                                                                    : "bone";
  EXPECT_EQ(kind, c.parent);
  // World coordinates make the rows comparable whatever the parent is. With the owner at (100,
  // 200), the offset (10, 5) gives (110, 205) attached or not; at the arm, 100 px to the right,
  // the offset (0, 7) gives (200, 207).
  const glm::vec2 world = effect->GetTransform()->GetWorldPosition();
  EXPECT_NEAR(world.x, c.world.x, 0.01f);
  EXPECT_NEAR(world.y, c.world.y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeedbackRequests,
    ::testing::Values(
        RequestCase{"attached",
                    VisualFeedbackEvent("Spark", {10, 5}, 0, "", true, false, nullptr),
                    true,
                    true,
                    "owner",
                    {110, 205},
                    ""},
        RequestCase{"attached_without_rotation",
                    VisualFeedbackEvent("Spark", {10, 5}, 1.0f, "", true, true, nullptr),
                    true,
                    true,
                    "unrotated",
                    {110, 205},
                    ""},
        RequestCase{"placed_once",
                    VisualFeedbackEvent("Spark", {10, 5}, 0, "", false, false, nullptr),
                    true,
                    false,
                    "none",
                    {110, 205},
                    ""},
        // The test skeleton's arm is 100 px right of its root.
        RequestCase{"at_a_bone",
                    VisualFeedbackEvent("Spark", {0, 0}, 0, "arm", true, false, nullptr),
                    true,
                    true,
                    "bone",
                    {200, 200},
                    ""},
        RequestCase{"placed_once_at_a_bone",
                    VisualFeedbackEvent("Spark", {0, 7}, 0, "arm", false, false, nullptr),
                    true,
                    false,
                    "none",
                    {200, 207},
                    ""},
        RequestCase{"unknown_bone",
                    VisualFeedbackEvent("Spark", {0, 0}, 0, "tail", true, false, nullptr),
                    false,
                    false,
                    "",
                    {},
                    "invalid bone name 'tail' for effect 'Spark', gameobject 'Owner'"},
        RequestCase{"unknown_effect",
                    VisualFeedbackEvent("Nothing", {0, 0}, 0, "", true, false, nullptr),
                    false,
                    false,
                    "",
                    {},
                    "unable to create effect 'Nothing'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The skeleton is looked up when the feedback is built: one that comes
// after it in the definition is not found.
TEST_F(Feedback, BoneEffectWithoutASkeletonWarnsAndCreatesNothing) {
  for (const char* type : {"Plain", "SkeletonAfter"}) {
    SCOPED_TRACE(type);
    GameObject* owner = Owner(type);
    // Made after the owner, so that messages from its creation, such as the one about Plain's
    // unknown theme, are not captured.
    test::LogCapture log;
    owner->PostEvent(VisualFeedbackEvent("Spark", {0, 0}, 0, "arm", true, false, nullptr));
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(log.Contains(std::string("unable to create effect 'Spark' at bone 'arm', "
                                         "gameobject '") +
                             type + "' has no SpineGraphicsComponent"));
  }
}

TEST_F(Feedback, InitialBoneEffectsAreAttachedAtCreation) {
  GameObject* owner = core.Create("Owner", {0, 0});
  ASSERT_EQ(FeedbackOf(owner)->GetActiveEffects().size(), 1u);
  // The definition maps {hand, Dust}, bone first and effect second. A bone set in the entry shows
  // that the effect hangs at the skeleton and not just at the owner.
  const auto& entry = FeedbackOf(owner)->GetActiveEffects().front();
  EXPECT_EQ(entry.effect->GetType(), "Dust");
  EXPECT_NE(entry.bone, nullptr);
}

TEST_F(Feedback, StopEndsOnlyATrackedEffectAndLeavesItInPlace) {
  GameObject* owner = Owner();
  GameFeedbackComponent* feedback = FeedbackOf(owner);
  SafeGameObjectPtr spark;
  owner->PostEvent(VisualFeedbackEvent("Spark", {0, 0}, 0, "arm", true, false, &spark));
  SafeGameObjectPtr loose;
  owner->PostEvent(VisualFeedbackEvent("Glow", {0, 0}, 0, "", false, false, &loose));
  core.Frame(kDt);
  // Two entries: the initial Dust at the hand and the Spark at the arm. The Glow was asked for
  // without attachment and is not counted.
  const std::size_t tracked = feedback->GetActiveEffects().size();
  ASSERT_TRUE(spark);
  EventRecorder<StartGameObjectShutdown> shutdown(spark.Get());

  // An untracked effect is not handed back through the request, so loose stays empty and the Glow
  // is taken from the created list instead.
  SafeGameObjectPtr stranger(created.back());  // the untracked glow
  owner->PostEvent(StopVisualFeedbackEvent(&stranger, true));
  EXPECT_EQ(feedback->GetActiveEffects().size(), tracked) << "not in the list: nothing";

  // Read before the stop, since detaching must turn the place relative to the bone into the same
  // place in the world; otherwise a fading effect would jump.
  const glm::vec2 at = spark->GetTransform()->GetWorldPosition();
  owner->PostEvent(StopVisualFeedbackEvent(&spark, true));
  EXPECT_EQ(shutdown.events.size(), 1u);
  EXPECT_EQ(feedback->GetActiveEffects().size(), tracked - 1);
  if (spark) {
    EXPECT_EQ(spark->GetTransform()->GetParent(), nullptr) << "detached";
    EXPECT_EQ(spark->GetTransform()->GetWorldPosition(), at);
  }
  // The stopped effect's bone node is not given back here; the next effect at
  // that bone takes the same node.
  auto* graphics = owner->GetComponent<SpineGraphicsComponent>();
  // One node for the hand, used by Dust, and one for the arm. The count staying at two after the
  // next Spark shows that the arm's node was reused; a new one would make it three.
  EXPECT_EQ(graphics->boneTransforms.size(), 2u);
  SafeGameObjectPtr next;
  owner->PostEvent(VisualFeedbackEvent("Spark", {0, 0}, 0, "arm", true, false, &next));
  EXPECT_EQ(graphics->boneTransforms.size(), 2u);
}

TEST_F(Feedback, AnEffectThatEndsByItselfLeavesTheListAndReleasesItsBone) {
  GameObject* owner = Owner();
  SafeGameObjectPtr spark;
  owner->PostEvent(VisualFeedbackEvent("Spark", {0, 0}, 0, "arm", true, false, &spark));
  core.Frame(kDt);
  auto* graphics = owner->GetComponent<SpineGraphicsComponent>();
  EXPECT_EQ(graphics->boneTransforms.size(), 2u);
  // Removes the effect directly, without a stop event, so the feedback has to notice by itself
  // during the following frames. What remains is the Dust entry and the hand's node, one of each.
  // A stop event, by contrast, leaves the bone node in place.
  core.Remove(spark.Get());
  core.Frames(2, kDt);
  EXPECT_EQ(FeedbackOf(owner)->GetActiveEffects().size(), 1u);
  EXPECT_EQ(graphics->boneTransforms.size(), 1u);
}

// --- timeline, floor, low health --------------------------------------------------------

TEST_F(Feedback, TimelineEventsStartEffectsPlaySoundsAndEndEverything) {
  GameObject* owner = Owner();
  EventRecorder<WWisePlayEvent> sounds(owner);
  // This one event is in both mappings, so it must start the Spark and play the sound. The Spark
  // is mapped with false, hence it has no parent even though a bone is named.
  Timeline(owner, "attack_start", "arm");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]->GetType(), "Spark");
  EXPECT_EQ(created[0]->GetTransform()->GetParent(), nullptr) << "mapped as not attached";
  ASSERT_EQ(sounds.events.size(), 1u);
  EXPECT_EQ(sounds.events[0].eventId, soundengine::GetIDFromString("Play_Hit"));

  // Mapped to an attached effect and the stop-all event at once: started, then ended.
  Timeline(owner, "attack_stop", "hand");
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[1]->GetTransform()->GetParent(), nullptr) << "detached at once";
  EXPECT_TRUE(created[1]->IsShuttingDown());
  EXPECT_TRUE(FeedbackOf(owner)->GetActiveEffects().front().effect->IsShuttingDown())
      << "the initial effect ends as well";
  // A name that is in no mapping and is not the stop event; both counts must stay as they were.
  Timeline(owner, "footstep");
  EXPECT_EQ(created.size(), 2u);
  EXPECT_EQ(sounds.events.size(), 1u);
}

TEST_F(Feedback, OnlyWallContactsReactAndOnlyOnceWhenAsked) {
  GameObject* owner = Owner();
  EventRecorder<WWisePlayEvent> sounds(owner);
  EventRecorder<SetAnimationEvent> animations(owner);
  BeginContactEvent contact;
  // These contacts come before the wall on purpose: they must not react, and they must not use up
  // the single reaction that onFloorOnce allows, or the wall contact below would find it spent.
  for (FixtureID other : {FixtureID::NPC, FixtureID::BULLET, FixtureID::SENSOR_BOTTOM})
    contact.otherFixture = other, owner->PostEvent(contact);
  EXPECT_TRUE(sounds.events.empty());
  contact.otherFixture = FixtureID::WALL;
  owner->PostEvent(contact);
  owner->PostEvent(contact);
  ASSERT_EQ(sounds.events.size(), 1u);
  EXPECT_EQ(sounds.events[0].eventId, soundengine::GetIDFromString("Play_Land"));
  ASSERT_EQ(animations.events.size(), 1u);
  EXPECT_EQ(animations.events[0].animation, "spin");
  // Two effects from two wall contacts, one per entry of playEffectsOnFloor and in the order of
  // that list. Without onFloorOnce the second contact would make it four.
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0]->GetType(), "Spark");
  EXPECT_EQ(created[1]->GetType(), "Dust");
}

TEST_F(Feedback, OneLowHealthEffectBelowTheThresholdEndedAtIt) {
  GameObject* owner = Owner();
  GameFeedbackComponent* feedback = FeedbackOf(owner);
  // 50 of 100 is a share of 0.5, above the threshold of 0.25, so nothing starts.
  owner->PostEvent(Hitpoints(50, 100, 100));
  EXPECT_EQ(feedback->GetLowHealthEffect(), nullptr);
  // 20 of 100 is 0.2 and starts the Glow. The next change to 0.1 is still below the threshold and
  // must find the running effect instead of adding another.
  owner->PostEvent(Hitpoints(20, 50, 100));
  owner->PostEvent(Hitpoints(10, 20, 100));
  ASSERT_EQ(created.size(), 1u) << "one effect, not two";
  GameObject* glow = feedback->GetLowHealthEffect();
  ASSERT_EQ(glow, created[0]);
  EXPECT_EQ(glow->GetTransform()->GetParent(), owner->GetTransform());
  // 25 of 100 is exactly 0.25. The comparison is strict, so a value equal to the threshold already
  // counts as healthy and ends the effect.
  owner->PostEvent(Hitpoints(25, 10, 100, true));
  EXPECT_EQ(feedback->GetLowHealthEffect(), nullptr) << "at the threshold it ends";
  EXPECT_TRUE(glow->IsShuttingDown());
  // Out of the owner's tree while it fades: the owner may go first.
  EXPECT_EQ(glow->GetTransform()->GetParent(), nullptr);
  // Ending the effect also emptied the reference, so the fall to 0.05 may start a new one. The
  // count of two includes the first Glow, as created is not cleared in between.
  owner->PostEvent(Hitpoints(5, 25, 100));
  EXPECT_EQ(created.size(), 2u) << "and starts again below it";
}

// A low-health effect the factory cannot make leaves the reference empty,
// which reports the null object; the next change below the threshold tries
// again.
TEST_F(Feedback, AFailedLowHealthEffectIsReportedAndTriedAgain) {
  GameObject* owner = Owner("Faint");
  test::LogCapture log;
  // Making Broken fails inside the handling of this event. The failure must not leave PostEvent as
  // an exception, which would end the test here.
  owner->PostEvent(Hitpoints(20, 100, 100));
  EXPECT_EQ(FeedbackOf(owner)->GetLowHealthEffect(), nullptr);
  EXPECT_EQ(log.Count("invalid GameObject (null) for SafeGameObjectPtr"), 1u);
  owner->PostEvent(Hitpoints(10, 20, 100));
  // The count covers the whole capture, so two means one report for each of the two changes.
  EXPECT_EQ(log.Count("invalid GameObject (null) for SafeGameObjectPtr"), 2u);
  EXPECT_TRUE(created.empty());
}

// The owner goes while its low-health and attached effects live: they are
// taken out of its tree first (ASan watches for the freed transforms).
TEST_F(Feedback, OwnerThatDiesLeavesNoEffectOnAFreedTransform) {
  GameObject* owner = Owner();
  SafeGameObjectPtr spark;
  owner->PostEvent(VisualFeedbackEvent("Spark", {5, 5}, 0, "arm", true, false, &spark));
  owner->PostEvent(VisualFeedbackEvent("Dust", {0, 0}, 0, "", true, true, nullptr));
  owner->PostEvent(Hitpoints(10, 100, 100));
  core.Frame(kDt);
  // The removal below deletes objects, after which the plain pointers in created could dangle;
  // these references turn empty instead. They cover the Spark, the attached Dust and the
  // low-health Glow, but not the initial Dust, which Owner() dropped from the list.
  std::vector<SafeGameObjectPtr> effects;
  for (GameObject* effect : created) effects.emplace_back(effect);
  core.Remove(owner);
  core.Frame(kDt);
  int fading = 0;
  for (const SafeGameObjectPtr& effect : effects) {
    if (!effect) continue;
    ++fading;
    EXPECT_EQ(effect->GetTransform()->GetParent(), nullptr) << effect->GetType();
    // The result is not needed: the call reads the transform, so that a link to the owner's freed
    // memory would be touched and reported.
    effect->GetTransform()->GetWorldPosition();
  }
  // The low-health effect goes at once; the attached two fade out after their owner.
  EXPECT_EQ(fading, 2);
  // Six frames are 0.75 s, longer than the fade of 0.5 s, which leaves room for the frames in
  // which shutdown and deletion take place.
  core.Frames(6, kDt);
  for (const SafeGameObjectPtr& effect : effects) EXPECT_FALSE(effect) << "gone after the fade";
}

TEST_F(Feedback, EffectsWithoutRotationKeepTheirAngleWhileTheOwnerTurns) {
  GameObject* owner = Owner();
  SafeGameObjectPtr fixed;
  owner->PostEvent(VisualFeedbackEvent("Glow", {40, 0}, 0, "", true, true, &fixed));
  core.Frame(kDt);
  // If the offset turned with the owner, (40, 0) would become about (14.5, 37.3) and the effect
  // would stand near (114.5, 237.3) instead of (140, 200).
  owner->GetTransform()->SetAngle(1.2f);
  owner->GetTransform()->MarkDirty();
  core.Frame(kDt);
  ASSERT_TRUE(fixed);
  EXPECT_NEAR(fixed->GetTransform()->GetWorldAngle(), 0.0f, 1e-5f);
  const glm::vec2 at = fixed->GetTransform()->GetWorldPosition();
  EXPECT_NEAR(at.x, 140.0f, 0.01f) << "the offset is not turned";
  EXPECT_NEAR(at.y, 200.0f, 0.01f);
}

// --- take-damage visualisation ------------------------------------------------------------

ReceivedDamageEvent Damage(float damage, float old, float hp, float max, float crit = 0.0f) {
  ReceivedDamageEvent event;
  event.damage = damage;
  event.oldHp = old;
  event.hp = hp;
  event.maxHp = max;
  // The critical amount is a part of the damage and is not added to it: a hit of 30 with 10
  // critical still shows 30. A value above zero picks the critical style.
  event.parts.critDamage = crit;
  return event;
}

// Tells rounding halves away from zero apart from rounding them to even: 12.5 must show 13, where
// the latter would give 12. 0.4 rounds to 0 and shows nothing. 3.0e9 does not fit an int and is
// held at 2147483520, which is 2^31 - 128, the largest float below 2^31.
TEST_F(Feedback, DamageNumbersRoundHalvesAwayAndUseTheThemesStyles) {
  GameObject* owner = Owner();
  GlobalEventRecorder<AddDamageOverlayNumber> numbers;
  struct Case {
    float damage;
    float crit;
    int shown;  // 0: no number
    std::uint16_t fontSize;
  };
  // A hit past 2^31 shows the largest number below it, not a negative one.
  for (const Case& c : {Case{0.4f, 0, 0, 0}, Case{0.5f, 0, 1, 18}, Case{12.5f, 0, 13, 18},
                        Case{30.0f, 10.0f, 30, 24}, Case{3.0e9f, 0, 2147483520, 18}}) {
    // The recorder collects over the whole loop, so it is emptied to check each hit by itself.
    numbers.events.clear();
    owner->PostEvent(Damage(c.damage, 100, 100 - c.damage, 100, c.crit));
    core.DispatchGlobalEvents();
    if (c.shown == 0) {
      EXPECT_TRUE(numbers.events.empty()) << c.damage;
      continue;
    }
    ASSERT_EQ(numbers.events.size(), 1u) << c.damage;
    const AddDamageOverlayNumber& number = numbers.events[0];
    EXPECT_EQ(number.damage, c.shown);
    EXPECT_EQ(number.fontSize, c.fontSize);
    EXPECT_EQ(number.color,
              c.crit > 0 ? glm::u8vec4(235, 237, 4, 255) : glm::u8vec4(255, 255, 255, 255))
        << "bot: white numbers, yellow critical ones";
    EXPECT_EQ(number.position, glm::vec2(100, 250)) << "no spread: the owner plus the offset";
    EXPECT_EQ(number.duration, 1.0f);
  }
}

TEST_F(Feedback, PlayerDamageShowsTheOverlayAndShakesByTheShareLost) {
  GameObject* owner = Owner();
  GlobalEventRecorder<ShowDamageTakenOverlay> overlays;
  GlobalEventRecorder<ScreenShakeEvent> shakes;
  owner->PostEvent(Damage(25, 100, 75, 100));
  core.DispatchGlobalEvents();
  EXPECT_EQ(overlays.events.size(), 1u);
  ASSERT_EQ(shakes.events.size(), 1u);
  // The lost share is 25 / 100 = 0.25, and 0.25 x 8 = 2.
  EXPECT_FLOAT_EQ(shakes.events[0].strength, 2.0f) << "25 of 100 lost, times 8";
  EXPECT_EQ(shakes.events[0].duration, 0.5f);
  EXPECT_EQ(shakes.events[0].position, glm::vec2(100, 200));
  // Without a maximum the share lost is no number: the overlay, no shake.
  owner->PostEvent(Damage(25, 100, 75, 0));
  core.DispatchGlobalEvents();
  EXPECT_EQ(overlays.events.size(), 2u);
  // The recorders keep earlier events, so a total of one means that the second hit added no shake,
  // while the overlay count went up to two.
  EXPECT_EQ(shakes.events.size(), 1u);
}

TEST_F(Feedback, HealsShowAPlusTextOfAtLeastOne) {
  GameObject* owner = Owner();
  GlobalEventRecorder<AddDamageOverlayText> texts;
  // A heal past 2^31 shows the largest number below it, not a negative one.
  for (float amount : {0.2f, 7.6f, 3.0e9f}) {
    ReceivedHealEvent heal;
    heal.amount = amount;
    owner->PostEvent(heal);
  }
  core.DispatchGlobalEvents();
  ASSERT_EQ(texts.events.size(), 3u);
  EXPECT_EQ(texts.events[0].text, "+1");
  EXPECT_EQ(texts.events[1].text, "+8");
  EXPECT_EQ(texts.events[2].text, "+2147483520");
  // The text colour is on the 0 to 255 scale although it is held in floats; the blink's overlay
  // colour on the node runs from 0 to 1.
  EXPECT_EQ(texts.events[0].color, glm::vec4(31, 238, 68, 255));
  EXPECT_EQ(texts.events[0].travel, glm::vec2(0, 100));
}

// Blink 0.25 s: hits within 2 x 0.25 s of a blink's start make no new blink.
// The skeleton blinks, not the object's node, which would hand the colour on
// to everything under it.
TEST_F(Feedback, ABlinkShowsTheColourUnlitAndHoldsOffTheNextOne) {
  GameObject* owner = Owner();
  auto* visual = owner->GetComponent<TakeDamageVisualizationComponent>();
  // Both nodes are checked below: the skeleton's renderer must change, while the object's own node
  // keeps its clear overlay and full light.
  rendering::BaseNode* node = owner->GetComponent<SpineGraphicsComponent>()->renderer;
  owner->PostEvent(Hitpoints(90, 100, 100));
  EXPECT_EQ(node->overlayColor, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(node->lightInfluence, 0.0f);
  EXPECT_EQ(owner->GetObjectNode()->overlayColor, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(owner->GetObjectNode()->lightInfluence, 1.0f);
  owner->PostEvent(Hitpoints(80, 90, 100));  // within the blink: nothing new
  core.Frame(kDt);
  core.Frame(kDt);  // 0.25 s: the colour goes
  EXPECT_EQ(node->overlayColor, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(node->lightInfluence, 1.0f);
  // At 0.25 s the colour is gone but the hold-off runs until 0.5 s, so this hit is dropped and not
  // kept for later.
  owner->PostEvent(Hitpoints(70, 80, 100));
  EXPECT_EQ(node->overlayColor, glm::vec4(0, 0, 0, 0)) << "still held off";
  core.Frames(2, kDt);  // 0.5 s
  EXPECT_FALSE(visual->IsBlinking());
  // The values fall from 70 to 60, yet the heal flag alone must prevent the blink. The hold-off
  // has ended by now, so it cannot be the reason that nothing happens.
  owner->PostEvent(Hitpoints(60, 70, 100, true));
  EXPECT_FALSE(visual->IsBlinking()) << "heals do not blink";
  owner->PostEvent(Hitpoints(60, 60, 100));
  EXPECT_FALSE(visual->IsBlinking()) << "no change does not blink";
  // The counterpart to the two refusals above: a real loss at the same moment does start a blink.
  owner->PostEvent(Hitpoints(50, 60, 100));
  EXPECT_TRUE(visual->IsBlinking());
}

TEST_F(Feedback, OnlyGraphicsMadeBeforeItBlink) {
  GameObject* late = Owner("LateSkeleton");
  late->PostEvent(Hitpoints(90, 100, 100));
  // The blink's timing runs even with no graphics to colour, so IsBlinking says nothing about
  // whether anything is visible. The node checks below show that the skeleton added later was left
  // alone.
  EXPECT_TRUE(late->GetComponent<TakeDamageVisualizationComponent>()->IsBlinking());
  const rendering::BaseNode* node = late->GetComponent<SpineGraphicsComponent>()->renderer;
  EXPECT_EQ(node->overlayColor, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(node->lightInfluence, 1.0f);
}

TEST_F(Feedback, UnknownThemeStillBlinksButShowsNoNumbers) {
  // Made before the owner, because the theme is looked up and reported while the component is
  // being built.
  test::LogCapture log;
  GameObject* plain = Owner("Plain");
  EXPECT_TRUE(log.Contains("invalid overlay text theme 'nobody'"));
  GlobalEventRecorder<AddDamageOverlayNumber> numbers;
  // Numbers come from the damage event and the blink from the hit point change, so both are posted
  // to show that the unknown theme stops just the first.
  plain->PostEvent(Damage(10, 100, 90, 100));
  plain->PostEvent(Hitpoints(90, 100, 100));
  core.DispatchGlobalEvents();
  EXPECT_TRUE(numbers.events.empty());
  EXPECT_TRUE(plain->GetComponent<TakeDamageVisualizationComponent>()->IsBlinking());
}

// A negative half-width puts the range's minimum above its maximum: the
// range reports that axis at each draw and still draws between the two. Each
// spread takes y from the first draw and x from the second.
TEST(TakeDamageSpread, NumbersSpreadWithinTheHalfWidths) {
  struct Case {
    const char* dist;
    // Must repeat the numbers in dist, as the expected positions are calculated from them. Each
    // row reverses one axis, so that its report can be told from the other's.
    glm::vec2 halfWidths;
    const char* report;
  };
  const Case cases[] = {
      {"(-30, 10)", {-30.0f, 10.0f}, ": invalid random, min.x >= max.x"},
      {"(30, -10)", {30.0f, -10.0f}, ": invalid random, min.y >= max.y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dist);
    TestCore core;
    core.LoadDefinitions(std::string(R"(
[Target] (layer=Mobs, updateGroup=Always)
@TakeDamageVisualizationComponent
    damageNumberRandomDist = )") +
                         c.dist + "\n");
    GameObject* target = core.Create("Target", {0, 0});
    GlobalEventRecorder<AddDamageOverlayNumber> numbers;
    test::LogCapture log;
    // The engine is shared by the whole thread. It is seeded after the target exists, so draws
    // during creation cannot matter, and copied before the first hit. The copy then yields the
    // same numbers as long as nothing but the spread draws in between.
    random::Engine& engine = random::GetThreadEngine();
    engine.seed(7u);
    random::Engine replay = engine;
    for (int i = 0; i < 50; ++i) target->PostEvent(Damage(5, 100, 95, 100));
    core.DispatchGlobalEvents();
    ASSERT_EQ(numbers.events.size(), 50u);
    for (const auto& number : numbers.events) {
      EXPECT_LE(std::fabs(number.position.x), 30.0f);
      EXPECT_LE(std::fabs(number.position.y), 10.0f);
      // Follows the range from -halfWidth over a span of 2 x halfWidth, y before x to match the
      // order of the draws. For a half-width of -30 the start is 30 and the span -60, so a draw of
      // 0.25 gives 30 - 15 = 15. The comparison is exact, so the form of the calculation matters
      // too. The target stands at the origin with no offset set, so the position is the spread
      // itself.
      const float y = -c.halfWidths.y + random::UnitDraw(replay) * 2.0f * c.halfWidths.y;
      const float x = -c.halfWidths.x + random::UnitDraw(replay) * 2.0f * c.halfWidths.x;
      EXPECT_EQ(number.position, glm::vec2(x, y));
    }
    const auto errors = log.MessagesAtLevel(logging::kError);
    EXPECT_EQ(errors.size(), 50u) << "one report per number, for its reversed axis";
    for (const auto& error : errors) EXPECT_NE(error.find(c.report), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vantorq
