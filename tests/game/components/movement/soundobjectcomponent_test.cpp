/*
 * Spawns one object with a sound component, posts switch, parameter and play events to it, and
 * reads from the recording backend which calls got through and what state they left.
 */
#include "game/components/misc/soundobjectcomponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/components/misc/soundevents.h"
#include "movementtest.h"

namespace vantorq {
namespace {

// Uppercase digits without prefix or leading zeros, to be searched for in a recorded call's text;
// 16 chars hold the 8 digits of a 32-bit id and the terminator.
std::string Hex(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof(text), "%X", id);
  return text;
}

// Switches and parameters reach the engine only when they change; a sound
// game object exists exactly as long as its component.
TEST(SoundObjectComponent, PassesOnChangesOnlyAndUnregistersAtTheEnd) {
  test::RecordedSound sound;
  test::TestCore core;
  GameObject* object = core.Spawn("speaker", {{"@SoundObjectComponent", {}}}, {128.0f, 64.0f});
  auto* component = object->GetComponent<SoundObjectComponent>();
  ASSERT_NE(component, nullptr);
  // Kept in a local because the last check needs the id after the object is removed.
  const std::uint64_t id = component->GetSoundObjectId();
  soundengine::RecordingBackend& backend = sound.Backend();
  EXPECT_TRUE(backend.IsRegistered(id));
  ASSERT_TRUE(backend.Position(id).has_value());
  // Pixels over 64: 128 gives 2, 64 gives 1.
  EXPECT_EQ(backend.Position(id)->position, (soundengine::Vector3{2.0f, 1.0f, 0.0f}));

  // Drops the calls recorded during the spawn, so the counts below cover only these events.
  backend.ClearCalls();
  object->PostEvent(WWiseSetSwitch(0x10u, 0x20u));
  object->PostEvent(WWiseSetSwitch(0x10u, 0x20u));  // unchanged
  object->PostEvent(WWiseSetSwitch(0x10u, 0u));     // no state: ignored
  object->PostEvent(WWiseSetSwitch(0x10u, 0x21u));
  object->PostEvent(WWiseSetRTPC(0x30u, 0.0f));  // a new parameter reads as 0
  object->PostEvent(WWiseSetRTPC(0x30u, 0.5f));
  object->PostEvent(WWiseSetRTPC(0x30u, 0.5f));
  // Of four posts, only 0x20 and then 0x21 pass.
  EXPECT_EQ(backend.CallTexts("SetSwitch").size(), 2u);
  EXPECT_EQ(backend.Switch(0x10u, id), 0x21u);
  EXPECT_EQ(backend.CallTexts("SetRTPCValue").size(), 1u);
  EXPECT_EQ(backend.RTPCValue(0x30u, id), 0.5f);
  object->PostEvent(WWisePlayEvent(0x80218C2Bu));
  const std::vector<std::string> posts = backend.CallTexts("PostEvent");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].find(Hex(0x80218C2Bu)), std::string::npos) << posts[0];

  core.Remove(object);
  core.Frame();
  EXPECT_FALSE(backend.IsRegistered(id));
}

}  // namespace
}  // namespace vantorq
