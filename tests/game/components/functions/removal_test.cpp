// Removal on conditions: in which update each condition ends its object,
// removed outright or through its shutdown, and that it acts once.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "game/components/functions/removeonconditioncomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/particleevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/safegameobjectptr.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "testcore.h"

namespace vantorq {
namespace {

PropertyMap Removal(std::initializer_list<std::pair<const std::string, std::string>> set) {
  PropertyMap properties = {{"animationEnd", "false"},  {"emitterEnd", "false"},
                            {"particlesEnd", "false"},  {"time", "0"},
                            {"distance", "0"},          {"frames", "0"},
                            {"contact", "false"},       {"forceRemove", "false"},
                            {"directShutdown", "false"}};
  for (const auto& [key, value] : set) properties[key] = value;
  return properties;
}

struct RemovalRow {
  const char* name;
  PropertyMap properties;
  // Done to the object before each frame (frame number from 1).
  std::function<void(GameObject*, int)> before;
  // The frame after which the object is gone; 0: still there after 12 frames.
  int goneAfter;
};

class Removals : public ::testing::TestWithParam<RemovalRow> {
 protected:
  test::TestCore core;
};

void Nothing(GameObject*, int) {}

// Moves the object by dx pixels.
std::function<void(GameObject*, int)> Step(std::vector<float> dx) {
  return [dx](GameObject* object, int frame) {
    if (frame > static_cast<int>(dx.size())) return;
    rendering::Transform* transform = object->GetTransform();
    transform->SetPosition(transform->GetPosition() + glm::vec2(dx[frame - 1], 0.0f));
  };
}

std::function<void(GameObject*, int)> Particle(int frame,
                                               rendering::MagicParticlesEmitterEvents code) {
  return [frame, code](GameObject* object, int now) {
    if (now == frame) object->PostEvent(ParticleEvent(code));
  };
}

TEST_P(Removals, EndTheObjectInTheUpdateItsConditionHolds) {
  const RemovalRow& row = GetParam();
  GameObject* object =
      core.Spawn("shot", {{"@RemoveOnConditionComponent", row.properties}}, {100.0f, 100.0f});
  SafeGameObjectPtr watch(object);
  int gone = 0;
  for (int frame = 1; frame <= 12 && gone == 0; ++frame) {
    row.before(object, frame);
    core.Frame(0.5f);
    if (!watch) gone = frame;
  }
  EXPECT_EQ(gone, row.goneAfter);
}

using Code = rendering::MagicParticlesEmitterEvents;

INSTANTIATE_TEST_SUITE_P(
    Conditions, Removals,
    ::testing::Values(
        RemovalRow{"DirectShutdownAtTheFirstUpdate",
                   Removal({{"directShutdown", "true"}, {"time", "100"}}), Nothing, 1},
        // Elapsed 2.0 >= 2.0 in the fourth update of 0.5 s.
        RemovalRow{"TimeOfTwoSecondsInTheFourthUpdate", Removal({{"time", "2"}}), Nothing, 4},
        RemovalRow{"ThreeFrames", Removal({{"frames", "3"}}), Nothing, 3},
        RemovalRow{"OneFrame", Removal({{"frames", "1"}}), Nothing, 1},
        RemovalRow{"NegativeNumbersAreOff",
                   Removal({{"frames", "-1"}, {"time", "-1"}, {"distance", "-5"}}), Nothing, 0},
        // The distance from the start, not the way travelled.
        RemovalRow{"OutAndBackIsNoDistance", Removal({{"distance", "100"}}),
                   Step({60.0f, -60.0f, 60.0f, -60.0f}), 0},
        RemovalRow{"AHundredPixelsAway", Removal({{"distance", "100"}}), Step({60.0f, 40.0f}), 2},
        RemovalRow{"EmitterEnd", Removal({{"emitterEnd", "true"}}),
                   Particle(3, Code::Interval2Reached), 3},
        RemovalRow{"NoParticlesLeft", Removal({{"particlesEnd", "true"}}),
                   Particle(2, Code::NoParticlesLeft), 2},
        RemovalRow{"TheEndOfEmissionIsNotTheLastParticle", Removal({{"particlesEnd", "true"}}),
                   Particle(2, Code::Interval2Reached), 0},
        RemovalRow{"AnEventOffIsIgnored", Removal({{"emitterEnd", "false"}}),
                   Particle(2, Code::Interval2Reached), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A box falling onto the floor: its real contact with the wall ends it when
// contacts count, and only with an allowed fixture.
TEST(RemovalByContact, TheFirstAllowedContactEndsTheObject) {
  struct Case {
    const char* contact;
    const char* allowed;
    bool gone;
  };
  for (const Case& c : {Case{"false", "<>", false}, Case{"true", "<>", true},
                        Case{"true", "<NPC, TRAP>", false}, Case{"true", "<NPC, WALL>", true}}) {
    test::TestCore core;
    core.AddWall({{-500.0f, -20.0f}, {500.0f, 0.0f}});
    PropertyMap removal = Removal({{"contact", c.contact}});
    // Without contacts the list is not needed at all.
    if (std::string(c.contact) == "true") removal["allowedFixtures"] = c.allowed;
    GameObject* box = core.Spawn("box",
                                 {{"@PhysicsBodyComponent", test::fixtures::ActorBody()},
                                  {"@PhysicsContactHandler", {}},
                                  {"@RemoveOnConditionComponent", removal}},
                                 {0.0f, 40.0f});
    SafeGameObjectPtr watch(box);
    core.Frames(60);
    EXPECT_EQ(!watch, c.gone) << c.contact << " " << c.allowed;
  }
}

TEST(RemovalByAnimation, TheEndOfAnAnimationEndsTheObject) {
  test::TestCore core;
  test::fixtures::SkeletonFixture skeleton(core);
  GameObject* object = core.Spawn(
      "puff",
      {{"@SpineGraphicsComponent", test::fixtures::SpineGraphics(skeleton.Id(), "spin", false)},
       {"@RemoveOnConditionComponent", Removal({{"animationEnd", "true"}})}});
  SafeGameObjectPtr watch(object);
  core.Frames(55);  // 0.92 s of the 1 s animation
  EXPECT_TRUE(watch);
  core.Frames(10);
  EXPECT_FALSE(watch);
}

// Removed outright, the object does not wait for its fade-out; shut down, it does.
TEST(RemovalKinds, ForceRemoveSkipsTheShutdownThatWaitsForTheFade) {
  for (const bool force : {true, false}) {
    test::TestCore core;
    GameObject* object = core.Spawn(
        "faded", {{"@FadeComponent", {{"fadeIn", "0"}, {"fadeOut", "1"}}},
                  {"@RemoveOnConditionComponent",
                   Removal({{"frames", "1"}, {"forceRemove", force ? "true" : "false"}})}});
    SafeGameObjectPtr watch(object);
    core.Frame(0.25f);
    EXPECT_EQ(!watch, force);
    core.Frames(5, 0.25f);
    EXPECT_FALSE(watch);
  }
}

TEST(RemovalKinds, TwoConditionsInOneUpdateActOnce) {
  test::TestCore core;
  test::LogCapture log;
  GameObject* object =
      core.Spawn("shot", {{"@RemoveOnConditionComponent", Removal({{"directShutdown", "true"},
                                                                   {"frames", "1"},
                                                                   {"time", "0.1"},
                                                                   {"forceRemove", "true"}})}});
  SafeGameObjectPtr watch(object);
  core.Frame(0.5f);
  EXPECT_FALSE(watch);
  EXPECT_TRUE(log.MessagesAtLevel(logging::kError).empty());
  EXPECT_TRUE(log.MessagesAtLevel(logging::kWarn).empty());
}

// Not yet in the list (or already leaving it), the object is left alone and
// the component is spent.
TEST(RemovalKinds, AnObjectOutsideTheWorldIsLeftAloneAndTheComponentSpent) {
  test::TestCore core;
  core.LoadDefinitions("[Shot] (layer=Mobs)\n@RemoveOnConditionComponent\n    frames = 1\n");
  EntityCreationData data;
  data.core = &core;
  data.type = "Shot";
  std::unique_ptr<GameObject> object = core.GetEntityFactory().CreateGameObject(data);
  ASSERT_NE(object, nullptr);
  auto* removal = object->GetComponent<RemoveOnConditionComponent>();
  removal->Fire();
  EXPECT_TRUE(removal->fired);
  // Handed to the world afterwards, it stays: the component acts once in its life.
  GameObject* raw = object.get();
  core.GetGameObjectList().AddGameObject(std::move(object));
  core.Frames(3);
  EXPECT_EQ(core.GetGameObjectList().FindGameObjectByName("Shot"), raw);
}

}  // namespace
}  // namespace vantorq
