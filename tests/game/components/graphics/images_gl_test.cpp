// Atlas images and the background image with atlases loaded into real GL
// textures: the nodes they build, the background's cross-fades at fixed
// times, and what a missing atlas or frame does.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/components/graphics/atlasimagecomponent.h"
#include "game/components/graphics/bgimagecomponent.h"
#include "game/components/graphics/takedamagevisualizationcomponent.h"
#include "game/events/sceneryevents.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"
#include "logcapture.h"
#include "resources/core/resourcelist.h"
#include "testcore.h"

namespace vantorq {
namespace {

constexpr std::uint32_t kNearest = 0x2600, kLinear = 0x2601;

// The shipped test atlas: "bg_red.png" 64 x 64 and "bg_blue.png" 64 x 32,
// pivots in the middle, on one 128 x 64 sheet.
class Images : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    core = std::make_unique<test::TestCore>();
    for (const char* file : {"background.atlas", "background.png"}) {
      core->Workdir().CopyFromSource(std::string("assets/textures/atlantes/") + file);
    }
    core->LoadAtlas("bg", "assets/textures/atlantes/background.atlas");
    core->DispatchGlobalEvents();
  }
  void TearDown() override {
    core.reset();
    test::GlTest::TearDown();
  }
  const TextureAtlas& Atlas() { return core->GetResourceLists().Get<TextureAtlas>().GetId("bg"); }
  GameObject* Background(const std::string& image = "bg_red.png", const std::string& name = "sky") {
    return core->Spawn(name, {{"@BgImageComponent", {{"resourceId", "bg"}, {"imageId", image}}}});
  }
  void Transition(const std::string& image, float fade) {
    BgTransitionEvent event;
    event.resourceId = "bg";
    event.imageId = image;
    event.fadeDuration = fade;
    eventsystem::QueueGlobalEvent(event);
    core->DispatchGlobalEvents();
  }
  // The alpha of each layer, oldest first.
  static std::vector<float> Alphas(const BgImageComponent& background) {
    std::vector<float> alphas;
    for (const auto& layer : background.layers) alphas.push_back(layer.node->alpha);
    return alphas;
  }

  std::unique_ptr<test::TestCore> core;
};

TEST_F(Images, TheBackgroundCoversTheScreenUnlitWithItsFrame) {
  GameObject* sky = Background();
  const auto* background = sky->GetComponent<BgImageComponent>();
  ASSERT_EQ(background->layers.size(), 1u);
  const rendering::DefaultVerticeRenderer* node = background->layers[0].node;
  EXPECT_EQ(node->parent, sky->GetObjectNode());
  EXPECT_EQ(node->renderSpace, rendering::VerticeSpace::NDC);
  EXPECT_EQ(node->lightInfluence, 0.0f);
  EXPECT_EQ(node->alpha, 1.0f);
  EXPECT_EQ(node->samplerFilter, kNearest);
  EXPECT_EQ(node->transform, nullptr);
  EXPECT_EQ(node->drawLayer, sky->GetDrawLayer());
  EXPECT_EQ(node->command.texture, Atlas().pages.at(0).texture);
  const rendering::TextureAtlasFrame frame =
      TextureAtlas::GetFrame(Atlas().pages.at(0), "bg_red.png");
  ASSERT_EQ(node->vertices.size(), 6u);
  EXPECT_EQ(node->vertices[0].position, glm::vec2(-1.0f, -1.0f));
  EXPECT_EQ(node->vertices[0].uv, frame.uvs[0]);
  // An object that draws over the whole screen has no world bounds: always updated.
  EXPECT_TRUE(sky->GetAABB().IsEmpty());
  EXPECT_TRUE(BgImageComponent::Exists());
}

TEST_F(Images, ATransitionFadesTheNewImageInAndThenFreesTheOld) {
  GameObject* sky = Background();
  auto* background = sky->GetComponent<BgImageComponent>();
  Transition("bg_blue.png", 2.0f);
  EXPECT_EQ(Alphas(*background), (std::vector<float>{1.0f, 0.0f}));
  core->Frames(4, 0.25f);
  EXPECT_EQ(Alphas(*background), (std::vector<float>{1.0f, 0.5f}));
  // The newer layer is drawn over the older one.
  EXPECT_EQ(sky->GetObjectNode()->children.back().get(), background->layers.back().node);
  core->Frames(4, 0.25f);
  EXPECT_EQ(Alphas(*background), std::vector<float>{1.0f});
  EXPECT_EQ(sky->GetObjectNode()->children.size(), 1u);
}

TEST_F(Images, OverlappingTransitionsFreeTheFirstPictureOnceTheFirstNewOneIsWhole) {
  GameObject* sky = Background();
  auto* background = sky->GetComponent<BgImageComponent>();
  Transition("bg_blue.png", 2.0f);
  core->Frames(2, 0.25f);
  Transition("bg_red.png", 2.0f);
  core->Frames(4, 0.25f);  // 1.5 s and 1 s into their fades
  EXPECT_EQ(Alphas(*background), (std::vector<float>{1.0f, 0.75f, 0.5f}));
  core->Frames(2, 0.25f);  // the first reaches 1: the picture under it goes
  EXPECT_EQ(Alphas(*background), (std::vector<float>{1.0f, 0.75f}));
  core->Frames(2, 0.25f);
  EXPECT_EQ(Alphas(*background), std::vector<float>{1.0f});
}

TEST_F(Images, AZeroLengthTransitionReplacesThePictureAtTheNextUpdate) {
  GameObject* sky = Background();
  auto* background = sky->GetComponent<BgImageComponent>();
  core->Frame(0.25f);
  Transition("bg_blue.png", 0.0f);
  EXPECT_EQ(Alphas(*background), (std::vector<float>{1.0f, 1.0f}));
  // A frame that takes no time: no time of the new one has passed (0 / 0
  // counts as 0), so the picture under it stays.
  core->Frame(0.0f);
  EXPECT_EQ(Alphas(*background), (std::vector<float>{1.0f, 0.0f}));
  core->Frame(0.25f);
  EXPECT_EQ(Alphas(*background), std::vector<float>{1.0f});
  EXPECT_EQ(background->layers[0].node->command.texture, Atlas().pages.at(0).texture);
  const rendering::TextureAtlasFrame blue =
      TextureAtlas::GetFrame(Atlas().pages.at(0), "bg_blue.png");
  EXPECT_EQ(background->layers[0].node->vertices[0].uv, blue.uvs[0]);
}

// Only a fade of 0 shows the new picture at once. A negative one, or one that
// is no number, starts unseen and never becomes whole (the share of its time
// is below 0 or no number), so the picture under it stays.
TEST_F(Images, ATransitionWithANegativeOrNoNumberFadeStaysUnseen) {
  GameObject* sky = Background();
  auto* background = sky->GetComponent<BgImageComponent>();
  for (const float fade : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Transition("bg_blue.png", fade);
    EXPECT_EQ(Alphas(*background).back(), 0.0f) << fade;
    core->Frames(4, 0.25f);
    EXPECT_EQ(Alphas(*background).back(), 0.0f) << fade;
  }
  EXPECT_EQ(Alphas(*background), (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

TEST_F(Images, OnlyOneBackgroundAtATime) {
  GameObject* sky = Background();
  try {
    Background("bg_blue.png", "second");
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()), "only one bg image component can exist at a time");
  }
  Transition("bg_blue.png", 0.0f);
  EXPECT_EQ(sky->GetComponent<BgImageComponent>()->layers.size(), 2u);
  core->Remove(sky);
  core->Frame();
  EXPECT_FALSE(BgImageComponent::Exists());
  EXPECT_NO_THROW(Background("bg_blue.png", "third"));
}

TEST_F(Images, AMissingAtlasOrFrameIsAnErrorAtCreationAndInATransition) {
  try {
    Background("bg_green.png");
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()), "invalid atlas entry 'bg_green.png' for atlas 'bg'");
  }
  EXPECT_FALSE(BgImageComponent::Exists());
  GameObject* sky = Background();
  const std::pair<const char*, const char*> missing[] = {
      {"bg", "invalid atlas entry 'bg_green.png' for atlas 'bg'"},
      {"nowhere", "requesting invalid ressource [id: 'nowhere']"}};
  for (const auto& [atlas, message] : missing) {
    BgTransitionEvent event;
    event.resourceId = atlas;
    event.imageId = std::string(atlas) == "bg" ? "bg_green.png" : "bg_red.png";
    event.fadeDuration = 1.0f;
    eventsystem::QueueGlobalEvent(event);
    try {
      core->DispatchGlobalEvents();
      ADD_FAILURE() << atlas << ": no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
    EXPECT_EQ(sky->GetComponent<BgImageComponent>()->layers.size(), 1u) << atlas;
  }
  // The picture it has stays, and the next transition works.
  Transition("bg_blue.png", 0.0f);
  EXPECT_EQ(sky->GetComponent<BgImageComponent>()->layers.size(), 2u);
}

PropertyMap Image(const std::string& image, const std::string& space,
                  const std::string& color = "(255, 255, 255, 255)") {
  return {{"resourceId", "bg"},
          {"imageId", image},
          {"renderSpace", space},
          {"color", color},
          {"lightInfluence", "0.25"}};
}

TEST_F(Images, AWorldImageIsTheFrameOnItsObjectTintedAndFaded) {
  GameObject* sign = core->Spawn(
      "sign", {{"@AtlasImageComponent", Image("bg_blue.png", "World", "(255, 51, 0, 64)")}},
      {300.0f, 200.0f});
  const auto* image = sign->GetComponent<AtlasImageComponent>();
  const rendering::DefaultVerticeRenderer* node = image->node;
  EXPECT_EQ(node->transform, sign->GetTransform());
  EXPECT_EQ(node->renderSpace, rendering::VerticeSpace::World);
  EXPECT_EQ(node->samplerFilter, kLinear);
  EXPECT_EQ(node->lightInfluence, 0.25f);
  EXPECT_EQ(node->color, glm::vec4(1.0f, 0.2f, 0.0f, 1.0f));
  EXPECT_EQ(node->alpha, 64.0f / 255.0f);
  // Padded by a pixel each side, the pivot in the middle: 66 x 34 round (300, 200).
  const AABB box = sign->GetAABB();
  EXPECT_EQ(box.min, glm::vec2(267.0f, 183.0f));
  EXPECT_EQ(box.max, glm::vec2(333.0f, 217.0f));
  // It moves, turns and scales with its object.
  sign->GetTransform()->SetScale({2.0f, 2.0f});
  EXPECT_EQ(sign->GetAABB().max, glm::vec2(366.0f, 234.0f));
}

TEST_F(Images, AnInvisibleImageStaysInTheScene) {
  GameObject* sign = core->Spawn(
      "sign", {{"@AtlasImageComponent", Image("bg_red.png", "Screen", "(255, 255, 255, 0)")}});
  const auto* node = sign->GetComponent<AtlasImageComponent>()->node;
  EXPECT_EQ(node->alpha, 0.0f);
  EXPECT_EQ(node->parent, sign->GetObjectNode());
  EXPECT_EQ(node->renderSpace, rendering::VerticeSpace::Screen);
}

TEST_F(Images, AnNdcImageFillsTheTargetWhateverItsObjectDoes) {
  GameObject* overlay = core->Spawn(
      "overlay", {{"@AtlasImageComponent", Image("bg_red.png", "NDC")}}, {500.0f, 500.0f});
  const auto* node = overlay->GetComponent<AtlasImageComponent>()->node;
  EXPECT_EQ(node->transform, nullptr);
  EXPECT_EQ(node->vertices[0].position, glm::vec2(-1.0f, -1.0f));
  EXPECT_EQ(node->vertices[2].position, glm::vec2(1.0f, -1.0f));
}

// Screen-direct images are placed like screen ones instead of drawing nothing.
TEST_F(Images, AScreenDirectImageIsPlacedLikeAScreenImage) {
  GameObject* icon = core->Spawn(
      "icon", {{"@AtlasImageComponent", Image("bg_red.png", "ScreenDirect")}}, {40.0f, 40.0f});
  const auto* node = icon->GetComponent<AtlasImageComponent>()->node;
  EXPECT_EQ(node->renderSpace, rendering::VerticeSpace::ScreenDirect);
  EXPECT_EQ(node->transform, icon->GetTransform());
  EXPECT_EQ(node->bounds.max - node->bounds.min, glm::vec2(66.0f, 66.0f));
}

TEST_F(Images, AnUnknownFrameMakesNoImageAndAGoneComponentTakesItsImage) {
  try {
    core->Spawn("sign", {{"@AtlasImageComponent", Image("missing", "World")}});
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()), "invalid atlas entry 'missing' for atlas 'bg'");
  }
  GameObject* sign = core->Spawn("sign", {{"@AtlasImageComponent", Image("bg_red.png", "World")}});
  EXPECT_EQ(sign->GetObjectNode()->children.size(), 1u);
  sign->RemoveComponent(sign->GetComponent<AtlasImageComponent>());
  EXPECT_TRUE(sign->GetObjectNode()->children.empty());
}

// An object drawn by its picture alone blinks in what it draws: the picture's
// draw command carries the blink colour, unlit, for the blink's time, then no
// overlay and full light (the picture was made at a light influence of 0.25).
// The shadow under the object keeps its own colour and light throughout.
TEST_F(Images, APictureAloneBlinksInTheColourWhenItLosesHitPoints) {
  core->AddWall({{0.0f, 50.0f}, {600.0f, 100.0f}});
  GameObject* crate =
      core->Spawn("crate",
                  {{"@AtlasImageComponent", Image("bg_red.png", "World")},
                   {"@TakeDamageVisualizationComponent",
                    {{"blinkColor", "(255, 0, 0, 255)"},
                     {"blinkDuration", "0.25"},
                     {"damageNumberOffset", "(0, 0)"},
                     {"damageNumberRandomDist", "(0, 0)"},
                     {"overlayTextTheme", "bot"},
                     {"postDamageOverlayMessage", "false"},
                     {"shakeStrength", "0"},
                     {"shakeDuration", "0"}}},
                   {"@ShadowComponent", {{"resourceId", "bg"}, {"imageId", "bg_blue.png"}}}},
                  {300.0f, 200.0f});
  core->Frame(0.0f);  // the shadow finds the wall below
  // The picture's command, then the shadow's.
  auto drawn = [&] {
    std::vector<rendering::RenderCommand> commands;
    rendering::RenderCommandGatherVisitor gather(&commands);
    gather.Visit(*crate->GetObjectNode());
    EXPECT_EQ(commands.size(), 2u);
    commands.resize(2);
    return commands;
  };
  const rendering::RenderCommand shadow = drawn()[1];
  EXPECT_EQ(drawn()[0].colorOverlay, glm::vec4(0.0f));
  HitpointsChangeEvent hit;
  hit.hp = 90.0f;
  hit.oldHp = 100.0f;
  hit.maxHp = 100.0f;
  crate->PostEvent(hit);
  EXPECT_EQ(drawn()[0].colorOverlay, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(drawn()[0].lightInfluence, 0.0f);
  EXPECT_EQ(drawn()[1].colorOverlay, shadow.colorOverlay) << "the shadow does not blink";
  EXPECT_EQ(drawn()[1].lightInfluence, shadow.lightInfluence);
  core->Frames(2, 0.125f);
  EXPECT_EQ(drawn()[0].colorOverlay, glm::vec4(0.0f));
  EXPECT_EQ(drawn()[0].lightInfluence, 1.0f)
      << "fully lit after a blink, whatever it was made with";
  EXPECT_EQ(drawn()[1].lightInfluence, shadow.lightInfluence);
}

}  // namespace
}  // namespace vantorq
