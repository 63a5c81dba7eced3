// The particle node over the real particle layer in its fixed-seed mode.

#include "graphics/systems/particle/magicparticlesrenderer.h"

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/particletestfiles.h"
#include "gltestenvironment.h"
#include "graphics/opengl/sgl.h"
#include "graphics/renderer/buffered/bufferedverticerenderer.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"
#include "graphics/systems/particle/magicparticlesstore.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

static auto* const glEnvironment = ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

using Events = std::vector<int>;

class MagicParticlesRendererTest : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    particles::ParticleEngine::Global().SetDeterministic(77);
    particles::test::WritePng(work.Path() / "fx/p.png", 2, 2);
  }

  MagicParticlesStore& Store(const std::string& text) {
    work.WriteFile("fx/effects.ptc", text);
    store = std::make_unique<MagicParticlesStore>(work.Path() / "fx/effects.ptc");
    return *store;
  }

  // Creates the node and records its events, leaving out particle births and deaths.
  std::unique_ptr<MagicParticlesRenderer> Node(const std::string& name,
                                               MagicParticlesEmitterCreationData data) {
    auto node = store->CreateEmitterRenderer(name, data, &transform, DrawLayer::Actor);
    if (node) {
      node->SetEventCallback([this](MagicParticlesEmitterEvents e) {
        const int value = static_cast<int>(e);
        (value >= 5 ? births : events).push_back(value);
      });
    }
    return node;
  }

  // A looping emitter's commands after its first update, drawn with `data`.
  std::vector<RenderCommand> LoopingCommands(std::unique_ptr<MagicParticlesRenderer>& node,
                                             const std::string& name, const RenderData& data) {
    MagicParticlesEmitterCreationData creation;
    creation.loop = MagicParticlesEmitterLoopMode::Loop;
    node = Node(name, creation);
    node->Update(0.01f);
    std::vector<RenderCommand> commands;
    RenderCommandGatherVisitor gather(&commands);
    node->Render(&gather, data);
    return commands;
  }

  // Draws the commands in one pass of the batched renderer (the shipped
  // shader) over a 64 x 64 world view cleared to `background`.
  std::unique_ptr<test::ReadbackTarget> DrawOver(const std::vector<RenderCommand>& commands,
                                                 glm::vec4 background,
                                                 std::uint64_t* drawCalls = nullptr) {
    work.WriteFile("assets/common/shader/default.glsl",
                   vantorq::test::ReadWholeFile(vantorq::test::SourceDir() /
                                                "assets/common/shader/default.glsl"));
    Camera camera(std::make_unique<DefaultCameraView>(glm::vec2(0, 0), glm::vec2(64, 64), 1.0f));
    auto target = std::make_unique<test::ReadbackTarget>(glm::ivec2(64, 64));
    glClearColor(background.r, background.g, background.b, background.a);
    glClear(GL_COLOR_BUFFER_BIT);
    BufferedVerticeRenderer renderer(&camera);
    renderer.BeginFrame();
    for (const auto& command : commands) renderer.AddCommand(command);
    renderer.Render();
    if (drawCalls != nullptr) *drawCalls = renderer.GetDrawCallCount();
    return target;
  }

  vantorq::test::TempWorkdir work;
  Transform transform;
  std::unique_ptr<MagicParticlesStore> store;
  Events events;
  Events births;  // 5 created, 6 destroyed
};

// Steps of 1/32 s are exact in binary, so play positions hit the markers
// exactly: 31.25, 62.5, 93.75 and 125 ms.
constexpr float kStep = 1.0f / 32.0f;

// Lives 125 ms; five particles of 50 ms at the start of each cycle.
constexpr const char* kPop =
    "emitter pop\n image p.png\n duration 125\n interval1 30\n interval2 60\n rate 0\n burst 5\n"
    " lifetime 50\n speed 100\n size 4\nend\n";

TEST_F(MagicParticlesRendererTest, OneCycleEmitterReportsItsEndOnceAndStops) {
  Store(kPop);
  MagicParticlesEmitterCreationData data;
  data.loop = MagicParticlesEmitterLoopMode::NoLoop;
  auto node = Node("pop", data);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->name, "<magic_particles>");
  std::vector<Events> perFrame;
  for (int frame = 0; frame < 7; ++frame) {
    events.clear();
    node->Update(kStep);
    perFrame.push_back(events);
    EXPECT_EQ(node->particleCount,
              particles::ParticleEngine::Global().GetParticleCount(node->emitter));
  }
  // Interval 1 and alive; interval 2 as the particles die; the end at 125 ms.
  EXPECT_EQ(perFrame, (std::vector<Events>{{0, 3}, {1}, {}, {4}, {}, {}, {}}));
  EXPECT_EQ(node->state, 3);
  EXPECT_FALSE(node->alive);
  EXPECT_EQ(births, (Events{5, 5, 5, 5, 5, 6, 6, 6, 6, 6}));
  EXPECT_EQ(node->particleCount, 0);
}

TEST_F(MagicParticlesRendererTest, LoopRestartSendsIntervalTwoThenRestartAndBeginsAgain) {
  // Interval 2 lies beyond every position the steps reach: only the fall back sends it.
  Store(
      "emitter pop\n image p.png\n duration 125\n interval1 30\n interval2 110\n rate 0\n burst 5\n"
      " lifetime 50\n size 4\nend\n");
  MagicParticlesEmitterCreationData data;
  data.loop = MagicParticlesEmitterLoopMode::Loop;
  auto node = Node("pop", data);
  std::vector<Events> perFrame;
  for (int frame = 0; frame < 8; ++frame) {
    events.clear();
    node->Update(kStep);
    perFrame.push_back(events);
    EXPECT_EQ(node->particleCount,
              particles::ParticleEngine::Global().GetParticleCount(node->emitter));
  }
  // Positions 31.25, 62.5, 93.75, 0 (fell back), 31.25, 62.5, 93.75, 0.
  EXPECT_EQ(perFrame, (std::vector<Events>{{0, 3}, {}, {}, {1, 2}, {0}, {}, {}, {1, 2}}));
  EXPECT_EQ(node->state, 0);
  EXPECT_EQ(std::count(births.begin(), births.end(), 5), 15);  // three cycles began
}

TEST_F(MagicParticlesRendererTest, InterruptedEmitterFinishesWhenItsParticlesAreGone) {
  Store("emitter steady\n image p.png\n duration 1000\n rate 100\n lifetime 100\nend\n");
  MagicParticlesEmitterCreationData data;
  data.loop = MagicParticlesEmitterLoopMode::Infinite;
  auto node = Node("steady", data);
  node->Update(0.05f);
  EXPECT_GT(node->particleCount, 0);
  node->state = 1;
  particles::ParticleEngine::Global().SetInterrupt(node->emitter, true);
  node->Update(0.05f);
  EXPECT_EQ(node->state, 1);
  events.clear();
  node->Update(0.2f);
  EXPECT_EQ(node->state, 2);
  EXPECT_EQ(events, (Events{4}));
  EXPECT_EQ(node->particleCount, 0);

  // Not started: stopped, and updates change nothing.
  data.startEmitter = false;
  auto idle = Node("steady", data);
  events.clear();
  idle->Update(0.5f);
  EXPECT_EQ(idle->state, 3);
  EXPECT_EQ(idle->particleCount, 0);
}

// Both bounds paths use the layer's y-up boxes: the current box of a particle
// flying up lies inside the largest box, and a box starting at x = 0 counts.
TEST_F(MagicParticlesRendererTest, BothBoundsPathsAgreeOnTheAxes) {
  Store(
      "emitter up\n image p.png\n rate 0\n burst 1\n lifetime 1000\n speed 100\n direction -90\n "
      "size 10\n"
      " position 0 0\nend\n");
  transform.SetPosition({5.0f, 50.0f});
  MagicParticlesEmitterCreationData data;
  data.loop = MagicParticlesEmitterLoopMode::Loop;
  auto fixedBox = Node("up", data);
  data.aabbRecalculationPeriod = 10;
  auto liveBox = Node("up", data);
  fixedBox->Update(0.5f);
  liveBox->Update(0.5f);

  const AABB largest = fixedBox->GetWorldBounds();
  EXPECT_FLOAT_EQ(largest.min.x, 5.0f - 105.0f);
  EXPECT_FLOAT_EQ(largest.max.y, 50.0f + 105.0f);
  const AABB current = liveBox->GetWorldBounds();
  ASSERT_FALSE(current.IsEmpty());
  // Half a second at 100 up: the particle is at (5, 100), its box 10 wide.
  EXPECT_NEAR(current.min.x, 0.0f, 1e-4);
  EXPECT_NEAR(current.min.y, 95.0f, 1e-3);
  EXPECT_NEAR(current.max.y, 105.0f, 1e-3);
  EXPECT_EQ(largest.GetRelation(current), AABB::kInside);

  const AABB local = liveBox->GetLocalBounds();
  EXPECT_NEAR(local.min.x, -5.0f, 1e-4);
  EXPECT_NEAR(local.min.y, 45.0f, 1e-3);

  // No particle: no current box, and the local box stays empty.
  liveBox->state = 3;
  particles::ParticleEngine::Global().Stop(liveBox->emitter);
  liveBox->Update(0.1f);
  EXPECT_TRUE(liveBox->GetWorldBounds().IsEmpty());
  EXPECT_TRUE(liveBox->GetLocalBounds().IsEmpty());
}

// The object's angle is counter-clockwise; the layer's directions clockwise.
// An emitter shooting along +x, on an object turned a quarter left, shoots up.
TEST_F(MagicParticlesRendererTest, RotatingObjectsTurnTheirEmitters) {
  Store("emitter jet\n image p.png\n rate 0\n burst 1\n lifetime 1000\n speed 100\n size 2\nend\n");
  transform.SetAngle(1.5707964f);
  MagicParticlesEmitterCreationData data;
  data.loop = MagicParticlesEmitterLoopMode::Loop;
  data.canRotate = true;
  data.aabbRecalculationPeriod = 1;
  auto node = Node("jet", data);
  ParticleRenderStatistics::Reset();
  node->Update(0.5f);
  const AABB box = node->GetWorldBounds();
  EXPECT_NEAR((box.min.x + box.max.x) * 0.5f, 0.0f, 1e-3);
  EXPECT_NEAR((box.min.y + box.max.y) * 0.5f, 50.0f, 1e-3);

  std::vector<RenderCommand> commands;
  RenderCommandGatherVisitor gather(&commands);
  node->Render(&gather, RenderData{});
  EXPECT_EQ(ParticleRenderStatistics::particles, 1u);
}

TEST_F(MagicParticlesRendererTest, AnEmitterWithoutReachWarnsAboutItsBounds) {
  Store("emitter still\n image p.png\n speed 0\n size 0\nend\n");
  vantorq::test::LogCapture log;
  auto node = Node("still", {});
  EXPECT_TRUE(log.Contains("particle emitter 'still' has no default bounding box"));
  EXPECT_EQ(node->GetWorldBounds().min, glm::vec2(0.0f, 0.0f));
}

// One particle, textured with a 2 x 2 image of four colours, drawn through the
// batched renderer: it must come out upright, coloured and premultiplied.
TEST_F(MagicParticlesRendererTest, OneParticleDrawsItsImageUpright) {
  // Top row red, green; bottom row blue, yellow (as the picture is stored).
  std::vector<std::uint8_t> pixels = {255, 0, 0,   255, 0,   255, 0, 255,
                                      0,   0, 255, 255, 255, 255, 0, 255};
  std::filesystem::create_directories(work.Path() / "fx");
  stbi_write_png((work.Path() / "fx/four.png").string().c_str(), 2, 2, 4, pixels.data(), 8);
  Store(
      "emitter dot\n image four.png\n rate 0\n burst 1\n lifetime 10000\n speed 0\n size "
      "16\nend\n");
  sgl::GLLimits[0] = 4;  // a 4 x 4 atlas: the image at (0, 0), nothing to filter in from elsewhere
  store->RebuildAtlas(false);
  ASSERT_EQ(ParticleAtlasTextures().size(), 1u);
  EXPECT_EQ(ParticleAtlasTextures()[0].size, glm::ivec2(4, 4));

  transform.SetPosition({31.5f, 31.5f});  // texel centres fall on pixel centres
  std::unique_ptr<MagicParticlesRenderer> node;
  RenderData renderData;
  renderData.color = {1.0f, 1.0f, 1.0f, 1.0f};
  const std::vector<RenderCommand> commands = LoopingCommands(node, "dot", renderData);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].texture, &ParticleAtlasTextures()[0]);
  EXPECT_EQ(commands[0].vertexData.size(), 6u);

  std::uint64_t drawCalls = 0;
  const auto drawn = DrawOver(commands, {0, 0, 0, 0}, &drawCalls);
  const test::ReadbackTarget& target = *drawn;
  EXPECT_EQ(drawCalls, 1u);
  // The quad covers 23.5 .. 39.5 on both axes; y counts from the bottom.
  EXPECT_COLOR_NEAR(target.Pixel(27, 35), glm::ivec4(255, 0, 0, 255), 2);    // upper left: red
  EXPECT_COLOR_NEAR(target.Pixel(35, 35), glm::ivec4(0, 255, 0, 255), 2);    // upper right: green
  EXPECT_COLOR_NEAR(target.Pixel(27, 27), glm::ivec4(0, 0, 255, 255), 2);    // lower left: blue
  EXPECT_COLOR_NEAR(target.Pixel(35, 27), glm::ivec4(255, 255, 0, 255), 2);  // lower right: yellow
  EXPECT_COLOR_NEAR(target.Pixel(20, 31), glm::ivec4(0, 0, 0, 0), 0);        // outside
  sgl::GLLimits.erase(0);
  node.reset();
  store.reset();
}

// A half-transparent white particle over grey (64): its colour's alpha and
// the node's alpha fade it once each, in either blend mode.
struct ParticleFade {
  const char* name;
  const char* blend;
  float nodeAlpha;
  int expected;  // red, green and blue
};
void PrintTo(const ParticleFade& c, std::ostream* out) { *out << c.name; }

class ParticleFades : public MagicParticlesRendererTest,
                      public ::testing::WithParamInterface<ParticleFade> {};

TEST_P(ParticleFades, OverGrey) {
  const ParticleFade& c = GetParam();
  Store(std::string("emitter dot\n image p.png\n blend ") + c.blend +
        "\n rate 0\n burst 1\n lifetime 10000\n speed 0\n size 16\n color ffffff80\nend\n");
  store->RebuildAtlas(false);
  transform.SetPosition({32.0f, 32.0f});
  std::unique_ptr<MagicParticlesRenderer> node;
  RenderData renderData;
  renderData.alpha = c.nodeAlpha;
  const std::vector<RenderCommand> commands = LoopingCommands(node, "dot", renderData);
  ASSERT_EQ(commands.size(), 1u);
  const auto target = DrawOver(commands, {0.25f, 0.25f, 0.25f, 1.0f});
  // The grey target is opaque and stays so.
  EXPECT_COLOR_NEAR(target->Pixel(32, 32), glm::ivec4(c.expected, c.expected, c.expected, 255), 2);
  node.reset();
  store.reset();
}

// normal: 64 + a × (255 − 64); additive: 64 + a × 255; a = 128/255 × node alpha.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParticleFades,
    ::testing::Values(ParticleFade{"Normal", "normal", 1.0f, 160},
                      ParticleFade{"NormalAtHalfNodeAlpha", "normal", 0.5f, 112},
                      ParticleFade{"Additive", "additive", 1.0f, 192},
                      ParticleFade{"AdditiveAtHalfNodeAlpha", "additive", 0.5f, 128}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MagicParticlesRendererTest, OneCommandPerBlockWithTheNodesRenderData) {
  particles::test::WritePng(work.Path() / "fx/q.png", 4, 4);
  Store(
      "folder flash animated\n"
      " emitter core\n  image p.png\n  rate 0\n  burst 2\n  lifetime 500\n end\n"
      " emitter ring\n  image q.png\n  blend additive\n  rate 0\n  burst 3\n  lifetime 500\n end\n"
      "end\n");
  store->RebuildAtlas(false);
  MagicParticlesEmitterCreationData data;
  data.loop = MagicParticlesEmitterLoopMode::Loop;
  auto node = Node("flash", data);
  node->Update(0.01f);
  std::vector<RenderCommand> commands;
  RenderCommandGatherVisitor gather(&commands);
  RenderData renderData;
  renderData.color = {0.5f, 0.25f, 1.0f, 0.8f};
  renderData.alpha = 0.5f;
  renderData.overlayColor = {0.1f, 0.2f, 0.3f, 0.4f};
  renderData.lightInfluence = 0.3f;
  node->Render(&gather, renderData);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].vertexData.size(), 12u);
  EXPECT_EQ(commands[1].vertexData.size(), 18u);
  EXPECT_EQ(commands[0].blend.sourceFactor, 1u);  // GL_ONE
  // Additive: GL_SRC_ALPHA, GL_ONE.
  EXPECT_EQ(commands[1].blend.sourceFactor, 0x0302u);
  EXPECT_EQ(commands[1].blend.destinationFactor, 1u);
  EXPECT_EQ(commands[1].colorMultiply, glm::vec4(0.5f, 0.25f, 1.0f, 0.4f));
  EXPECT_EQ(commands[1].colorOverlay, renderData.overlayColor);
  EXPECT_FLOAT_EQ(commands[1].lightInfluence, 0.3f);
  EXPECT_EQ(commands[0].model, glm::mat4(1.0f));
  EXPECT_NE(commands[0].sampler, nullptr);
}

}  // namespace
}  // namespace vantorq::rendering
