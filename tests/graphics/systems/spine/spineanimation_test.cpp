/*
 * Tests the layer that ties the skeletal engine to the renderer: loading a skeleton with textures
 * looked up by id, starting or queueing animations by name, and reading bone transforms back. The
 * load data is shared input, and an instance built on it holds the skeleton, the state, the bounds
 * and the callbacks. The fixture registers the page's texture before it loads, since the lookup
 * happens during loading. Callers still drive each frame themselves with Update, Apply and
 * UpdateWorldTransform before they read a bone.
 */
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "graphics/systems/spine/spineanimation.h"
#include "graphics/util/texturelookup.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

std::string DataDir() { return (test::SourceDir() / "tests/graphics/systems/spine/data").string(); }

// Distinct addresses standing for textures under their ids.
class FakeTextures : public TextureLookup {
 public:
  // Hands out the address of the map's int as a texture pointer, which may be compared but must
  // never be dereferenced. A std::map keeps its nodes in place, so the address stays the same when
  // more ids are added. An unknown id has to throw before the iterator is used.
  const glow::Texture* GetTexture(const std::string& id) const override {
    auto it = ids.find(id);
    if (it == ids.end()) ThrowInvalidResourceId(id);
    return reinterpret_cast<const glow::Texture*>(&it->second);
  }
  std::map<std::string, int> ids;
};

class SpineAnimationTest : public ::testing::Test {
 protected:
  SpineAnimationTest() {
    // The id is the page's path, the atlas folder plus the page name, and it has to be known
    // before the load below asks for it.
    textures.ids[DataDir() + "/twobones.png"] = 0;
    loadData =
        LoadSpineAnimation(DataDir() + "/twobones.json", DataDir() + "/twobones.atlas", textures);
    instance = std::make_unique<SpineAnimationInstanceData>(*loadData);
    // Records each question as "from>to". Its answer of 0.75 differs from the mixes the tests pass
    // in, so a result shows where it came from.
    instance->mixDurationCallback = [this](const char* from, const char* to) {
      asked.push_back(std::string(from) + ">" + to);
      return 0.75f;
    };
  }

  // Always plays on track 0 and loops. The default mix of -1 asks the callback, a time scale of 1
  // leaves the entry's own, and the delay counts only together with queue.
  spine::TrackEntry* Set(const std::string& name, float mix = -1, float timeScale = 1,
                         bool queue = false, float delay = 0) {
    return instance->SetAnimationOnTrack(name, 0, true, delay, queue, mix, timeScale);
  }

  FakeTextures textures;
  // Declared before the instance, which is built on it, so that it is destroyed after it.
  std::unique_ptr<SpineAnimationLoadData> loadData;
  std::unique_ptr<SpineAnimationInstanceData> instance;
  std::vector<std::string> asked;
};

TEST_F(SpineAnimationTest, PagesTakeTheirTexturesFromTheTextureList) {
  const spine::AtlasPage& page = *loadData->atlas->Pages()[0];
  EXPECT_EQ(page.rendererObject, textures.GetTexture(DataDir() + "/twobones.png"));
  EXPECT_EQ(page.width, 32);
  FakeTextures empty;
  // Loading with no textures registered must fail with the lookup's own message, which names the
  // full path of the page.
  EXPECT_EQ(
      [&] {
        try {
          LoadSpineAnimation(DataDir() + "/twobones.json", DataDir() + "/twobones.atlas", empty);
        } catch (const RuntimeError& e) {
          return e.GetMessage();
        }
        return std::string();
      }(),
      "requesting invalid ressource [id: '" + DataDir() + "/twobones.png']");
}

TEST_F(SpineAnimationTest, TheInstanceStartsInTheSetupPoseWithBounds) {
  // The arm sits at (10, 0) turned by 90 degrees, and the hand lies 20 along it, so its world y is
  // 20. No frame has run yet: the constructor has already computed world transforms and bounds.
  EXPECT_FLOAT_EQ(instance->FindBone("hand")->worldY, 20.0f);
  EXPECT_EQ(instance->bounds->maxY, 30.0f);
  EXPECT_EQ(instance->state->rendererObject, instance.get());
}

TEST_F(SpineAnimationTest, AnUnknownAnimationWarnsAndLeavesTheTrack) {
  Set("swing");
  // Captures from here on, so the single warning counted below can only come from the failed call.
  test::LogCapture log;
  EXPECT_EQ(Set("swingg"), nullptr);
  EXPECT_TRUE(log.Contains("unknown animation 'swingg'"));
  EXPECT_EQ(log.AtLevel(logging::kWarn).size(), 1u);
  EXPECT_EQ(instance->state->GetCurrent(0)->animation->name, "swing");
}

TEST_F(SpineAnimationTest, MixDurations) {
  // The pair names the track's current entry after the call: after a set,
  // the requested animation twice, also on an empty track.
  EXPECT_FLOAT_EQ(Set("swing")->mixDuration, 0.75f);
  // Lets the entry play for a moment; one that never advanced would be dropped instead of faded
  // from when the next one is set.
  instance->state->Update(0.1f);
  EXPECT_FLOAT_EQ(Set("grow")->mixDuration, 0.75f);
  instance->state->Update(0.1f);
  // A given mix is used as it is and the callback is not asked, so no "shift>shift" turns up in
  // the list below.
  EXPECT_FLOAT_EQ(Set("shift", 0.25f)->mixDuration, 0.25f);
  instance->state->Update(0.1f);
  // Queued behind a playing entry: the first name is the playing one's.
  EXPECT_FLOAT_EQ(Set("swing", -1, 1, true)->mixDuration, 0.75f);
  Set("grow");
  EXPECT_FLOAT_EQ(Set("swing")->mixDuration, 0.75f);
  EXPECT_EQ(asked, (std::vector<std::string>{"swing>swing", "grow>grow", "shift>swing", "grow>grow",
                                             "swing>swing"}));
  // NaN does not equal -1, so it counts as a given mix and is stored unchanged.
  EXPECT_TRUE(std::isnan(Set("grow", NAN)->mixDuration));
}

// Without a mix-duration callback a mix of -1 calls the empty callback,
// which throws; the animation is on the track by then. A given mix never asks
// the callback.
TEST_F(SpineAnimationTest, MixOfMinusOneWithoutCallbackThrowsBadFunctionCall) {
  instance->mixDurationCallback = nullptr;
  EXPECT_THROW(Set("swing"), std::bad_function_call);
  EXPECT_EQ(instance->state->GetCurrent(0)->animation->name, "swing");
  instance->state->Update(0.1f);
  // Queueing asks the callback as well, so it throws in the same way as setting does.
  EXPECT_THROW(Set("grow", -1, 1, true), std::bad_function_call);
  spine::TrackEntry* entry = nullptr;
  EXPECT_NO_THROW(entry = Set("shift", 0.25f));
  ASSERT_NE(entry, nullptr);
  EXPECT_FLOAT_EQ(entry->mixDuration, 0.25f);
}

TEST_F(SpineAnimationTest, TimeScaleOneLeavesTheEntryAlone) {
  // A listener that slows every entry as it starts; a time scale of one must
  // keep what the listener chose, any other replaces it.
  instance->SetEventCallback(
      [](spine::AnimationState*, spine::EventType type, spine::TrackEntry* entry, spine::Event*) {
        if (type == spine::EventType::kStart) entry->timeScale = 0.5f;
      });
  EXPECT_FLOAT_EQ(Set("swing", -1, 1)->timeScale, 0.5f);
  // The start event is delivered inside the call, before the time scale is written. The listener's
  // 0.5 is therefore already there, and is kept for a scale of 1 but overwritten by 2.
  EXPECT_FLOAT_EQ(Set("grow", -1, 2)->timeScale, 2.0f);
}

TEST_F(SpineAnimationTest, QueueHonoursTheDelayAndSetIgnoresIt) {
  // Without queue the entry starts at once, and the 0.5 passed here must not reach it.
  spine::TrackEntry* set = Set("swing", -1, 1, false, 0.5f);
  EXPECT_FLOAT_EQ(set->delay, 0.0f);
  spine::TrackEntry* queued = Set("grow", -1, 1, true, 0.5f);
  // At 0.45 s the queued entry is not yet due; the next 0.1 takes the time past its delay of 0.5.
  instance->state->Update(0.45f);
  EXPECT_EQ(instance->state->GetCurrent(0), set);
  instance->state->Update(0.1f);
  EXPECT_EQ(instance->state->GetCurrent(0), queued);
}

TEST_F(SpineAnimationTest, NamesMatchExactly) {
  EXPECT_TRUE(instance->HasAnimation("swing"));
  EXPECT_FALSE(instance->HasAnimation("swin"));
  EXPECT_FALSE(instance->HasAnimation("swingx"));
  EXPECT_NE(instance->FindBone("arm"), nullptr);
  EXPECT_EQ(instance->FindBone("arm "), nullptr);
  EXPECT_EQ(instance->FindBone("ar"), nullptr);
}

TEST_F(SpineAnimationTest, BoneTransformsFromTheWorldMatrix) {
  spine::Skeleton& skeleton = *instance->skeleton;
  // Local values changed by hand show up in the bone transform only after the UpdateWorldTransform
  // below.
  skeleton.FindBone("hand")->scaleY = -1.0f;  // mirrored against the skeleton
  skeleton.FindBone("hand")->rotation = 30.0f;
  skeleton.UpdateWorldTransform();
  struct Row {
    const char* bone;
    bool flip;
    SpineAnimationBoneTransform expected;
  };
  const float pi = 3.1415927f;
  // The hand's own 30 degrees add to the arm's 90, giving 120 degrees or two thirds of pi. The
  // flip argument adds another half turn for the mirrored hand but leaves the arm, which is not
  // mirrored, as it is.
  for (const Row& row : {
           Row{"root", false, {0, 0, 0, 1, 1}},
           Row{"arm", false, {10, 0, pi / 2, 1, 1}},
           Row{"hand", false, {10, 20, pi * 2 / 3, 1, -1}},
           Row{"hand", true, {10, 20, pi * 2 / 3 + pi, 1, -1}},
           Row{"arm", true, {10, 0, pi / 2, 1, 1}},
       }) {
    const SpineAnimationBoneTransform t = instance->GetBoneTransform(row.bone, row.flip);
    EXPECT_NEAR(t.x, row.expected.x, 1e-4f) << row.bone;
    EXPECT_NEAR(t.y, row.expected.y, 1e-4f) << row.bone;
    EXPECT_NEAR(t.rotation, row.expected.rotation, 1e-5f) << row.bone << row.flip;
    EXPECT_NEAR(t.scaleX, row.expected.scaleX, 1e-5f) << row.bone;
    EXPECT_NEAR(t.scaleY, row.expected.scaleY, 1e-5f) << row.bone;
  }
  test::LogCapture log;
  // An unknown bone gives a transform of zeros, scale included, and a logged message rather than
  // an exception.
  const SpineAnimationBoneTransform none = instance->GetBoneTransform("tail", true);
  EXPECT_EQ(none.x + none.y + none.rotation + none.scaleX + none.scaleY, 0.0f);
  EXPECT_TRUE(log.Contains("invalid bone name for transform update [bone: 'tail']"));
}

TEST_F(SpineAnimationTest, StateEventsReachTheEventCallback) {
  Set("swing");  // nobody listens yet: nothing happens
  std::vector<std::string> heard;
  instance->SetEventCallback([&](spine::AnimationState* state, spine::EventType type,
                                 spine::TrackEntry* entry, spine::Event* event) {
    // The callback gets the instance's own state, so a listener can act on the track it hears
    // from.
    EXPECT_EQ(state, instance->state.get());
    heard.push_back(std::to_string(static_cast<int>(type)) + entry->animation->name +
                    (event ? " " + event->stringValue : ""));
  });
  instance->state->Update(0.3f);
  // The start of swing came before the callback was set and is not delivered later; the first
  // thing heard is the keyed event, type 5.
  EXPECT_EQ(heard, (std::vector<std::string>{"5swing left"}));
}

// The demo robot, as scripts/make_skeleton_assets.py writes it.
TEST(SpineRobotTest, WalkingMovesTheLimbsAndSoundsFootsteps) {
  const std::string folder = (test::SourceDir() / "assets/animations/robot").string();
  FakeTextures textures;
  textures.ids[folder + "/robot.png"] = 0;
  auto data = LoadSpineAnimation(folder + "/robot.anim", folder + "/robot.atlas", textures);
  SpineAnimationInstanceData robot(*data);
  std::vector<std::string> steps;
  robot.SetEventCallback(
      [&](spine::AnimationState*, spine::EventType type, spine::TrackEntry*, spine::Event* event) {
        // Entry events such as start and complete arrive with a null event, so the type is checked
        // before the string is read.
        if (type == spine::EventType::kEvent) steps.push_back(event->stringValue);
      });
  ASSERT_TRUE(robot.HasAnimation("idle"));
  ASSERT_NE(robot.SetAnimationOnTrack("walk", 0, true, 0, false, 0.2f, 1), nullptr);
  std::vector<float> footX;
  // Ten frames of 0.1 s make one second of walking, enough for the foot to pass both extremes and
  // for three footsteps.
  for (int frame = 0; frame < 10; ++frame) {
    robot.state->Update(0.1f);
    robot.state->Apply(*robot.skeleton);
    robot.skeleton->UpdateWorldTransform();
    // Read after the world transforms are updated; earlier it would still give the previous
    // frame's position.
    footX.push_back(robot.GetBoneTransform("foot_front", false).x);
  }
  // The front foot swings forward, then behind the hip, then back.
  EXPECT_GT(*std::max_element(footX.begin(), footX.end()), 5.0f);
  EXPECT_LT(*std::min_element(footX.begin(), footX.end()), -5.0f);
  EXPECT_EQ(steps, (std::vector<std::string>{"front", "back", "front"}));
}

}  // namespace
}  // namespace vantorq::rendering
