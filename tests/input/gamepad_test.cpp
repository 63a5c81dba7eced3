/*
 * Checks the path from raw pad state to button events in three separate pieces: turning axis
 * movement into virtual button presses, turning polled readings into events for what changed, and
 * reordering the platform's buttons and axes into the game's layout. The first two compare each
 * value with the one they remember from before, so the order of sweeps and polls within a test is
 * part of what it expects. A recording queue and scripted joysticks stand at the ends, so no real
 * pad is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <vector>

#include "input/mapping/virtualgamepadbuttonmapping.h"
#include "window/gamepadpoller.h"

namespace vantorq {
namespace gamepad_test {

// Keeps a copy of each posted event in order, so a test can still read it after the caller's event
// is gone.
struct RecordingQueue : SystemEventQueueInterface {
  void PostSystemEvent(SystemEvent& event) override { posted.push_back(event); }
  void ReloadTransformers() override {}
  std::vector<SystemEvent> posted;
};

SystemEvent Axis(int axis, float value, int joystick = 0) {
  SystemEvent e(SystemEventType::JoystickAxis);
  e.axisJoystickId = static_cast<std::uint8_t>(joystick);
  e.joystickAxis = axis;
  e.joystickAxisValue = value;
  return e;
}

// (button, action) of the virtual button events an axis sweep gives.
std::vector<std::pair<int, int>> Sweep(VirtualGamePadButtonMapping& mapping, RecordingQueue& queue,
                                       int axis, std::vector<float> values) {
  // Only the recorded events are cleared. The mapping keeps its last value for the axis, so a
  // second sweep of the same axis starts from where the first one ended.
  queue.posted.clear();
  for (float v : values) {
    SystemEvent event = Axis(axis, v);
    mapping.Transform(event);
  }
  std::vector<std::pair<int, int>> result;
  for (const auto& e : queue.posted) {
    EXPECT_TRUE(e.Is(SystemEventType::JoystickButton));
    result.emplace_back(e.joystickButton, e.joystickButtonAction);
  }
  return result;
}

using Presses = std::vector<std::pair<int, int>>;

TEST(VirtualGamePadButtons, StickDirectionsPressAtTheirThresholds) {
  RecordingQueue queue;
  VirtualGamePadButtonMapping mapping(&queue);
  // Left: a tenth of the way is enough.
  EXPECT_EQ(Sweep(mapping, queue, 0, {-0.05f, -0.1f, -0.5f, -1.0f, -0.5f, -0.09f}),
            (Presses{{100, 1}, {100, 0}}));
  EXPECT_EQ(Sweep(mapping, queue, 0, {0.1f, 0.0f}), (Presses{{101, 1}, {101, 0}}));
  // Down needs nearly a full push.
  EXPECT_EQ(Sweep(mapping, queue, 1, {-0.5f, -0.89f, -0.9f, -0.5f}), (Presses{{103, 1}, {103, 0}}));
  EXPECT_EQ(Sweep(mapping, queue, 1, {0.5f, 0.0f}), (Presses{{102, 1}, {102, 0}}));
  // One jump across the centre changes both directions of the stick: from -0.95 to 0.2 the old
  // direction 107 is released before 106 is pressed.
  EXPECT_EQ(Sweep(mapping, queue, 3, {-0.95f, 0.2f}), (Presses{{107, 1}, {107, 0}, {106, 1}}));
  EXPECT_EQ(Sweep(mapping, queue, 2, {-0.2f, 0.2f}), (Presses{{104, 1}, {104, 0}, {105, 1}}));
}

TEST(VirtualGamePadButtons, TriggersRestAtMinusOneAndValuesAreClamped) {
  RecordingQueue queue;
  VirtualGamePadButtonMapping mapping(&queue);
  // The remembered value starts at 0, which for a trigger resting at -1 already counts as pressed.
  // The first report of the rest position therefore posts a release that had no press before it.
  EXPECT_EQ(Sweep(mapping, queue, 5, {-1.0f}), (Presses{{109, 0}}));  // from 0 (pressed) to rest
  EXPECT_EQ(Sweep(mapping, queue, 5, {-0.9f, 1.0f, -1.0f}), (Presses{{109, 1}, {109, 0}}));
  EXPECT_EQ(Sweep(mapping, queue, 4, {-1.0f, -0.9f}), (Presses{{108, 0}, {108, 1}}));
  // -1.5 counts as -1.
  EXPECT_EQ(Sweep(mapping, queue, 0, {-1.5f}), (Presses{{100, 1}}));
  // The clamped value is what gets remembered, not the -1.5 that came in.
  EXPECT_FLOAT_EQ(mapping.GetRanges()[0].lastValue, -1.0f);
  EXPECT_TRUE(Sweep(mapping, queue, 7, {1.0f}).empty());  // no range on axis 7
}

// Pad 0 moves the axis from 0 to -1 and presses. Pad 1 reports the same -1, which is no change,
// and its return to 0 then posts the release. Press and release thus carry different joystick ids,
// 0 and 1.
TEST(VirtualGamePadButtons, PadsShareOneLastValueAndKeepTheirJoystickId) {
  RecordingQueue queue;
  VirtualGamePadButtonMapping mapping(&queue);
  SystemEvent a = Axis(0, -1.0f, 0);
  mapping.Transform(a);
  SystemEvent b = Axis(0, -1.0f, 1);
  mapping.Transform(b);  // judged against pad 0's value: no change
  SystemEvent c = Axis(0, 0.0f, 1);
  mapping.Transform(c);
  ASSERT_EQ(queue.posted.size(), 2u);
  EXPECT_EQ(queue.posted[0].buttonJoystickId, 0);
  EXPECT_EQ(queue.posted[1].buttonJoystickId, 1);
  EXPECT_EQ(queue.posted[1].joystickButtonAction, 0);
}

// Hands out scripted readings per slot.
class ScriptedJoysticks : public JoystickSource {
 public:
  void Read(int joystick, JoystickReading& reading) override {
    auto it = slots.find(joystick);
    // Overwrites the whole reading, so nothing of an earlier slot is left in it. A slot without a
    // script reads as a default reading, which the poller reports as unplugged.
    reading = it == slots.end() ? JoystickReading{} : it->second;
  }
  std::map<int, JoystickReading> slots;
};

// The poller owns the joysticks; the raw pointer is taken before the move and is good only while
// the poller lives. The callback holds this rig's address, so a rig must stay where it was built.
struct PollerRig {
  PollerRig() {
    auto source = std::make_unique<ScriptedJoysticks>();
    joysticks = source.get();
    poller = std::make_unique<GamePadPoller>([this](SystemEvent& e) { events.push_back(e); },
                                             std::move(source));
  }
  std::vector<SystemEvent> Poll() {
    // Each poll starts with an empty list, so the result holds the events of that poll alone.
    events.clear();
    poller->Poll();
    return events;
  }
  ScriptedJoysticks* joysticks;
  std::unique_ptr<GamePadPoller> poller;
  std::vector<SystemEvent> events;
};

TEST(GamePadPoller, ReportsConnectionsAxesAndButtonsThatChanged) {
  PollerRig rig;
  EXPECT_TRUE(rig.Poll().empty());
  // Five events follow: the connection, axes 1, 4 and 5, and button 1. The values that are 0 post
  // nothing, as a new slot is compared with zeros; the triggers' rest at -1 does count as a
  // change.
  rig.joysticks->slots[2] = {"Pad", {0.0f, 0.5f, 0.0f, 0.0f, -1.0f, -1.0f}, {0, 1, 0}};
  auto events = rig.Poll();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_TRUE(events[0].Is(SystemEventType::JoystickConnection));
  EXPECT_EQ(events[0].joystickId, 2);
  EXPECT_TRUE(events[0].joystickConnected);
  EXPECT_EQ(events[0].joystickName, "Pad");
  EXPECT_TRUE(events[1].Is(SystemEventType::JoystickAxis));
  EXPECT_EQ(events[1].joystickAxis, 1);
  EXPECT_EQ(events[1].axisJoystickId, 2);
  EXPECT_FLOAT_EQ(events[1].joystickAxisValue, 0.5f);
  EXPECT_EQ(events[2].joystickAxis, 4);
  EXPECT_EQ(events[3].joystickAxis, 5);
  EXPECT_TRUE(events[4].Is(SystemEventType::JoystickButton));
  EXPECT_EQ(events[4].joystickButton, 1);
  EXPECT_EQ(events[4].joystickButtonAction, 1);
  EXPECT_EQ(events[4].buttonJoystickId, 2);

  EXPECT_TRUE(rig.Poll().empty());  // nothing changed

  // Unplugged: one event that still names the pad; the values stay.
  rig.joysticks->slots.erase(2);
  events = rig.Poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(events[0].joystickConnected);
  EXPECT_EQ(events[0].joystickName, "Pad");
  // The old axis values outlive the unplugging, which is why the next connection reports only
  // button 1 and none of the axes.
  EXPECT_EQ(rig.poller->GetSlots()[2].axisValues.size(), 6u);

  // Plugged in again with one button released: compared with the old values.
  rig.joysticks->slots[2] = {"Pad", {0.0f, 0.5f, 0.0f, 0.0f, -1.0f, -1.0f}, {0, 0, 0}};
  events = rig.Poll();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].Is(SystemEventType::JoystickConnection));
  EXPECT_EQ(events[1].joystickButtonAction, 0);
}

// Slots 0 to 14 are polled, so slot 15 adds no event. NaN is unequal even to itself: the first
// poll gives a connection and an axis event, and each later one repeats the axis event.
TEST(GamePadPoller, PollsFifteenSlotsAndCountsNotANumberAsAChange) {
  PollerRig rig;
  rig.joysticks->slots[14] = {"Last", {std::numeric_limits<float>::quiet_NaN()}, {}};
  rig.joysticks->slots[15] = {"Never", {1.0f}, {1}};
  EXPECT_EQ(rig.Poll().size(), 2u);
  EXPECT_EQ(rig.Poll().size(), 1u);  // NaN again
  EXPECT_TRUE(rig.events[0].Is(SystemEventType::JoystickAxis));
  EXPECT_EQ(rig.events[0].axisJoystickId, 14);
}

TEST(GamePadLayout, PlatformGamepadStateBecomesTheGameLayout) {
  // The platform's order: A B X Y LB RB Back Start Guide LThumb RThumb Up Right Down Left.
  const unsigned char buttons[15] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0};
  // Y axes point down on the platform.
  const float axes[6] = {0.25f, 0.5f, -0.25f, -0.75f, -1.0f, 1.0f};
  JoystickReading reading;
  // Buttons 0 to 7 keep their places and those after the guide button move down by one, which
  // makes 14 out of 15. Axes 1 and 3 change sign, 0.5 to -0.5 and -0.75 to 0.75, while the
  // triggers pass unchanged.
  MapGamepadToGameLayout(buttons, axes, reading);
  const std::vector<unsigned char> expectedButtons = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0};
  EXPECT_EQ(reading.buttons, expectedButtons);  // guide dropped, thumb to 8, d-pad right to 11
  EXPECT_EQ(reading.axes, (std::vector<float>{0.25f, -0.5f, -0.25f, 0.75f, -1.0f, 1.0f}));

  const unsigned char dpad[15] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1};
  // Reuses the filled reading: the buttons must be replaced, not appended. Platform 10, 11 and 14
  // (right thumb, up, left) land on 9, 10 and 13.
  MapGamepadToGameLayout(dpad, axes, reading);
  EXPECT_EQ(reading.buttons,
            (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1}));
}

}  // namespace gamepad_test
}  // namespace vantorq
