// Scenery on the headless game: parallax layers and objects against a camera
// set by the test, parallax groups, drifting clouds, and doors driven through
// a real skeleton's animations.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/components/graphics/cloudcomponent.h"
#include "game/components/graphics/doorcomponent.h"
#include "game/components/graphics/parallaxbuildercomponent.h"
#include "game/components/graphics/parallaxcomponents.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/sceneryevents.h"
#include "game/events/spineevents.h"
#include "game/events/triggerevents.h"
#include "game/events/useevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/safegameobjectptr.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "testcore.h"

namespace vantorq {
namespace {

// Scenery pieces: plain rectangles of known size (the level-end cover draws
// one from its object's origin): "Wide" 100 px, "Narrow" 30 px, "Empty"
// nothing. Without a layer of their own they take their maker's.
const char* const kSceneryDefinitions = R"(
[Wide] (updateGroup=Always)
@LevelEndCoverComponent
    size = (100, 20)
[Narrow] (updateGroup=Always)
@LevelEndCoverComponent
    size = (30, 20)
[Empty] (updateGroup=Always)
[Marker] (updateGroup=Always)
)";

// Each test gets its own core with the four scenery types already loaded, so objects, camera and
// definitions never carry over from one test to another. The tests spawn an owner from a property
// map and then read the component's fields directly.
class Scenery : public ::testing::Test {
 protected:
  Scenery() { core.LoadDefinitions(kSceneryDefinitions); }
  // Setting the position alone is not enough: the view matrix is recomputed here as well, so every
  // camera move in these tests has to go through this helper. Layers and objects that already
  // exist take up the new view in the next core.Frame().
  void SetCamera(glm::vec2 position) {
    core.GetCamera().GetView().SetPosition(position);
    core.GetCamera().UpdateViewMatrix();
  }
  // Counts by type over the whole object list, so pieces made by a layer are found as well as
  // spawned objects. After core.Remove the tests run a frame before they count.
  std::size_t CountOf(const std::string& type) {
    std::size_t n = 0;
    for (const auto& object : core.GetGameObjectList().GetObjects()) n += object->GetType() == type;
    return n;
  }
  test::TestCore core;
};

PropertyMap Layer(const std::string& ids, glm::vec2 offset, int spacing, glm::vec2 factor,
                  bool cameraYOrigin = false) {
  // Property values are text, as in a definition. std::to_string writes six decimals, so {0.5, 0}
  // becomes "(0.500000, 0.000000)"; a factor with finer digits would reach the component rounded.
  auto vec = [](glm::vec2 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
  };
  return {{"entityIds", ids},
          {"offset", vec(offset)},
          {"spacingCorrection", std::to_string(spacing)},
          {"factor", vec(factor)},
          {"useCameraYOriginAsBase", cameraYOrigin ? "true" : "false"}};
}

TEST_F(Scenery, ALayerLaysItsObjectsSideBySideByTheirDrawnWidth) {
  GameObject* owner =
      core.Spawn("hills",
                 {{"@ParallaxLayerComponent",
                   Layer("<[Wide], [Wide], [Empty], [Missing], [Narrow]>", {0, 40}, -2, {0, 0})}},
                 {200.0f, 0.0f});
  auto* layer = owner->GetComponent<ParallaxLayerComponent>();
  // A is 100 wide: B starts 98 further; the empty one adds the spacing only;
  // an unknown type is left out and moves nothing.
  std::vector<glm::vec2> placed;
  std::vector<std::string> names;
  for (const SafeGameObjectPtr& object : layer->layerObjects) {
    placed.push_back(object->GetTransform()->GetPosition());
    names.push_back(object->GetName());
    // The pieces hang on the layer's transform and not on the owner's, so moving that one
    // transform moves the whole row while the pieces keep their places in it.
    EXPECT_EQ(object->GetTransform()->GetParent(), layer->layerTransform);
    EXPECT_EQ(object->GetDrawLayer(), owner->GetDrawLayer());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Wide", "Wide", "Empty", "Narrow"}));
  // Traced: 0, then 0 + 100 - 2 = 98, then 98 + 100 - 2 = 196 for the empty piece, then 196 + 0 -
  // 2 = 194 for the narrow one. The places are relative to the layer's transform, which is why the
  // owner's x of 200 does not appear in them.
  EXPECT_EQ(placed, (std::vector<glm::vec2>{{0, 40}, {98, 40}, {196, 40}, {194, 40}}));
}

struct PlacementRow {
  const char* name;
  glm::vec2 camera;  // the view's position (its lower left corner here)
  glm::vec2 factor;
  // Chooses what the vertical share is taken of. False measures the camera's y from the object's
  // own y; true ignores the object's y. With the camera at 300, the object at 100 and a factor of
  // 0.5, false would give 100 and true gives 150.
  bool cameraYOrigin;
  glm::vec2 layer;  // the layer transform's position relative to its object
};

// Scenery is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LayerPlacement : public Scenery, public ::testing::WithParamInterface<PlacementRow> {};

TEST_P(LayerPlacement, MovesTheLayerByTheShareOfTheCamerasDistance) {
  const PlacementRow& row = GetParam();
  // All expected values in the table are worked out from this base of (200, 100), for example 1000
  // - 200 = 800 and 700 - 100 = 600 at factor one. Moving the owner means recalculating the rows.
  GameObject* owner = core.Spawn(
      "hills",
      {{"@ParallaxLayerComponent", Layer("<[Narrow]>", {0, 0}, 0, row.factor, row.cameraYOrigin)}},
      {200.0f, 100.0f});
  // The camera moves after the spawn, so it is the frame's update that has to place the layer
  // here. Placement during the spawn itself is covered by TheFirstFrameIsPlacedAtOnce.
  SetCamera(row.camera);
  core.Frame();
  EXPECT_EQ(owner->GetComponent<ParallaxLayerComponent>()->layerTransform->GetPosition(),
            row.layer);
}

// The row's name becomes part of the test's name, so it must be unique within the table and made
// of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Camera, LayerPlacement,
    ::testing::Values(
        // (1000 - 200) * 0.5 = 400; the vertical share 0 keeps it on its object.
        PlacementRow{"HalfTheDistance", {1000, 500}, {0.5f, 0.0f}, false, {400, 0}},
        // -2.7 truncates toward zero to -2.
        PlacementRow{"TruncatedTowardZero", {173, 100}, {0.1f, 0.0f}, false, {-2, 0}},
        PlacementRow{"FactorOneStaysOnScreen", {1000, 700}, {1.0f, 1.0f}, false, {800, 600}},
        PlacementRow{"FactorZeroStaysInTheWorld", {1000, 700}, {0.0f, 0.0f}, false, {0, 0}},
        // From the camera's visible lower edge: trunc(scaledOrigin.y * f).
        PlacementRow{"FromTheLowerEdge", {0, 300}, {0.0f, 0.5f}, true, {0, 150}}),
    [](const auto& info) { return std::string(info.param.name); });

// No frame is run between the spawn and the check, so the layer must take its place while it is
// being created: (1000 - 200) * 0.5 = 400. Otherwise it would be drawn once at its object before
// jumping.
TEST_F(Scenery, TheFirstFrameIsPlacedAtOnce) {
  SetCamera({1000.0f, 0.0f});
  GameObject* owner = core.Spawn(
      "hills", {{"@ParallaxLayerComponent", Layer("<[Narrow]>", {0, 0}, 0, {0.5f, 0.0f})}},
      {200.0f, 0.0f});
  EXPECT_EQ(owner->GetComponent<ParallaxLayerComponent>()->layerTransform->GetPosition(),
            glm::vec2(400.0f, 0.0f));
}

TEST_F(Scenery, ALayersObjectsGoWithItButNotTwice) {
  GameObject* owner = core.Spawn(
      "hills", {{"@ParallaxLayerComponent", Layer("<[Wide], [Narrow]>", {0, 0}, 0, {0.5f, 0.0f})}},
      {200.0f, 0.0f});
  core.Frame();
  ASSERT_EQ(CountOf("Wide") + CountOf("Narrow"), 2u);
  // One goes by itself first.
  core.Remove(core.GetGameObjectList().FindGameObjectByName("Wide"));
  // Lets the single removal finish before the log is captured, so that the capture holds only what
  // the owner's removal causes.
  core.Frame();
  test::LogCapture log;
  core.Remove(owner);
  // Two frames are run because a layer's pieces can leave one change pass later than the layer
  // itself.
  core.Frame();
  core.Frame();
  EXPECT_EQ(CountOf("Wide") + CountOf("Narrow"), 0u);
  // The layer still had an entry for the piece that went first. Trying to remove that piece again
  // should show up as a message, so warnings are checked as well as errors.
  EXPECT_TRUE(log.MessagesAtLevel(logging::kWarn).empty());
  EXPECT_TRUE(log.MessagesAtLevel(logging::kError).empty());
}

// The owner and its layer objects leave in the same change pass (a level's
// objects all go at once): the objects outlive the owner's transform safely.
TEST_F(Scenery, ALayerAndItsObjectsCanGoTogether) {
  GameObject* owner = core.Spawn(
      "hills", {{"@ParallaxLayerComponent", Layer("<[Wide], [Narrow]>", {0, 0}, 0, {0.5f, 0.0f})}},
      {200.0f, 0.0f});
  core.Frame();
  // This takes effect during the call: the count is checked straight afterwards without another
  // frame.
  core.GetGameObjectList().ReleaseNonPersistentGameObjects();
  EXPECT_EQ(CountOf("Wide") + CountOf("Narrow"), 0u);
  (void)owner;
}

TEST_F(Scenery, AParallaxObjectMovesFromWhereItStarted) {
  struct Case {
    glm::vec2 factor;
    bool floats;
    glm::vec2 expected;
  };
  // Base (300, 150) + offset (10, -10) = (310, 140); camera at (1001, 41).
  for (const Case& c :
       {Case{{1, 1}, true, {1001, 41}}, Case{{0, 0}, true, {310, 140}},
        Case{{0.25f, 0.5f}, true, {482.75f, 90.5f}}, Case{{0.25f, 0.5f}, false, {482, 90}}}) {
    // The position is start + (camera - start) * factor. For (0.25, 0.5) that is 310 + 691 * 0.25
    // = 482.75 and 140 - 99 * 0.5 = 90.5. Without float positions the finished sum is truncated,
    // not the share: truncating -49.5 first would give 140 - 49 = 91 instead of the expected 90.
    GameObject* object = core.Spawn(
        "moon",
        {{"@ParallaxObjectComponent",
          {{"factor", "(" + std::to_string(c.factor.x) + ", " + std::to_string(c.factor.y) + ")"},
           {"offset", "(10, -10)"},
           {"useCameraYOriginAsBase", "false"},
           {"useFloatPosition", c.floats ? "true" : "false"}}}},
        {300.0f, 150.0f});
    // The camera stays here for the later cases, so their objects are spawned with it already
    // moved. The results are the same because the base comes from the object's own position and
    // offset, not from where the camera was at the spawn.
    SetCamera({1001.0f, 41.0f});
    core.Frame();
    EXPECT_EQ(object->GetTransform()->GetPosition(), c.expected) << c.factor.x << " " << c.floats;
    core.Remove(object);
    core.Frame();
  }
}

// --- parallax groups ---------------------------------------------------------

PropertyMap Groups(const std::string& names, const std::string& types, const std::string& init) {
  // Both texts map a group's name to a quoted list, and the two lists are read in parallel: the
  // nth type is made at the object with the nth name.
  return {{"parallaxTargetObjectNames", names},
          {"parallaxTargetObjectTypes", types},
          {"initGroup", init}};
}

// The placeholders exist before any builder does, since the builder looks them up by name once the
// world is built. Nothing called "missing" is ever spawned, which leaves the factory group with
// one entry that cannot be placed.
class ParallaxGroups : public Scenery {
 protected:
  ParallaxGroups() {
    core.Spawn("far_a", {}, {100.0f, 10.0f});
    core.Spawn("far_b", {}, {700.0f, 20.0f});
    core.Spawn("near_a", {}, {50.0f, 5.0f});
  }
  GameObject* Builder(const std::string& init) {
    builder = core.Spawn(
        "scenery",
        {{"@ParallaxBuilderComponent",
          Groups(
              "{{outskirts, \"<far_a, far_b>\"}, {factory, \"<near_a, missing>\"}, {empty, "
              "\"<>\"}}",
              "{{outskirts, \"<Wide, Narrow>\"}, {factory, \"<Marker, Marker>\"}, {empty, \"<>\"}}",
              init)}});
    return builder;
  }
  // Runs a frame first, so events posted to the builder are handled and objects join or leave the
  // list before it is read. Each call therefore moves the game on by one frame. The result follows
  // the order of the object list, and positions are cut to whole numbers.
  std::vector<std::string> Made() {
    core.Frame();
    std::vector<std::string> made;
    for (const auto& object : core.GetGameObjectList().GetObjects()) {
      const std::string& type = object->GetType();
      if (type == "Wide" || type == "Narrow" || type == "Marker") {
        const glm::vec2 at = object->GetTransform()->GetWorldPosition();
        made.push_back(type + "@" + std::to_string(static_cast<int>(at.x)) + "," +
                       std::to_string(static_cast<int>(at.y)));
      }
    }
    return made;
  }
  // Null until Builder() has been called, so a test must call that before it posts events through
  // this pointer. The object itself belongs to the core's object list.
  GameObject* builder = nullptr;
};

TEST_F(ParallaxGroups, TheInitialGroupIsMadeAtThePlaceholdersOnceTheLevelIsBuilt) {
  Builder("outskirts");
  // A frame has passed by now, yet the initial group is still not there: making it waits for
  // NotifyWorldBuild, when the level's placeholders can all be found.
  EXPECT_TRUE(Made().empty());
  test::LogCapture log;
  core.GetGameObjectList().NotifyWorldBuild();
  EXPECT_EQ(Made(), (std::vector<std::string>{"Wide@100,10", "Narrow@700,20"}));
  // The missing entry belongs to the factory group, while only outskirts is active. The warning
  // thus shows that the placeholders of every group are looked up at the world build, and not when
  // a group is activated.
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"invalid parallax object: 'missing'. object not found."});
  // The placeholders stay.
  EXPECT_NE(core.GetGameObjectList().FindGameObjectByName("far_a"), nullptr);
}

TEST_F(ParallaxGroups, ActivatingAGroupReplacesTheOneBefore) {
  Builder("");
  // Needed even without an initial group, because this is when the placeholders are looked up for
  // later activations.
  core.GetGameObjectList().NotifyWorldBuild();
  EXPECT_TRUE(Made().empty());  // no initial group
  // An event on the global queue reaches the builder only through DispatchGlobalEvents. The ones
  // posted to the builder below go to its own queue instead and are handled by the frame that
  // Made() runs.
  eventsystem::QueueGlobalEvent(ActivateParallaxLayerGroupEvent("outskirts"));
  core.DispatchGlobalEvents();
  EXPECT_EQ(Made(), (std::vector<std::string>{"Wide@100,10", "Narrow@700,20"}));
  // Again: nothing new is made.
  builder->PostEvent(ActivateParallaxLayerGroupEvent("outskirts"));
  EXPECT_EQ(Made(), (std::vector<std::string>{"Wide@100,10", "Narrow@700,20"}));
  // On its own queue too; the missing placeholder's entry is left out.
  builder->PostEvent(ActivateParallaxLayerGroupEvent("factory"));
  EXPECT_EQ(Made(), (std::vector<std::string>{"Marker@50,5"}));
  // A group without records leaves none.
  builder->PostEvent(ActivateParallaxLayerGroupEvent("nothing"));
  // An unknown group name still clears the group before it. The activation after this shows that
  // outskirts can then be made again from the same placeholders.
  EXPECT_TRUE(Made().empty());
  builder->PostEvent(ActivateParallaxLayerGroupEvent("outskirts"));
  EXPECT_EQ(Made().size(), 2u);
}

// A layer object removed elsewhere is not removed a second time.
TEST_F(ParallaxGroups, AGroupsObjectRemovedElsewhereIsLeftAlone) {
  Builder("outskirts");
  core.GetGameObjectList().NotifyWorldBuild();
  core.Frame();
  core.Remove(core.GetGameObjectList().FindGameObjectByName("Wide"));
  core.Frame();
  // Captured only after the world build, whose warning about the missing placeholder would
  // otherwise make the checks below fail.
  test::LogCapture log;
  builder->PostEvent(ActivateParallaxLayerGroupEvent("factory"));
  EXPECT_EQ(Made(), (std::vector<std::string>{"Marker@50,5"}));
  EXPECT_TRUE(log.MessagesAtLevel(logging::kError).empty());
  EXPECT_TRUE(log.MessagesAtLevel(logging::kWarn).empty());
}

TEST_F(ParallaxGroups, NamesAndTypesMustMatchByGroupAndByEntry) {
  struct Case {
    const char* names;
    const char* types;
    const char* error;
  };
  // The group counts are compared first, so one group against two fails before any entry is looked
  // at. The last case has equal counts but no types for 'a', and that is reported as a size
  // mismatch, the same as a list that is too short.
  for (const Case& c :
       {Case{"{{a, \"<x>\"}}", "{{a, \"<X>\"}, {b, \"<Y>\"}}",
             "parallax group count must match between names and types"},
        Case{"{{a, \"<x, y>\"}}", "{{a, \"<X>\"}}",
             "size of parallax object list must match between names and types. mismatch for "
             "group 'a'"},
        Case{"{{a, \"<x>\"}}", "{{b, \"<X>\"}}",
             "size of parallax object list must match between names and types. mismatch for "
             "group 'a'"}}) {
    try {
      core.Spawn("bad", {{"@ParallaxBuilderComponent", Groups(c.names, c.types, "")}});
      // Without this a spawn that throws nothing would pass unnoticed, since the only other check
      // stands in the catch block.
      ADD_FAILURE() << "no error for " << c.names;
    } catch (const RuntimeError& error) {
      EXPECT_EQ(std::string(error.what()), c.error);
    }
  }
}

// --- clouds --------------------------------------------------------------------

PropertyMap Clouds(const std::string& ids, const std::string& scale, const std::string& speed,
                   const std::string& height, const std::string& alpha, const std::string& parallax,
                   int density) {
  // The four range texts are (smallest, largest) pairs from which each cloud's value is drawn;
  // giving both ends the same value takes the chance out of a test. The parallax text is no range
  // but a horizontal and a vertical share.
  return {{"entityIds", ids},
          {"objectScaleRange", scale},
          {"objectSpeedRange", speed},
          {"objectHeightRange", height},
          {"objectAlphaRange", alpha},
          {"parallaxScaling", parallax},
          {"density", std::to_string(density)}};
}

// The camera's view is 1280 wide: the band runs from -1280 to 1280.
TEST_F(Scenery, TheNumberOfCloudsFollowsTheBandsAreaAndTheDensity) {
  struct Case {
    const char* height;
    int density;
    std::size_t clouds;
  };
  // 2560 x 100 px: density 10 -> d = 100000, c = 2.56 -> 3; density 1 with
  // 2560 x 1171.875 px -> c = 3 exactly -> 3; no height -> none.
  for (const Case& c :
       {Case{"(0, 100)", 10, 3}, Case{"(0, 1171.875)", 1, 3}, Case{"(50, 50)", 1000, 0}}) {
    GameObject* layer = core.Spawn(
        "clouds", {{"@CloudComponent", Clouds("<[Narrow]>", "(1, 1)", "(10, 10)", c.height,
                                              "(1, 1)", "(0, 0)", c.density)}});
    EXPECT_EQ(layer->GetComponent<CloudComponent>()->clouds.size(), c.clouds) << c.height;
    core.Remove(layer);
    core.Frame();
    EXPECT_EQ(CountOf("Narrow"), 0u);
  }
}

TEST_F(Scenery, CloudsDriftLeftByWholePixelsAndComeBackFromTheRight) {
  // One cloud drawing 30 px (its own measure, before its scale of 2), 25 px/s
  // times the scale.
  GameObject* layer = core.Spawn(
      "clouds", {{"@CloudComponent", Clouds("<[Narrow]>", "(2, 2)", "(25, 25)", "(300, 300.0001)",
                                            "(0.5, 0.5)", "(0, 0)", 1000000)}});
  auto* clouds = layer->GetComponent<CloudComponent>();
  // The height range is about 0.0001 px, so that y is practically fixed without the area being
  // zero. At the highest density one cloud stands for 1 px, and 2560 * 0.0001 is about a quarter
  // of that, which rounds up to a single cloud.
  ASSERT_EQ(clouds->clouds.size(), 1u);
  CloudComponent::Cloud& cloud = clouds->clouds.front();
  EXPECT_EQ(cloud.speed, 50.0f);
  GameObject* object = cloud.object.Get();
  EXPECT_EQ(object->GetTransform()->GetParent(), clouds->layerTransform.get());
  EXPECT_EQ(object->GetObjectNode()->alpha, 0.5f);
  // The start is drawn at random, so the test writes x itself to make the next step predictable.
  cloud.x = -1300.3f;
  core.Frame(0.01f);  // 0.5 px: at -1300.8, shown at -1300; its right edge (+30) is in the band
  // The fraction is kept in the cloud's x and cut only for the transform. If the cut value were
  // stored instead, a slow cloud's half-pixel steps would be lost or uneven.
  EXPECT_FLOAT_EQ(cloud.x, -1300.8f);
  EXPECT_EQ(object->GetTransform()->GetPosition().x, -1300.0f);
  EXPECT_EQ(object->GetTransform()->GetScale(), glm::vec2(2.0f, 2.0f));
  cloud.x = -1309.5f;
  core.Frame(0.02f);  // 1 px: -1310.5 + 30 = -1280.5, left of -1280: back at 1280 + 30 / 2
  // The margins use the unscaled width of 30. With the scaled 60 the right edge would be at
  // -1310.5 + 60 = -1250.5, still inside the band, and the cloud would not come back yet.
  EXPECT_FLOAT_EQ(cloud.x, 1280.0f + 15.0f);
  // Coming back moves the same object; none is removed or made for it.
  EXPECT_EQ(cloud.object.Get(), object);
  EXPECT_NEAR(cloud.y, 300.0f, 0.001f);
}

TEST_F(Scenery, TheCloudLayerFollowsTheCameraByItsScaling) {
  // Density 1 over the 2560 x 10 px band: one cloud in the layer.
  GameObject* layer = core.Spawn(
      "clouds", {{"@CloudComponent",
                  Clouds("<[Narrow]>", "(1, 1)", "(0, 0)", "(0, 10)", "(1, 1)", "(1, 0.5)", 1)}});
  // 2560 * 10 / 1000000 = 0.0256 still makes one cloud, which shows that the count is rounded up
  // and not to the nearest number.
  ASSERT_EQ(layer->GetComponent<CloudComponent>()->clouds.size(), 1u);
  SetCamera({500.0f, 300.0f});
  core.Frame();
  EXPECT_EQ(layer->GetComponent<CloudComponent>()->layerTransform->GetPosition(),
            glm::vec2(500.0f, 150.0f));
}

TEST_F(Scenery, ADensityOutsideItsRangeAReversedRangeOrNoTypesIsRefused) {
  // Densities from 1 to 1000000 are accepted: 0 and 1000001 lie just outside, and the drift test
  // uses the upper limit itself.
  for (const int density : {0, -3, 1000001}) {
    EXPECT_THROW(
        core.Spawn("clouds", {{"@CloudComponent", Clouds("<[Narrow]>", "(1, 1)", "(1, 1)",
                                                         "(0, 10)", "(1, 1)", "(0, 0)", density)}}),
        RuntimeError)
        << density;
  }
  EXPECT_THROW(core.Spawn("clouds", {{"@CloudComponent", Clouds("<>", "(1, 1)", "(1, 1)", "(0, 10)",
                                                                "(1, 1)", "(0, 0)", 5)}}),
               RuntimeError);
  try {
    core.Spawn("clouds", {{"@CloudComponent", Clouds("<[Narrow]>", "(1, 1)", "(1, 1)", "(100, 0)",
                                                     "(1, 1)", "(0, 0)", 5)}});
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cloud objectHeightRange (100, 0) of 'clouds' runs from a larger to a smaller value");
  }
  // A refused layer must not leave clouds behind, so the settings have to be checked before any
  // cloud is made or the clouds cleaned up again.
  EXPECT_EQ(CountOf("Narrow"), 0u);
}

// --- doors ---------------------------------------------------------------------

// A panel that slides up in "open" (0.5 s) and down in "close" (0.5 s), with
// the idle loops "opened" and "closed" and an unrelated "blink".
const char* const kDoorSkeleton = R"({
  "bones": [{"name": "root"}, {"name": "panel", "parent": "root"}],
  "animations": {
    "open": {"bones": {"panel": {"translate": [{"time": 0, "y": 0}, {"time": 0.5, "y": 200}]}}},
    "close": {"bones": {"panel": {"translate": [{"time": 0, "y": 200}, {"time": 0.5, "y": 0}]}}},
    "opened": {"bones": {"panel": {"translate": [{"time": 0, "y": 200}, {"time": 1, "y": 200}]}}},
    "closed": {"bones": {"panel": {"translate": [{"time": 0, "y": 0}, {"time": 1, "y": 0}]}}},
    "blink": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.1, "angle": 0}]}}}
  }
})";

struct DoorRow {
  const char* name;
  bool isOpen;
  // Decides where a finished move settles: with loops in OpenLooping or ClosedLooping on the idle
  // animation, without them in Open or Closed with the transition's own animation still on track
  // 0.
  bool loops;
  bool revert;
  bool force;
  // "use", "open_door", "close_door", "wait" (0.6 s) or "blink" (a complete of
  // another animation); after each the door's state and track 0's animation.
  std::vector<std::pair<std::string, std::string>> steps;
};

class Doors : public ::testing::TestWithParam<DoorRow> {
 protected:
  Doors() : skeleton(core, "door.test", kDoorSkeleton, test::fixtures::kBlankAtlas, "door") {}
  // The starting animation is chosen to agree with isOpen. A door that starts open is in the state
  // Open and not OpenLooping, although it plays "opened"; it becomes looping only by finishing a
  // move.
  GameObject* Door(const DoorRow& row) {
    return core.Spawn(
        "door", {{"@SpineGraphicsComponent",
                  test::fixtures::SpineGraphics(skeleton.Id(), row.isOpen ? "opened" : "closed")},
                 {"@DoorComponent",
                  {{"openAnimation", "open"},
                   {"openLoop", row.loops ? "opened" : ""},
                   {"closeAnimation", "close"},
                   {"closeLoop", row.loops ? "closed" : ""},
                   {"alwaysRevertState", row.revert ? "true" : "false"},
                   {"forceDoorEvents", row.force ? "true" : "false"},
                   {"isOpen", row.isOpen ? "true" : "false"}}}});
  }
  test::TestCore core;
  // Must stay declared after the core: it is built from the core, and members are destroyed in
  // reverse order, so it goes while the core is still alive.
  test::fixtures::SkeletonFixture skeleton;
};

const char* StateName(DoorState state) {
  switch (state) {
    case DoorState::Opening:
      return "Opening";
    case DoorState::Open:
      return "Open";
    case DoorState::OpenLooping:
      return "OpenLooping";
    case DoorState::Closing:
      return "Closing";
    case DoorState::Closed:
      return "Closed";
    case DoorState::ClosedLooping:
      return "ClosedLooping";
  }
  return "?";
}

TEST_P(Doors, MoveThroughTheirStatesWithTheirAnimations) {
  const DoorRow& row = GetParam();
  GameObject* door = Door(row);
  auto* component = door->GetComponent<DoorComponent>();
  auto& instance = door->GetComponent<SpineGraphicsComponent>()->GetAnimationInstance();
  // Posted events act at once, since the state is checked after each step without a frame in
  // between. A step whose text matches none of the branches does nothing and only checks the state
  // again, so a misspelt one is easy to miss.
  for (const auto& [step, expected] : row.steps) {
    if (step == "use") door->PostEvent(UseObjectEvent(nullptr, true));
    if (step == "release") door->PostEvent(UseObjectEvent(nullptr, false));
    if (step == "open_door" || step == "close_door") door->PostEvent(CustomUserEvent(step, ""));
    // 0.6 s is more than a 0.5 s move but less than two. With a revert the first wait ends 0.1 s
    // into the closing, and the second brings that to 0.7 s, past its end.
    if (step == "wait") core.Frames(36);
    if (step == "blink") {
      // Track 1 leaves the door's own animation on track 0 alone. The 12 frames last 0.2 s: long
      // enough for the 0.1 s blink to complete, too short for the door's 0.5 s move to end by
      // itself.
      instance.SetAnimationOnTrack("blink", 1, false, 0.0f, false, -1.0f, 1.0f);
      core.Frames(12);
    }
    const spine::TrackEntry* current = instance.state->GetCurrent(0);
    const std::string playing = current != nullptr ? current->animation->name : "-";
    EXPECT_EQ(std::string(StateName(component->state)) + " " + playing, expected) << step;
  }
}

// In ARefusedRequestStillArmsTheRevert the closing is undone once, and the reopening that follows
// is left standing: the flag is used up by the first move it turns round.
INSTANTIATE_TEST_SUITE_P(
    States, Doors,
    ::testing::Values(
        DoorRow{"AClosedDoorOpensOnUse",
                false,
                false,
                false,
                false,
                {{"use", "Opening open"}, {"release", "Opening open"}, {"wait", "Open open"}}},
        DoorRow{"AnOpenDoorClosesOnUse",
                true,
                false,
                false,
                false,
                {{"use", "Closing close"}, {"wait", "Closed close"}}},
        DoorRow{"WithLoopsItSettlesLooping",
                false,
                true,
                false,
                false,
                {{"open_door", "Opening open"},
                 {"wait", "OpenLooping opened"},
                 {"close_door", "Closing close"},
                 {"wait", "ClosedLooping closed"}}},
        DoorRow{"AUseWhileMovingDoesNothing",
                false,
                false,
                false,
                false,
                {{"use", "Opening open"}, {"use", "Opening open"}, {"wait", "Open open"}}},
        DoorRow{"OpeningAnOpenDoorDoesNothing",
                true,
                true,
                false,
                false,
                {{"open_door", "Open opened"}, {"wait", "Open opened"}}},
        DoorRow{"ForcedItOpensAgain",
                true,
                false,
                false,
                true,
                {{"open_door", "Opening open"}, {"wait", "Open open"}}},
        // A close while opening turns it round at once.
        DoorRow{"ACloseWhileOpeningClosesAtOnce",
                false,
                false,
                false,
                false,
                {{"open_door", "Opening open"},
                 {"close_door", "Closing close"},
                 {"wait", "Closed close"}}},
        DoorRow{"RevertingOpensAndClosesAgain",
                false,
                true,
                true,
                false,
                {{"use", "Opening open"},
                 {"wait", "Closing close"},
                 {"wait", "ClosedLooping closed"},
                 {"wait", "ClosedLooping closed"}}},
        // The flag is set by a refused request and undoes the next transition.
        DoorRow{"ARefusedRequestStillArmsTheRevert",
                true,
                false,
                true,
                false,
                {{"open_door", "Open opened"},
                 {"close_door", "Closing close"},
                 {"wait", "Opening open"},
                 {"wait", "Open open"}}},
        DoorRow{"AnotherAnimationsEndDoesNotSettleIt",
                false,
                false,
                false,
                false,
                {{"open_door", "Opening open"}, {"blink", "Opening open"}, {"wait", "Open open"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each move sends its animations once, as it starts: the transition at once and
// its loop queued behind it; a request the door refuses sends nothing.
using DoorAnimations = Doors;

TEST_F(DoorAnimations, EachMoveSendsItsAnimationAndQueuedLoopOnce) {
  // This test has no parameter, so GetParam() cannot be used here; it hands its own row to Door,
  // which is why that helper takes the row as an argument.
  GameObject* door = Door({"", false, true, false, false, {}});
  // Attached after the spawn, so animations set while the door is created are not recorded.
  test::EventRecorder<SetAnimationEvent> sent(door);
  door->PostEvent(CustomUserEvent("open_door", ""));
  door->PostEvent(CustomUserEvent("open_door", ""));  // already on its way
  core.Frames(36);
  door->PostEvent(CustomUserEvent("open_door", ""));  // open already
  door->PostEvent(CustomUserEvent("close_door", ""));
  core.Frames(36);
  std::vector<std::string> animations;
  for (const SetAnimationEvent& event : sent.events) {
    EXPECT_EQ(event.track, 0);
    EXPECT_FALSE(event.clearWhenComplete);
    EXPECT_FALSE(event.clearTrack);
    EXPECT_EQ(event.mix, -1.0f);
    EXPECT_EQ(event.timeScale, 1.0f);
    animations.push_back(event.animation + (event.loop ? " looped" : "") +
                         (event.queue ? " queued" : ""));
  }
  // Of the four requests only the first and the last are accepted, and each sends a pair. The
  // queued loop starts by itself when its transition ends, so nothing more is sent when the door
  // settles.
  EXPECT_EQ(animations, (std::vector<std::string>{"open", "opened looped queued", "close",
                                                  "closed looped queued"}));
  EXPECT_EQ(door->GetComponent<DoorComponent>()->state, DoorState::ClosedLooping);
}

}  // namespace
}  // namespace vantorq
