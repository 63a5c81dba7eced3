/*
 * Sends sound events to the handler and checks which calls reach a recording sound engine. The
 * fixture spawns the handler on a test core, keeps its component to ask for its sound id, and
 * clears the recorded calls so that a test starts from an empty list. Events travel either over
 * the global queue, which has to be dispatched, or straight to the handler's object. Since the
 * last value of a state group is remembered, the order of the posts within a test decides which
 * calls are made.
 */
#include "game/components/system/globalsoundhandlercomponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "eventsystem/eventqueue.h"
#include "game/components/misc/soundobjectcomponent.h"
#include "sound/wwisesound.h"
#include "soundtestsupport.h"
#include "testcore.h"

namespace vantorq {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class GlobalSoundHandlerTest : public ::testing::Test {
 protected:
  GlobalSoundHandlerTest() {
    handlerObject = core.Spawn("<global_sound_handler>", {{"@GlobalSoundHandlerComponent", {}}});
    handler = handlerObject->GetComponent<GlobalSoundHandlerComponent>();
    sound->ClearCalls();
  }

  // Queued on the global queue, as game code sends them, and dispatched.
  template <typename E>
  void Global(const E& event) {
    // Queuing alone delivers nothing. Dispatching before the return lets a test check the recorded
    // calls on its next line.
    eventsystem::QueueGlobalEvent(event);
    core.DispatchGlobalEvents();
  }

  // Declared before the core, so it is built first and destroyed last and the core lives within
  // the recorder's lifetime.
  test::RecordedSound sound;
  test::TestCore core;
  GameObject* handlerObject = nullptr;
  GlobalSoundHandlerComponent* handler = nullptr;
};

// Its game object is registered under an id of the one counter that sound
// objects draw from too.
TEST_F(GlobalSoundHandlerTest, RegistersAnIdOfTheSharedCounter) {
  // Copied up front, because the last check comes after the handler's object has been removed.
  const std::uint64_t id = handler->GetSoundObjectId();
  EXPECT_TRUE(sound->IsRegistered(id));
  GameObject* speaker =
      core.Spawn("speaker", {{"@SoundObjectComponent", test::fixtures::SoundObject()}});
  // Nothing may draw an id in between: if the handler got 5, the speaker must get 6 and the direct
  // call 7.
  EXPECT_EQ(speaker->GetComponent<SoundObjectComponent>()->GetSoundObjectId(), id + 1);
  EXPECT_EQ(SoundObjectComponent::NextGameObjectId(), id + 2);
  core.Remove(handlerObject);
  core.Frame();
  EXPECT_FALSE(sound->IsRegistered(id));
}

using Post = std::variant<WWisePlayEvent, WWisePlayTrigger, WWiseSetState, WWiseSetSwitch,
                          WWiseSetRTPC, WWiseStopEvent>;
struct HandlerCase {
  const char* name;
  std::vector<Post> posts;
  std::vector<std::string> calls;  // "OBJ" for the handler's sound id
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const HandlerCase& c, std::ostream* out) { *out << c.name; }

// Each case goes through the global queue and through the handler's own
// object, with the same result.
class GlobalSoundHandlerCaseTest
    : public GlobalSoundHandlerTest,
      public ::testing::WithParamInterface<std::tuple<HandlerCase, bool>> {};

TEST_P(GlobalSoundHandlerCaseTest, CarriesOutWhatIsSent) {
  const auto& [c, global] = GetParam();
  for (const Post& post : c.posts) {
    // The visit passes on the concrete event type, not the variant. The init-capture makes a plain
    // variable, as a C++17 lambda cannot capture a structured binding by name.
    std::visit([&, global = global](
                   const auto& event) { global ? Global(event) : handlerObject->PostEvent(event); },
               post);
  }
  // Only the calls named here are compared, but their number and order must match exactly.
  EXPECT_THAT(sound.CallTexts({"PostEvent", "PostTrigger", "SetState", "SetSwitch", "SetRTPCValue",
                               "StopAll", "StopPlayingID"}),
              ElementsAreArray(test::WithObject(c.calls, handler->GetSoundObjectId())));
}

// Five cases times two routes give ten tests, each on a fresh fixture, so group 0x40 carries
// nothing from one case to another. An id of 0 sends nothing for events, triggers and parameters,
// while a stop with 0 stops the handler's whole object. Equal parameter values are sent again,
// equal states are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalSoundHandlerCaseTest,
    ::testing::Combine(
        ::testing::Values(
            HandlerCase{"EventOnItsObject",
                        {WWisePlayEvent(0x10), WWisePlayEvent(0)},
                        {"PostEvent(0x00000010, OBJ)"}},
            HandlerCase{"TriggerAndParameterAreGlobal",
                        {WWisePlayTrigger(0x20), WWisePlayTrigger(0), WWiseSetRTPC(0x30, 0.0f),
                         WWiseSetRTPC(0x30, 0.0f), WWiseSetRTPC(0, 1.0f)},
                        {"PostTrigger(0x00000020, global)",
                         "SetRTPCValue(0x00000030, 0, global, 0, 4, false)",
                         "SetRTPCValue(0x00000030, 0, global, 0, 4, false)"}},
            HandlerCase{"StateOnceUntilItChanges",
                        {WWiseSetState(0x40, 0x41), WWiseSetState(0x40, 0x41),
                         WWiseSetState(0x40, 0x42), WWiseSetState(0x40, 0)},
                        {"SetState(0x00000040, 0x00000041)", "SetState(0x00000040, 0x00000042)"}},
            // One table for both: the state of the switch's value is known.
            HandlerCase{"SwitchAndStateShareTheirGroup",
                        {WWiseSetSwitch(0x40, 0x41), WWiseSetState(0x40, 0x41)},
                        {"SetSwitch(0x00000040, 0x00000041, OBJ)"}},
            HandlerCase{"StopOneOrAllOfItsObject",
                        {WWiseStopEvent(7), WWiseStopEvent(0)},
                        {"StopPlayingID(7)", "StopAll(OBJ)"}}),
        ::testing::Bool()),
    [](const auto& info) {
      // The suffix keeps the names of the two routes apart, as test names within a suite must be
      // unique.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "Global" : "OwnObject");
    });

TEST_F(GlobalSoundHandlerTest, WithEventsOffAStateIsOnlyRecorded) {
  core.GetSound().SetEventsEnabled(false);
  Global(WWiseSetState(0x40, 0x41));
  Global(WWisePlayEvent(0x10));
  Global(WWisePlayTrigger(0x20));
  Global(WWiseSetRTPC(0x30, 1.0f));
  EXPECT_THAT(sound->CallTexts(), IsEmpty());
  core.GetSound().SetEventsEnabled(true);
  // 0x41 was recorded while events were off, so it counts as unchanged and is not made up for now.
  // Only the different value 0x42 below leads to a call.
  Global(WWiseSetState(0x40, 0x41));
  EXPECT_THAT(sound->CallTexts(), IsEmpty());
  Global(WWiseSetState(0x40, 0x42));
  EXPECT_THAT(sound->CallTexts(), ElementsAre("SetState(0x00000040, 0x00000042)"));
}

}  // namespace
}  // namespace vantorq
