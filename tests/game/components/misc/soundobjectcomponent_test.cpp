/*
 * Runs sound objects and listeners in a test game and compares, as text, the calls they cause on a
 * recorder that sits where the sound engine would. A test usually spawns its objects, clears the
 * calls made by creation, posts events or runs frames, and then reads the recorded calls or the
 * values the recorder kept. Events posted to an object act at once, while following a move,
 * velocity and removal need a frame. Ids come from a counter shared by the whole process, so
 * expected texts are built from the id of the object at hand.
 */
#include "game/components/misc/soundobjectcomponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/components/misc/soundlistenercomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/soundevents.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "sound/engine/enginemodules.h"
#include "sound/wwisesound.h"
#include "soundtestsupport.h"
#include "testcore.h"

namespace vantorq {
namespace {

using soundengine::GetIDFromString;
using soundengine::HexId;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class SoundObjectTest : public ::testing::Test {
 protected:
  SoundObjectTest() {
    core.GetSound();
    sound->ClearCalls();
  }

  GameObject* Speaker(const PropertyMap& properties = test::fixtures::SoundObject(),
                      glm::vec2 at = {128.0f, 64.0f}) {
    return core.Spawn("speaker", {{"@SoundObjectComponent", properties}}, at);
  }
  static std::uint64_t IdOf(GameObject* object) {
    return object->GetComponent<SoundObjectComponent>()->GetSoundObjectId();
  }
  static std::string Id(GameObject* object) { return std::to_string(IdOf(object)); }

  // Members are built in this order and destroyed in reverse: the recorder is there before the
  // game and outlives it, so calls made while the game is torn down still find it. The log capture
  // comes last and sees nothing logged before it exists.
  test::RecordedSound sound;
  test::TestCore core;
  test::LogCapture log;
};

std::string H(const char* name) { return HexId(GetIDFromString(name)); }

// Creation has a fixed order. The object is registered first, since the other calls name its id;
// the switches come before the create event, so the sound starts with them already set. The entity
// type leads, and the remaining switches follow sorted by group name: surface is given first here,
// yet material is sent first.
TEST_F(SoundObjectTest, RegistersPlacesSetsSwitchesInKeyOrderAndPlaysItsCreateEvent) {
  GameObject* speaker = Speaker(test::fixtures::SoundObject(
      "Play_Hit", "", "{{surface, stone}, {material, metal}}", "robot"));
  const std::string id = Id(speaker);
  EXPECT_THAT(
      sound->CallTexts(),
      ElementsAre("RegisterGameObj(" + id + ", speaker, 1)",
                  "SetPosition(" + id + ", position (2, 1, 0), front (0, 1, 0), top (0, 0, 1))",
                  "SetSwitch(" + H("entity_type") + ", " + H("robot") + ", " + id + ")",
                  "SetSwitch(" + H("material") + ", " + H("metal") + ", " + id + ")",
                  "SetSwitch(" + H("surface") + ", " + H("stone") + ", " + id + ")",
                  "PostEvent(" + H("Play_Hit") + ", " + id + ")"));
  for (const auto& call : sound->Calls()) EXPECT_TRUE(call.succeeded) << call.Text();
  // The same switch again is known already.
  sound->ClearCalls();
  speaker->PostEvent(WWiseSetSwitch(GetIDFromString("surface"), GetIDFromString("stone")));
  EXPECT_THAT(sound->CallTexts(), IsEmpty());
}

// What an object is told, and what of it reaches the engine. "OBJ" stands for
// the object's sound id.
using Post = std::variant<WWiseSetSwitch, WWiseSetState, WWiseSetRTPC, WWisePlayTrigger>;
struct CacheCase {
  const char* name;
  std::vector<Post> posts;
  std::vector<std::string> calls;
};

void PrintTo(const CacheCase& c, std::ostream* out) { *out << c.name; }

class SoundObjectCacheTest : public SoundObjectTest,
                             public ::testing::WithParamInterface<CacheCase> {};

TEST_P(SoundObjectCacheTest, PassesOnChangesOnly) {
  GameObject* speaker = Speaker();
  sound->ClearCalls();
  for (const Post& post : GetParam().posts) {
    std::visit([&](const auto& event) { speaker->PostEvent(event); }, post);
  }
  EXPECT_THAT(sound.CallTexts({"SetSwitch", "SetState", "SetRTPCValue", "PostTrigger"}),
              ElementsAreArray(test::WithObject(GetParam().calls, IdOf(speaker))));
}

// The cache holds the last value per id, not a history: in SwitchBackAndForth each of 0x20, 0x21
// and 0x20 differs from the value before it, so three calls go out. In ParameterFirstZeroThenHalf
// the first 0 equals the unset value and is dropped, 0.5 goes out, the second 0.5 is dropped, and
// the closing 0 goes out again. The state call names no object, though the object's own cache
// decides whether it is made. Triggers carry no value to compare, so both are sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundObjectCacheTest,
    ::testing::Values(
        CacheCase{"SwitchTwice",
                  {WWiseSetSwitch(0x10, 0x20), WWiseSetSwitch(0x10, 0x20)},
                  {"SetSwitch(0x00000010, 0x00000020, OBJ)"}},
        CacheCase{
            "SwitchBackAndForth",
            {WWiseSetSwitch(0x10, 0x20), WWiseSetSwitch(0x10, 0x21), WWiseSetSwitch(0x10, 0x20)},
            {"SetSwitch(0x00000010, 0x00000020, OBJ)", "SetSwitch(0x00000010, 0x00000021, OBJ)",
             "SetSwitch(0x00000010, 0x00000020, OBJ)"}},
        CacheCase{"ZeroIdsIgnored",
                  {WWiseSetSwitch(0, 0x20), WWiseSetSwitch(0x10, 0), WWiseSetState(0x10, 0),
                   WWiseSetState(0, 0x20), WWiseSetRTPC(0, 0.5f)},
                  {}},
        CacheCase{"StateTwiceIsGlobal",
                  {WWiseSetState(0x30, 0x40), WWiseSetState(0x30, 0x40)},
                  {"SetState(0x00000030, 0x00000040)"}},
        // Switch and state groups share one cache entry per group id.
        CacheCase{"SwitchThenStateOfTheSameGroup",
                  {WWiseSetSwitch(0x10, 0x20), WWiseSetState(0x10, 0x20)},
                  {"SetSwitch(0x00000010, 0x00000020, OBJ)"}},
        // A parameter never set reads as 0.
        CacheCase{"ParameterFirstZeroThenHalf",
                  {WWiseSetRTPC(0x50, 0.0f), WWiseSetRTPC(0x50, 0.5f), WWiseSetRTPC(0x50, 0.5f),
                   WWiseSetRTPC(0x50, 0.0f)},
                  {"SetRTPCValue(0x00000050, 0.5, OBJ, 0, 4, false)",
                   "SetRTPCValue(0x00000050, 0, OBJ, 0, 4, false)"}},
        CacheCase{"ParametersApart",
                  {WWiseSetRTPC(0x50, 1.0f), WWiseSetRTPC(0x51, 1.0f)},
                  {"SetRTPCValue(0x00000050, 1, OBJ, 0, 4, false)",
                   "SetRTPCValue(0x00000051, 1, OBJ, 0, 4, false)"}},
        CacheCase{"TriggersEveryTime",
                  {WWisePlayTrigger(0x60), WWisePlayTrigger(0x60)},
                  {"PostTrigger(0x00000060, OBJ)", "PostTrigger(0x00000060, OBJ)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Off, the object is still placed but tells the engine nothing; what it was
// told meanwhile counts as known once events are on again.
TEST_F(SoundObjectTest, WithEventsOffRemembersButTellsNothing) {
  PropertyMap body = test::fixtures::ActorBody();
  body["gravityScale"] = "0";
  GameObject* speaker =
      core.Spawn("speaker",
                 {{"@PhysicsBodyComponent", body},
                  {"@SoundObjectComponent", test::fixtures::SoundObject("", "Play_Land")}},
                 {64.0f, 64.0f});
  sound->ClearCalls();
  core.GetSound().SetEventsEnabled(false);
  speaker->PostEvent(WWiseSetSwitch(0x10, 0x20));
  speaker->PostEvent(WWiseSetState(0x30, 0x40));
  speaker->PostEvent(WWiseSetRTPC(0x50, 0.5f));
  speaker->PostEvent(WWisePlayTrigger(0x60));
  speaker->PostEvent(WWisePlayEvent(GetIDFromString("Play_Hit")));
  core.Frame();
  const std::string id = Id(speaker);
  // The body would add two velocity parameters in this frame; that the position stands alone shows
  // these are held back too, along with the trigger and the event.
  EXPECT_THAT(
      sound->CallTexts(),
      ElementsAre("SetPosition(" + id + ", position (1, 1, 0), front (0, 1, 0), top (0, 0, 1))"));

  core.GetSound().SetEventsEnabled(true);
  sound->ClearCalls();
  // These equal what was posted while events were off. The cache took those values although no
  // call was made, so there is no change to pass on.
  speaker->PostEvent(WWiseSetSwitch(0x10, 0x20));
  speaker->PostEvent(WWiseSetState(0x30, 0x40));
  speaker->PostEvent(WWiseSetRTPC(0x50, 0.5f));
  EXPECT_THAT(sound->CallTexts(), IsEmpty());

  // Nor is its destroy event posted while events are off.
  core.GetSound().SetEventsEnabled(false);
  // Play_Land was given as the destroy event at spawning. Unregistering goes out regardless of the
  // setting, so the engine keeps no id of an object that is gone.
  core.Remove(speaker);
  core.Frame();
  EXPECT_THAT(sound.CallTexts({"StopAll", "PostEvent", "UnregisterGameObj"}),
              ElementsAre("UnregisterGameObj(" + id + ")"));
}

// Every frame the object is placed in metres (64 pixels each), and a body's
// velocity is passed on as two parameters, also when it did not change.
TEST_F(SoundObjectTest, FollowsItsObjectAndPassesOnItsBodysVelocity) {
  PropertyMap body = test::fixtures::ActorBody();
  body["gravityScale"] = "0";
  GameObject* mover = core.Spawn(
      "mover",
      {{"@PhysicsBodyComponent", body}, {"@SoundObjectComponent", test::fixtures::SoundObject()}},
      {-320.0f, 96.0f});
  GameObject* still = Speaker();
  SetLinearVelocityEvent push;
  // At 60 frames a second, three frames at 3 m/s make 0.15 m or 9.6 pixels, so the mover goes from
  // x = -320 to -310.4. With gravity the -1.5 would not last.
  push.velocity = {3.0f, -1.5f};
  mover->PostEvent(push);
  sound->ClearCalls();
  core.Frames(3);

  const std::uint64_t id = IdOf(mover);
  const glm::vec2 at = mover->GetTransform()->GetWorldPosition();
  EXPECT_NEAR(at.x, -320.0f + 3.0f * 64.0f * 3.0f / 60.0f, 0.01f);
  ASSERT_TRUE(sound->Position(id).has_value());
  // Exact equality asks that the sound is placed after the body has moved the object in that
  // frame, without lagging one frame behind. Dividing by 64 only changes the exponent of a float,
  // so it brings in no rounding.
  EXPECT_EQ(sound->Position(id)->position,
            (soundengine::Vector3{at.x / 64.0f, at.y / 64.0f, 0.0f}));
  EXPECT_EQ(sound->RTPCValue(SoundObjectComponent::kVelocityXRtpc, id), 3.0f);
  EXPECT_EQ(sound->RTPCValue(SoundObjectComponent::kVelocityYRtpc, id), -1.5f);
  std::vector<std::string> velocity;
  // Two calls per frame, x before y, make six. Values posted as events are dropped when unchanged,
  // but these are repeated, so they skip that comparison. The ids are written out as numbers,
  // which ties the test to the values and not to the constants' names.
  for (int frame = 0; frame < 3; ++frame) {
    velocity.push_back("SetRTPCValue(" + HexId(1609009140u) + ", 3, " + std::to_string(id) +
                       ", 0, 4, false)");
    velocity.push_back("SetRTPCValue(" + HexId(350136120u) + ", -1.5, " + std::to_string(id) +
                       ", 0, 4, false)");
  }
  EXPECT_THAT(sound->CallTexts("SetRTPCValue"), ElementsAreArray(velocity));
  // Without a body: placed, no velocity.
  EXPECT_EQ(sound->Position(IdOf(still))->position, (soundengine::Vector3{2.0f, 1.0f, 0.0f}));
}

struct DestroyCase {
  const char* name;
  bool stopAll;
  const char* destroyEvent;
  std::vector<std::string> calls;  // "OBJ" for the object's sound id
};

void PrintTo(const DestroyCase& c, std::ostream* out) { *out << c.name; }

class SoundObjectDestroyTest : public SoundObjectTest,
                               public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(SoundObjectDestroyTest, StopsPlaysAndUnregistersInOrder) {
  GameObject* speaker = Speaker(test::fixtures::SoundObject("Play_Hit", GetParam().destroyEvent,
                                                            "{}", "", GetParam().stopAll));
  const std::uint64_t id = IdOf(speaker);
  sound->ClearCalls();
  core.Remove(speaker);
  core.Frame();
  EXPECT_THAT(sound.CallTexts({"StopAll", "PostEvent", "UnregisterGameObj"}),
              ElementsAreArray(test::WithObject(GetParam().calls, id)));
  EXPECT_FALSE(sound->IsRegistered(id));
}

// Stopping comes before the destroy event because StopAll on the same object would cut off a sound
// just posted. Unregistering closes each case, with or without the two settings, so the destroy
// event is still posted on a registered id.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundObjectDestroyTest,
    ::testing::Values(DestroyCase{"Nothing", false, "", {"UnregisterGameObj(OBJ)"}},
                      DestroyCase{
                          "DestroyEvent",
                          false,
                          "Play_Land",
                          {"PostEvent(" + H("Play_Land") + ", OBJ)", "UnregisterGameObj(OBJ)"}},
                      DestroyCase{"StopAllThenDestroyEvent",
                                  true,
                                  "Play_Land",
                                  {"StopAll(OBJ)", "PostEvent(" + H("Play_Land") + ", OBJ)",
                                   "UnregisterGameObj(OBJ)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundObjectTest, AFailedPostIsReportedAndTheObjectGoesOn) {
  GameObject* speaker = Speaker();
  sound->FailPostEvent();
  // 0x70 is 112 in decimal, the form in which the message gives the id.
  speaker->PostEvent(WWisePlayEvent(0x70));
  EXPECT_EQ(log.Count("[WWISE] unable to play event id 112"), 1u);
  speaker->PostEvent(WWiseSetSwitch(0x10, 0x20));
  EXPECT_EQ(sound->Switch(0x10, IdOf(speaker)), 0x20u);
}

// Sound objects and every other taker share one counter: no id twice, also
// when taken from several threads at once.
TEST_F(SoundObjectTest, GameObjectIdsAreUniqueAcrossTakers) {
  // Reading an id also takes it, so the first speaker gets before + 1. Other tests in the same
  // process use the counter too, hence no fixed start is expected.
  const std::uint64_t before = SoundObjectComponent::NextGameObjectId();
  const std::uint64_t first = IdOf(Speaker());
  const std::uint64_t second = IdOf(Speaker());
  EXPECT_EQ(first, before + 1);
  EXPECT_EQ(second, before + 2);

  constexpr int kThreads = 4;
  constexpr int kTakes = 500;
  std::vector<std::vector<std::uint64_t>> taken(kThreads);
  {
    // A jthread joins in its destructor, so leaving this block waits for the four threads before
    // their ids are read. The outer vector has its final size already and each thread fills its
    // own inner one, which leaves the counter as the one thing they share.
    std::vector<std::jthread> threads;
    for (auto& ids : taken) {
      threads.emplace_back([&ids] {
        for (int i = 0; i < kTakes; ++i) ids.push_back(SoundObjectComponent::NextGameObjectId());
      });
    }
  }
  std::vector<std::uint64_t> all;
  for (const auto& ids : taken) all.insert(all.end(), ids.begin(), ids.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  // With no duplicates among 4 * 500 = 2000 ids, a lowest of second + 1 and a highest of second +
  // 2000 leave no gap: each number in between was handed out once.
  EXPECT_EQ(all.front(), second + 1);
  EXPECT_EQ(all.back(), second + kThreads * kTakes);
}

TEST_F(SoundObjectTest, ListenerFollowsItsObjectWithItsOffset) {
  GameObject* camera = core.Spawn(
      "camera", {{"@SoundListenerComponent", {{"listenerOffset", "(24, 56)"}}}}, {640.0f, 128.0f});
  EXPECT_EQ(SoundListenerComponent::LiveCount(), 1);
  core.Frame();
  ASSERT_TRUE(sound->ListenerPosition(0).has_value());
  // (640 + 24) / 64 = 10.375 and (128 + 56) / 64 = 2.875. The listener's front and top are swapped
  // against those a sound object is given.
  EXPECT_EQ(*sound->ListenerPosition(0),
            (soundengine::SoundTransform{{10.375f, 2.875f, 0.0f}, {0, 0, 1}, {0, 1, 0}}));
  camera->GetTransform()->SetPosition({-64.0f, 0.0f});
  core.Frame();
  // (-64 + 24) / 64 = -0.625 and (0 + 56) / 64 = 0.875: the offset is added to the object's new
  // place.
  EXPECT_EQ(sound->ListenerPosition(0)->position, (soundengine::Vector3{-0.625f, 0.875f, 0.0f}));
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
  core.Remove(camera);
  core.Frame();
  EXPECT_EQ(SoundListenerComponent::LiveCount(), 0);
}

// A second listener only warns; both then place listener 0 every frame. One
// that fails to build leaves the count as it was.
TEST_F(SoundObjectTest, ASecondListenerWarnsAndBothPlaceTheOneListener) {
  const PropertyMap offset = {{"listenerOffset", "(0, 0)"}};
  GameObject* first = core.Spawn("first", {{"@SoundListenerComponent", offset}}, {0.0f, 0.0f});
  // The properties lack listenerOffset, so building throws. The warning is logged before that,
  // which is why one is counted although the live count stays at 1.
  EXPECT_THROW(core.Spawn("broken", {{"@SoundListenerComponent", {}}}), RuntimeError);
  EXPECT_EQ(SoundListenerComponent::LiveCount(), 1);
  EXPECT_EQ(log.Count("there can only be once sound listener at a time"), 1u);
  GameObject* second = core.Spawn("second", {{"@SoundListenerComponent", offset}}, {640.0f, 0.0f});
  EXPECT_EQ(log.Count("there can only be once sound listener at a time"), 2u);
  EXPECT_EQ(SoundListenerComponent::LiveCount(), 2);

  sound->ClearCalls();
  core.Frame();
  const std::string atFirst =
      "SetListenerPosition(position (0, 0, 0), front (0, 0, 1), top (0, 1, 0), 0)";
  const std::string atSecond =
      "SetListenerPosition(position (10, 0, 0), front (0, 0, 1), top (0, 1, 0), 0)";
  const std::vector<std::string> placed = sound->CallTexts("SetListenerPosition");
  // Which listener is updated first is left open, so the order is not compared here; the check
  // after it reads the order from the calls instead.
  EXPECT_THAT(placed, UnorderedElementsAre(atFirst, atSecond));
  // The one placed last is heard from.
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(sound->ListenerPosition(0)->position.x, placed[1] == atSecond ? 10.0f : 0.0f);

  core.Remove(second);
  core.Frames(2);  // the second is updated once more in the frame it goes
  EXPECT_EQ(SoundListenerComponent::LiveCount(), 1);
  EXPECT_EQ(sound->ListenerPosition(0)->position, (soundengine::Vector3{0.0f, 0.0f, 0.0f}));
  core.Remove(first);
  core.Frame();
  EXPECT_EQ(SoundListenerComponent::LiveCount(), 0);
}

}  // namespace
}  // namespace vantorq
