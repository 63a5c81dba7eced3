// The skeletal-animation graphics component on the headless game: built from
// the core's skeleton list, its render node under the object's node, the
// properties that set it up, and the events that play, push, clear and
// mirror animations.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/spine/spineanimationrenderer.h"
#include "logcapture.h"
#include "testcore.h"

namespace vantorq {
namespace {

// Bones root -> arm (20 px right); slots "body" (root, region "plate"), "gun"
// (arm, region "barrel") and "box" (root, a 20 x 40 bounding box); skin
// "red" has its own plate. Animations: "idle" loops over 1 s, "shoot" lasts
// 0.2 s, "open" 0.5 s with the event "fx" ("sparks") at 0.25 s.
const char* const kSkeleton = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 20}],
  "slots": [{"name": "body", "bone": "root", "attachment": "plate"},
            {"name": "gun", "bone": "arm", "attachment": "barrel"},
            {"name": "box", "bone": "root", "attachment": "box"}],
  "attachments": {
    "body": {"plate": {"path": "a"}},
    "gun": {"barrel": {"path": "b"}},
    "box": {"box": {"type": "boundingbox", "vertices": [-10, 0, -10, 40, 10, 40, 10, 0]}}},
  "skins": {"red": {"body": {"plate": {"path": "b", "x": 3}}}},
  "events": {"fx": {"string": "sparks"}},
  "animations": {
    "idle": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}},
    "shoot": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.2, "angle": 30}]}}},
    "open": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}},
             "events": [{"time": 0.25, "name": "fx"}]}
  }
})";
// Two 8 x 8 regions side by side on one page. A plate centred on the root bone therefore spans -4
// to 4, which is why the skin test expects its first vertex at x = -4, and at -4 + 3 = -1 for the
// red skin's shifted plate.
const char* const kAtlas = "page p.png 16 8\nregion a 0 0 8 8\nregion b 8 0 8 8\n";

// A power of two, so times summed over frames stay exact in a float: 16 frames are exactly 0.25 s
// and 64 frames exactly 1 s. A step such as 0.01 would make the tests near a key or an animation's
// end depend on rounding.
constexpr float kFrame = 1.0f / 64.0f;

// Every timeline event of an object as "<type> <animation>[ <event> <text>]".
class TimelineLog {
 public:
  // Listening starts here, so events sent before the log is built are missing from it. A test that
  // wants the creation animation's start must build the log before it adds the component.
  explicit TimelineLog(GameObject* object)
      : connection_(object->GetEventQueue().Connect(this, &TimelineLog::On)) {}
  void On(const SpineTimelineEvent& event) {
    // Indexed by the numeric value of the event type, so the order of these words has to match the
    // order of the enumerators in spine::EventType.
    static const char* names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
    std::string line =
        std::string(names[static_cast<int>(event.type)]) + " " + event.entry->animation->name;
    // The event pointer is null for plain state changes, which then log only two words, such as
    // "start open". A keyed event adds its name and text, as in "event open fx sparks".
    if (event.event) line += " " + event.event->data->name + " " + event.event->stringValue;
    lines.push_back(line);
  }
  std::vector<std::string> lines;

 private:
  // Declared after the lines, so it is made once they exist and destroyed before them; the
  // listener never has a dead vector to write to.
  eventsystem::ScopedConnection connection_;
};

// Tests read the component's node, its clearWhenComplete records and the runtime's own state
// directly, and drive it by posting events to the object. After a plain Spawn() the looping "idle"
// plays on track 0, and many of the expectations below start from there.
class SpineGraphics : public ::testing::Test {
 protected:
  // The pairs are written last, so a test can override any default, defaultMix included. The 0.1
  // set here is the mix the tests expect wherever neither an event nor the skip list decides
  // otherwise.
  static PropertyMap Properties(const std::vector<std::pair<std::string, std::string>>& more) {
    PropertyMap properties = test::fixtures::SpineGraphics("skeleton.graphics");
    properties["defaultMix"] = "0.1";
    for (const auto& [key, value] : more) properties[key] = value;
    return properties;
  }
  // An object with the component built from the properties (after every
  // listener the object already has); throws what the constructor throws.
  SpineGraphicsComponent* Add(GameObject* object, const PropertyMap& properties) {
    // The creation data only points at the map. Callers often pass a temporary, which lives until
    // Add returns, so the properties have to be read during construction.
    ComponentCreationData data = object->MakeComponentCreationData();
    data.properties = &properties;
    return object->AddComponent<SpineGraphicsComponent>(data);
  }
  // The object is spawned without components and the graphics added afterwards, through the same
  // path as in the tests that connect a listener in between. Both pointers are stored for the
  // accessors below, which must not be used before this has run.
  SpineGraphicsComponent* Spawn(const std::vector<std::pair<std::string, std::string>>& more = {}) {
    object = core.Spawn("thing", {});
    graphics = Add(object, Properties(more));
    return graphics;
  }
  spine::AnimationState& State() { return *graphics->GetAnimationInstance().state; }
  spine::Skeleton& Skeleton() { return *graphics->GetAnimationInstance().skeleton; }
  // An empty track gives an empty string instead of a null entry, so a cleared track can be
  // checked with a plain comparison.
  std::string Current(int track = 0) {
    const spine::TrackEntry* entry = State().GetCurrent(track);
    return entry ? entry->animation->name : "";
  }
  SetAnimationEvent Set(const std::string& name, bool loop = false) {
    return SetAnimationEvent(name, loop);
  }

  // The core comes before the skeleton fixture, which takes a reference to it; members are
  // destroyed in reverse, so the core is still there when the skeleton goes.
  test::TestCore core;
  // The id has to be the one that Properties() asks for, or every plain Spawn() would fail to find
  // its skeleton.
  test::fixtures::SkeletonFixture skeleton{core, "skeleton.graphics", kSkeleton, kAtlas};
  GameObject* object = nullptr;
  SpineGraphicsComponent* graphics = nullptr;
};

TEST_F(SpineGraphics, TheSkeletonComesFromTheCoresListAndItsNodeHangsUnderTheObject) {
  Spawn();
  EXPECT_EQ(graphics->GetAnimationInstance().loadData, &skeleton.Data());
  rendering::SpineAnimationRenderer* node = graphics->renderer;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->name, "<spine_render_node>");
  EXPECT_EQ(node->parent, object->GetObjectNode());
  EXPECT_EQ(node->drawLayer, rendering::DrawLayer::Mobs);
  // The node shares the object's transform instead of holding a position of its own, so moving the
  // object needs no copying to the node.
  EXPECT_EQ(node->transform, object->GetTransform());
  // Two region slots drawn; the object's box is the skeleton's bounding box.
  EXPECT_EQ(node->vertices.size(), 12u);
  object->GetTransform()->SetPosition({100.0f, 50.0f});
  // The skeleton's box runs from (-10, 0) to (10, 40); moved by (100, 50) it becomes (90, 50) to
  // (110, 90). No frame runs between the move and the query, so the box has to follow the
  // transform at once.
  const AABB box = object->GetAABB();
  EXPECT_EQ(box.min, glm::vec2(90.0f, 50.0f));
  EXPECT_EQ(box.max, glm::vec2(110.0f, 90.0f));

  // The node goes with the component.
  object->RemoveComponent(graphics);
  EXPECT_TRUE(object->GetObjectNode()->children.empty());
  EXPECT_TRUE(object->GetAABB().IsEmpty());
}

// The box is the skeleton's bounds, which without bounding boxes are the
// point at its root, whatever it draws.
TEST_F(SpineGraphics, WithoutBoundingBoxesTheObjectsBoxIsTheSkeletonsRoot) {
  test::fixtures::SkeletonFixture plain(core, "skeleton.plain", R"({
    "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 20}],
    "slots": [{"name": "body", "bone": "root", "attachment": "a"},
              {"name": "gun", "bone": "arm", "attachment": "b"}],
    "attachments": {"body": {"a": {}}, "gun": {"b": {}}}})",
                                        kAtlas);
  object = core.Spawn("thing", {}, {100.0f, 50.0f});
  // Bone drawing is switched on to show that the squares do not widen the box either: the arm sits
  // 20 px to the right, yet the box stays a single point.
  graphics = Add(object, Properties({{"resourceId", "skeleton.plain"}, {"drawBones", "true"}}));
  const AABB box = object->GetAABB();
  EXPECT_EQ(box.min, glm::vec2(100.0f, 50.0f));
  EXPECT_EQ(box.max, glm::vec2(100.0f, 50.0f));
}

TEST_F(SpineGraphics, AnUnknownSkeletonOrAMissingPropertyBuildsNothing) {
  object = core.Spawn("thing", {});
  try {
    // The constructor's exception has to pass through AddComponent unchanged, since the message is
    // compared as a whole.
    Add(object, Properties({{"resourceId", "nope"}}));
    FAIL() << "built without a skeleton";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.GetMessage(), "requesting invalid ressource [id: 'nope']");
  }
  PropertyMap properties = Properties({});
  properties.erase("defaultMix");
  EXPECT_THROW(Add(object, properties), RuntimeError);
  // Checked after both failed attempts on the same object, so neither the missing skeleton nor the
  // missing property may leave a component or a node behind.
  EXPECT_TRUE(object->GetComponents().empty());
  EXPECT_TRUE(object->GetObjectNode()->children.empty());
}

TEST_F(SpineGraphics, ALaterThrowTakesTheNodeAlong) {
  // A listener that fails on the creation animation's start: the node must
  // not stay behind, drawing from the instance that went with the component.
  object = core.Spawn("thing", {});
  struct Thrower {
    void On(const SpineTimelineEvent&) { throw std::runtime_error("listener failed"); }
  } thrower;
  // Connected before the component is added, because the start event is sent from inside the
  // constructor. The thrower is declared first and so outlives the connection.
  auto connection = object->GetEventQueue().Connect(&thrower, &Thrower::On);
  EXPECT_THROW(Add(object, Properties({})), std::runtime_error);
  EXPECT_TRUE(object->GetObjectNode()->children.empty());
  EXPECT_TRUE(object->GetAABB().IsEmpty());
}

TEST_F(SpineGraphics, TheCreationAnimationStartsWhileTheComponentIsBuilt) {
  object = core.Spawn("thing", {});
  // Has to exist before Add, or the "start open" sent during construction would be lost.
  TimelineLog log(object);
  graphics = Add(object, Properties({{"animation", "open"}, {"loop", "false"}}));
  EXPECT_EQ(log.lines, std::vector<std::string>{"start open"});
  EXPECT_FALSE(State().GetCurrent(0)->loop);
  // Its keyed event and completion come with the frames.
  core.Frames(20, kFrame);
  // 20 frames are 0.3125 s: past the key at 0.25 s but short of the end at 0.5 s. The next 20
  // reach 0.625 s and bring the completion.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"start open", "event open fx sparks"}));
  core.Frames(20, kFrame);
  EXPECT_EQ(log.lines.back(), "complete open");
}

TEST_F(SpineGraphics, AnUnknownCreationAnimationLeavesTheSetupPose) {
  // Capturing starts before Spawn, since the warning is written while the component is being
  // built.
  test::LogCapture log;
  Spawn({{"animation", "dance"}});
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"unable to set animation to 'dance' at gameobject 'thing'"});
  EXPECT_EQ(State().GetCurrent(0), nullptr);
}

// The colour is given as text with channels of 0 to 255 and arrives in two places: red, green and
// blue in the node's colour, whose own fourth component stays 1, and the fourth channel in the
// separate alpha.
struct LookRow {
  const char* name;
  const char* color;
  const char* lightInfluence;
  glm::vec4 nodeColor;
  float alpha;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of LookRow.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const LookRow& row, std::ostream* out) { *out << row.name; }

class SpineGraphicsLooks : public SpineGraphics, public ::testing::WithParamInterface<LookRow> {};

TEST_P(SpineGraphicsLooks, ColourAndLightInfluenceGoToTheNode) {
  const LookRow& row = GetParam();
  Spawn({{"color", row.color}, {"lightInfluence", row.lightInfluence}});
  const rendering::SpineAnimationRenderer& node = *graphics->renderer;
  EXPECT_EQ(node.color, row.nodeColor);
  EXPECT_FLOAT_EQ(node.alpha, row.alpha);
  EXPECT_FLOAT_EQ(node.lightInfluence, std::stof(row.lightInfluence));
  EXPECT_FALSE(node.showBones);
}

// Channels are divided by 255: 51 gives 0.2 and 128 about 0.502. An alpha of 510 would give 2 and
// is held at 1; -5 would be negative and is held at 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpineGraphicsLooks,
    ::testing::Values(
        LookRow{"White", "(255, 255, 255, 255)", "1", {1, 1, 1, 1}, 1.0f},
        LookRow{"HalfTransparent", "(255, 255, 255, 128)", "1", {1, 1, 1, 1}, 128.0f / 255.0f},
        LookRow{"Tinted", "(255, 51, 0, 255)", "0.25", {1, 51.0f / 255.0f, 0, 1}, 1.0f},
        LookRow{"Unlit", "(0, 0, 0, 0)", "0", {0, 0, 0, 1}, 0.0f},
        // Out of range: the alpha is held at the end the render state accepts.
        LookRow{"AlphaAboveRange", "(255, 255, 255, 510)", "1", {1, 1, 1, 1}, 1.0f},
        LookRow{"AlphaBelowRange", "(255, 255, 255, -5)", "1", {1, 1, 1, 1}, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpineGraphics, DrawBonesAddsOneWhiteSquarePerBoneAfterTheSlots) {
  Spawn({{"drawBones", "true"}});
  rendering::SpineAnimationRenderer& node = *graphics->renderer;
  EXPECT_TRUE(node.showBones);
  // Room for 30 vertices, six for each of the two bones and three slots. Only 24 are filled,
  // because the bounding box slot draws nothing.
  EXPECT_GE(node.vertices.capacity(), 6u * (2u + 3u));
  core.Frame(kFrame);
  ASSERT_EQ(node.vertices.size(), 12u + 12u);
  // The squares form the last batch, starting right after the 12 slot vertices. It has no texture,
  // so the vertex colour alone makes them white.
  const rendering::SpineAnimationRenderer::Batch& bones = node.batches.back();
  EXPECT_EQ(bones.begin, 12u);
  EXPECT_EQ(bones.texture, nullptr);
  EXPECT_EQ(node.commands.back().texture, nullptr);
  // The arm's square: lower left corner 2 px left of and below the bone.
  glm::vec2 low{1e9f, 1e9f}, high{-1e9f, -1e9f};
  // Vertices 12 to 17 belong to the root's square and 18 to 23 to the arm's, following the order
  // of the bones.
  for (std::size_t i = 18; i < 24; ++i) {
    low = glm::min(low, node.vertices[i].position);
    high = glm::max(high, node.vertices[i].position);
    EXPECT_EQ(node.vertices[i].color.rgba[0], 255);
    EXPECT_EQ(node.vertices[i].color.rgba[3], 255);
  }
  // The arm is at (20, 0), so the square reaches from 2 px before the bone to 3 px past it on both
  // axes and is 5 px wide: 18 to 23 and -2 to 3.
  EXPECT_EQ(low, glm::vec2(18.0f, -2.0f));
  EXPECT_EQ(high, glm::vec2(23.0f, 3.0f));
}

// ownSkin tells whether the skeleton holds a skin pointer afterwards. "default" sets one; an empty
// name or "Red", which differs in case from "red", leaves it null, and the plate still comes from
// the default attachments.
struct SkinRow {
  const char* skin;
  const char* plateRegion;  // the atlas region the body shows
  bool ownSkin;
};

class SpineGraphicsSkins : public SpineGraphics, public ::testing::WithParamInterface<SkinRow> {};

TEST_P(SpineGraphicsSkins, TheSkinChoosesTheAttachments) {
  const SkinRow& row = GetParam();
  Spawn({{"skin", row.skin}});
  const spine::Slot* body = Skeleton().FindSlot("body");
  ASSERT_NE(body->attachment, nullptr);
  // The cast is valid because the body slot holds a region attachment in the default attachments
  // as well as in the red skin. A fixture with another attachment type there would break it.
  EXPECT_EQ(static_cast<const spine::RegionAttachment*>(body->attachment)->region->name,
            row.plateRegion);
  EXPECT_EQ(Skeleton().skin != nullptr, row.ownSkin);
  // The node draws what the skin shows from the start: the red plate is 3 px right.
  EXPECT_FLOAT_EQ(graphics->renderer->vertices[0].position.x,
                  std::string(row.plateRegion) == "b" ? -1.0f : -4.0f);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpineGraphicsSkins,
                         ::testing::Values(SkinRow{"red", "b", true}, SkinRow{"default", "a", true},
                                           SkinRow{"", "a", false}, SkinRow{"Red", "a", false}),
                         [](const auto& info) {
                           // GoogleTest requires unique test names made of letters, digits and
                           // underscores, so the empty skin gets a word of its own.
                           const std::string skin = info.param.skin;
                           return skin.empty() ? std::string("Empty") : "Named" + skin;
                         });

TEST_F(SpineGraphics, FlipAndDirectionMirrorTheSkeleton) {
  Spawn();
  rendering::SpineAnimationInstanceData& instance = graphics->GetAnimationInstance();
  auto armX = [&] { return instance.FindBone("arm")->worldX; };
  EXPECT_FLOAT_EQ(armX(), 20.0f);

  SetAnimationFlipEvent flip;
  // Any non-zero number mirrors. The instance keeps the 2 as it was sent, while the skeleton gets
  // a plain true.
  flip.flipX = 2;
  flip.flipY = 1;
  object->PostEvent(flip);
  EXPECT_EQ(instance.flipX, 2);
  EXPECT_EQ(instance.flipY, 1);
  EXPECT_TRUE(Skeleton().flipX);
  EXPECT_TRUE(Skeleton().flipY);
  // The flags are already set when PostEvent returns, but the bones' world positions are computed
  // by the update, so a frame has to run before armX() is read.
  core.Frame(kFrame);
  EXPECT_FLOAT_EQ(armX(), -20.0f);
  // The node's vertices follow: the barrel is drawn left of the root.
  EXPECT_LT(graphics->renderer->vertices[6].position.x, 0.0f);

  // Direction sets the horizontal mirror only; neutral and right are unmirrored.
  struct Step {
    ObjectDirection direction;
    bool flipX;
  };
  // The order matters: Right comes first to undo the flip event's mirror, and Neutral follows Left
  // so that it has a mirror to remove. The vertical flip from the earlier event must survive all
  // three.
  for (const Step& step : {Step{ObjectDirection::Right, false}, Step{ObjectDirection::Left, true},
                           Step{ObjectDirection::Neutral, false}}) {
    SetObjectDirectionEvent direction;
    direction.direction = step.direction;
    object->PostEvent(direction);
    core.Frame(kFrame);
    EXPECT_EQ(Skeleton().flipX, step.flipX) << static_cast<int>(step.direction);
    EXPECT_EQ(instance.flipX, step.flipX ? 1 : 0);
    EXPECT_TRUE(Skeleton().flipY);
    EXPECT_EQ(instance.flipY, 1);
    EXPECT_FLOAT_EQ(armX(), step.flipX ? -20.0f : 20.0f);
  }
}

TEST_F(SpineGraphics, TheSkipListDecidesTheMixOfEveryChangeWithoutOne) {
  // Entries are pairs of the animation left and the one entered, with * standing for whatever
  // played before. A listed pair changes over without a mix.
  Spawn({{"skipMixList", "<idle:shoot, *:open>"}});
  core.Frame(kFrame);
  // A mix of -1 means that the event asks for none. Then idle to shoot and anything to open give
  // 0, and idle to idle, which is not listed, gives the default 0.1. The last row asks for 0.3 and
  // gets it although its pair is listed.
  struct Change {
    const char* animation;
    float mix;  // asked for
    float expected;
  };
  // Each change is made from "idle".
  for (const Change& change : {Change{"shoot", -1.0f, 0.0f}, Change{"open", -1.0f, 0.0f},
                               Change{"idle", -1.0f, 0.1f}, Change{"shoot", 0.3f, 0.3f}}) {
    object->PostEvent(Set("idle", true));
    core.Frame(kFrame);
    SetAnimationEvent event = Set(change.animation);
    event.mix = change.mix;
    object->PostEvent(event);
    EXPECT_FLOAT_EQ(State().GetCurrent(0)->mixDuration, change.expected) << change.animation;
    core.Frame(kFrame);
  }
}

TEST_F(SpineGraphics, SetAnimationEvents) {
  Spawn();
  test::LogCapture log;
  // An unknown animation changes nothing, not even with clearTrack.
  SetAnimationEvent unknown = Set("dance");
  // Shows that the name is looked up before the track is cleared; in the other order a misspelt
  // name would stop "idle".
  unknown.clearTrack = true;
  object->PostEvent(unknown);
  EXPECT_EQ(Current(), "idle");
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"invalid animation name 'dance' at gameobject 'thing'"});

  // Queued behind the loop: it starts at the loop's end, less the mix.
  SetAnimationEvent queued = Set("shoot");
  queued.queue = true;
  queued.timeScale = 2.0f;
  object->PostEvent(queued);
  EXPECT_EQ(Current(), "idle");
  EXPECT_FLOAT_EQ(State().GetCurrent(0)->next->timeScale, 2.0f);
  // With "idle" lasting 1 s and a mix of 0.1 s, the change is due at about 0.9 s, so one second of
  // frames is enough. "shoot" then stays current after its end, since nothing follows it and
  // nobody asked for it to be cleared.
  core.Frames(64, kFrame);
  EXPECT_EQ(Current(), "shoot");

  // A track of its own, cleared first and then set.
  SetAnimationEvent second = Set("open", true);
  second.track = 2;
  second.clearTrack = true;
  object->PostEvent(second);
  EXPECT_EQ(Current(2), "open");
  ClearAnimationTrackEvent clear;
  // Clearing touches just the named track: "shoot" on track 0 is still current afterwards.
  clear.track = 2;
  object->PostEvent(clear);
  EXPECT_EQ(Current(2), "");
  EXPECT_EQ(Current(), "shoot");
}

struct ClearRow {
  const char* name;
  bool loop;
  bool queueAfter;  // another animation is queued behind the recorded one
  const char* afterOneSecond;
};
void PrintTo(const ClearRow& row, std::ostream* out) { *out << row.name; }

class SpineGraphicsClearWhenComplete : public SpineGraphics,
                                       public ::testing::WithParamInterface<ClearRow> {};

TEST_P(SpineGraphicsClearWhenComplete, ClearsOnlyAFinishedEntryWithNothingAfterIt) {
  const ClearRow& row = GetParam();
  Spawn();
  SetAnimationEvent event = Set("shoot", row.loop);
  // Track 1 is empty after Spawn, so the outcome depends on this event alone and not on the
  // creation animation.
  event.track = 1;
  event.clearWhenComplete = true;
  object->PostEvent(event);
  ASSERT_EQ(graphics->clearWhenComplete.size(), 1u);
  if (row.queueAfter) {
    SetAnimationEvent next = Set("open", true);
    next.track = 1;
    next.queue = true;
    object->PostEvent(next);
  }
  // One second is well past the 0.2 s of "shoot". The looping row has then completed several
  // times, which shows that later completions do not clear the track either.
  core.Frames(64, kFrame);
  EXPECT_EQ(Current(1), row.afterOneSecond);
  // The record goes at the first completion, whatever it did.
  EXPECT_TRUE(graphics->clearWhenComplete.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, SpineGraphicsClearWhenComplete,
                         ::testing::Values(ClearRow{"Once", false, false, ""},
                                           ClearRow{"Looping", true, false, "shoot"},
                                           ClearRow{"WithASuccessor", false, true, "open"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpineGraphics, AnEntryReplacedBeforeItCompletesLeavesTheRecord) {
  Spawn();
  SetAnimationEvent event = Set("shoot");
  event.track = 1;
  event.clearWhenComplete = true;
  object->PostEvent(event);
  // One frame, about 0.016 s, lets "shoot" begin without reaching its end at 0.2 s, so it is
  // replaced while its record is still waiting for a completion.
  core.Frame(kFrame);
  SetAnimationEvent other = Set("open", true);
  other.track = 1;
  object->PostEvent(other);
  // Once the replaced entry has faded out, the runtime is done with it: a
  // later entry at the same address must not clear the track.
  core.Frames(64, kFrame);
  EXPECT_TRUE(graphics->clearWhenComplete.empty());
  EXPECT_EQ(Current(1), "open");
}

TEST_F(SpineGraphics, APushPlaysOnceAndReturnsToWhatThePlayedBefore) {
  Spawn({{"skipMixList", "<shoot:idle>"}});
  TimelineLog log(object);
  core.Frame(kFrame);
  object->PostEvent(PushAnimationEvent("shoot"));
  // This points into the animation state, which may dispose of the entry once it has played out,
  // so it is read only before the frames below advance.
  const spine::TrackEntry* pushed = State().GetCurrent(0);
  EXPECT_EQ(pushed->animation->name, "shoot");
  EXPECT_FALSE(pushed->loop);
  EXPECT_FLOAT_EQ(pushed->mixDuration, 0.1f);  // idle -> shoot: the default
  // The return is queued as the next entry at the moment of the push, with the animation and loop
  // flag of what was playing; no listener has to wait for the pushed one to complete.
  ASSERT_NE(pushed->next, nullptr);
  EXPECT_EQ(pushed->next->animation->name, "idle");
  EXPECT_TRUE(pushed->next->loop);
  EXPECT_FLOAT_EQ(pushed->next->mixDuration, 0.0f);  // shoot -> idle: skipped
  // 0.25 s, just over the 0.2 s of "shoot".
  core.Frames(16, kFrame);
  EXPECT_EQ(Current(), "idle");
  EXPECT_TRUE(State().GetCurrent(0)->loop);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "complete shoot"), log.lines.end());

  // Over a track that plays once: the same animation again, once.
  PushAnimationEvent onTrack("open", 0.0f, 2.0f);
  onTrack.track = 1;
  object->PostEvent(Set("shoot"));
  SetAnimationEvent once = Set("shoot");
  once.track = 1;
  object->PostEvent(once);
  object->PostEvent(onTrack);
  const spine::TrackEntry* second = State().GetCurrent(1);
  EXPECT_EQ(second->animation->name, "open");
  EXPECT_FLOAT_EQ(second->timeScale, 2.0f);
  EXPECT_FLOAT_EQ(second->mixDuration, 0.0f);
  ASSERT_NE(second->next, nullptr);
  EXPECT_EQ(second->next->animation->name, "shoot");
  EXPECT_FALSE(second->next->loop);
  // The return runs at the push's time scale of 2, although the event that first started "shoot"
  // on this track set none.
  EXPECT_FLOAT_EQ(second->next->timeScale, 2.0f);
}

TEST_F(SpineGraphics, APushOnAnEmptyTrackPlaysOnlyThePushedAnimation) {
  Spawn();
  PushAnimationEvent push("open");
  push.track = 3;
  object->PostEvent(push);
  ASSERT_EQ(Current(3), "open");
  // With nothing playing on track 3 there is nothing to return to, so no entry is queued and
  // "open" stays current.
  EXPECT_EQ(State().GetCurrent(3)->next, nullptr);
  test::LogCapture log;
  // An unknown name is refused before anything is queued: "idle" keeps playing and gets no second
  // "idle" behind it.
  object->PostEvent(PushAnimationEvent("dance"));
  EXPECT_EQ(Current(), "idle");
  EXPECT_EQ(State().GetCurrent(0)->next, nullptr);
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"invalid animation name 'dance' at gameobject 'thing'"});
}

TEST_F(SpineGraphics, UpdateAdvancesTheSkeletonItsNodeAndItsBoneTransforms) {
  Spawn({{"animation", "shoot"}, {"loop", "false"}});
  rendering::Transform* muzzle = graphics->AcquireBoneTransformObject("arm", false, nullptr);
  ASSERT_NE(muzzle, nullptr);
  EXPECT_EQ(muzzle->GetParent(), object->GetTransform());
  const glm::vec2 barrelBefore = graphics->renderer->vertices[6].position;
  core.Frames(16, kFrame);  // 0.25 s: the arm has turned its 30 degrees
  EXPECT_FLOAT_EQ(Skeleton().time, 16 * kFrame);
  EXPECT_NEAR(muzzle->GetAngle(), 30.0f * 3.14159265f / 180.0f, 1e-5f);
  // The bone turns about its own origin, so its angle changes while its position stays 20 px from
  // the root. The barrel hangs on the arm and its vertices do move.
  EXPECT_FLOAT_EQ(muzzle->GetPosition().x, 20.0f);
  EXPECT_NE(graphics->renderer->vertices[6].position, barrelBefore);
  graphics->ReleaseBoneTransformObject(muzzle);
}

// Equal bone, flag and reference share one transform with a count; a difference in any of the
// three makes a new one. Four successful calls therefore give three children under the object's
// transform.
TEST_F(SpineGraphics, BoneTransformObjectsAreCountedPerBoneFlagAndReference) {
  Spawn();
  rendering::Transform reference;
  rendering::Transform* a = graphics->AcquireBoneTransformObject("arm", false, nullptr);
  rendering::Transform* again = graphics->AcquireBoneTransformObject("arm", false, nullptr);
  rendering::Transform* mirrored = graphics->AcquireBoneTransformObject("arm", true, nullptr);
  rendering::Transform* referenced = graphics->AcquireBoneTransformObject("arm", false, &reference);
  EXPECT_EQ(a, again);
  EXPECT_NE(a, mirrored);
  EXPECT_NE(a, referenced);
  EXPECT_NE(mirrored, referenced);
  // Bone names are compared whole and by case, and a bone that is not found gives null, which
  // callers have to check for.
  EXPECT_EQ(graphics->AcquireBoneTransformObject("Arm", false, nullptr), nullptr);
  EXPECT_EQ(graphics->AcquireBoneTransformObject("ar", false, nullptr), nullptr);
  EXPECT_EQ(object->GetTransform()->GetChildren().size(), 3u);

  test::LogCapture log;
  graphics->ReleaseBoneTransformObject(a);
  EXPECT_EQ(object->GetTransform()->GetChildren().size(), 3u);  // one reference left
  // a and again are the same pointer, acquired twice, so the transform goes with this second
  // release. Every successful acquire needs a release of its own.
  graphics->ReleaseBoneTransformObject(again);
  EXPECT_EQ(object->GetTransform()->GetChildren().size(), 2u);
  EXPECT_TRUE(log.Records().empty());
  // A third release finds no count left and ends in a warning; the mirrored and referenced
  // transforms keep their own counts and are released below.
  graphics->ReleaseBoneTransformObject(a);
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"double release, transform already freed"});
  graphics->ReleaseBoneTransformObject(mirrored);
  graphics->ReleaseBoneTransformObject(referenced);
  EXPECT_TRUE(object->GetTransform()->GetChildren().empty());
}

TEST(SpineTimelineEvent, IsAnimationCompleteNeedsACompletionOfExactlyThatName) {
  spine::Animation shoot;
  shoot.name = "shoot";
  // The entry and animation live on the stack and the event only points at them, which is enough
  // here because the check reads nothing but the type and the animation's name.
  spine::TrackEntry entry;
  entry.animation = &shoot;
  SpineTimelineEvent event;
  event.entry = &entry;
  struct Row {
    spine::EventType type;
    const char* name;
    bool complete;
  };
  // "shoo" would pass a prefix comparison and "shoot " one that stops at the shorter name. The
  // last two rows have the right name but another type; an entry's end is not taken for its
  // completion.
  for (const Row& row : {Row{spine::EventType::kComplete, "shoot", true},
                         Row{spine::EventType::kComplete, "Shoot", false},
                         Row{spine::EventType::kComplete, "shoo", false},
                         Row{spine::EventType::kComplete, "shoot ", false},
                         Row{spine::EventType::kEnd, "shoot", false},
                         Row{spine::EventType::kStart, "shoot", false}}) {
    event.type = row.type;
    EXPECT_EQ(event.IsAnimationComplete(row.name), row.complete)
        << static_cast<int>(row.type) << " " << row.name;
  }
}

}  // namespace
}  // namespace vantorq
