// Trails and particle systems on objects, with a real atlas in GL textures
// and the shipped particle file in the particle layer's fixed-seed mode: the
// strip's alpha and width over the points' ages, particle notifications on
// the object, and how both hold their object's removal until they have
// faded, and let it go when the whole list is torn down.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "game/components/graphics/particlesystemcomponent.h"
#include "game/components/graphics/tailrendercomponent.h"
#include "game/events/particleevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/safegameobjectptr.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/particle/magicparticlesstore.h"
#include "resources/core/resourcelist.h"
#include "testcore.h"

namespace vantorq {
namespace {

class TrailsAndParticles : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    particles::ParticleEngine::Global().SetDeterministic(77);
    core = std::make_unique<test::TestCore>();
    for (const char* file : {"background.atlas", "background.png"})
      core->Workdir().CopyFromSource(std::string("assets/textures/atlantes/") + file);
    core->LoadAtlas("bg", "assets/textures/atlantes/background.atlas");
    for (const char* file :
         {"effects.ptc", "images/flash.png", "images/smoke.png", "images/spark.png"})
      core->Workdir().CopyFromSource(std::string("assets/particles/") + file);
    core->GetResourceLists().Get<rendering::MagicParticlesStore>().Add(
        "fx", std::make_unique<rendering::MagicParticlesStore>(core->Workdir().Path() /
                                                               "assets/particles/effects.ptc"));
  }
  void TearDown() override {
    core.reset();
    test::GlTest::TearDown();
  }

  GameObject* Trail(float falloffFactor) {
    return core->Spawn("bolt", {{"@TailRenderComponent",
                                 {{"tailWidth", "10"},
                                  {"falloffStartTime", "0.1"},
                                  {"lifeTime", "0.5"},
                                  {"tailWidthFalloffFactor", std::to_string(falloffFactor)},
                                  {"lightInfluence", "0"},
                                  {"resourceId", "bg"},
                                  {"imageId", "bg_red.png"}}}});
  }
  GameObject* Particles(const std::string& effect, bool start = true) {
    return core->Spawn("sparks", {{"@ParticleSystemComponent",
                                   {{"resourceId", "fx"},
                                    {"effect", effect},
                                    {"loop", "NoLoop"},
                                    {"moveMode", "World"},
                                    {"dirMode", "World"},
                                    {"random", "true"},
                                    {"startEmitter", start ? "true" : "false"},
                                    {"aabbRecalculationPeriod", "0"},
                                    {"canRotate", "false"},
                                    {"moveWithTail", "false"},
                                    {"lightInfluence", "0"}}}});
  }
  static void MoveBy(GameObject* object, glm::vec2 step) {
    rendering::Transform* transform = object->GetTransform();
    transform->SetPosition(transform->GetWorldPosition() + step);
  }

  std::unique_ptr<test::TestCore> core;
};

// Points 0.1 s apart moving 10 px right each frame: the oldest of age 0.3 s
// is half faded (alpha 127) and, with fall-off factor 0, half as wide; the
// newest is opaque and full width.
TEST_F(TrailsAndParticles, TrailAlphaAndWidthFollowThePointsAges) {
  struct Case {
    float falloff;
    float oldestHalfWidth;
  };
  for (const Case c : {Case{0.0f, 5.0f}, Case{1.0f, 10.0f}}) {
    SCOPED_TRACE(c.falloff);
    GameObject* bolt = Trail(c.falloff);
    auto* trail = bolt->GetComponent<TailRenderComponent>();
    for (int i = 0; i < 3; ++i) {
      MoveBy(bolt, {10.0f, 0.0f});
      core->Frame(0.1f);
    }
    const auto& v = trail->GetNode()->vertices;
    ASSERT_EQ(trail->GetPoints().size(), 4u);
    ASSERT_EQ(v.size(), 18u) << "three segments of six corners";
    EXPECT_EQ(v[0].color.rgba[3], 127);   // A of the oldest point
    EXPECT_EQ(v[1].color.rgba[3], 127);   // B
    EXPECT_EQ(v[17].color.rgba[3], 255);  // C of the newest
    EXPECT_NEAR(std::fabs(v[1].position.y - v[0].position.y), 2.0f * c.oldestHalfWidth, 1e-4f);
    EXPECT_NEAR(std::fabs(v[16].position.y - v[17].position.y), 20.0f, 1e-4f);
    bolt->StartShutdown();
  }
}

// A trail that stands still draws nothing; removed, it holds its object
// until its last point is older than the lifetime.
TEST_F(TrailsAndParticles, TrailHoldsItsObjectUntilFaded) {
  GameObject* bolt = Trail(0.0f);
  SafeGameObjectPtr watch(bolt);
  MoveBy(bolt, {50.0f, 0.0f});
  core->Frame(0.1f);
  bolt->StartShutdown();
  int frames = 0;
  while (watch && frames < 20) {
    core->Frame(0.1f);
    ++frames;
  }
  EXPECT_FALSE(watch) << "never let go";
  EXPECT_GE(frames, 5) << "gone before the strip had faded";
  EXPECT_LE(frames, 7);
}

TEST_F(TrailsAndParticles, TearingDownTheListLetsGoOfFadingObjects) {
  GameObject* bolt = Trail(0.0f);
  GameObject* sparks = Particles("spark_burst");
  MoveBy(bolt, {50.0f, 0.0f});
  core->Frame(0.05f);
  SafeGameObjectPtr boltWatch(bolt), sparksWatch(sparks);
  bolt->StartShutdown();
  sparks->StartShutdown();
  core->Frame(0.05f);
  ASSERT_TRUE(boltWatch && sparksWatch) << "both wait for their fade";
  core->GetGameObjectList().Clear();  // LeakSanitizer checks what they held
  EXPECT_FALSE(boltWatch);
  EXPECT_FALSE(sparksWatch);
}

// The notifications reach the object; removed while sparks fly, the object
// stays, makes no new sparks, and goes once the last one has died.
TEST_F(TrailsAndParticles, ParticlesHoldTheirObjectUntilTheLastParticleDies) {
  GameObject* sparks = Particles("spark_burst");
  SafeGameObjectPtr watch(sparks);
  struct Recorder {
    void On(const ParticleEvent& e) { codes.push_back(static_cast<int>(e.code)); }
    std::vector<int> codes;
  } recorder;
  std::vector<int>& codes = recorder.codes;
  auto connection = sparks->GetEventQueue().Connect(&recorder, &Recorder::On);
  core->Frame(0.05f);
  auto* system = sparks->GetComponent<ParticleSystemComponent>();
  ASSERT_TRUE(system->ParticlesAlive());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 3), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 5), codes.end()) << "births are reported";
  sparks->StartShutdown();
  const std::size_t atShutdown = codes.size();
  core->Frame(0.05f);
  ASSERT_TRUE(watch) << "removed while particles live";
  EXPECT_TRUE(system->IsShuttingDown());
  int frames = 0;
  while (watch && frames < 40) {
    core->Frame(0.05f);
    ++frames;
  }
  EXPECT_FALSE(watch);
  const std::vector<int> after(codes.begin() + static_cast<std::ptrdiff_t>(atShutdown),
                               codes.end());
  EXPECT_NE(std::find(after.begin(), after.end(), 4), after.end()) << "no particles left";
  EXPECT_EQ(std::find(after.begin(), after.end(), 5), after.end()) << "no births after shutdown";
}

TEST_F(TrailsAndParticles, AStoppedEmitterDoesNotHoldItsObject) {
  GameObject* sparks = Particles("spark_burst", false);
  SafeGameObjectPtr watch(sparks);
  core->Frame(0.05f);
  EXPECT_FALSE(sparks->GetComponent<ParticleSystemComponent>()->ParticlesAlive());
  sparks->StartShutdown();
  core->Frame(0.05f);
  EXPECT_FALSE(watch);
}

TEST_F(TrailsAndParticles, AnUnknownEffectNamesTheEffectFileAndObject) {
  try {
    Particles("nope");
    ADD_FAILURE() << "created";
  } catch (const RuntimeError& error) {
    EXPECT_NE(std::string(error.what())
                  .find("invalid emitter name 'nope' in resource 'fx' at gameobject 'sparks'"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace vantorq
