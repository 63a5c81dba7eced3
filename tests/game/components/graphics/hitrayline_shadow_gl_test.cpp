// Ray-shot beams and floor shadows on objects, with an atlas in real GL
// textures and a real physics world: how the beam's three pieces share its
// length, its fades and the hold on its object's removal, where the shadow
// lies and how faint it is above walls and other fixtures, and both drawn
// and read back.

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "drawnodetest.h"
#include "game/components/graphics/hitraylinecomponent.h"
#include "game/components/graphics/shadowcomponent.h"
#include "game/events/fightevents.h"
#include "game/gameobject/safegameobjectptr.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"
#include "physics/fixtureid.h"
#include "testcore.h"

namespace vantorq {
namespace {

// Pieces of 16, 8 and 16 px with their pivots on the left edge, a 32 x 16
// shadow centred on its pivot, all cut from the red half of the test sheet.
constexpr const char* kLineAtlas = R"({
  "frames": {
    "start": {"frame": {"x": 0, "y": 0, "w": 16, "h": 8}, "rotated": false,
              "pivot": {"x": 0, "y": 0.5}},
    "middle": {"frame": {"x": 16, "y": 0, "w": 8, "h": 8}, "rotated": false,
               "pivot": {"x": 0, "y": 0.5}},
    "end": {"frame": {"x": 24, "y": 0, "w": 16, "h": 8}, "rotated": false,
            "pivot": {"x": 0, "y": 0.5}},
    "shadow": {"frame": {"x": 8, "y": 8, "w": 32, "h": 16}, "rotated": false,
               "pivot": {"x": 0.5, "y": 0.5}}
  },
  "meta": {"image": "background.png", "size": {"w": 128, "h": 64}}
})";

struct Span {
  float from;
  float to;
  bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Span& span) {
  return out << span.from << ".." << span.to;
}

class BeamsAndShadows : public test::DrawNodeTest {
 protected:
  void SetUp() override {
    test::DrawNodeTest::SetUp();
    core = std::make_unique<test::TestCore>();
    core->Workdir().CopyFromSource("assets/textures/atlantes/background.png");
    core->Workdir().WriteFile("assets/textures/atlantes/line.atlas", kLineAtlas);
    core->LoadAtlas("line", "assets/textures/atlantes/line.atlas");
  }
  void TearDown() override {
    core.reset();
    test::DrawNodeTest::TearDown();
  }

  GameObject* Beam(float length, const std::string& middle = "middle", bool waitForLength = false,
                   float fadeOut = 0.0f, glm::vec2 position = {0.0f, 0.0f}) {
    return core->Spawn("beam",
                       {{"@HitRayBulletLineComponent",
                         {{"fadeIn", "0.5"},
                          {"fadeOut", std::to_string(fadeOut)},
                          {"color", "(255, 255, 255, 255)"},
                          {"waitForBuildEvent", waitForLength ? "true" : "false"},
                          {"lightInfluence", "0"},
                          {"resourceId", "line"},
                          {"start", "start"},
                          {"middle", middle},
                          {"end", "end"},
                          {"length", std::to_string(length)}}}},
                       position);
  }
  GameObject* Shadowed(glm::vec2 position) {
    return core->Spawn(
        "hover", {{"@ShadowComponent", {{"resourceId", "line"}, {"imageId", "shadow"}}}}, position);
  }
  static HitRayBulletLineComponent* LineOf(GameObject* object) {
    return object->GetComponent<HitRayBulletLineComponent>();
  }
  // The x extent of each six-corner piece, in the order drawn.
  static std::vector<Span> Pieces(const HitRayBulletLineComponent* line) {
    const auto& v = line->GetNode()->vertices;
    std::vector<Span> spans;
    for (std::size_t i = 0; i + 6 <= v.size(); i += 6) {
      const auto [low, high] = std::minmax_element(
          v.begin() + static_cast<std::ptrdiff_t>(i),
          v.begin() + static_cast<std::ptrdiff_t>(i + 6),
          [](const Vertice& a, const Vertice& b) { return a.position.x < b.position.x; });
      spans.push_back({low->position.x, high->position.x});
    }
    return spans;
  }
  void SendLength(GameObject* object, float length) {
    ScaleObjectLength event;
    event.length = length;
    object->PostEvent(event);
  }
  void DrawObjects(std::initializer_list<GameObject*> objects) {
    std::vector<rendering::RenderCommand> commands;
    rendering::RenderCommandGatherVisitor gather(&commands);
    for (GameObject* object : objects) object->GetObjectNode()->Accept(gather);
    DrawPass(commands);
  }

  std::unique_ptr<test::TestCore> core;
};

TEST_F(BeamsAndShadows, ThePiecesShareTheLength) {
  const struct {
    float length;
    const char* middle;
    std::vector<Span> pieces;
  } cases[] = {
      {100.0f, "middle", {{0, 16}, {16, 84}, {84, 100}}},  // middle stretched 8.5 times
      {20.0f, "middle", {{0, 10}, {10, 20}}},              // no middle, ends squeezed to 0.625
      {32.0f, "middle", {{0, 16}, {16, 16}, {16, 32}}},    // a middle of no width
      {100.0f, "nope", {{0, 16}, {84, 100}}},              // nothing to stretch: ends stay put
      {0.0f, "middle", {{0, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.middle);
    GameObject* beam = Beam(c.length, c.middle);
    EXPECT_EQ(Pieces(LineOf(beam)), c.pieces);
    const AABB bounds = LineOf(beam)->GetNode()->bounds;
    EXPECT_FLOAT_EQ(bounds.max.x - bounds.min.x, c.length);
    EXPECT_FLOAT_EQ(bounds.max.y - bounds.min.y, 8.0f);
    core->Remove(beam);
  }
}

TEST_F(BeamsAndShadows, TheShotsLengthReplacesTheLine) {
  GameObject* waiting = Beam(100.0f, "middle", true);
  GameObject* built = Beam(100.0f);
  EXPECT_TRUE(LineOf(waiting)->GetNode()->vertices.empty()) << "drawn before its length came";
  for (float length : {50.0f, 20.0f}) {
    SendLength(waiting, length);
    SendLength(built, length);
    for (GameObject* beam : {waiting, built}) {
      const std::vector<Span> pieces = Pieces(LineOf(beam));
      ASSERT_FALSE(pieces.empty());
      EXPECT_EQ(pieces.back().to, length);
      EXPECT_EQ(pieces.size(), length > 32.0f ? 3u : 2u);
    }
  }
}

// Fades in over 0.5 s; removed half-way, it fades out from the alpha reached
// and lets its object go once, when the fade-out has ended.
TEST_F(BeamsAndShadows, TheBeamFadesAndHoldsItsObjectUntilFadedOut) {
  const struct {
    float fadeOut;
    int framesToGo;  // frames of 0.1 s after the removal began
  } cases[] = {{0.0f, 1}, {0.4f, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fadeOut);
    GameObject* beam = Beam(100.0f, "middle", false, c.fadeOut);
    SafeGameObjectPtr watch(beam);
    struct Recorder {
      void On(const ComponentShutdownComplete&) { ++completions; }
      int completions = 0;
    } recorder;
    auto connection = beam->GetEventQueue().Connect(&recorder, &Recorder::On);
    rendering::DefaultVerticeRenderer* node = LineOf(beam)->GetNode();
    core->Frame(0.25f);
    EXPECT_FLOAT_EQ(node->alpha, 0.5f);
    beam->StartShutdown();
    int frames = 0;
    float lastAlpha = node->alpha;
    while (watch && frames < 10) {
      core->Frame(0.1f);
      if (watch) {
        EXPECT_LT(node->alpha, lastAlpha) << "frame " << frames;
        lastAlpha = node->alpha;
      }
      ++frames;
    }
    EXPECT_FALSE(watch) << "never let go";
    EXPECT_EQ(frames, c.framesToGo);
    EXPECT_EQ(recorder.completions, 1);
  }
}

TEST_F(BeamsAndShadows, AnUnknownAtlasIsRefused) {
  EXPECT_THROW(
      core->Spawn("beam", {{"@ShadowComponent", {{"resourceId", "nope"}, {"imageId", "shadow"}}}}),
      RuntimeError);
}

// An object 50 px above a wall: the shadow lies on the wall, three quarters
// as large and as opaque. Out of reach, or above fixtures that are neither
// walls nor destroyable objects, there is none.
TEST_F(BeamsAndShadows, TheShadowLiesOnTheNearestWallOrDestroyableBelow) {
  core->AddWall({{-1000.0f, -100.0f}, {1000.0f, 0.0f}});
  core->Spawn("crate",
              {{"@PhysicsBodyComponent",
                test::fixtures::Body("PolygonBody", "b2_staticBody", test::fixtures::Box({40, 20}),
                                     "DESTROYABLE_OBJECT", "Object")}},
              {500.0f, 0.0f});
  core->Spawn("player",
              {{"@PhysicsBodyComponent",
                test::fixtures::Body("PolygonBody", "b2_staticBody", test::fixtures::Box({40, 20}),
                                     "ACTOR", "Actor")}},
              {-500.0f, 100.0f});
  const struct {
    glm::vec2 position;
    bool visible;
    float height;
    float angle = 0.0f;
  } cases[] = {
      {{0.0f, 50.0f}, true, 50.0f},       {{0.0f, 0.5f}, true, 0.5f},
      {{0.0f, 250.0f}, false, 0.0f},      {{510.0f, 70.0f}, true, 50.0f},
      {{-490.0f, 170.0f}, true, 170.0f},   // the actor below is passed through
      {{0.0f, 50.0f}, true, 50.0f, 0.5f},  // a turned object's shadow still lies level below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y);
    GameObject* hover = Shadowed(c.position);
    hover->GetTransform()->SetAngle(c.angle);
    core->Frame(0.0f);
    auto* shadow = hover->GetComponent<ShadowComponent>();
    EXPECT_EQ(shadow->GetNode()->visible, c.visible);
    if (c.visible) {
      const float f = (200.0f - c.height) / 200.0f;
      EXPECT_NEAR(shadow->GetShadowTransform()->GetScale().x, f, 1e-5f);
      EXPECT_NEAR(shadow->GetNode()->alpha, f, 1e-5f);
      const glm::vec2 at = shadow->GetShadowTransform()->GetWorldPosition();
      EXPECT_NEAR(at.x, c.position.x, 1e-3f);
      EXPECT_NEAR(at.y, c.position.y - c.height, 1e-3f);
      EXPECT_NEAR(shadow->GetShadowTransform()->GetWorldAngle(), 0.0f, 1e-5f);
    }
    core->Remove(hover);
  }
}

// Drawn into a 64 x 64 picture: the beam covers exactly its 60 px, the shadow
// lies a quarter fainter and smaller on the wall 50 px below its object.
TEST_F(BeamsAndShadows, BothAreDrawnWhereTheyLie) {
  core->AddWall({{-100.0f, -50.0f}, {100.0f, 10.0f}});
  GameObject* beam = Beam(60.0f, "middle", false, 0.0f, {0.0f, 48.0f});
  GameObject* hover = Shadowed({32.0f, 60.0f});
  core->Frame(0.5f);
  DrawObjects({beam, hover});
  // The sheet's red half darkens downwards: its rows 0-8 hold (247, 32, 32)
  // in their middle, rows 8-24 (223, 32, 32).
  const glm::ivec4 red{247, 32, 32, 255};
  for (int x : {1, 12, 30, 50, 58}) {
    SCOPED_TRACE(x);
    EXPECT_COLOR_NEAR(Pixel(x, 48), red, 6);
  }
  for (glm::ivec2 empty : {glm::ivec2{62, 48}, {30, 54}, {30, 42}})
    EXPECT_EQ(Pixel(empty.x, empty.y), glm::ivec4(0)) << empty.x << ", " << empty.y;
  EXPECT_COLOR_NEAR(Pixel(32, 10), glm::ivec4(167, 24, 24, 191), 4);
  for (glm::ivec2 empty : {glm::ivec2{47, 10}, {17, 10}, {32, 19}, {32, 1}})
    EXPECT_EQ(Pixel(empty.x, empty.y), glm::ivec4(0)) << empty.x << ", " << empty.y;
}

}  // namespace
}  // namespace vantorq
