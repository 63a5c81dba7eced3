/*
 * These tests spawn a GlobalSoundEventComponent from text settings and check which sound events it
 * puts on the global queue, and in what order. A recorder connected to that queue turns each
 * dispatched event into a line of text, which the tests compare with lines built from the same
 * names. Events wait in the queue until DispatchGlobalEvents runs, so a recorder or handler has to
 * exist before that call to receive them. One test replaces the recorder with a
 * GlobalSoundHandlerComponent and follows the events on to the sound engine calls.
 */
#include "game/components/misc/globalsoundeventcomponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "eventsystem/eventqueue.h"
#include "game/components/system/globalsoundhandlercomponent.h"
#include "game/events/soundevents.h"
#include "logcapture.h"
#include "sound/engine/soundengine.h"
#include "soundtestsupport.h"
#include "testcore.h"

namespace vantorq {
namespace globalsoundeventcomponent_test {

using soundengine::GetIDFromString;
using soundengine::HexId;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What reaches the global queue, in the order it is dispatched.
class GlobalSoundRecorder {
 public:
  // Each event type has its own handler, but they all append to the one vector, so posts also
  // keeps the order between different types. The connections hold this pointer, so a copied or
  // moved recorder would not receive events itself.
  GlobalSoundRecorder() {
    using Q = eventsystem::GlobalEventQueue;
    connections_.push_back(Q::Connect(this, &GlobalSoundRecorder::Play));
    connections_.push_back(Q::Connect(this, &GlobalSoundRecorder::Trigger));
    connections_.push_back(Q::Connect(this, &GlobalSoundRecorder::Switch));
    connections_.push_back(Q::Connect(this, &GlobalSoundRecorder::State));
    connections_.push_back(Q::Connect(this, &GlobalSoundRecorder::Rtpc));
  }
  std::vector<std::string> posts;

 private:
  void Play(const WWisePlayEvent& e) { posts.push_back("event " + HexId(e.eventId)); }
  void Trigger(const WWisePlayTrigger& e) { posts.push_back("trigger " + HexId(e.triggerId)); }
  void Switch(const WWiseSetSwitch& e) {
    posts.push_back("switch " + HexId(e.switchGroupId) + " " + HexId(e.switchStateId));
  }
  void State(const WWiseSetState& e) {
    posts.push_back("state " + HexId(e.stateGroupId) + " " + HexId(e.stateId));
  }
  // std::to_string writes six decimals for a floating value, so a setting of 2 is recorded as
  // "2.000000".
  void Rtpc(const WWiseSetRTPC& e) {
    posts.push_back("rtpc " + HexId(e.rtpcId) + " " + std::to_string(e.value));
  }
  // Declared after posts and therefore destroyed before it, so the connections go while the vector
  // they feed still exists.
  std::vector<eventsystem::ScopedConnection> connections_;
};

// Gives the same text the recorder writes for an id, so expectations can be spelled with names.
std::string H(const char* name) { return HexId(GetIDFromString(name)); }

PropertyMap Properties(const std::string& event, const std::string& trigger,
                       const std::string& switches, const std::string& states,
                       const std::string& rtpcs) {
  return {{"callEvent", event},
          {"callTrigger", trigger},
          {"setSwitches", switches},
          {"setStates", states},
          {"setRtpcs", rtpcs}};
}

class GlobalSoundEventTest : public ::testing::Test {
 protected:
  // Dispatches whatever is already queued once the core is up, before a test connects its
  // recorder, so that posts holds only what the test itself causes.
  GlobalSoundEventTest() { core.DispatchGlobalEvents(); }

  // Built before core and destroyed after it, because members follow their declaration order.
  test::RecordedSound sound;
  test::TestCore core;
};

TEST_F(GlobalSoundEventTest, PostsOnceInOrderEachMapByKey) {
  GlobalSoundRecorder recorder;
  core.Spawn("music", {{"@GlobalSoundEventComponent",
                        Properties("Play_Music", "Bar_Start", "{{zone, cave}, {weather, rain}}",
                                   "{{music, boss}, {ambience, quiet}}",
                                   "{{volume, 0.5}, {intensity, 2}}")}});
  EXPECT_THAT(recorder.posts, IsEmpty()) << "they wait for the global dispatch";
  core.DispatchGlobalEvents();
  // The kinds come in a fixed order: event, trigger, switches, states, parameters. Within a map
  // the order is by key and not as written: zone is listed first in the setting, yet weather is
  // posted before it.
  EXPECT_THAT(recorder.posts, ElementsAre("event " + H("Play_Music"), "trigger " + H("Bar_Start"),
                                          "switch " + H("weather") + " " + H("rain"),
                                          "switch " + H("zone") + " " + H("cave"),
                                          "state " + H("ambience") + " " + H("quiet"),
                                          "state " + H("music") + " " + H("boss"),
                                          "rtpc " + H("intensity") + " 2.000000",
                                          "rtpc " + H("volume") + " 0.500000"));
  // Further frames followed by another dispatch would reveal a component that posts again on
  // update. The count stays at 1 + 1 + 2 + 2 + 2 = 8.
  core.Frames(3);
  core.DispatchGlobalEvents();
  EXPECT_EQ(recorder.posts.size(), 8u) << "nothing more after its creation";
}

TEST_F(GlobalSoundEventTest, EmptySettingsPostNothing) {
  GlobalSoundRecorder recorder;
  core.Spawn("quiet", {{"@GlobalSoundEventComponent", Properties("", "", "{}", "{}", "{}")}});
  // Without this dispatch the list would be empty whatever the component had posted.
  core.DispatchGlobalEvents();
  EXPECT_THAT(recorder.posts, IsEmpty());
}

TEST_F(GlobalSoundEventTest, TheGlobalHandlerCarriesThemOut) {
  GameObject* handler =
      core.Spawn("<global_sound_handler>", {{"@GlobalSoundHandlerComponent", {}}});
  const std::string object =
      std::to_string(handler->GetComponent<GlobalSoundHandlerComponent>()->GetSoundObjectId());
  // Drops the calls made while the handler was spawned, leaving only those caused by the events
  // below.
  sound->ClearCalls();
  core.Spawn("music", {{"@GlobalSoundEventComponent",
                        Properties("", "", "{{zone, cave}}", "{{music, boss}}", "{{volume, 1}}")}});
  core.DispatchGlobalEvents();
  // The switch is set on the handler's own sound object, while the state call names no object and
  // the parameter call is marked global.
  EXPECT_THAT(sound.CallTexts({"SetSwitch", "SetState", "SetRTPCValue"}),
              ElementsAre("SetSwitch(" + H("zone") + ", " + H("cave") + ", " + object + ")",
                          "SetState(" + H("music") + ", " + H("boss") + ")",
                          "SetRTPCValue(" + H("volume") + ", 1, global, 0, 4, false)"));
}

TEST_F(GlobalSoundEventTest, AParameterThatIsNoNumberKeepsTheObjectFromBeingMade) {
  test::LogCapture log;
  GlobalSoundRecorder recorder;
  EXPECT_THROW(
      core.Spawn("broken", {{"@GlobalSoundEventComponent",
                             Properties("Play_Music", "", "{}", "{}", "{{volume, loud}}")}}),
      RuntimeError);
  // Play_Music is a valid setting, so had it been queued before the bad parameter was read, this
  // dispatch would deliver it to the recorder.
  core.DispatchGlobalEvents();
  EXPECT_THAT(recorder.posts, IsEmpty()) << "nothing is posted before every setting is read";
  EXPECT_TRUE(log.Contains("setRtpcs"));
}

}  // namespace globalsoundeventcomponent_test
}  // namespace vantorq
