/*
 * Checks the skeletal engine from the text it parses to the poses and events it produces. The
 * fixture loads an atlas, reads a skeleton against it, then builds a skeleton and an animation
 * state on that data; tests put animations on tracks, advance time, apply the state and compare
 * local or world values. The parser tests feed inline text instead and compare whole error
 * messages. Expected figures rest on the shared twobones files, so a change to those files changes
 * the numbers here. World values are valid only after UpdateWorldTransform, which therefore comes
 * last in a frame.
 */
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/platform/runtimeerror.h"
#include "errorchain.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "logcapture.h"

namespace vantorq::spine {
namespace {

std::string DataDir() { return (test::SourceDir() / "tests/graphics/systems/spine/data").string(); }

// Returns the message of the RuntimeError that f throws, so a test can compare the whole text at
// once. A call that throws nothing reaches the last return and fails that comparison. Exceptions
// of other types are not caught here and pass on to the test framework.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.GetMessage();
  }
  return "";
}

// The fixture skeleton: root, an arm turned 90 degrees, a hand at the arm's end.
class SkeletalTest : public ::testing::Test {
 protected:
  // The order is fixed because each step takes the result of an earlier one: the skeleton data
  // resolves its pictures in the atlas, the skeleton and the mix table need the data, and the
  // state needs the mix table.
  void SetUp() override {
    atlas = Atlas::Load(DataDir() + "/twobones.atlas", {});
    data = SkeletonData::Load(DataDir() + "/twobones.json", *atlas);
    skeleton = std::make_unique<Skeleton>(*data);
    stateData = std::make_unique<AnimationStateData>(*data);
    state = std::make_unique<AnimationState>(*stateData);
    // Writes one line per event, such as "start swing" or "event swing step 3 left". Tests compare
    // these lines as text and in order, so a change of format here breaks them.
    state->listener = [this](AnimationState*, EventType type, TrackEntry* entry, Event* event) {
      // Indexed by the numeric value of EventType, so the order has to follow the enum: 0 is
      // start, 3 is complete, 5 is a keyed event.
      static const char* names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
      std::string line = std::string(names[static_cast<int>(type)]) + " " + entry->animation->name;
      // Entry events such as start or end come with a null event, and their line stops after the
      // animation name.
      if (event) {
        line += " " + event->data->name + " " + std::to_string(event->intValue) + " " +
                event->stringValue;
      }
      log.push_back(line);
    };
  }

  // An unknown name gives nullptr. The fixture file has three animations: swing lasts 1 s, grow
  // lasts 2 s, and shift moves the root.
  const Animation* Anim(const std::string& name) { return data->FindAnimation(name); }

  // Starts from the setup pose, so values left by an earlier pose can't leak into this one. Track
  // time is not advanced; tests set trackTime on the entry themselves and then call this.
  void Pose() {
    skeleton->SetToSetupPose();
    state->Apply(*skeleton);
    skeleton->UpdateWorldTransform();
  }
  // Poses without resetting first, as a game does every frame.
  void ApplyFrame(float dt) {
    // Update moves track time and delivers events, Apply writes the local bone and slot values,
    // and the world transforms are derived from those, so the three calls can't be swapped.
    state->Update(dt);
    state->Apply(*skeleton);
    skeleton->UpdateWorldTransform();
  }
  // The result is dereferenced unchecked, so the name must be one of the fixture's bones: root,
  // arm or hand.
  Bone& B(const std::string& name) { return *skeleton->FindBone(name); }

  // Declared in the order they are built. Members are destroyed in reverse, so the state and the
  // skeleton go before the data they were made from, and the data before the atlas its regions
  // point into.
  std::unique_ptr<Atlas> atlas;
  std::unique_ptr<SkeletonData> data;
  std::unique_ptr<Skeleton> skeleton;
  std::unique_ptr<AnimationStateData> stateData;
  std::unique_ptr<AnimationState> state;
  std::vector<std::string> log;
};

// ----- bone maths

struct BoneRow {
  const char* name;
  float parent[5];  // x, y, rotation, scaleX, scaleY
  float child[5];
  bool flipX;
  float a, b, c, d, worldX, worldY, rotation;
};
// GoogleTest finds this overload by argument lookup and prints the row's name when a case fails,
// instead of the raw bytes of the struct.
void PrintTo(const BoneRow& row, std::ostream* out) { *out << row.name; }

class BoneMathTest : public ::testing::TestWithParam<BoneRow> {};

// Builds a skeleton of two bones in memory, without any file, and compares the child's world
// values with the row. For ParentTurned, a child 10 along a parent turned 90 degrees lands at (0,
// 10) with a rotation of 90.
TEST_P(BoneMathTest, ChildWorldTransform) {
  const BoneRow& row = GetParam();
  SkeletonData data;
  // Reads p as five floats in the order given at BoneRow: x, y, rotation, scaleX, scaleY.
  auto bone = [](int index, int parent, const float* p) {
    BoneData b;
    b.index = index;
    b.name = index == 0 ? "parent" : "child";
    b.parent = parent;
    b.x = p[0], b.y = p[1], b.rotation = p[2], b.scaleX = p[3], b.scaleY = p[4];
    return b;
  };
  // A parent is named by its index in this list and the root has -1, so the child refers to entry
  // 0.
  data.bones = {bone(0, -1, row.parent), bone(1, 0, row.child)};
  Skeleton skeleton(data);
  // The flip has to be set before the world transforms are computed. In SkeletonFlipped the parent
  // at 2 and the child 10 further on end up at -12 instead of 12, and the rotation reads 180.
  skeleton.flipX = row.flipX;
  skeleton.UpdateWorldTransform();
  const Bone& child = skeleton.bones[1];
  constexpr float kTolerance = 1e-4f;
  EXPECT_NEAR(child.a, row.a, kTolerance);
  EXPECT_NEAR(child.b, row.b, kTolerance);
  EXPECT_NEAR(child.c, row.c, kTolerance);
  EXPECT_NEAR(child.d, row.d, kTolerance);
  EXPECT_NEAR(child.worldX, row.worldX, kTolerance);
  EXPECT_NEAR(child.worldY, row.worldY, kTolerance);
  EXPECT_NEAR(child.WorldRotationX(), row.rotation, 1e-3f);
}

// The cosine of 30 degrees, for the child turned by 30 in ParentMirrored. Mirroring the parent
// turns that 30 into a world rotation of 180 - 30 = 150.
constexpr float kC30 = 0.8660254f;
// Twice the cosine of 45 degrees, which the scale of 2 and the turn of 45 give in the Moved row.
constexpr float kR2 = 1.4142136f;
// The last argument turns each row's name into the test's name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, BoneMathTest,
    ::testing::Values(
        BoneRow{"Identity", {0, 0, 0, 1, 1}, {5, 0, 0, 1, 1}, false, 1, 0, 0, 1, 5, 0, 0},
        BoneRow{"ParentTurned", {0, 0, 90, 1, 1}, {10, 0, 0, 1, 1}, false, 0, -1, 1, 0, 0, 10, 90},
        BoneRow{"ParentScaled", {0, 0, 0, 2, 2}, {3, 4, 0, 1, 1}, false, 2, 0, 0, 2, 6, 8, 0},
        BoneRow{"Moved", {3, 4, 0, 1, 1}, {1, 1, 45, 2, 2}, false, kR2, -kR2, kR2, kR2, 4, 5, 45},
        BoneRow{"ParentMirrored",
                {0, 0, 0, -1, 1},
                {10, 0, 30, 1, 1},
                false,
                -kC30,
                0.5f,
                0.5f,
                kC30,
                -10,
                0,
                150},
        BoneRow{"ChildMirrored", {0, 0, 90, 1, 1}, {0, 5, 0, 1, -1}, false, 0, 1, 1, 0, -5, 0, 90},
        BoneRow{
            "SkeletonFlipped", {2, 0, 0, 1, 1}, {10, 0, 0, 1, 1}, true, -1, 0, 0, 1, -12, 0, 180}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- data and atlas

TEST_F(SkeletalTest, ReadsBonesSlotsAndAttachmentsInFileOrder) {
  // The size checks are ASSERTs because the lines after them index into these lists; going on with
  // a shorter list would read past its end.
  ASSERT_EQ(data->bones.size(), 3u);
  EXPECT_EQ(data->bones[2].name, "hand");
  EXPECT_EQ(data->bones[2].parent, 1);
  ASSERT_EQ(data->slots.size(), 3u);
  EXPECT_EQ(data->slots[1].blendMode, BlendMode::kAdditive);
  // Colours are written as hex digits, so a half-transparent slot is the byte 80, which is 128 of
  // 255 and not exactly 0.5.
  EXPECT_NEAR(data->slots[1].color.a, 128.0f / 255.0f, 1e-6f);
  ASSERT_EQ(data->animations.size(), 3u);
  EXPECT_EQ(data->animations[0]->name, "swing");
  EXPECT_FLOAT_EQ(data->animations[0]->duration, 1.0f);
  EXPECT_FLOAT_EQ(data->animations[1]->duration, 2.0f);
  // A lookup matches the whole name: neither a shortened nor a lengthened "swing" may find it.
  EXPECT_EQ(data->FindAnimation("swin"), nullptr);
  EXPECT_EQ(data->FindAnimation("swingg"), nullptr);
}

TEST_F(SkeletalTest, RegionCornersFollowTheBone) {
  skeleton->UpdateWorldTransform();
  const Slot& slot = *skeleton->FindSlot("upper");
  // The cast is unchecked and relies on the "upper" slot holding a region attachment in the setup
  // pose.
  const auto& region = static_cast<const RegionAttachment&>(*slot.attachment);
  float world[8];
  ComputeWorldVertices(region, *slot.bone, world);
  // The arm turns x into y: the 16x16 picture, 8 px along the arm from (10, 0).
  const float expected[8] = {18, 0, 2, 0, 2, 16, 18, 16};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(world[i], expected[i], 1e-4f) << i;
  // The corners run bottom left, top left, top right, bottom right as the picture sees them. The v
  // value grows downwards on the page, so the bottom edge has 0.5 and the top edge 0.
  const float uvs[8] = {0, 0.5f, 0, 0, 0.5f, 0, 0.5f, 0.5f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region.uvs[i], uvs[i]) << i;
  EXPECT_EQ(region.region->page->name, "twobones.png");
}

TEST_F(SkeletalTest, RotatedRegionTurnsItsUvs) {
  const auto& turned = static_cast<const RegionAttachment&>(*data->GetAttachment(0, "turned"));
  // Width and height are those of the upright picture, 16x8, although it lies turned on the page
  // and covers 8x16 there.
  EXPECT_FLOAT_EQ(turned.width, 16.0f);
  EXPECT_FLOAT_EQ(turned.height, 8.0f);
  // The corner order stays the same as for an upright region and the page coordinates turn
  // instead: the left edge of the picture runs along u from 0 to 0.25, while v stays at 0.5.
  const float uvs[8] = {0, 0.5f, 0.25f, 0.5f, 0.25f, 1, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(turned.uvs[i], uvs[i]) << i;
}

TEST_F(SkeletalTest, BoundsCoverTheBoundingBoxPolygons) {
  // Moves the whole skeleton, which shows that the polygon is in world space: its x values of -5
  // and 5 become 95 and 105.
  skeleton->x = 100;
  skeleton->UpdateWorldTransform();
  SkeletonBounds bounds;
  bounds.Update(*skeleton, true);
  ASSERT_EQ(bounds.polygons.size(), 1u);
  EXPECT_EQ(bounds.boundingBoxes[0]->name, "hitbox");
  EXPECT_EQ(bounds.polygons[0], (std::vector<float>{95, 0, 105, 0, 105, 30}));
  EXPECT_EQ((std::vector<float>{bounds.minX, bounds.minY, bounds.maxX, bounds.maxY}),
            (std::vector<float>{95, 0, 105, 30}));
  ASSERT_TRUE(skeleton->SetAttachment("hitbox", ""));
  // With the attachment gone from the slot, the same bounds object must drop its old polygon and
  // fall back to zero extents instead of keeping the last box.
  bounds.Update(*skeleton, true);
  EXPECT_TRUE(bounds.polygons.empty());
  EXPECT_EQ(bounds.maxX, 0.0f);
}

TEST(AtlasTest, CallsTheTextureHooksWithThePagePath) {
  std::vector<std::string> calls;
  int texture = 7;
  AtlasHooks hooks;
  // The path passed in is the atlas file's folder joined with the page name, while page.name stays
  // as written in the text. The page size is already known when the hook runs.
  hooks.createTexture = [&](AtlasPage& page, const std::string& path) {
    calls.push_back("create " + path + " " + std::to_string(page.width));
    page.rendererObject = &texture;
  };
  hooks.disposeTexture = [&](AtlasPage& page) { calls.push_back("dispose " + page.name); };
  // Replaces file access, so the atlas path needn't exist. The region line ends in a carriage
  // return and a line feed, which must parse like a plain line end.
  hooks.readFile = [&](const std::string& path) {
    calls.push_back("read " + path);
    return std::string("page a.png 64 32\nregion r 0 0 8 8\r\npage b.png 16 16\n");
  };
  int host = 0;
  {
    // The atlas lives in a block of its own so that it is destroyed, and its dispose hooks run,
    // before the calls are compared.
    auto atlas = Atlas::Load("assets/robot/robot.atlas", hooks, &host);
    EXPECT_EQ(atlas->RendererObject(), &host);
    EXPECT_EQ(atlas->FindRegion("r")->page->rendererObject, &texture);
    // The region covers 8 of the page's 64 pixels across, which is 0.125, and 8 of its 32 down,
    // which is 0.25.
    EXPECT_FLOAT_EQ(atlas->FindRegion("r")->u2, 0.125f);
    EXPECT_FLOAT_EQ(atlas->FindRegion("r")->v2, 0.25f);
  }
  // The file is read first, then textures are made in page order, and they are released in that
  // same order.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "read assets/robot/robot.atlas", "create assets/robot/a.png 64",
                       "create assets/robot/b.png 16", "dispose a.png", "dispose b.png"}));
}

TEST(AtlasTest, AFailingTextureHookReleasesThePagesMadeBefore) {
  std::vector<std::string> calls;
  AtlasHooks hooks;
  hooks.createTexture = [&](AtlasPage& page, const std::string&) {
    // The second page fails before anything is recorded for it. The loader must then dispose
    // a.png, but not b.png, whose texture was never made.
    if (page.name == "b.png") VANTORQ_THROW("requesting invalid ressource [id: 'b.png']");
    calls.push_back("create " + page.name);
  };
  hooks.disposeTexture = [&](AtlasPage& page) { calls.push_back("dispose " + page.name); };
  EXPECT_EQ(ErrorOf([&] { Atlas::Read("page a.png 4 4\npage b.png 4 4\n", "x", "", hooks); }),
            "requesting invalid ressource [id: 'b.png']");
  EXPECT_EQ(calls, (std::vector<std::string>{"create a.png", "dispose a.png"}));
}

TEST(AtlasTest, ReportsBadTextWithFileAndLine) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"region r 0 0 1 1", "a region before the first page [file: 'x.atlas', line: 1]"},
      {"# c\npage p.png 10",
       "a page needs a file name, a width and a height [file: 'x.atlas', line: 2]"},
      {"page p.png 0 10", "invalid page size [file: 'x.atlas', line: 1]"},
      {"page p.png 10x 10", "invalid page size [file: 'x.atlas', line: 1]"},
      {"page p.png 8 8\nregion r 4 4 5 4",
       "region 'r' lies outside its page [file: 'x.atlas', line: 2]"},
      {"page p.png 8 8\nregion r 0 0 2 9 rotated",
       "region 'r' lies outside its page [file: 'x.atlas', line: 2]"},
      {"page p.png 8 8\nregion r 0 0 2147483647 1",
       "region 'r' lies outside its page [file: 'x.atlas', line: 2]"},
      {"page p.png 8 8\nregion r 0 0 1 1 turned",
       "unknown region flag 'turned' [file: 'x.atlas', line: 2]"},
      {"page p.png 8 8\nregion r 0 0 1 1\nregion r 1 1 1 1",
       "duplicate region 'r' [file: 'x.atlas', line: 3]"},
      {"size: 8,8", "unknown entry 'size:' [file: 'x.atlas', line: 1]"},
      {"", "no page [file: 'x.atlas', line: 0]"},
  };
  for (const auto& [text, message] : rows) {
    // The init-capture is needed because C++17 does not let a lambda capture a structured binding
    // by its plain name.
    EXPECT_EQ(ErrorOf([&text = text] { Atlas::Read(text, "x.atlas", "", {}); }),
              "invalid atlas: " + message)
        << text;
  }
  EXPECT_EQ(ErrorOf([&] { Atlas::Load("/nonexistent/x.atlas", {}); }),
            "can't read file [path: '/nonexistent/x.atlas']");
  // A named pipe is refused, not waited on; the reader's reason is nested.
  test::TempWorkdir dir;
  // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
  // here, so a loader that simply opened the path would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo("pipe.atlas", 0600), 0);
  // The chain lists the outer error first and its cause after it, so both the loader's and the
  // reader's message are pinned.
  EXPECT_EQ(test::ErrorChainOf([] { Atlas::Load("pipe.atlas", {}); }),
            (std::vector<std::string>{"can't read file [path: 'pipe.atlas']",
                                      "unable to open file for reading 'pipe.atlas'"}));
}

TEST(SkeletonDataTest, ReportsBadDocumentsWithFileAndPlace) {
  // One page with the single region "r" is enough: rows that need a missing picture ask for "x",
  // and rows that need a valid one use "r".
  auto atlas = Atlas::Read("page p.png 8 8\nregion r 0 0 4 4\n", "p.atlas", "", {});
  // An unfinished document: it stops after a comma, so each row that starts with it must add one
  // more member and the closing brace.
  const std::string bone = R"({"bones": [{"name": "root"}], )";
  // Each row holds one mistake, and the place in the message is the path to the offending value,
  // with array indexes counted from 0. An attachment without a path looks for a region under its
  // own name, hence "x.path" for an empty object. 1e300 is valid JSON but beyond a float's range
  // of about 3.4e38. A skin called "default" is a duplicate even when the document has no
  // "attachments", and the atlas region "r" does not count as an attachment for an animation key.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"[]", "the document must be an object [file: 's.json', at: '']"},
      {"{}", "a skeleton needs at least one bone [file: 's.json', at: 'bones']"},
      {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})",
       "unknown parent bone 'c' [file: 's.json', at: 'bones[1].parent']"},
      {R"({"bones": [{"name": "a"}, {"name": "a", "parent": "a"}]})",
       "duplicate bone 'a' [file: 's.json', at: 'bones[1]']"},
      {R"({"bones": [{"name": "a"}, {"name": "b"}]})",
       "only the first bone may have no parent [file: 's.json', at: 'bones[1]']"},
      {R"({"bones": [{"name": "a", "x": "1"}]})",
       "a number was expected [file: 's.json', at: 'bones[0].x']"},
      {R"({"bones": [{"name": "a", "x": 1e300}]})",
       "number out of range [file: 's.json', at: 'bones[0].x']"},
      {bone + R"("slots": [{"name": "s", "bone": "arm"}]})",
       "unknown bone 'arm' [file: 's.json', at: 'slots[0].bone']"},
      {bone + R"("slots": [{"name": "s", "bone": "root", "blend": "darken"}]})",
       "unknown blend mode 'darken' [file: 's.json', at: 'slots[0].blend']"},
      {bone + R"("slots": [{"name": "s", "bone": "root", "color": "fff"}]})",
       "a colour is 8 hex digits rrggbbaa [file: 's.json', at: 'slots[0].color']"},
      {bone + R"("slots": [{"name": "s", "bone": "root", "attachment": "x"}]})",
       "unknown attachment 'x' [file: 's.json', at: 'slots[0].attachment']"},
      {bone + R"("slots": [{"name": "s", "bone": "root"}], "attachments": {"s": {"x": {}}}})",
       "no atlas region 'x' [file: 's.json', at: 'attachments.s.x.path']"},
      {bone + R"("attachments": {"t": {}}})",
       "unknown slot 't' [file: 's.json', at: 'attachments.t']"},
      {bone +
           R"("slots": [{"name": "s", "bone": "root"}], "attachments": {"s": {"b": {"type": "boundingbox", "vertices": [1, 2, 3, 4]}}}})",
       "a polygon needs at least three x, y pairs [file: 's.json', at: "
       "'attachments.s.b.vertices']"},
      {bone +
           R"("animations": {"a": {"bones": {"root": {"rotate": [{"time": 1}, {"time": 0.5}]}}}}})",
       "keys must be in time order [file: 's.json', at: 'animations.a.bones.root.rotate[1].time']"},
      {bone + R"("animations": {"a": {"bones": {"root": {"rotate": []}}}}})",
       "a non-empty array of keys was expected [file: 's.json', at: "
       "'animations.a.bones.root.rotate']"},
      {bone + R"("animations": {"a": {"bones": {"root": {"shear": [{"time": 0}]}}}}})",
       "unknown bone timeline 'shear' [file: 's.json', at: 'animations.a.bones.root.shear']"},
      {bone + R"("animations": {"a": {"bones": {"root": {"rotate": [{"curve": "bezier"}]}}}}})",
       "unknown curve 'bezier' [file: 's.json', at: 'animations.a.bones.root.rotate[0].curve']"},
      {bone + R"("animations": {"a": {"events": [{"time": 0, "name": "e"}]}}})",
       "unknown event 'e' [file: 's.json', at: 'animations.a.events[0].name']"},
      {bone + R"("animations": {"a": {}, "a": {}}})",
       "duplicate animation [file: 's.json', at: 'animations.a']"},
      {bone + R"("skins": []})", "an object was expected [file: 's.json', at: 'skins']"},
      {bone + R"("skins": {"default": {}}})",
       "duplicate skin [file: 's.json', at: 'skins.default']"},
      {bone + R"("skins": {"red": {"t": {}}}})",
       "unknown slot 't' [file: 's.json', at: 'skins.red.t']"},
      {bone + R"("slots": [{"name": "s", "bone": "root"}], "skins": {"red": {"s": {"x": {}}}}})",
       "no atlas region 'x' [file: 's.json', at: 'skins.red.s.x.path']"},
      {bone +
           R"("slots": [{"name": "s", "bone": "root"}], "skins": {"red": {"s": {"r": {}, "r": {}}}}})",
       "duplicate attachment [file: 's.json', at: 'skins.red.s.r']"},
      {bone +
           R"("slots": [{"name": "s", "bone": "root"}], "animations": {"a": {"slots": {"s": {"attachment": [{"name": "r"}]}}}}})",
       "unknown attachment 'r' [file: 's.json', at: 'animations.a.slots.s.attachment[0].name']"},
  };
  for (const auto& [text, message] : rows) {
    // The atlas is shared by the rows and only supplies regions; each row is parsed into data of
    // its own that is thrown away.
    EXPECT_EQ(ErrorOf([&, &text = text] { SkeletonData::Read(text, "s.json", *atlas); }),
              "invalid skeleton: " + message)
        << text;
  }
  // Broken JSON names the file and nests the parser's report.
  try {
    SkeletonData::Read("{", "s.json", *atlas);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.GetMessage(), "invalid skeleton [file: 's.json']");
    // rethrow_if_nested does nothing when no cause is attached, so this fails if the parser's own
    // error was dropped on the way.
    EXPECT_THROW(std::rethrow_if_nested(e), RuntimeError);
  }
}

// ----- skins

// Slot "body" shows "plate" in its setup pose; "arm" shows "sleeve". The
// default skin has a plate, skin "red" its own plate and a sleeve, skin
// "blue" only a plate; "hat" is in no setup pose.
class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two regions on one page. Attachments are compared by address in these tests, so plates of
    // the same name in different skins are told apart even where they use the same region.
    atlas = Atlas::Read("page p.png 8 8\nregion a 0 0 4 4\nregion b 4 0 4 4\n", "p.atlas", "", {});
    data = SkeletonData::Read(R"({"bones": [{"name": "root"}],
      "slots": [{"name": "body", "bone": "root", "attachment": "plate"},
                {"name": "arm", "bone": "root", "attachment": "sleeve"}],
      "attachments": {"body": {"plate": {"path": "a"}}},
      "skins": {"red": {"body": {"plate": {"path": "b"}, "hat": {"path": "b"}},
                        "arm": {"sleeve": {"path": "b"}}},
                "blue": {"body": {"plate": {"path": "a", "x": 5}}}},
      "animations": {"wear": {"slots": {"body": {"attachment": [{"name": "hat"}]}}}}})",
                              "s.json", *atlas);
    skeleton = std::make_unique<Skeleton>(*data);
  }
  // Gets the attachment straight from the named skin, without falling back to the default one, as
  // the reference to compare with. The skin and the slot must exist in the document, since both
  // results are dereferenced.
  const Attachment* Own(const std::string& skin, const std::string& slot, const std::string& name) {
    return data->FindSkin(skin)->GetAttachment(data->FindSlot(slot)->index, name);
  }
  // What the slot holds at the moment, nullptr when it shows nothing.
  const Attachment* Shown(const std::string& slot) { return skeleton->FindSlot(slot)->attachment; }

  std::unique_ptr<Atlas> atlas;
  std::unique_ptr<SkeletonData> data;
  std::unique_ptr<Skeleton> skeleton;
};

TEST_F(SkinTest, SetupPoseLooksInTheOwnSkinFirstThenTheDefault) {
  ASSERT_EQ(data->skins.size(), 3u);
  EXPECT_EQ(data->skins[0]->name, "default");
  // Without a skin of its own only the default skin's attachments are shown.
  EXPECT_EQ(Shown("body"), Own("default", "body", "plate"));
  // The setup pose names a sleeve, but the default skin has none, so the slot stays empty instead
  // of failing.
  EXPECT_EQ(Shown("arm"), nullptr);
  EXPECT_FALSE(skeleton->SetSkinByName(""));
  // Skin names are case-sensitive, and a failed lookup leaves the current skin as it was.
  EXPECT_FALSE(skeleton->SetSkinByName("Red"));
  EXPECT_EQ(skeleton->skin, nullptr);

  EXPECT_TRUE(skeleton->SetSkinByName("red"));
  // The first skin replaces the setup attachments it has, right away.
  EXPECT_EQ(Shown("body"), Own("red", "body", "plate"));
  EXPECT_EQ(Shown("arm"), Own("red", "arm", "sleeve"));
  skeleton->SetSlotsToSetupPose();
  EXPECT_EQ(Shown("body"), Own("red", "body", "plate"));
  EXPECT_EQ(Shown("arm"), Own("red", "arm", "sleeve"));
  // Works because skin "red" has a hat. The body goes back to its plate afterwards, as "blue" has
  // no hat and the swap goes by name.
  EXPECT_TRUE(skeleton->SetAttachment("body", "hat"));

  // Changing skins swaps what the old skin showed for the new one's of the
  // same name; what the new skin lacks stays.
  EXPECT_TRUE(skeleton->SetAttachment("body", "plate"));
  EXPECT_TRUE(skeleton->SetSkinByName("blue"));
  // Both skins have a plate for the body, so it changes over. The arm keeps the sleeve of "red"
  // because "blue" offers nothing under that name.
  EXPECT_EQ(Shown("body"), Own("blue", "body", "plate"));
  EXPECT_EQ(Shown("arm"), Own("red", "arm", "sleeve"));
  // The setup pose under "blue": its plate, and no sleeve in it or the default.
  skeleton->SetSlotsToSetupPose();
  EXPECT_EQ(Shown("body"), Own("blue", "body", "plate"));
  EXPECT_EQ(Shown("arm"), nullptr);
  // A name found neither in the current skin nor in the default one is refused.
  EXPECT_FALSE(skeleton->SetAttachment("body", "hat"));
}

TEST_F(SkinTest, AttachmentKeysFindTheSkinsAttachments) {
  AnimationStateData stateData(*data);
  AnimationState state(stateData);
  // The key for the hat gives no time and takes effect at the start of the animation, so an Update
  // of 0 is enough to reach it.
  state.SetAnimation(0, data->FindAnimation("wear"), false);
  state.Update(0.0f);
  state.Apply(*skeleton);
  // The default skin has no hat: the key shows none.
  EXPECT_EQ(Shown("body"), nullptr);
  skeleton->SetSkinByName("red");
  // No Update in between: the key's name is looked up in the skeleton's current skin on each
  // Apply, so the same entry now finds the hat.
  state.Apply(*skeleton);
  EXPECT_EQ(Shown("body"), Own("red", "body", "hat"));
}

TEST_F(SkinTest, TheSkeletonKeepsItsOwnClock) {
  // The time adds up over calls, 0.25 + 0.5 = 0.75, without any animation state involved.
  skeleton->Update(0.25f);
  skeleton->Update(0.5f);
  EXPECT_FLOAT_EQ(skeleton->time, 0.75f);
}

// ----- animation

TEST_F(SkeletalTest, TimelinesPoseBonesAndSlots) {
  TrackEntry* entry = state->SetAnimation(0, Anim("swing"), false);
  // Written directly, so the pose is sampled at an exact time without Update and without waiting
  // for events.
  entry->trackTime = 0.5f;
  Pose();
  // Keys are relative to the setup pose. The arm rests at 90 and swing adds up to 90 over its 1 s,
  // so halfway it stands at 90 + 45 = 135.
  EXPECT_NEAR(B("arm").rotation, 135.0f, 1e-4f);
  EXPECT_NEAR(B("hand").x, 20.0f, 1e-4f);  // stepped: held until the next key
  const Slot& lower = *skeleton->FindSlot("lower");
  EXPECT_NEAR(lower.color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(lower.color.b, 0.5f, 1e-4f);
  EXPECT_EQ(lower.attachment->name, "other");
  // Just before the key at 0.5 the old attachment is still shown: attachment keys switch and don't
  // blend.
  entry->trackTime = 0.4f;
  Pose();
  EXPECT_EQ(lower.attachment->name, "lower");
  entry->trackTime = 5.0f;  // held at the end
  Pose();
  EXPECT_NEAR(B("arm").rotation, 180.0f, 1e-4f);
  EXPECT_NEAR(B("hand").x, 30.0f, 1e-4f);
  EXPECT_NEAR(B("hand").y, 4.0f, 1e-4f);
  // The hand rides on the arm: world position follows the rotation.
  EXPECT_NEAR(B("hand").worldX, 10.0f - 30.0f, 1e-3f);
  // The arm sits at (10, 0) and is turned by 180, which negates the hand's local (30, 4): 10 - 30
  // = -20 and 0 - 4 = -4.
  EXPECT_NEAR(B("hand").worldY, -4.0f, 1e-3f);
  state->SetAnimation(0, Anim("grow"), true)->trackTime = 3.0f;  // looped: 1 s in
  // SetAnimation keeps swing as the entry to fade from. Cutting that link leaves grow alone to
  // decide the pose.
  state->GetCurrent(0)->mixingFrom = nullptr;
  Pose();
  EXPECT_NEAR(B("hand").scaleX, 2.0f, 1e-4f);
  EXPECT_NEAR(B("hand").scaleY, 0.75f, 1e-4f);
}

TEST_F(SkeletalTest, CrossFadeMixesAndReturnsUnkeyedBonesToSetup) {
  // Frames are applied without a reset to the setup pose, so the state itself has to bring the arm
  // back once swing fades out, although shift has no keys for it.
  state->SetAnimation(0, Anim("swing"), false);
  ApplyFrame(1.0f);
  EXPECT_NEAR(B("arm").rotation, 180.0f, 1e-4f);
  TrackEntry* shift = state->SetAnimation(0, Anim("shift"), false);
  // The mix length may still be changed after the entry is set, as long as no time has passed yet.
  shift->mixDuration = 0.5f;
  struct Row {
    float dt, arm, rootX;
  };
  // After 0.25 of the 0.5 s the mix is one half: the arm is midway between 180 and its setup 90,
  // and the root is at 50 of 100. At 0.375 s the mix is 0.75, which gives 112.5 and 75. The last
  // row runs past the end and must change nothing.
  for (const Row& row : {Row{0.25f, 135.0f, 50.0f}, Row{0.125f, 112.5f, 75.0f},
                         Row{0.125f, 90.0f, 100.0f}, Row{0.1f, 90.0f, 100.0f}}) {
    ApplyFrame(row.dt);
    EXPECT_NEAR(B("arm").rotation, row.arm, 1e-3f);
    EXPECT_NEAR(B("root").x, row.rootX, 1e-3f);
  }
  // Once the fade is over, the old entry must be released from the chain.
  EXPECT_EQ(shift->mixingFrom, nullptr);
}

TEST_F(SkeletalTest, DefaultAndPairMixes) {
  stateData->defaultMix = 0.2f;
  stateData->SetMix("swing", "grow", 0.4f);
  // The first entry on a track has nothing to fade from, so its mix is 0 whatever the default
  // says.
  EXPECT_FLOAT_EQ(state->SetAnimation(0, Anim("swing"), true)->mixDuration, 0.0f);
  // An entry that never advanced is dropped when replaced rather than faded from, so time has to
  // pass before each change.
  state->Update(0.1f);
  EXPECT_FLOAT_EQ(state->SetAnimation(0, Anim("grow"), true)->mixDuration, 0.4f);
  state->Update(0.1f);
  // No mix is set for grow to shift, so the default applies; swing to grow above had its own 0.4.
  EXPECT_FLOAT_EQ(state->SetAnimation(0, Anim("shift"), true)->mixDuration, 0.2f);
}

struct ScaleRow {
  const char* name;
  float stateScale, entryScale, dt, armRotation;
};
void PrintTo(const ScaleRow& row, std::ostream* out) { *out << row.name; }
class TimeScaleTest : public SkeletalTest, public ::testing::WithParamInterface<ScaleRow> {};

// The arm stands at 90 plus 90 times the track time, which is dt times both scales, wrapped at 1
// s. BothCancel gives 0.5 * 2 * 0.5 = 0.5 and so 135; Wraps gives 1.25, which is 0.25 into the
// second loop, and so 112.5.
TEST_P(TimeScaleTest, TrackTimeAdvancesByBothScales) {
  const ScaleRow& row = GetParam();
  state->timeScale = row.stateScale;
  state->SetAnimation(0, Anim("swing"), true)->timeScale = row.entryScale;
  ApplyFrame(row.dt);
  EXPECT_NEAR(B("arm").rotation, row.armRotation, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Rows, TimeScaleTest,
                         ::testing::Values(ScaleRow{"Plain", 1, 1, 0.25f, 112.5f},
                                           ScaleRow{"StateDoubles", 2, 1, 0.25f, 135},
                                           ScaleRow{"EntryDoubles", 1, 2, 0.25f, 135},
                                           ScaleRow{"BothCancel", 2, 0.5f, 0.5f, 135},
                                           ScaleRow{"Stopped", 0, 1, 1, 90},
                                           ScaleRow{"Wraps", 1, 1, 1.25f, 112.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkeletalTest, QueuedEntryStartsAfterItsDelay) {
  state->SetAnimation(0, Anim("swing"), true);
  // The delay counts from the start of the playing entry, so grow is due when swing has run 0.5 s.
  TrackEntry* grow = state->AddAnimation(0, Anim("grow"), false, 0.5f);
  state->Update(0.4f);
  EXPECT_EQ(state->GetCurrent(0)->animation->name, "swing");
  state->Update(0.2f);
  ASSERT_EQ(state->GetCurrent(0), grow);
  // At 0.6 s in total the switch is 0.1 s overdue, and the new entry starts with that remainder so
  // no time is lost.
  EXPECT_NEAR(grow->trackTime, 0.1f, 1e-5f);
  // Without a delay it follows the end of the current loop, less the mix.
  stateData->defaultMix = 0.25f;
  TrackEntry* swing = state->AddAnimation(0, Anim("swing"), false, 0.0f);
  // Grow lasts 2 s and the fade takes 0.25 s, so the fade has to begin at 1.75 to finish together
  // with it.
  EXPECT_NEAR(swing->delay, 2.0f - 0.25f, 1e-5f);
  // Grow was at 0.1, so this brings it to 1.7, just short of 1.75; the next 0.1 passes it.
  state->Update(1.6f);
  EXPECT_EQ(state->GetCurrent(0), grow);
  state->Update(0.1f);
  EXPECT_EQ(state->GetCurrent(0), swing);
  EXPECT_EQ(swing->mixingFrom, grow);
}

TEST_F(SkeletalTest, DelayOnAnEmptyTrackWaits) {
  // With nothing to queue behind, the entry becomes current at once but still holds back for its
  // delay.
  TrackEntry* entry = state->AddAnimation(1, Anim("swing"), false, 0.5f);
  EXPECT_EQ(state->GetCurrent(1), entry);
  ApplyFrame(0.25f);
  EXPECT_NEAR(B("arm").rotation, 90.0f, 1e-4f);
  // 0.75 s have passed and 0.5 of them were delay, so swing is 0.25 s in: 90 + 22.5 = 112.5.
  ApplyFrame(0.5f);
  EXPECT_NEAR(B("arm").rotation, 112.5f, 1e-3f);
}

TEST_F(SkeletalTest, ListenerHearsEntriesAndKeyedEvents) {
  state->SetAnimation(0, Anim("swing"), true);
  state->Update(0.3f);
  state->Update(0.5f);
  state->Update(0.3f);
  state->Update(0.2f);
  state->SetAnimation(0, Anim("grow"), false);
  state->Update(0.1f);
  state->Update(0.1f);
  // This entry is still waiting when the track is cleared. It never started, so it gets a dispose
  // but neither a start nor an end.
  state->AddAnimation(0, Anim("shift"), false, 5.0f);
  state->ClearTrack(0);
  // Keyed events come once as track time passes them and again in the next loop, after the
  // complete of the loop before. The replaced swing is interrupted at once, but ends only in a
  // later Update.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "start swing", "event swing step 3 left", "event swing step 3 right",
                     "complete swing", "event swing step 3 left", "interrupt swing", "start grow",
                     "end swing", "dispose swing", "dispose shift", "end grow", "dispose grow"}));
}

TEST_F(SkeletalTest, ALongStepDeliversOnlyTheLastLoops) {
  state->SetAnimation(0, Anim("swing"), true);
  state->Update(0.1f);
  // Drops the start event, so that the count below covers just the long step.
  log.clear();
  // A million loops of 1 s in one step. Delivering each loop's events would flood the listener, so
  // the log must stay within a few lines and still end with the completed loop.
  state->Update(1e6f);
  EXPECT_LE(log.size(), 5u);
  EXPECT_EQ(log.back(), "complete swing");
}

TEST(AnimationStateTest, EndlessLoopsAndBadTracksAreRefused) {
  auto atlas = Atlas::Read("page p.png 8 8\n", "p.atlas", "", {});
  // The single event lies at 1e-30 s, which makes the looped animation so short that half a second
  // holds about 5e29 loops. Stepping through them one by one would never finish.
  auto data = SkeletonData::Read(
      R"({"bones": [{"name": "r"}], "events": {"e": {}},
          "animations": {"blink": {"events": [{"time": 1e-30, "name": "e"}]}}})",
      "s.json", *atlas);
  AnimationStateData stateData(*data);
  AnimationState state(stateData);
  int completes = 0;
  state.listener = [&](AnimationState*, EventType type, TrackEntry*, Event*) {
    completes += type == EventType::kComplete;
  };
  ASSERT_NE(state.SetAnimation(0, data->FindAnimation("blink"), true), nullptr);
  state.Update(0.5f);
  // Infinite and undefined steps must return as well; the test passes only if each Update comes
  // back.
  state.Update(std::numeric_limits<float>::infinity());
  state.Update(std::numeric_limits<float>::quiet_NaN());
  EXPECT_GE(completes, 2);
  // Valid tracks run from 0 to kMaxTracks - 1, so the limit itself is the first index refused,
  // with nullptr and no exception.
  EXPECT_EQ(state.SetAnimation(AnimationState::kMaxTracks, data->animations[0].get(), true),
            nullptr);
  EXPECT_EQ(state.AddAnimation(-1, data->animations[0].get(), true, 0), nullptr);
}

TEST_F(SkeletalTest, ReplacingAnEntryThatNeverPlayedFadesFromTheOneBefore) {
  state->SetAnimation(0, Anim("swing"), true);
  state->Update(0.1f);
  // No Update follows, so grow never plays and must not become the source of the next fade.
  TrackEntry* grow = state->SetAnimation(0, Anim("grow"), true);
  (void)grow;
  TrackEntry* shift = state->SetAnimation(0, Anim("shift"), true);
  ASSERT_NE(shift->mixingFrom, nullptr);
  EXPECT_EQ(shift->mixingFrom->animation->name, "swing");
  // Grow is ended and disposed at once, and swing, which it had interrupted, takes its place
  // again. That is why swing is interrupted a second time before shift starts.
  EXPECT_EQ(log, (std::vector<std::string>{"start swing", "interrupt swing", "start grow",
                                           "interrupt grow", "end grow", "dispose grow",
                                           "interrupt swing", "start shift"}));
}

TEST_F(SkeletalTest, AThrowingListenerLosesNoLaterEvents) {
  state->listener = [this](AnimationState*, EventType type, TrackEntry* entry, Event*) {
    // Logged before the throw, so the event whose delivery fails shows up too. The digit is the
    // EventType value: 0 start, 1 interrupt, 2 end, 4 dispose.
    log.push_back(std::to_string(static_cast<int>(type)) + entry->animation->name);
    if (type == EventType::kInterrupt) throw std::runtime_error("listener failed");
  };
  state->SetAnimation(0, Anim("swing"), true);
  state->Update(0.1f);
  // The exception reaches the caller of SetAnimation, but the track has already changed to grow
  // and its start event stays queued.
  EXPECT_THROW(state->SetAnimation(0, Anim("grow"), true), std::runtime_error);
  state->Update(0.1f);  // the start of grow comes now
  state->Update(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"0swing", "1swing", "0grow", "2swing", "4swing"}));
}

TEST_F(SkeletalTest, ListenerMayStartAnimations) {
  state->listener = [this](AnimationState* s, EventType type, TrackEntry* entry, Event*) {
    log.push_back(std::to_string(static_cast<int>(type)) + entry->animation->name);
    // Calls back into the state while it is delivering events. The complete of shift is logged
    // first, then the interrupt and the start that this call causes.
    if (type == EventType::kComplete) s->SetAnimation(0, Anim("grow"), false);
  };
  state->SetAnimation(0, Anim("shift"), false);
  state->Update(0.1f);
  EXPECT_EQ(state->GetCurrent(0)->animation->name, "grow");
  EXPECT_EQ(log, (std::vector<std::string>{"0shift", "3shift", "1shift", "0grow"}));
}

}  // namespace
}  // namespace vantorq::spine
