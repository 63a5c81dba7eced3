// The quarrow and league bosses on the headless enemy world (real Box2D, real
// damage route, a real skeleton's hitboxes for the quarrow's fall): their
// definitions, the bullet-proof sleep, the wake-up, the quarrow's tracking
// between its arena's boundaries, the attacks, the deaths and the wins; a
// scripted fight per boss from the wake-up to the death, and a soak.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <box2d/b2_fixture.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "enemytestworld.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/spinehitboxcomponent.h"
#include "game/enemies/common/bosstoolkit.h"
#include "game/enemies/league/leaguebehaviourcomponent.h"
#include "game/enemies/quarrow/quarrowbehaviourcomponent.h"
#include "game/events/cameraevents.h"
#include "game/events/fightevents.h"
#include "game/events/guievents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/soundevents.h"
#include "game/events/targetevents.h"
#include "game/events/triggerevents.h"
#include "game/events/userinputevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "logcapture.h"
#include "physics/bodyuserdata.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

using enemy::quarrow::StepTrackSpeed;
using enemy::quarrow::TrackSpeed;
using test::EnemyTestWorld;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A sixteenth of a second is exact in binary, so sums of frames carry no rounding. 8 frames are
// half a second, and a 400 px/s boss covers 25 px in one frame.
constexpr float kDt = 1.0f / 16.0f;
// Pixels per metre. Box2D bodies are placed in metres, so a pixel position is divided by this
// before SetTransform, while the game objects' positions are compared in pixels.
constexpr float kPpm = 64.0f;

// Stream formatting is what the expected lines rely on: 0.8f becomes "0.8", 5.0f becomes "5" and a
// bool becomes "0" or "1". std::to_string would give "0.800000" and no line with a float would
// match.
template <typename T>
std::string Text(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Used both by the recorder and by the expectations, so that the two spellings of a sound line
// cannot drift apart.
std::string Sound(std::uint32_t id) { return "sound " + Text(id); }

// --- the tracking's arithmetic -------------------------------------------------------

TEST(QuarrowTracking, SpeedAcceleratesSlowsInTheZoneAndResumesFromTheSlowedSpeed) {
  // breakDistance 200, acceleration 400 px/s^2, moveSpeed 300 px/s, dt 0.25 s.
  struct Step {
    float dist;
    float moved;  // the speed moved with
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Outside the zone a step adds 400 * 0.25 = 100 px/s, capped at 300. Both zone steps fit one
  // base speed of 300: 300 * 100 / 200 = 150, then 300 * 50 / 200 = 75, so the slowing does not
  // compound on the 150 already slowed. Leaving the zone adds to the slowed speed instead: 150 +
  // 100 = 250.
  const std::vector<Case> cases = {
      {"accelerates outside the zone up to the top speed",
       {{1000, 100}, {1000, 200}, {1000, 300}, {1000, 300}}},
      {"inside the zone: speed times dist / breakDistance",
       {{1000, 100}, {1000, 200}, {100, 150}, {50, 75}}},
      {"leaving the zone resumes from the slowed speed",
       {{1000, 100}, {1000, 200}, {100, 150}, {1000, 250}, {1000, 300}}},
      {"at the goal it stands still", {{1000, 100}, {0, 0}}},
      {"exactly breakDistance counts as outside", {{200, 100}, {200, 200}}},
  };
  for (const Case& c : cases) {
    // One state runs through all steps of a case, because each result depends on the speed left by
    // the step before; a new case starts from rest.
    TrackSpeed state;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_FLOAT_EQ(StepTrackSpeed(state, c.steps[i].dist, 200.0f, 400.0f, 300.0f, 0.25f),
                      c.steps[i].moved)
          << c.what << ", step " << i;
      // The state has to remember the speed really moved with, slowed or not, since that is where
      // the acceleration resumes outside the zone.
      EXPECT_FLOAT_EQ(state.lastSpeed, c.steps[i].moved) << c.what << ", step " << i;
    }
  }
}

TEST(QuarrowTracking, GoalIsAboveThePlayerClampedBetweenBothBoundaries) {
  struct Case {
    float player;
    bool bounded;
    float left, right;
    float x;
  };
  // Inside the arena the goal is the player's own x; beyond a boundary it is that boundary, so
  // 2500 gives 2000 and -300 gives 0. The swapped row must also give 2000, an input for which
  // std::clamp would be undefined because its lower bound lies above its upper one.
  const std::vector<Case> cases = {
      {500, true, 0, 2000, 500},    {2500, true, 0, 2000, 2000}, {-300, true, 0, 2000, 0},
      {2500, false, 0, 2000, 2500}, {2500, true, 2000, 0, 2000},  // swapped boundaries
  };
  for (const Case& c : cases) {
    // The boundaries go in as pointers so that null can mean "no boundary"; the unbounded row
    // therefore keeps the player's 2500.
    const glm::vec2 goal = enemy::quarrow::TrackGoal(
        c.player, 640.0f, c.bounded ? &c.left : nullptr, c.bounded ? &c.right : nullptr);
    EXPECT_FLOAT_EQ(goal.x, c.x) << "player at " << c.player;
    EXPECT_FLOAT_EQ(goal.y, 640.0f);
  }
}

// --- what the tests hear -------------------------------------------------------------

// Writes what reaches the watched objects' queues and the global queue as
// "<object>:<what>" ("global:<what>").
class Recorder {
 public:
  // `users`: the user events it receives too (not for a boss the test wakes).
  void Watch(GameObject* object, bool users = true) {
    // The name is copied into each sink, so a line does not depend on the object still being
    // there. Objects that share a name share a prefix: both doors write "arena_door:", which is
    // why the tests expect their lines twice.
    const std::string name = object->GetName();
    auto& q = object->GetEventQueue();
    if (users) Add<CustomUserEvent>(q, name, [](const auto& e) { return "user " + e.name; });
    Add<AddEffectEvent>(q, name, [](const auto& e) { return "effect " + e.name; });
    Add<EnableUserControls>(q, name, [](const auto& e) { return "controls " + Text(e.enable); });
    Add<PushCameraTargetEvent>(q, name, [](const auto& e) {
      return "camera push " + e.target->GetName() + " " + Text(e.followDelay);
    });
    Add<PopCameraTargetEvent>(q, name,
                              [](const auto& e) { return "camera pop " + Text(e.followDelay); });
    Add<ReleaseMultiWeaponTriggers>(q, name, [](const auto&) { return std::string("release"); });
    Add<ObjectActivatedEvent>(q, name, [](const auto&) { return std::string("activated"); });
    Add<TargetSeenEvent>(q, name, [](const auto& e) { return "seen " + e.target->GetName(); });
    Add<WWisePlayEvent>(q, name, [](const auto& e) { return Sound(e.eventId); });
    Add<WWiseStopEvent>(q, name, [](const auto& e) { return "stop " + Text(e.playingId); });
    Add<SetObjectDirectionEvent>(
        q, name, [](const auto& e) { return "dir " + Text(static_cast<int>(e.direction)); });
    // The flags become part of the line, as in "anim win queued" or "anim death clear". Lines are
    // compared whole, so an animation sent with an unexpected flag fails the test just like a
    // wrong name.
    Add<SetAnimationEvent>(q, name, [](const auto& e) {
      return "anim " + e.animation + (e.queue ? " queued" : "") + (e.clearTrack ? " clear" : "") +
             (e.loop ? " loop" : "");
    });
  }
  void WatchGlobal() {
    AddGlobal<WWiseSetState>(
        [](const auto& e) { return "state " + Text(e.stateGroupId) + "," + Text(e.stateId); });
    AddGlobal<SetCameraZoomEvent>([](const auto& e) {
      return "zoom " + Text(e.zoom) + " " + Text(e.duration) + " " +
             Text(static_cast<int>(e.tween));
    });
    AddGlobal<GuiShowHud>([](const auto& e) { return "hud " + Text(e.show); });
  }

  // Hands over the lines and leaves the recorder empty, so the next expectation sees what happened
  // since this call. Tests call it and drop the result to forget a setup phase.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
  const std::vector<std::string>& Lines() const { return lines; }
  // Counts whole lines since the last Take(), not since the start of the test.
  int Count(const std::string& line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  // The lines of the object, without its name.
  std::vector<std::string> Of(const std::string& object) const {
    // The colon is part of the prefix compared, so "quarrow" does not pick up the lines of
    // "quarrow_1". The substr skips the name and that colon.
    std::vector<std::string> out;
    for (const std::string& line : lines)
      if (line.rfind(object + ":", 0) == 0) out.push_back(line.substr(object.size() + 1));
    return out;
  }

 private:
  // Connect wants an object and a member function; this wraps a formatting lambda into that shape
  // for one event type.
  template <typename E>
  struct Sink {
    std::function<void(const E&)> write;
    void On(const E& e) { write(e); }
  };
  template <typename E, typename F>
  void Add(eventsystem::EventQueue& queue, const std::string& name, F format) {
    // The queue gets the raw pointer, so the sink needs an address that stays put. It lives on the
    // heap and is held by `keep`, whose growth moves the shared pointers but not the sinks.
    auto sink = std::make_shared<Sink<E>>();
    // The lambda holds the recorder's own address, so a recorder that has watched something must
    // not be copied or moved while its connections exist.
    sink->write = [this, name, format](const E& e) { lines.push_back(name + ":" + format(e)); };
    keep.push_back(sink);
    connections.push_back(queue.Connect(sink.get(), &Sink<E>::On));
  }
  template <typename E, typename F>
  void AddGlobal(F format) {
    auto sink = std::make_shared<Sink<E>>();
    sink->write = [this, format](const E& e) { lines.push_back("global:" + format(e)); };
    keep.push_back(sink);
    connections.push_back(eventsystem::GlobalEventQueue::Connect(sink.get(), &Sink<E>::On));
  }

  std::vector<std::string> lines;
  // One list can own sinks of different event types, because a shared_ptr<void> made from a typed
  // one still destroys the object as its real type.
  std::vector<std::shared_ptr<void>> keep;
  // Declared last and so destroyed first: the connections go before the sinks whose raw pointers
  // they were given and before the lines those sinks write to.
  std::vector<eventsystem::ScopedConnection> connections;
};

// --- definitions ---------------------------------------------------------------------

using Properties = std::map<std::string, std::string>;

// A fresh map per call, so a test may erase or overwrite a property without touching the others.
// Values are definition text, which is why strings carry their own quotes and lists their angle
// brackets. Several expectations repeat these numbers, such as the zoom 0.8 over 1.5, the camera
// push 20 and the fall's 0.4, 0.7, 0.3 and 0.2; change them together.
Properties QuarrowProperties() {
  return {{"moveSpeed", "400"},
          {"acceleration", "800"},
          {"breakDistance", "200"},
          {"followOffset", "(0, 640)"},
          {"wakeupAnimation", "\"wakeup\""},
          {"winAnimation", "\"win\""},
          {"deathAnimation", "\"death\""},
          {"intoCameraTargetSpeed", "20"},
          {"introZoom", "0.8"},
          {"introZoomDuration", "1.5"},
          {"activateOnWakeupObjects", "<\"arena_door\", \"arena_path\">"},
          {"attackAnimations", "<\"claw\", \"spit\">"},
          {"deathBodyRestitution", "0.4"},
          {"deathBodyFriction", "0.7"},
          {"deathBodyLinearDamping", "0.3"},
          {"deathBodyAngularDamping", "0.2"},
          {"deathBodyGravityScale", "2"},
          {"deathBodyRotationSpeed", "3"},
          {"leftAreaBoundaryObject", "\"bound_left\""},
          {"rightAreaBoundaryObject", "\"bound_right\""}};
}

// Three attack animations, which the back-to-back test expects to see all of, and one object to
// activate on wake-up, a name that both doors answer to.
Properties LeagueProperties() {
  return {{"wakeupAnimation", "\"wakeup\""},
          {"winAnimation", "\"win\""},
          {"deathAnimation", "\"death\""},
          {"activateOnWakeupObjects", "<\"arena_door\">"},
          {"attackAnimations", "<\"volley\", \"beam\", \"sweep\">"},
          {"initialDirection", "Left"}};
}

std::string Block(const std::string& component, const Properties& properties) {
  std::string text = component + "\n";
  for (const auto& [key, value] : properties) text += "    " + key + " = " + value + "\n";
  return text;
}

// Comes before the behaviour component in each definition, because a behaviour that asks for its
// body and does not find it yet is refused. The single shape gives the body one fixture, on which
// the mask and role checks count. With 600 hp a hit of 1000 kills at once, while hits of 15 make a
// fight of at least 40.
const char* const kBossBody = R"(@PhysicsBodyComponent
    type = Enemy
    shapeData = <(-48, 0), (-48, 128), (48, 128), (48, 0)>
    fixture = NPC
    collisionLayer = Npc
    bodyType = b2_kinematicBody
    updateFromGameTransform = true
    allowSleep = false
@PhysicsContactHandler
@DamageRouterComponent
@EntityStatsComponent
    hp = 600
    allowKillEvent = true
    fakeDeath = true
)";

std::string Definitions() {
  // The first body text is made a std::string because two C strings cannot be added; further on
  // the left side is a string already.
  return "[Quarrow] (layer=Mobs, updateGroup=Always)\n" + std::string(kBossBody) +
         Block("@QuarrowBehaviourComponent", QuarrowProperties()) +
         "\n[League] (layer=Mobs, updateGroup=Always)\n" + kBossBody +
         Block("@LeagueBehaviourComponent", LeagueProperties()) + "\n[Prop] (layer=Mobs)\n" +
         // A quarrow whose shape is its skeleton's hitboxes (skeleton "quarrow.test").
         R"(
[QuarrowSkeletal] (layer=Mobs, updateGroup=Always)
@PhysicsBodyComponent
    type = Empty
    bodyType = b2_kinematicBody
    updateFromGameTransform = true
@SpineGraphicsComponent
    resourceId = "quarrow.test"
    animation = "idle"
@SpineHitboxComponent
    defaultFixtureLayer = Npc
    defaultFixtureId = NPC
@DamageRouterComponent
@EntityStatsComponent
    hp = 100
    allowKillEvent = true
    fakeDeath = true
)" + Block("@QuarrowBehaviourComponent", QuarrowProperties());
}

// --- an arena ------------------------------------------------------------------------

// Floor, boundaries at x 0 and 2000, two doors and a path follower, the
// player at x 600 (floating) and the boss of the test.
class BossArena : public ::testing::Test {
 public:
  void SetUp() override {
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();  // what earlier tests left
    // The attack choice is random, so the engine starts from a fixed seed and a run does not
    // inherit the state that earlier tests left in it.
    random::GetThreadEngine().seed(51);
    world.AddFloor();
    // The boundaries must exist before a boss is made: it looks them up by name at its creation
    // and logs a warning for one it cannot find. The derived fixtures therefore call this SetUp
    // first.
    left = Named("Prop", "bound_left", {0.0f, 0.0f});
    right = Named("Prop", "bound_right", {2000.0f, 0.0f});
    // Two objects under one name on purpose: a boss has to reach every bearer of a listed name,
    // not just the first it finds.
    doors = {Named("Prop", "arena_door", {-64.0f, 0.0f}),
             Named("Prop", "arena_door", {2064.0f, 0.0f})};
    path = Named("Prop", "arena_path", {1000.0f, 300.0f});
    player = world.SpawnPlayer({600.0f, 0.0f}, 1000.0f, 0.0f);
    recorder.WatchGlobal();
    for (GameObject* o : {doors[0], doors[1], path, player}) recorder.Watch(o);
  }

  GameObject* Named(const std::string& type, const std::string& name, glm::vec2 at) {
    return world.SpawnNamed(type, name, at);
  }

  // Named after its type in lower case ("quarrow", "league").
  GameObject* Spawn(const std::string& type, glm::vec2 at, const PropertyMap& more = {}) {
    EntityCreationData data;
    data.core = &world;
    data.type = type;
    data.name = type;
    // The lower-case name becomes the prefix of the boss's recorded lines, as in
    // "quarrow:release".
    for (char& ch : data.name) ch = static_cast<char>(std::tolower(ch));
    data.position = at;
    // The overrides are addressed to the component named after the type,
    // "@QuarrowBehaviourComponent" for "Quarrow". A type whose name does not match its behaviour
    // that way, like "QuarrowSkeletal", cannot be changed through `more`.
    for (const auto& [key, value] : more)
      data.propertyOverwrites["@" + type + "BehaviourComponent"][key] = value;
    // Creation may be refused and give null. The list takes the new object in first, and only then
    // is the boss told that its world is complete and watched. Its user events stay unrecorded,
    // since those are the tests' own "wakeup" posts.
    GameObject* boss = world.GetEntityFactory().CreateAndAddGameObject(data);
    world.GetGameObjectList().HandleObjectChanges();
    if (boss == nullptr) return nullptr;
    boss->OnWorldBuildComplete();
    recorder.Watch(boss, false);
    return boss;
  }

  template <typename C>
  std::vector<std::string> Names(GameObject* boss) {
    // The list is given from the bottom up, so the last name is the running one. "Win" lies at the
    // bottom from the start and gets its turn once nothing above it is left.
    return enemy::ActionNames(boss->GetComponent<C>()->GetActionList());
  }
  template <typename C>
  std::string Running(GameObject* boss) {
    const auto& actions = boss->GetComponent<C>()->GetActionList().GetActions();
    return actions.empty() ? "" : actions.back()->GetActionName();
  }
  template <typename A, typename C>
  A* Find(GameObject* boss) {
    // Searches the whole list, not just its top, so an action found here may be covered or not
    // activated yet. A test that needs a running attack has to check that as well.
    for (const auto& action : boss->GetComponent<C>()->GetActionList().GetActions())
      if (auto* found = dynamic_cast<A*>(action.get())) return found;
    return nullptr;
  }

  // The global queue is dispatched after the world's frame. That is why "global:" lines stand
  // behind the objects' lines of the same frame in the exact lists below.
  void Frame() {
    world.Frame(kDt);
    world.DispatchGlobalEvents();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // The order matters: the end of the wake-up animation counts only for a boss that has already
  // received "wakeup", so a frame has to deliver the event first. The two frames afterwards let
  // the action list drop the frozen action and start the next one. No "wakeup_complete" is sent
  // here.
  void Wake(GameObject* boss) {
    boss->PostEvent(CustomUserEvent("wakeup", ""));
    Frame();
    world.SendComplete(boss, "wakeup");
    Frames(2);
  }
  // The request goes to the player, the shooter, and reaches the boss along the real damage route,
  // so `player` must point to a living object. Nothing has happened when this returns; the tests
  // run a frame before they look at the result.
  void Hit(GameObject* boss, float damage) {
    RequestAttackEvent shot;
    shot.target = boss;
    shot.damage = damage;
    player->PostEvent(shot);
  }

  // Looks at the first fixture alone and needs at least one. That is enough for the bosses built
  // on the one-shape body; the skeletal boss has its fixtures checked one by one in its own test.
  static std::uint16_t Mask(b2Body* body) {
    return body->GetFixtureList()->GetFilterData().maskBits;
  }
  // For a one-shape boss this gives 0 asleep and 1 awake: the NPC role is withheld during the
  // sleep and given with the start of the fight, together with the bullet bit in the mask.
  static int CountRole(b2Body* body, FixtureID role) {
    int count = 0;
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
      count += physics::GetFixtureRole(f) == role ? 1 : 0;
    return count;
  }

  // Declared first and so destroyed last, after the recorder, whose connections point into the
  // queues of this world's objects. The object pointers below own nothing; each is good until its
  // object is removed.
  EnemyTestWorld world{Definitions()};
  GameObject* left = nullptr;
  GameObject* right = nullptr;
  std::vector<GameObject*> doors;
  GameObject* path = nullptr;
  GameObject* player = nullptr;
  Recorder recorder;
};

// --- definitions refused ------------------------------------------------------------

TEST(BossDefinitions, RefusedWithTheObjectAndTheFaultNamed) {
  struct Case {
    const char* type;
    std::string property;
    std::string value;  // empty: the property left out
    std::string message;
  };
  // Negative zero is listed separately because it compares equal to 0 yet is written differently.
  // An ordinary negative distance is not refused; a later test runs with -5.
  const std::vector<Case> cases = {
      {"League", "attackAnimations", "<>", "needs at least one animation to attack with"},
      {"Quarrow", "breakDistance", "0", "needs a distance that is not 0, NaN or -inf"},
      {"Quarrow", "breakDistance", "-0", "needs a distance that is not 0, NaN or -inf"},
      {"Quarrow", "breakDistance", "nan", "needs a distance that is not 0, NaN or -inf"},
      {"Quarrow", "breakDistance", "-inf", "needs a distance that is not 0, NaN or -inf"},
      {"Quarrow", "moveSpeed", "", "moveSpeed"},
      {"League", "initialDirection", "Sideways", "Sideways"},
  };
  for (const Case& c : cases) {
    Properties properties =
        std::string(c.type) == "Quarrow" ? QuarrowProperties() : LeagueProperties();
    // Leaving a property out is a fault of its own, different from giving it an unusable value, so
    // the key is erased rather than set to an empty text.
    if (c.value.empty()) {
      properties.erase(c.property);
    } else {
      properties[c.property] = c.value;
    }
    const std::string definitions =
        std::string("[Broken] (layer=Mobs)\n") + kBossBody +
        Block(std::string("@") + c.type + "BehaviourComponent", properties);
    // Capturing starts before the world is built, so that a complaint made while the definitions
    // are read would be caught as well as one made at creation.
    test::LogCapture log;
    EnemyTestWorld world(definitions);
    EntityCreationData data;
    data.core = &world;
    data.type = "Broken";
    data.name = "the_boss";
    EXPECT_EQ(world.GetEntityFactory().CreateAndAddGameObject(data), nullptr) << c.property;
    EXPECT_TRUE(log.Contains(c.message)) << c.type << " " << c.property;
    // For a missing property and for an unknown direction only the property or value is expected
    // in the log. The object's name is required for the faults in the attack list and the break
    // distance.
    if (c.value.empty() || c.property == "initialDirection") continue;
    EXPECT_TRUE(log.Contains("object 'the_boss'")) << c.type << " " << c.property;
  }
  // Without a body before it: the standard missing-component error.
  for (const char* type : {"Quarrow", "League"}) {
    const Properties properties =
        std::string(type) == "Quarrow" ? QuarrowProperties() : LeagueProperties();
    test::LogCapture log;
    // The behaviour stands alone in this definition, without the body it requests. The expected
    // message has to name both the requester and the component it asked for.
    EnemyTestWorld world(std::string("[Bodiless] (layer=Mobs)\n") +
                         Block(std::string("@") + type + "BehaviourComponent", properties));
    EntityCreationData data;
    data.core = &world;
    data.type = "Bodiless";
    EXPECT_EQ(world.GetEntityFactory().CreateAndAddGameObject(data), nullptr);
    EXPECT_TRUE(log.Contains(std::string("'vantorq::") + type + "BehaviourComponent::" + type +
                             "BehaviourComponent' requests component 'PhysicsBodyComponent', "
                             "either missing or components specified in wrong order"));
  }
}

// --- the quarrow ---------------------------------------------------------------------

class QuarrowArena : public BossArena {
 public:
  void SetUp() override {
    BossArena::SetUp();
    // Starts at height 640, the followOffset's y, so that the tracking has only the way along x to
    // cover: 800 px to the player at 600. A failed assertion in SetUp keeps the test body from
    // running on null pointers.
    quarrow = Spawn("Quarrow", {1400.0f, 640.0f});
    ASSERT_NE(quarrow, nullptr);
    body = quarrow->GetComponent<PhysicsBodyComponent>()->GetBody();
  }
  using Q = QuarrowBehaviourComponent;
  // Hides the base template of the same name, so a test that asks about another boss has to write
  // BossArena::Names<Q>(boss).
  std::vector<std::string> Names() { return BossArena::Names<Q>(quarrow); }
  std::string Running() { return BossArena::Running<Q>(quarrow); }
  float X() { return enemy::WorldPosition(quarrow).x; }
  // False both for a boss still asleep and for one whose frozen action is gone, so it tells
  // something only between "wakeup" and the end of the wake-up animation.
  bool Woken() {
    auto* frozen = Find<enemy::quarrow::FrozenAction, Q>(quarrow);
    return frozen != nullptr && frozen->IsWoken();
  }

  GameObject* quarrow = nullptr;
  b2Body* body = nullptr;
};

TEST_F(QuarrowArena, SleepsBulletProofWakesOnceAndFightsAfterTheWakeUpAnimation) {
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  // Two separate protections: bullets are left out of the collision mask, and no fixture has the
  // NPC role. Both are checked again after the wake-up.
  EXPECT_EQ(Mask(body) & enemy::boss::kActorBulletBit, 0);
  EXPECT_EQ(CountRole(body, FixtureID::NPC), 0);
  // Neither an early "wakeup_complete" nor another user event wakes it.
  world.SendEvent(quarrow, "wakeup_complete");
  quarrow->PostEvent(CustomUserEvent("wake", ""));
  Frame();
  EXPECT_TRUE(recorder.Take().empty());

  quarrow->PostEvent(CustomUserEvent("wakeup", ""));
  quarrow->PostEvent(CustomUserEvent("wakeup", ""));  // a second one does nothing
  Frame();
  const std::string zoomIn =
      "zoom 0.8 1.5 " + Text(static_cast<int>(TweenEquation::quadraticInOut));
  // An exact list, so the order is part of the test and the second "wakeup" must not add a line.
  // Each object named in activateOnWakeupObjects receives close_door and then start_follow before
  // the next one has its turn.
  EXPECT_THAT(
      recorder.Take(),
      ElementsAre("quarrow:anim wakeup", "TestPlayer:controls 0",
                  "TestPlayer:camera push quarrow 20",
                  "quarrow:" + Sound(enemy::quarrow::Sounds::kWakeup), "quarrow:seen TestPlayer",
                  "quarrow:activated", "arena_door:user close_door", "arena_door:user start_follow",
                  "arena_door:user close_door", "arena_door:user start_follow",
                  "arena_path:user close_door", "arena_path:user start_follow",
                  "arena_door:effect GuardianIntroStun", "arena_door:effect GuardianIntroStun",
                  // The test player's type is not "Actor".
                  "arena_path:effect GuardianIntroStun", "TestPlayer:effect GuardianIntroStun",
                  "quarrow:effect GuardianIntroStun", "global:" + zoomIn, "global:hud 0"));
  EXPECT_EQ(Mask(body) & enemy::boss::kActorBulletBit, 0);  // still bullet-proof in the intro

  // Two signals end the wake-up. This event, sent during the animation, gives back the controls,
  // camera, zoom and HUD but leaves the boss frozen and bullet-proof; the fight starts with the
  // end of the "wakeup" animation itself.
  world.SendEvent(quarrow, "wakeup_complete");
  Frame();
  const std::string zoomOut = "zoom 1 1 " + Text(static_cast<int>(TweenEquation::quadraticIn));
  EXPECT_THAT(recorder.Take(), ElementsAre("TestPlayer:controls 1", "TestPlayer:camera pop 5",
                                           "global:" + zoomOut, "global:hud 1"));

  world.SendComplete(quarrow, "claw");  // another animation's end does nothing
  Frame();
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  world.SendComplete(quarrow, "wakeup");
  Frames(2);
  EXPECT_EQ(Names().at(1), "TrackActor");
  EXPECT_NE(Mask(body) & enemy::boss::kActorBulletBit, 0);
  EXPECT_EQ(CountRole(body, FixtureID::NPC), 1);
  const auto lines = recorder.Take();
  EXPECT_THAT(lines, Contains("global:state " + Text(enemy::quarrow::Sounds::kStateGroup) + "," +
                              Text(enemy::quarrow::Sounds::kFightState)));
  EXPECT_THAT(lines, Contains("quarrow:" + Sound(enemy::quarrow::Sounds::kMoveOn)));
  // The frozen action is gone: a late "wakeup_complete" gives nothing back.
  world.SendEvent(quarrow, "wakeup_complete");
  Frame();
  // A second "controls 1" would mean that something from the finished intro still listens to the
  // boss's events.
  EXPECT_THAT(recorder.Take(), Not(Contains("TestPlayer:controls 1")));
}

TEST_F(QuarrowArena, WakeUpWithoutAPlayerBodyOrPlayerLeavesItAsleep) {
  world.Remove(player);
  // Makes the removal take effect now, so that the event below finds no player at all.
  world.GetGameObjectList().HandleObjectChanges();
  quarrow->PostEvent(CustomUserEvent("wakeup", ""));
  Frame();
  EXPECT_FALSE(Woken());
  // A player without a body: refused with the requester named, still asleep.
  GameObject* bodiless = Named("Prop", "ghost", {600.0f, 0.0f});
  // Registers an object without a physics body as the player, to reach the refusal that comes
  // after a player has been found.
  GlobalObjectRegistry::Get().player.Watch(bodiless);
  test::LogCapture log;
  quarrow->PostEvent(CustomUserEvent("wakeup", ""));
  Frame();
  EXPECT_TRUE(
      log.Contains("'vantorq::enemy::quarrow::FrozenAction::HandleUserEvent' requests "
                   "component 'PhysicsBodyBaseComponent'"));
  EXPECT_FALSE(Woken());
  // Once a real player is there, it wakes.
  player = world.SpawnPlayer({600.0f, 0.0f}, 1000.0f, 0.0f);
  quarrow->PostEvent(CustomUserEvent("wakeup", ""));
  Frame();
  // The refused attempts must not count as the one wake-up a boss gets; otherwise this third event
  // would be ignored.
  EXPECT_TRUE(Woken());
}

TEST_F(QuarrowArena, MissingBoundariesWarnAndLeaveTheTrackingUnclamped) {
  test::LogCapture log;
  // A second quarrow beside the fixture's one, with the same name. Both chase the same player, so
  // their end positions can be compared directly.
  GameObject* free =
      Spawn("Quarrow", {1400.0f, 640.0f}, {{"leftAreaBoundaryObject", "\"nowhere\""}});
  ASSERT_NE(free, nullptr);
  EXPECT_TRUE(log.Contains("invalid left arena boundary, unable to find object 'nowhere'"));
  EXPECT_FALSE(log.Contains("invalid right arena boundary"));
  auto& context = free->GetComponent<Q>()->GetContext();
  EXPECT_FALSE(context.leftBoundary);
  // The right boundary was found, yet this boss is expected near 2600, beyond it: with one of the
  // two missing, neither one limits the tracking.
  EXPECT_TRUE(context.rightBoundary);
  // The player beyond the right boundary: only the bounded boss stops there.
  player->GetComponent<PhysicsBodyComponent>()->GetBody()->SetTransform({2600.0f / kPpm, 0}, 0);
  world.GetGameObjectList().HandleObjectChanges();
  Frame();
  // Goes around the wake-up: the target is set by hand, the frozen action taken out and the
  // tracking put on top. The target has to be there before the tracking runs.
  for (GameObject* boss : {quarrow, free}) {
    auto& list = boss->GetComponent<Q>()->GetActionList();
    auto& c = boss->GetComponent<Q>()->GetContext();
    c.target.Watch(player);
    list.RemoveAllOfType(actionlist::TypeIdOf<enemy::quarrow::FrozenAction>());
    list.PushBack(std::make_unique<enemy::quarrow::TrackActorAction>(&list, &c));
  }
  // Attacks are ended at once so that both keep moving.
  for (int i = 0; i < 160; ++i) {
    Frame();
    for (GameObject* boss : {quarrow, free}) {
      if (auto* attack = Find<enemy::quarrow::AttackAction, Q>(boss))
        world.SendComplete(boss, attack->GetChosenAnimation());
    }
  }
  // The bounded boss must settle on the boundary itself. The free one gets a wider tolerance, and
  // the check that it passed 2100 shows that the boundary at 2000 did not hold it.
  EXPECT_NEAR(X(), 2000.0f, 1.0f);
  EXPECT_NEAR(enemy::WorldPosition(free).x, 2600.0f, 50.0f);
  EXPECT_GT(enemy::WorldPosition(free).x, 2100.0f);
}

TEST_F(QuarrowArena, TracksToAttackRangeAttacksAndResumesAfterEachAttack) {
  Wake(quarrow);
  recorder.Take();
  ASSERT_EQ(Running(), "TrackActor");
  const float start = X();
  Frame();
  EXPECT_LT(X(), start);  // towards the player at x 600
  // Its height is followOffset.y while it tracks.
  EXPECT_NEAR(enemy::WorldPosition(quarrow).y, 640.0f, 1e-3f);
  // The bound on the frames turns a tracking that never arrives into a failed assertion instead of
  // a test that hangs.
  int frames = 0;
  while (Running() == "TrackActor" && frames++ < 200) Frame();
  ASSERT_EQ(Running(), "Attack");
  EXPECT_LT(std::fabs(X() - 600.0f), enemy::quarrow::kAttackDistance + 1.0f);
  auto* attack = Find<enemy::quarrow::AttackAction, Q>(quarrow);
  // Which of the two it is depends on the random draw, so the rest of the test works with the name
  // really chosen.
  const std::string chosen = attack->GetChosenAnimation();
  EXPECT_THAT(chosen, ::testing::AnyOf("claw", "spit"));
  auto lines = recorder.Take();
  EXPECT_THAT(lines, Contains("quarrow:anim " + chosen));
  EXPECT_THAT(lines, Contains("quarrow:" + Sound(enemy::quarrow::Sounds::kMoveOff)));
  // An interruption or another animation's end does not end the attack.
  world.SendEvent(quarrow, chosen, spine::EventType::kInterrupt);
  world.SendComplete(quarrow, chosen == "claw" ? "spit" : "claw");
  Frames(2);
  EXPECT_EQ(Running(), "Attack");
  world.SendComplete(quarrow, chosen);
  Frames(2);
  lines = recorder.Take();
  EXPECT_THAT(lines, Contains("quarrow:release"));
  // Still at the goal: the next attack follows at once, after the movement
  // sound went on again.
  EXPECT_THAT(lines, Contains("quarrow:" + Sound(enemy::quarrow::Sounds::kMoveOn)));
  EXPECT_EQ(Running(), "Attack");
}

// A negative breakDistance leaves no slow-down zone: the boss keeps its
// speed up to its goal, stops on it, and on it (no way to go) stays put.
TEST_F(QuarrowArena, ANegativeBreakDistanceHasNoSlowDownZoneAndTheBossStopsOnItsGoal) {
  TrackSpeed state;
  // A distance of 10 is more than -5 and so counts as outside the zone. Each step then adds 800 /
  // 16 = 50 px/s, without any slowing at only 10 px from the goal.
  for (const float moved : {50.0f, 100.0f, 150.0f}) {
    EXPECT_FLOAT_EQ(StepTrackSpeed(state, 10.0f, -5.0f, 800.0f, 400.0f, kDt), moved);
  }
  // Made right on its goal: above the player at followOffset's height.
  GameObject* onGoal = Spawn("Quarrow", {600.0f, 640.0f}, {{"breakDistance", "-5"}});
  ASSERT_NE(onGoal, nullptr);
  Wake(onGoal);
  // Attacks are ended as soon as they appear, so that the tracking keeps getting its turn during
  // these 40 frames.
  for (int frame = 0; frame < 40; ++frame) {
    Frame();
    if (auto* attack = Find<enemy::quarrow::AttackAction, Q>(onGoal)) {
      world.SendComplete(onGoal, attack->GetChosenAnimation());
    }
    const glm::vec2 at = enemy::WorldPosition(onGoal);
    // Compared exactly on purpose. On the goal the direction has length zero, and if dividing by
    // that gave NaN, the comparison would fail too, because NaN equals nothing.
    ASSERT_EQ(at, glm::vec2(600.0f, 640.0f)) << "frame " << frame;
  }
  // 4 px short of it at full speed: a step never carries the boss past its
  // goal (it would swing about it); the last one lands on it.
  world.Remove(onGoal);
  // By the speed steps above, the first frame covers 50 / 16 = 3.125 px and leaves 0.875. The
  // second would cover 6.25 px and carry the boss past the goal, so the step has to be cut to what
  // is left.
  GameObject* near = Spawn("Quarrow", {604.0f, 640.0f}, {{"breakDistance", "-5"}});
  ASSERT_NE(near, nullptr);
  Wake(near);
  for (int frame = 0; frame < 40; ++frame) {
    Frame();
    if (auto* attack = Find<enemy::quarrow::AttackAction, Q>(near)) {
      world.SendComplete(near, attack->GetChosenAnimation());
    }
    // Checked in each frame, since an overshoot that swings back would not show in the final
    // position.
    ASSERT_GE(enemy::WorldPosition(near).x, 600.0f) << "frame " << frame;
  }
  EXPECT_EQ(enemy::WorldPosition(near), glm::vec2(600.0f, 640.0f));
}

// Without attack animations the draw reports its failure once; the attack
// plays nothing and holds the boss until it dies.
TEST_F(QuarrowArena, WithoutAttackAnimationsTheDrawReportsOnceAndTheAttackHolds) {
  // Only 40 px from the player's x, so that an attack starts soon after the wake-up.
  GameObject* empty = Spawn("Quarrow", {640.0f, 640.0f}, {{"attackAnimations", "<>"}});
  ASSERT_NE(empty, nullptr);
  test::LogCapture log;
  Wake(empty);
  recorder.Take();
  // Long enough for a draw repeated each frame, or a new attack after this one, to show up as
  // further log lines.
  Frames(20);
  EXPECT_EQ(BossArena::Running<Q>(empty), "Attack");
  EXPECT_EQ(log.Count("empty sequence is invalid"), 1u);
  for (const std::string& line : recorder.Take()) {
    EXPECT_EQ(line.find(":anim "), std::string::npos) << line;
  }
  // An attack without an animation has no end to wait for, so the death must be able to clear it
  // from outside.
  Hit(empty, 1000.0f);
  Frame();
  EXPECT_THAT(BossArena::Names<Q>(empty), ElementsAre("Death"));
}

TEST_F(QuarrowArena, APlayerPassingBeneathStartsAnAttackFarFromTheGoal) {
  Wake(quarrow);
  Frames(2);
  ASSERT_EQ(Running(), "TrackActor");
  // The player jumps to the boss's other side, far away.
  player->GetComponent<PhysicsBodyComponent>()->GetBody()->SetTransform({1900.0f / kPpm, 0}, 0);
  // The player's place reaches its transform when the player updates; the
  // objects update in an order of their own (by address), so the boss may see
  // it a frame late. The attack it then queues runs from the frame after.
  Frames(3);
  EXPECT_EQ(Running(), "Attack");
  // At more than 300 px from the new goal the attack came from the player changing sides, not from
  // the boss arriving.
  EXPECT_GT(std::fabs(X() - 1900.0f), 300.0f);
}

// The quarrow's fall uses its skeleton's hitboxes as its shape: a boss with
// a real skeleton and hitbox component, killed, falls and spins as a
// dynamic body; the hitbox component is gone but its fixtures stay, and
// removing the boss afterwards frees everything (the sanitizers watch).
TEST_F(QuarrowArena, DeathTurnsTheHitboxesIntoAFallingSpinningBody) {
  // Provides the skeleton that the "QuarrowSkeletal" definition names as its resource, so it has
  // to be there before the first boss is made.
  test::fixtures::SkeletonFixture skeleton{world, "quarrow.test"};
  std::vector<float> spins;
  // Several seeds, because the direction of the spin is drawn at random and both directions have
  // to appear among the six deaths.
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    EntityCreationData data;
    data.core = &world;
    data.type = "QuarrowSkeletal";
    data.name = "quarrow_" + Text(seed);
    data.position = {1000.0f, 900.0f};
    GameObject* boss = world.GetEntityFactory().CreateAndAddGameObject(data);
    world.GetGameObjectList().HandleObjectChanges();
    ASSERT_NE(boss, nullptr);
    boss->OnWorldBuildComplete();
    recorder.Watch(boss, false);
    b2Body* b = boss->GetComponent<PhysicsBodyComponent>()->GetBody();
    ASSERT_NE(boss->GetComponent<SpineHitboxComponent>(), nullptr);
    // Counted while the boss lives, to prove below that the death keeps these same fixtures
    // although their component is removed.
    int fixtures = 0;
    for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) ++fixtures;
    ASSERT_GT(fixtures, 0);
    Wake(boss);
    recorder.Take();
    // Seeded right before the fatal hit, so the direction does not depend on how many draws the
    // wake-up and the attacks have used up.
    random::GetThreadEngine().seed(seed);
    Hit(boss, 200.0f);
    Frame();
    ASSERT_THAT(BossArena::Names<Q>(boss), ElementsAre("Death")) << seed;
    EXPECT_EQ(boss->GetComponent<SpineHitboxComponent>(), nullptr);
    int after = 0;
    for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      ++after;
      EXPECT_FLOAT_EQ(f->GetRestitution(), 0.4f);
      EXPECT_FLOAT_EQ(f->GetFriction(), 0.7f);
      // The body was kinematic, which in Box2D has no mass. As a dynamic body it needs a density,
      // or the mass check below could not hold; 10 is not among the definition's properties.
      EXPECT_FLOAT_EQ(f->GetDensity(), 10.0f);
      // Nothing of the fight touches it any more.
      const std::uint16_t mask = f->GetFilterData().maskBits;
      EXPECT_EQ(mask & (enemy::boss::kActorBit | enemy::boss::kActorBulletBit |
                        enemy::boss::kNpcBulletBit),
                0);
      EXPECT_NE(physics::GetFixtureRole(f), FixtureID::NPC);
    }
    EXPECT_EQ(after, fixtures);
    EXPECT_EQ(b->GetType(), b2_dynamicBody);
    EXPECT_GT(b->GetMass(), 0.0f);
    EXPECT_FLOAT_EQ(b->GetLinearDamping(), 0.3f);
    // One frame at damping 0.2 leaves about 3 / (1 + 0.2 / 16) = 2.96, inside the tolerance of
    // 0.1.
    EXPECT_FLOAT_EQ(b->GetAngularDamping(), 0.2f);
    // deathBodyRotationSpeed either way, less what the damping took since.
    EXPECT_NEAR(std::fabs(b->GetAngularVelocity()), 3.0f, 0.1f) << seed;
    spins.push_back(b->GetAngularVelocity() > 0.0f ? 1.0f : -1.0f);
    // While this is on, the body follows the game object's transform. It has to be off for the
    // fall, where the movement comes from the physics.
    EXPECT_FALSE(boss->GetComponent<PhysicsBodyComponent>()->updateFromGameTransform);
    // It falls.
    const float y = enemy::WorldPosition(boss).y;
    Frames(8);
    EXPECT_LT(enemy::WorldPosition(boss).y, y - 1.0f);
    const auto lines = recorder.Of(boss->GetName());
    EXPECT_THAT(lines, Contains("anim death clear"));
    EXPECT_THAT(lines, Contains("release"));
    EXPECT_THAT(lines, Contains(Sound(enemy::quarrow::Sounds::kDeathCry)));
    // The death animation's end removes it. A second end in the same frame
    // does all of it again: the list is told of the removal twice, says so
    // and removes the boss once.
    SafeGameObjectPtr watched(boss);
    test::LogCapture log;
    world.SendComplete(boss, "death");
    world.SendComplete(boss, "death");
    Frames(2);
    EXPECT_FALSE(watched);
    // Two ends, so the state and the removal sound come twice; the one log line shows that the
    // second removal was noticed and not carried out.
    EXPECT_EQ(recorder.Count("global:state " + Text(enemy::quarrow::Sounds::kStateGroup) + "," +
                             Text(enemy::quarrow::Sounds::kDeathState)),
              2);
    EXPECT_EQ(recorder.Count(data.name + ":" + Sound(enemy::quarrow::Sounds::kRemoved)), 2);
    EXPECT_EQ(
        log.Count("double remove in same frame for '" + data.name + "', type: 'QuarrowSkeletal'"),
        1u);
    recorder.Take();
  }
  // Both directions come up.
  EXPECT_THAT(spins, Contains(1.0f));
  EXPECT_THAT(spins, Contains(-1.0f));
}

TEST_F(QuarrowArena, KilledDuringAnAttackReleasesAtOnceOpensDoorsAndKeepsOnlyTheDeath) {
  Wake(quarrow);
  int frames = 0;
  while (Running() != "Attack" && frames++ < 200) Frame();
  ASSERT_EQ(Running(), "Attack");
  recorder.Take();
  // Starts after the attack is running, so the messages expected below belong to the death and not
  // to the wake-up.
  test::LogCapture log;
  Hit(quarrow, 1000.0f);
  Frame();
  EXPECT_THAT(Names(), ElementsAre("Death"));
  const auto lines = recorder.Take();
  // Exactly one release, although both the end of an attack and a death let go of the triggers.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "quarrow:release"), 1);
  for (const char* line : {"arena_door:user open_door", "arena_door:user stop_follow",
                           "arena_path:user open_door", "arena_path:user stop_follow"})
    EXPECT_THAT(lines, Contains(line));
  EXPECT_THAT(lines, Contains("quarrow:stop 0"));
  // Its body without a hitbox component keeps its type (nothing to fall as).
  EXPECT_EQ(body->GetType(), b2_kinematicBody);
  for (const char* text : {"AttackAction::OnRemoved()", "AttackAction::~AttackAction()",
                           "TrackActorAction::OnRemoved()", "WinAction::OnRemoved()",
                           "DeathAction::DeathAction()", "DeathAction::OnActivated()"})
    EXPECT_TRUE(log.Contains(text)) << text;
  // An interrupted death animation is logged and nothing more. The boss is removed at the
  // animation's real end, so it must still be there now.
  world.SendEvent(quarrow, "death", spine::EventType::kInterrupt);
  EXPECT_TRUE(log.Contains("+++++++++ death animation interrupted +++++++++++"));
  EXPECT_NE(quarrow->GetState(), GameObjectState::Released);
}

TEST_F(QuarrowArena, WithThePlayerGoneItQueuesItsWinOnce) {
  Wake(quarrow);
  recorder.Take();
  world.Remove(player);
  Frames(5);
  EXPECT_FALSE(GlobalObjectRegistry::Get().player);
  // The tracking ends itself when its target is gone, which uncovers the "Win" that lay beneath it
  // since the creation.
  EXPECT_THAT(Names(), ElementsAre("Win")) << Running();
  EXPECT_EQ(recorder.Count("quarrow:anim win queued"), 1);
  // Ten more frames show that the win animation is queued when the action starts and not again in
  // each update.
  Frames(10);
  EXPECT_EQ(recorder.Count("quarrow:anim win queued"), 1);
}

// The skeleton of the scripted fights: each attack's animation ends a few
// frames after it began.
struct AttackSkeleton {
  // Steps since the current attack began; the animation's end is sent on the sixth.
  int age = 0;
  std::string last;
  // How often each animation was begun, so a fight can prove that it used more than one attack.
  std::map<std::string, int> seen;
  template <typename GetChosen>
  void Step(EnemyTestWorld& world, GameObject* boss, GetChosen chosen) {
    const std::string animation = chosen();
    // No attack is running. Forgetting the last name lets the same animation count as a new attack
    // when it is drawn again.
    if (animation.empty()) {
      last.clear();
      return;
    }
    // Two attacks in a row may draw the same animation, and the name alone cannot tell them apart.
    // The end goes out at age 6; if the name still stands at age 13, it is taken for a new attack,
    // counted, and ended six steps later. Without this the second attack would never end.
    if (animation != last || age > 12) {
      last = animation;
      age = 0;
      ++seen[animation];
    }
    // Tested for equality, so the end is sent once per attack and not in each step from the sixth
    // on.
    if (++age == 6) world.SendComplete(boss, animation);
  }
};

TEST_F(QuarrowArena, AScriptedFightFromWakeUpToDeath) {
  Wake(quarrow);
  AttackSkeleton skeleton;
  int frame = 0;
  float playerX = 600.0f;
  // 40 hits of 15, one every 8 frames, use up the 600 hp in about 320 frames if each does its full
  // damage. The limit of 2000 merely stops a fight that does not end.
  while (Names() != std::vector<std::string>{"Death"} && frame++ < 2000) {
    skeleton.Step(world, quarrow, [this] {
      auto* a = Find<enemy::quarrow::AttackAction, Q>(quarrow);
      // An attack may already be in the list before it starts. Counting it then would send the end
      // of an animation that has not begun.
      return a != nullptr && a->IsActivated() ? a->GetChosenAnimation() : std::string();
    });
    // The player runs to and fro across the arena and shoots twice a second.
    if (frame % 96 == 0) playerX = playerX < 1000.0f ? 1700.0f : 300.0f;
    player->GetComponent<PhysicsBodyComponent>()->GetBody()->SetTransform({playerX / kPpm, 0}, 0);
    if (frame % 8 == 0) Hit(quarrow, 15.0f);
    Frame();
    // Holds in every frame of the fight, not just at its end; the extra pixel allows for rounding.
    EXPECT_GE(X(), -1.0f);
    EXPECT_LE(X(), 2001.0f);
  }
  ASSERT_THAT(Names(), ElementsAre("Death"));
  EXPECT_GE(skeleton.seen["claw"] + skeleton.seen["spit"], 4);
  EXPECT_GE(skeleton.seen["claw"], 1);
  EXPECT_GE(skeleton.seen["spit"], 1);
  SafeGameObjectPtr watched(quarrow);
  world.SendComplete(quarrow, "death");
  Frames(2);
  EXPECT_FALSE(watched);
  // One line from each of the two doors. Nothing was taken from the recorder during the fight, so
  // a second opening would show here.
  EXPECT_EQ(recorder.Count("arena_door:user open_door"), 2);
}

// --- the league boss -----------------------------------------------------------------

class LeagueArena : public BossArena {
 public:
  void SetUp() override {
    BossArena::SetUp();
    league = Spawn("League", {1400.0f, 0.0f});
    ASSERT_NE(league, nullptr);
    body = league->GetComponent<PhysicsBodyComponent>()->GetBody();
  }
  using L = LeagueBehaviourComponent;
  std::vector<std::string> Names() { return BossArena::Names<L>(league); }
  std::string Running() { return BossArena::Running<L>(league); }
  // An empty string stands for "no attack", which is also what AttackSkeleton::Step expects in
  // that case.
  std::string Chosen() {
    auto* attack = Find<enemy::league::AttackAction, L>(league);
    return attack != nullptr ? attack->GetChosenAnimation() : "";
  }

  GameObject* league = nullptr;
  b2Body* body = nullptr;
};

TEST_F(LeagueArena, FacingAtCreationOnlyForADirection) {
  struct Case {
    const char* direction;
    int sent;  // -2: none
  };
  // Watched before its components are told they are complete.
  for (const Case& c : std::vector<Case>{{"Left", -1}, {"Right", 1}, {"Neutral", -2}}) {
    GameObject* boss =
        world.SpawnEnemy("League", {800.0f, 0.0f}, {{"initialDirection", c.direction}});
    ASSERT_NE(boss, nullptr);
    // A recorder per boss, so the lines of one case cannot leak into the next.
    Recorder own;
    own.Watch(boss);
    // Called by hand after the recorder is connected. No frame follows, so the facing has to
    // arrive within this call.
    boss->GetComponent<L>()->OnComponentsCreated();
    if (c.sent == -2) {
      EXPECT_TRUE(own.Of(boss->GetName()).empty()) << c.direction;
    } else {
      EXPECT_THAT(own.Of(boss->GetName()), ElementsAre("dir " + Text(c.sent))) << c.direction;
    }
  }
}

TEST_F(LeagueArena, WakesWithoutIntroAndAttacksBackToBack) {
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  EXPECT_EQ(Mask(body) & enemy::boss::kActorBulletBit, 0);
  EXPECT_EQ(CountRole(body, FixtureID::NPC), 0);
  recorder.Take();
  league->PostEvent(CustomUserEvent("wakeup", ""));
  league->PostEvent(CustomUserEvent("wakeup", ""));
  Frame();
  // The full list shows what is absent as well: no controls, camera, zoom, HUD or stun lines,
  // unlike the quarrow's wake-up.
  EXPECT_THAT(recorder.Take(),
              ElementsAre("league:anim wakeup", "league:seen TestPlayer", "league:activated",
                          "league:" + Sound(enemy::league::Sounds::kWakeup),
                          "arena_door:user close_door", "arena_door:user close_door"));
  // "wakeup_complete", as event or animation, has no effect.
  world.SendEvent(league, "wakeup_complete");
  world.SendComplete(league, "wakeup_complete");
  Frame();
  EXPECT_THAT(Names(), ElementsAre("Win", "Frozen"));
  world.SendComplete(league, "wakeup");
  Frames(2);
  // The selector stays in the list below the attack it made, and makes the next one when that
  // attack ends.
  EXPECT_THAT(Names(), ElementsAre("Win", "AttackSelector", "Attack"));
  EXPECT_NE(Mask(body) & enemy::boss::kActorBulletBit, 0);
  EXPECT_EQ(CountRole(body, FixtureID::NPC), 1);
  // Twenty attacks back to back; an interruption keeps an attack running.
  std::map<std::string, int> seen;
  // The fixed seed makes this repeatable. Were the three animations equally likely, twenty draws
  // would miss one of them in about 0.1 percent of runs.
  for (int i = 0; i < 20; ++i) {
    const std::string chosen = Chosen();
    ASSERT_FALSE(chosen.empty());
    ++seen[chosen];
    world.SendEvent(league, chosen, spine::EventType::kInterrupt);
    // The interruption must have had a frame to take effect before the same attack is expected to
    // be still there.
    Frame();
    ASSERT_EQ(Chosen(), chosen);
    recorder.Take();
    world.SendComplete(league, chosen);
    Frames(2);
    EXPECT_THAT(recorder.Take(), Contains("league:release"));
    EXPECT_THAT(Names(), ElementsAre("Win", "AttackSelector", "Attack"));
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(LeagueArena, DeathDuringAnAttackLeavesOnlyTheDeathAndSetsTheStateAtItsEnd) {
  Wake(league);
  ASSERT_EQ(Running(), "Attack");
  recorder.Take();
  Hit(league, 1000.0f);
  Frame();
  EXPECT_THAT(Names(), ElementsAre("Death"));
  auto lines = recorder.Take();
  // From the death on (the hit itself may sound first).
  lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "league:anim death clear"));
  EXPECT_THAT(lines, ElementsAre("league:anim death clear", "league:release", "league:stop 0",
                                 "league:" + Sound(enemy::league::Sounds::kDeath),
                                 "arena_door:user open_door", "arena_door:user open_door"));
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    EXPECT_EQ(f->GetFilterData().maskBits & (enemy::boss::kActorBit | enemy::boss::kActorBulletBit |
                                             enemy::boss::kNpcBulletBit),
              0);
  }
  // The removed attack's animation ending sends nothing.
  world.SendComplete(league, "volley");
  world.SendComplete(league, "beam");
  world.SendComplete(league, "sweep");
  Frame();
  EXPECT_TRUE(recorder.Take().empty());
  world.SendComplete(league, "death");
  Frame();
  EXPECT_THAT(recorder.Take(),
              ElementsAre("global:state " + Text(enemy::league::Sounds::kStateGroup) + "," +
                          Text(enemy::league::Sounds::kDeathState)));
  // The end of the league boss's death sets the music state but does not remove the boss, unlike
  // the quarrow's, whose death animation removes it.
  EXPECT_THAT(Names(), ElementsAre("Death"));
}

// The selector never finishes: with the player gone the boss goes on
// attacking back to back and the win, behind the selector, never plays.
TEST_F(LeagueArena, WithThePlayerGoneItAttacksOnAndNeverWins) {
  Wake(league);
  world.Remove(player);
  Frames(2);
  for (int i = 0; i < 5; ++i) {
    const std::string chosen = Chosen();
    ASSERT_FALSE(chosen.empty());
    // Each round ends the current attack by hand; a new one in its place proves that the selector
    // goes on without a target.
    world.SendComplete(league, chosen);
    Frames(3);
    EXPECT_THAT(Names(), ElementsAre("Win", "AttackSelector", "Attack"));
  }
  EXPECT_EQ(recorder.Count("league:anim win queued"), 0);
}

TEST_F(LeagueArena, AScriptedFightFromWakeUpToDeath) {
  Wake(league);
  AttackSkeleton skeleton;
  int frame = 0;
  while (Names() != std::vector<std::string>{"Death"} && frame++ < 2000) {
    skeleton.Step(world, league, [this] { return Chosen(); });
    if (frame % 8 == 0) Hit(league, 15.0f);
    Frame();
  }
  ASSERT_THAT(Names(), ElementsAre("Death"));
  // Two of the three animations suffice here; the back-to-back test checks that all of them come
  // up.
  EXPECT_GE(skeleton.seen.size(), 2u);
  world.SendComplete(league, "death");
  Frame();
  EXPECT_EQ(recorder.Count("arena_door:user open_door"), 2);
}

// --- both bosses ---------------------------------------------------------------------

// The end of its wake-up animation while it still sleeps would start a fight
// with nobody to fight: no doors shut, no bar shown, and the "wakeup" that
// follows would find nothing left to wake. It stays asleep instead.
class BothBosses : public BossArena {
 public:
  template <typename C>
  void OnlyTheWakeUpOfAWokenBossStartsTheFight(const std::string& type,
                                               const std::vector<std::string>& fighting) {
    // Adds the boss type to each failure message, since both bosses run through these same lines.
    SCOPED_TRACE(type);
    GameObject* boss = Spawn(type, {1400.0f, 640.0f});
    ASSERT_NE(boss, nullptr);
    b2Body* body = boss->GetComponent<PhysicsBodyComponent>()->GetBody();
    Frame();  // asleep and running
    recorder.Take();
    // The end of the animation without a "wakeup" before it. The three frames give a wrongly
    // started fight time to show itself.
    world.SendComplete(boss, "wakeup");
    Frames(3);
    EXPECT_THAT(Names<C>(boss), ElementsAre("Win", "Frozen"));
    EXPECT_EQ(Mask(body) & enemy::boss::kActorBulletBit, 0);
    EXPECT_EQ(CountRole(body, FixtureID::NPC), 0);
    EXPECT_THAT(recorder.Take(), ::testing::IsEmpty()) << "no fight state, attack or win animation";

    // The early end must not have used up the wake-up: the same boss now has to shut the doors and
    // start its fight in the usual order.
    boss->PostEvent(CustomUserEvent("wakeup", ""));
    Frame();
    EXPECT_THAT(recorder.Take(), Contains("arena_door:user close_door"));
    world.SendComplete(boss, "wakeup");
    Frames(2);
    EXPECT_EQ(Names<C>(boss), fighting);
    EXPECT_NE(Mask(body) & enemy::boss::kActorBulletBit, 0);
    // Clears the arena, so the second boss type is tested without the first one fighting beside
    // it.
    world.Remove(boss);
    world.GetGameObjectList().HandleObjectChanges();
  }
};

TEST_F(BothBosses, OnlyTheWakeUpAnimationOfAWokenBossStartsTheFight) {
  OnlyTheWakeUpOfAWokenBossStartsTheFight<QuarrowBehaviourComponent>("Quarrow",
                                                                     {"Win", "TrackActor"});
  OnlyTheWakeUpOfAWokenBossStartsTheFight<LeagueBehaviourComponent>(
      "League", {"Win", "AttackSelector", "Attack"});
}

// Both bosses over and over for a stretch of game time: they wake, fight,
// die and are replaced; the player dies now and then and comes back.
// VANTORQ_SOAK_SECONDS sets the game time (default 20 s; 300 s is the long form).
TEST_F(BossArena, SoakOfFightsRunsCleanly) {
  const char* text = std::getenv("VANTORQ_SOAK_SECONDS");
  // A text that is not a number gives 0, so the loop does not run at all and the check on the
  // deaths at the end fails.
  const float seconds = text != nullptr ? std::strtof(text, nullptr) : 20.0f;
  // These empty themselves when their object is gone, and an empty one is the sign in the loop to
  // make a replacement.
  SafeGameObjectPtr quarrow, league, hero(player);
  AttackSkeleton qs, ls;
  int deaths = 0;
  float time = 0.0f;
  // Looks at the top action alone, so an attack covered by a death gives an empty name and no
  // animation end is sent for it.
  auto chosen = [](GameObject* boss) -> std::string {
    if (boss == nullptr) return "";
    if (auto* q = boss->GetComponent<QuarrowBehaviourComponent>()) {
      const auto& actions = q->GetActionList().GetActions();
      if (!actions.empty())
        if (auto* a = dynamic_cast<enemy::quarrow::AttackAction*>(actions.back().get()))
          return a->GetChosenAnimation();
    }
    if (auto* l = boss->GetComponent<LeagueBehaviourComponent>()) {
      const auto& actions = l->GetActionList().GetActions();
      if (!actions.empty())
        if (auto* a = dynamic_cast<enemy::league::AttackAction*>(actions.back().get()))
          return a->GetChosenAnimation();
    }
    return "";
  };
  for (int frame = 0; time < seconds; ++frame) {
    time += kDt;
    world.SetGameTime(time);
    if (!hero) {
      hero.Watch(world.SpawnPlayer({600.0f, 0.0f}, 1000.0f, 0.0f));
      // Hit() posts to `player`, so the fixture's pointer has to move to the new player before the
      // next shot.
      player = hero.Get();
    }
    if (!quarrow) {
      quarrow.Watch(Spawn("Quarrow", {1400.0f, 640.0f}));
      // A replacement is woken at once. Wake() is not used, because it would run frames of its own
      // in the middle of this loop.
      quarrow->PostEvent(CustomUserEvent("wakeup", ""));
    }
    if (!league) {
      league.Watch(Spawn("League", {1800.0f, 0.0f}));
      league->PostEvent(CustomUserEvent("wakeup", ""));
    }
    for (SafeGameObjectPtr* boss : {&quarrow, &league}) {
      GameObject* b = boss->Get();
      // Sent every fourth frame without asking for the boss's state: it starts the fight of a
      // woken boss and means nothing to one that sleeps, fights or dies.
      if (frame % 4 == 0) world.SendComplete(b, "wakeup");
      // Each boss has its own attack ages, which must not mix. The skeleton passes on to the
      // replacement, whose time without an attack clears the old name.
      AttackSkeleton& s = boss == &quarrow ? qs : ls;
      s.Step(world, b, [&] { return chosen(b); });
      // 15 hits of 40 use up the 600 hp, one every half second. If each does its full damage a
      // boss lasts some 120 frames, against the 320 frames of the default run.
      if (frame % 8 == 0) Hit(b, 40.0f);
      if (frame % 16 == 15) {
        // The death animation ends some time after the death.
        world.SendComplete(b, "death");
        // Dead once the death is on top: an attack queued in the frame of the
        // death stays below it, blocked.
        if (b->GetComponent<LeagueBehaviourComponent>() != nullptr &&
            !BossArena::Names<LeagueBehaviourComponent>(b).empty() &&
            BossArena::Names<LeagueBehaviourComponent>(b).back() == "Death") {
          // The league boss stays in the world after its death animation, so the loop removes it
          // and counts it here. The quarrow goes by itself and is counted after the frame.
          world.Remove(b);
          ++deaths;
        }
      }
    }
    // The player goes after this frame's shots have been posted and is replaced at the start of
    // the next round, so the bosses meet a missing target in between.
    if (frame % 300 == 150 && hero) world.Remove(hero.Get());
    Frame();
    // Counts a quarrow's death once, because the next round fills the empty pointer before this
    // line is reached again.
    if (!quarrow) ++deaths;
  }
  EXPECT_GT(deaths, 2);
  std::cout << "boss soak: " << seconds << " s, " << deaths << " deaths\n";
}

}  // namespace
}  // namespace vantorq
