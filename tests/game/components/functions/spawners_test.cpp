// Spawners on the headless game: random points in map shapes, spawn points
// (timeline, caps, user events, difficulty, spawn areas), spawn on contact
// (with real Box2D contacts), spawn on death and the entity creator.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "../physics/recorder.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "config/gamedata.h"
#include "errorchain.h"
#include "game/components/functions/entityspawnpointcomponent.h"
#include "game/components/functions/spawncomponents.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/entitydiedevent.h"
#include "game/events/targetevents.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/gameobjectevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/drops/spawntable.h"
#include "game/world/areaindex.h"
#include "game/world/worldinfo.h"
#include "graphics/scenegraph/transform.h"
#include "telemetry/telemetrycollector.h"
#include "testcore.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

// --- random points in shapes ---------------------------------------------------------

using Shape = std::vector<glm::vec2>;

// Inside or on the boundary: the even-odd test, or within a hair of an edge.
bool InsideOrOnBoundary(const Shape& polygon, glm::vec2 p) {
  // A point exactly on an edge can land on either side of an even-odd test because of rounding, so
  // a negative answer here is not final and the edges are checked below.
  if (IsPointInPolygon(polygon, p)) return true;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const glm::vec2 a = polygon[i];
    // The modulo joins the last vertex back to the first, so the closing edge is measured too.
    const glm::vec2 b = polygon[(i + 1) % polygon.size()];
    const glm::vec2 ab = b - a;
    // Clamping the projection to [0, 1] gives the nearest point of the segment rather than of its
    // infinite line. Two equal neighbouring vertices would make this a division by zero, so the
    // polygons passed in must not repeat a point in a row.
    const float t = glm::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    if (glm::distance(a + ab * t, p) < 1e-3f) return true;
  }
  return false;
}

// Draws many points per polygon and compares the fraction that lands in each part with that part's
// fraction of the area. A sampler that picked triangles without weighting them by area, or that
// left the polygon, would fail here.
TEST(RandomPointInShape, PolygonsAreFilledEvenlyByArea) {
  random::GetThreadEngine().seed(47);
  struct Case {
    const char* name;
    Shape polygon;
    // Boxes that tile the polygon; each must get its share of the area.
    std::vector<AABB> parts;
  };
  // Expected shares: the square's halves get 1/2 each and the L's squares 1/3 each. The U has
  // parts of 2700, 1800 and 1800 out of 6300, so about 0.429, 0.286 and 0.286.
  const Case cases[] = {
      {"square",
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
       {{{0, 0}, {50, 100}}, {{50, 0}, {100, 100}}}},
      // An L: the bounding box's upper right quarter is outside.
      {"L",
       {{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}},
       {{{0, 0}, {100, 100}}, {{100, 0}, {200, 100}}, {{0, 100}, {100, 200}}}},
      // A U opening upwards, given the other way round.
      {"U",
       {{0, 0}, {0, 90}, {30, 90}, {30, 30}, {60, 30}, {60, 90}, {90, 90}, {90, 0}},
       {{{0, 0}, {90, 30}}, {{0, 30}, {30, 90}}, {{60, 30}, {90, 90}}}},
  };
  // The count belongs with the 2% tolerance below. For a share of 1/3 the standard deviation is
  // about 0.0015 and the allowed error about 0.0067, so fewer points would make the check fail by
  // chance for some seeds.
  constexpr int kPoints = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float totalArea = 0.0f;
    // The total is summed from the parts, so the shares are right only if the parts cover the
    // polygon without gaps or overlaps.
    for (const AABB& part : c.parts)
      totalArea += (part.max.x - part.min.x) * (part.max.y - part.min.y);
    std::vector<int> counts(c.parts.size(), 0);
    int outside = 0;
    for (int i = 0; i < kPoints; ++i) {
      const glm::vec2 p = RandomPointInObjectShape(c.polygon, TMXObjectShapeType::Polygon);
      if (!InsideOrOnBoundary(c.polygon, p)) ++outside;
      for (std::size_t k = 0; k < c.parts.size(); ++k) {
        const AABB& part = c.parts[k];
        // The upper bounds are exclusive, so a point on the border between two parts is counted
        // once, in the part that starts there.
        if (p.x >= part.min.x && p.x < part.max.x && p.y >= part.min.y && p.y < part.max.y) {
          ++counts[k];
          break;
        }
      }
    }
    EXPECT_EQ(outside, 0);
    for (std::size_t k = 0; k < c.parts.size(); ++k) {
      const AABB& part = c.parts[k];
      const float share = (part.max.x - part.min.x) * (part.max.y - part.min.y) / totalArea;
      EXPECT_NEAR(static_cast<float>(counts[k]) / kPoints, share, share * 0.02f) << "part " << k;
    }
  }
}

TEST(RandomPointInShape, OtherKindsStayOnTheirShape) {
  random::GetThreadEngine().seed(7);
  const Shape box = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
  const Shape chain = {{0, 0}, {100, 0}, {100, 50}};
  // A box's point draws y before x.
  random::GetThreadEngine().seed(11);
  // These two draws are the reference. Seeding again with the same number below makes the function
  // consume the same two values, which exposes the order in which it uses them.
  const float first = random::UnitDraw(random::GetThreadEngine());
  const float second = random::UnitDraw(random::GetThreadEngine());
  random::GetThreadEngine().seed(11);
  const glm::vec2 drawn = RandomPointInObjectShape(box, TMXObjectShapeType::Rect);
  EXPECT_FLOAT_EQ(drawn.y, 20 + 50 * first);
  EXPECT_FLOAT_EQ(drawn.x, 10 + 100 * second);
  // Seeding again keeps the loop's points independent of how many draws the order check above has
  // used.
  random::GetThreadEngine().seed(7);
  for (int i = 0; i < 2000; ++i) {
    const glm::vec2 r = RandomPointInObjectShape(box, TMXObjectShapeType::Rect);
    EXPECT_TRUE(r.x >= 10 && r.x <= 110 && r.y >= 20 && r.y <= 70) << r.x << "," << r.y;
    // The ellipse inscribed in the box: centre (60, 45), half axes 50 and 25.
    const glm::vec2 e = RandomPointInObjectShape(box, TMXObjectShapeType::Ellipse);
    // Shifting by the centre and dividing by the half axes maps the ellipse onto the unit circle,
    // so being inside means a squared length of at most 1. The point (110, 45) becomes (1, 0),
    // just on the rim.
    const glm::vec2 q = (e - glm::vec2(60, 45)) / glm::vec2(50, 25);
    EXPECT_LE(glm::dot(q, q), 1.0f + 1e-4f);
    const glm::vec2 l = RandomPointInObjectShape(chain, TMXObjectShapeType::Polyline);
    // A polyline stays open: a point has to lie on the horizontal or the vertical piece, and one
    // on the line from (100, 50) back to (0, 0) fails.
    EXPECT_TRUE((std::abs(l.y) < 1e-3f && l.x >= 0 && l.x <= 100) ||
                (std::abs(l.x - 100) < 1e-3f && l.y >= 0 && l.y <= 50))
        << l.x << "," << l.y;
  }
  // The point kind ignores the vertices it is given, and a shape without vertices has nothing to
  // draw from. Both give the origin.
  EXPECT_EQ(RandomPointInObjectShape(box, TMXObjectShapeType::Point), glm::vec2(0, 0));
  EXPECT_EQ(RandomPointInObjectShape({}, TMXObjectShapeType::Polygon), glm::vec2(0, 0));
  // Fewer than three points enclose nothing.
  EXPECT_EQ(RandomPointInObjectShape({{5, 5}, {9, 9}}, TMXObjectShapeType::Polygon),
            glm::vec2(5, 5));
  // A sliver inside a huge box misses every try: its first point.
  const Shape sliver = {{3, 1}, {1000, 1000}, {1000.01f, 1000}};
  // The sliver covers about 5 of the roughly 996000 square units of its bounding box, so a single
  // try hits it with a chance of about 5 in a million. Repeating the call shows that the fallback
  // is steady.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(RandomPointInObjectShape(sliver, TMXObjectShapeType::Polygon), glm::vec2(3, 1));
  }
}

// --- what new objects receive --------------------------------------------------------------

// Every object the factory builds while it lives, with what reaches it at once.
class Made {
 public:
  // A snapshot taken at creation plus a running record of events. Position, angle and layer keep
  // their first values even if the object moves later, and the record can still be read after the
  // object is gone.
  struct Entry {
    // This pointer does not keep the object alive. Use it only while the test knows that the
    // object has not been destroyed.
    GameObject* object = nullptr;
    std::string type;
    glm::vec2 position{0.0f};
    float angle = 0.0f;
    rendering::DrawLayer layer = rendering::DrawLayer::INVALID;
    // Texts in order of arrival. The tests compare the whole list, so the order of the events and
    // the absence of others are both checked.
    std::vector<std::string> heard;
    std::vector<eventsystem::ScopedConnection> connections;
    void Stats(const SetBaseStatsEvent& e) {
      // std::to_string writes six decimals, so a multiplier of 2.5 is recorded as "stats:2.500000"
      // and the expected texts must be spelled that way.
      heard.push_back("stats:" + std::to_string(e.As<statsystem::AttackStats>().damageMultiplier));
    }
    void Receiver(const SetAttackResultReceiverObject& e) {
      // An event without an object is recorded as "-", so it still shows up in the list instead of
      // crashing the handler.
      heard.push_back("receiver:" + (e.object != nullptr ? e.object->GetName() : std::string("-")));
    }
    void Target(const SetTargetEvent& e) {
      heard.push_back("target:" + (e.target != nullptr ? e.target->GetName() : std::string("-")));
    }
    void Shutdown(const StartGameObjectShutdown&) { heard.push_back("shutdown"); }
  };
  explicit Made(EntityFactory& factory) : factory_(factory) {
    // The callback captures this, so the Made must stay at its address while registered and has to
    // unregister before it goes away, which the destructor does.
    id_ = factory_.AddCreationCallback([this](GameObject* object) {
      Entry& entry = entries.emplace_back();
      entry.object = object;
      entry.type = object->GetType();
      entry.position = object->GetTransform()->GetWorldPosition();
      entry.angle = object->GetTransform()->GetAngle();
      entry.layer = object->GetDrawLayer();
      eventsystem::EventQueue& queue = object->GetEventQueue();
      // Connecting inside the creation callback is what lets the entry hear events that a spawner
      // posts to the object right after the factory returns it. Connecting later would miss them.
      entry.connections.push_back(queue.Connect(&entry, &Entry::Stats));
      entry.connections.push_back(queue.Connect(&entry, &Entry::Receiver));
      entry.connections.push_back(queue.Connect(&entry, &Entry::Target));
      entry.connections.push_back(queue.Connect(&entry, &Entry::Shutdown));
    });
  }
  ~Made() { factory_.RemoveCreationCallback(id_); }
  std::vector<std::string> Types() const {
    std::vector<std::string> types;
    for (const Entry& entry : entries) types.push_back(entry.type);
    return types;
  }
  // A deque, because the connections hold the address of their entry. Its emplace_back leaves
  // existing elements where they are, while a growing vector would move them and leave the
  // handlers pointing at freed memory. Clearing it also drops the scoped connections.
  std::deque<Entry> entries;

 private:
  EntityFactory& factory_;
  EntityFactory::CallbackId id_{};
};

// Common ground for the spawner tests. Objects placed with core.Spawn do not turn up in made, only
// those the spawners have built by the factory, and the counts in the tests rely on that.
class Spawners : public ::testing::Test {
 protected:
  Spawners() {
    // Smoke and Arm name no layer on purpose: tests below use them to see that a new object takes
    // over its creator's layer. Imp and Spark bring their own.
    core.LoadDefinitions(
        "[Imp] (layer=Mobs, updateGroup=Always)\n"
        "[Spark] (layer=Effects, updateGroup=Always)\n"
        "[Smoke] (updateGroup=Always)\n"
        "[Arm] (updateGroup=Always)\n");
    // A fixed seed makes the random places and amounts the same on each run.
    random::GetThreadEngine().seed(160);
  }
  // The player reference lives in a process-wide registry. This body runs before the members are
  // destroyed, so the reference is dropped while the core and its objects still exist, and the
  // next test starts without a player.
  ~Spawners() override { GlobalObjectRegistry::Get().player.Reset(); }

  std::size_t Alive(const std::string& type) {
    std::size_t n = 0;
    // The comparison adds 1 or 0. A removed object can still be in the list until a frame has
    // carried out its destruction, so run a frame before counting.
    for (const auto& object : core.GetGameObjectList().GetObjects()) n += object->GetType() == type;
    return n;
  }
  void Send(GameObject* object, const std::string& name) {
    object->PostEvent(CustomUserEvent(name, ""));
  }

  test::TestCore core;
  // Must be declared after core: it registers with the core's factory on construction and
  // unregisters on destruction, and members are destroyed in reverse order.
  Made made{core.GetEntityFactory()};
};

// --- spawn points ------------------------------------------------------------------------

PropertyMap SpawnPoint(std::map<std::string, std::string> change = {}) {
  // The defaults describe a plain spawner: one Imp a second, on from the start, no limit on the
  // amount (-1), no cap on living objects (0) and no distance switch (-1). Each test then changes
  // only what it is about.
  PropertyMap p = {{"spawnEntity", "[Imp]"},
                   {"spawnTable", ""},
                   {"spawnRate", "1"},
                   {"spawningEnabled", "true"},
                   {"randomRotation", "false"},
                   {"scaleAmountByPosition", "false"},
                   {"distanceEnable", "-1"},
                   {"hasKeepAliveSpawnDelay", "false"},
                   {"autoSetTarget", "false"},
                   {"spawnOnce", "false"},
                   {"spawnStartDelay", "0"},
                   {"spawnOffset", "(0, 0)"},
                   {"spawnRotation", "0"},
                   {"spawnlayer", "INVALID"},
                   {"spawnLocationChoosing", "Internal"},
                   {"propagateStats", "false"},
                   {"propagateAttackHandler", "false"},
                   {"minAmount", "-1"},
                   {"maxAmount", "-1"},
                   {"minKeepAliveAmount", "0"},
                   {"maxKeepAliveAmount", "0"},
                   {"objectBoundsOverride", "<>"}};
  // Assignment replaces a default or adds a new key, so a misspelt key in a test leaves the
  // default in force without any error here.
  for (const auto& [key, value] : change) p[key] = value;
  return p;
}

// Coordinates are relative to the spawner. With the spawner at (1000, 500), the points fall within
// x 1000 to 1200 and y 500 to 600.
const ObjectShape kArea{{{0, 0}, {200, 0}, {200, 100}, {0, 100}}, TMXObjectShapeType::Rect};

TEST_F(Spawners, SpawnPointTimeline) {
  // One scripted run per case: frames of dt, events between them, and the
  // number of objects made after each step.
  struct Step {
    float dt = 0.0f;         // a frame of this length
    const char* event = "";  // or this user event
    const char* kill = "";   // or remove the oldest living object made
    std::size_t made;        // objects made so far
  };
  struct Case {
    const char* name;
    std::map<std::string, std::string> change;
    std::vector<Step> steps;
  };
  // Worked numbers: a rate of 0.25 in a frame of 1.0 is due at 0, 0.25, 0.5, 0.75 and 1.0, so five
  // objects. With spawnOnce and a rate of 0.5, the same frame gives three and later frames none,
  // until a stop and a start allow one more frame of spawning.
  const Case cases[] = {
      {"first creation in the first update",
       {},
       {{0.016f, "", "", 1}, {0.5f, "", "", 1}, {0.5f, "", "", 2}}},
      {"a long frame makes one per interval", {{"spawnRate", "0.25"}}, {{1.0f, "", "", 5}}},
      {"the amount ends it",
       {{"minAmount", "3"}, {"maxAmount", "3"}},
       {{10.0f, "", "", 3}, {10.0f, "", "", 3}}},
      {"an amount of 0 never spawns",
       {{"minAmount", "0"}, {"maxAmount", "0"}},
       {{5.0f, "", "", 0}}},
      {"start delay", {{"spawnStartDelay", "2"}}, {{1.0f, "", "", 0}, {1.1f, "", "", 1}}},
      // A removed object is gone at the next frame's destruction.
      {"cap 2, a death is replaced at once",
       {{"minKeepAliveAmount", "2"}, {"maxKeepAliveAmount", "2"}},
       {{5.0f, "", "", 2}, {0.1f, "", "x", 2}, {0.1f, "", "", 3}}},
      {"cap 2, with the keep-alive delay the replacement waits an interval",
       {{"minKeepAliveAmount", "2"},
        {"maxKeepAliveAmount", "2"},
        {"hasKeepAliveSpawnDelay", "true"}},
       {{5.0f, "", "", 2},
        {0.1f, "", "x", 2},
        {0.1f, "", "", 2},
        {0.5f, "", "", 2},
        {0.5f, "", "", 3}}},
      {"off until spawn_start, halted by spawn_stop",
       {{"spawningEnabled", "false"}, {"spawnStartDelay", "0.5"}},
       {{3.0f, "", "", 0},
        {0.0f, "spawn_start", "", 0},
        {0.4f, "", "", 0},
        {0.2f, "", "", 1},
        {0.0f, "spawn_start", "", 1},  // already on: no re-basing
        {1.0f, "", "", 2},
        {0.0f, "spawn_stop", "", 2},
        {5.0f, "", "", 2}}},
      {"spawnOnce: one frame, another after stop and start",
       {{"spawnOnce", "true"}, {"spawnRate", "0.5"}},
       {{1.0f, "", "", 3},
        {3.0f, "", "", 3},
        {0.0f, "spawn_stop", "", 3},
        {0.0f, "spawn_start", "", 4},
        {0.01f, "", "", 4},
        {3.0f, "", "", 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Objects from earlier cases stay alive, only their entries go. The cap cases therefore also
    // show that a spawn point counts its own objects and not every Imp in the game.
    made.entries.clear();
    GameObject* spawner =
        core.Spawn("spawner", {{"@EntitySpawnPointComponent", SpawnPoint(c.change)}}, {1000, 500},
                   0.0f, GameObjectUpdateGroup::Always, kArea);
    // Entries are in order of creation, so this index walks from the oldest object on and never
    // removes the same one twice.
    std::size_t removed = 0;
    for (const Step& step : c.steps) {
      if (*step.event != '\0') {
        Send(spawner, step.event);
        // A frame of no length lets the event take effect without moving the clock, so the times
        // in the steps that follow stay exact. An event step's own dt is not used.
        core.Frame(0.0f);
      } else if (*step.kill != '\0') {
        core.Remove(made.entries[removed++].object);
        core.Frame(step.dt);
      } else {
        core.Frame(step.dt);
      }
      // The step is a reference into the vector, so subtracting the vector's start gives its
      // index. Iterating by copy would break this.
      EXPECT_EQ(made.entries.size(), step.made) << "after step " << (&step - c.steps.data());
    }
    for (const Made::Entry& entry : made.entries) {
      EXPECT_TRUE(entry.position.x >= 1000 && entry.position.x <= 1200 && entry.position.y >= 500 &&
                  entry.position.y <= 600);
      EXPECT_EQ(entry.layer, rendering::DrawLayer::Mobs);
    }
    // The spawner has to go before the next case, or its objects would be counted there. The empty
    // frame carries out the destruction.
    core.Remove(spawner);
    core.Frame(0.0f);
  }
}

TEST_F(Spawners, DifficultyScalesTheAmountByPlace) {
  // The game data is global, so it is copied here and put back in the last line. The test uses
  // only EXPECT checks for that reason: a failing ASSERT would return early and leave the changed
  // values to later tests.
  config::GlobalGamedata saved = config::globalGamedata;
  // The curve rises linearly; the level's factors go from 1 to 3.
  config::globalGamedata.amount.curve = {{0, 0}, {1, 1}};
  WorldInfo info;
  info.levelLength = 4000;
  core.SetWorldInfo(info);
  struct Case {
    float x;
    glm::vec2 range;
    std::size_t expected;  // of 10
  };
  // The factor is low + (high - low) * x / 4000, times the amount of 10. At x 3000 with 1 to 3 it
  // is 2.5, so 25 objects. At x 1000 with 0.25 to 0.75 it is 0.375, and 3.75 becomes 4, which
  // shows that the result is not cut down to 3.
  const Case cases[] = {{0, {1, 3}, 10},
                        {2000, {1, 3}, 20},
                        {3000, {1, 3}, 25},
                        {2000, {0.5f, 0.5f}, 5},
                        {1000, {0.25f, 0.75f}, 4}};
  for (const Case& c : cases) {
    config::globalGamedata.amount.levelRange = c.range;
    made.entries.clear();
    GameObject* spawner =
        core.Spawn("spawner",
                   {{"@EntitySpawnPointComponent", SpawnPoint({{"minAmount", "10"},
                                                               {"maxAmount", "10"},
                                                               {"scaleAmountByPosition", "true"},
                                                               {"spawnRate", "0.5"}})}},
                   {c.x, 0}, 0.0f, GameObjectUpdateGroup::Always, kArea);
    // Simulated minute in frames.
    core.Frames(3600);
    // The largest case needs 24 intervals of 0.5 s, or 12 s, so the minute is ample and the count
    // is limited by the amount, not by time.
    EXPECT_EQ(made.entries.size(), c.expected) << "at x " << c.x;
    core.Remove(spawner);
    for (const auto& entry : made.entries) core.Remove(entry.object);
    core.Frame();
  }
  // No world yet (length 0): a place right of the start divided by 0 is
  // infinite, which the curve clamps to its end: the upper factor, 3 x 4.
  core.SetWorldInfo(WorldInfo{});
  config::globalGamedata.amount.levelRange = {2, 4};
  made.entries.clear();
  core.Spawn(
      "spawner",
      {{"@EntitySpawnPointComponent",
        SpawnPoint({{"minAmount", "3"}, {"maxAmount", "3"}, {"scaleAmountByPosition", "true"}})}},
      {500, 0}, 0.0f, GameObjectUpdateGroup::Always, kArea);
  // Twelve objects at one a second are done after 11 intervals. The remaining frames show that no
  // more follow.
  core.Frames(20, 1.0f);
  EXPECT_EQ(made.entries.size(), 12u);
  config::globalGamedata = saved;
}

TEST_F(Spawners, ExternalLocationsComeFromTheNearestAreasOfTheirKind) {
  // A fresh index holds only the areas inserted here, so the ranking by distance is fully known.
  core.GetAreaIndex() = std::make_unique<AreaIndex>();
  AreaIndex& index = *core.GetAreaIndex();
  index.Insert({{0, 0}, {100, 100}}, kGroundSpawnArea);
  index.Insert({{300, 0}, {400, 50}}, kGroundSpawnArea);
  index.Insert({{5000, 0}, {5100, 50}}, kGroundSpawnArea);  // third nearest: never
  index.Insert({{0, 500}, {100, 600}}, kAirSpawnArea);
  // Seen from x 150, the first ground area is 50 away, the second 150 and the third 4850. The air
  // area is closer than the third, so it would be drawn from if the kind were ignored.
  GameObject* ground =
      core.Spawn("ground",
                 {{"@EntitySpawnPointComponent", SpawnPoint({{"spawnLocationChoosing", "External"},
                                                             {"spawnRate", "0.01"},
                                                             {"minAmount", "200"},
                                                             {"maxAmount", "200"},
                                                             {"spawnOffset", "(0, 1000)"}})}},
                 {150, 0}, 0.0f, GameObjectUpdateGroup::Always, kArea);
  // 200 objects spaced 0.01 s apart need 1.99 s, so this one frame makes them all.
  core.Frame(2.0f);
  ASSERT_EQ(made.entries.size(), 200u);
  int inFirst = 0;
  for (const Made::Entry& entry : made.entries) {
    // Taking the configured spawnOffset off again gives the point as drawn in the area. It is so
    // large that a spawner which ignored it could not pass.
    const glm::vec2 p = entry.position - glm::vec2(0, 1000);
    const bool first = p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 100;
    const bool second = p.x >= 300 && p.x <= 400 && p.y >= 0 && p.y <= 50;
    EXPECT_TRUE(first || second) << p.x << "," << p.y;
    inFirst += first;
  }
  // Both areas have to be used. An even choice gives about 100 of 200, and the bounds leave 40
  // either way, so this does not settle whether the choice is weighted by size.
  EXPECT_GT(inFirst, 60);
  EXPECT_LT(inFirst, 140);
  core.Remove(ground);
  core.Frame(0.0f);

  // No area of the kind: nothing spawned, one warning naming the spawner.
  core.GetAreaIndex() = std::make_unique<AreaIndex>();
  // The spawner stands on the corner of this ground area, so distance cannot be the reason that
  // nothing is found, only the kind.
  core.GetAreaIndex()->Insert({{0, 0}, {100, 100}}, kGroundSpawnArea);
  made.entries.clear();
  test::LogCapture log;
  core.Spawn(
      "skyless",
      {{"@EntitySpawnPointComponent", SpawnPoint({{"spawnLocationChoosing", "ExternalAir"}})}},
      {0, 0}, 0.0f, GameObjectUpdateGroup::Always, kArea);
  core.Frames(3, 1.0f);
  EXPECT_TRUE(made.entries.empty());
  // The count covers three frames in which a spawn was due, so the warning must not be repeated on
  // each try.
  EXPECT_EQ(log.Count("spawn point 'skyless' finds no spawn area near it"), 1u);
}

TEST_F(Spawners, SpawnPointPassesOnTargetStatsAndReceiverAndRollsTables) {
  core.Workdir().WriteFile("assets/config/spawntable.toml", "[imps]\nlist = [\"3 Imp\"]\n");
  // The table is kept globally once loaded. Dropping it here makes the file just written the one
  // that is read, and the reset at the end keeps its entries out of later tests.
  GlobalSpawnTable::ResetForTests();
  GameObject* player = core.Spawn("robot", {});
  GlobalObjectRegistry::Get().player.Watch(player);
  GameObject* boss = core.Spawn("boss", {});
  // The empty spawnEntity leaves the table as the source of objects. All three kinds of hand-over
  // are switched on at once so that their order can be checked.
  GameObject* spawner =
      core.Spawn("spawner",
                 {{"@EntitySpawnPointComponent", SpawnPoint({{"spawnEntity", "[]"},
                                                             {"spawnTable", "imps"},
                                                             {"autoSetTarget", "true"},
                                                             {"propagateStats", "true"},
                                                             {"propagateAttackHandler", "true"},
                                                             {"minAmount", "2"},
                                                             {"maxAmount", "2"}})}},
                 {0, 0}, 0.0f, GameObjectUpdateGroup::Always, kArea);
  statsystem::AttackStats stats;
  stats.damageMultiplier = 2.5f;
  // Stats and receiver are posted before the first frame, because the spawner passes on what it
  // holds at the moment it creates an object.
  spawner->PostEvent(SetBaseStatsEvent::Make(statsystem::StatsKind::Attack, stats, false));
  SetAttackResultReceiverObject receiver;
  receiver.object = boss;
  spawner->PostEvent(receiver);
  // A receiver of none is reported by the reference and keeps the boss.
  test::LogCapture log;
  spawner->PostEvent(SetAttackResultReceiverObject{});
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"invalid GameObject (null) for SafeGameObjectPtr"});
  core.Frames(2, 1.0f);
  // Two steps of three imps each use up the amount of 2.
  ASSERT_EQ(made.entries.size(), 6u);
  for (const Made::Entry& entry : made.entries) {
    // Each imp hears the target first, then the stats, then the receiver, once each. The boss is
    // still named although an event with no object came after it.
    EXPECT_EQ(entry.heard,
              (std::vector<std::string>{"target:robot", "stats:2.500000", "receiver:boss"}));
  }
  GlobalSpawnTable::ResetForTests();
}

TEST_F(Spawners, SpawnPointConstructionErrors) {
  struct Case {
    std::map<std::string, std::string> change;
    const char* error;
  };
  // Each case spoils one rule of an otherwise valid spawn point. The first outline is a proper
  // square in the refused winding, the second crosses itself, and the rate of 0.005 is refused
  // because the default amount is unlimited.
  const Case cases[] = {
      {{{"objectBoundsOverride", "<(0, 0), (100, 0), (100, 100), (0, 100)>"}},
       "objectBoundsOverride is either not convex or in cw winding order"},
      {{{"objectBoundsOverride", "<(0, 0), (100, 100), (100, 0), (0, 100)>"}},
       "objectBoundsOverride is either not convex or in cw winding order"},
      {{{"minAmount", "5"}, {"maxAmount", "4"}}, "min amount > max amount"},
      {{{"minKeepAliveAmount", "3"}, {"maxKeepAliveAmount", "1"}},
       "min keep alive > max keep alive"},
      {{{"spawnOnce", "true"}, {"distanceEnable", "100"}},
       "spawnOnce and distanceEnable are mutually exclusive"},
      {{{"spawnRate", "0.005"}},
       "invalid spawnrate. if amount is infinite(-1) spawnrate muste be above 0.01"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> chain = test::ErrorChainOf([&] {
      core.Spawn("bad", {{"@EntitySpawnPointComponent", SpawnPoint(c.change)}});
    });
    // This has to be an ASSERT: if nothing was thrown the chain is empty, and calling front() on
    // it would be undefined.
    ASSERT_FALSE(chain.empty()) << "no error for " << c.error;
    EXPECT_NE(chain.front().find(c.error), std::string::npos) << chain.front();
  }
  // An override of the other winding is taken; the amount is drawn from the
  // whole of [minAmount, maxAmount], a drawn -1 being unlimited.
  test::LogCapture log;
  GameObject* fine = core.Spawn(
      "fine", {{"@EntitySpawnPointComponent",
                SpawnPoint({{"objectBoundsOverride", "<(0, 0), (0, 100), (100, 100), (100, 0)>"},
                            {"minAmount", "-1"},
                            {"maxAmount", "2"},
                            {"spawnEntity", "[]"}})}});
  auto* point = fine->GetComponent<EntitySpawnPointComponent>();
  // No shape was passed to this spawn, so the polygon kind can only come from the override.
  EXPECT_EQ(point->shapeKind, TMXObjectShapeType::Polygon);
  EXPECT_TRUE(log.Contains("no table or entity specified, nothing will be spawned"));
  std::set<int> drawn;
  // With four equally likely values, 200 draws miss one of them with a chance of around 1 in
  // 10^24, so the exact set can be expected.
  for (int i = 0; i < 200; ++i) {
    GameObject* another = core.Spawn(
        "drawn", {{"@EntitySpawnPointComponent",
                   SpawnPoint({{"minAmount", "-1"}, {"maxAmount", "2"}, {"spawnEntity", "[]"}})}});
    // Read directly after construction, before a frame could use up any of the amount.
    drawn.insert(another->GetComponent<EntitySpawnPointComponent>()->amountLeft);
    core.Remove(another);
  }
  EXPECT_EQ(drawn, (std::set<int>{-1, 0, 1, 2}));
}

TEST_F(Spawners, PlayerDistanceSwitchesASpawnPointOn) {
  GameObject* player = core.Spawn("robot", {}, {0, 0});
  GlobalObjectRegistry::Get().player.Watch(player);
  core.Spawn("spawner",
             {{"@EntitySpawnPointComponent",
               SpawnPoint({{"spawningEnabled", "false"}, {"distanceEnable", "300"}})}},
             {1000, 0}, 0.0f, GameObjectUpdateGroup::Always, kArea);
  // The player is 1000 away and the switch distance is 300, so five seconds pass without an object
  // although the rate would allow several.
  core.Frames(5, 1.0f);
  EXPECT_TRUE(made.entries.empty());
  player->GetTransform()->SetPosition({700, 0});  // exactly at the distance
  core.Frame();
  // The distance is 1000 - 700 = 300, so the limit itself counts as near enough. One frame both
  // switches the point on and makes its first object.
  EXPECT_EQ(made.entries.size(), 1u);
}

// --- spawn on contact ------------------------------------------------------------------------

PropertyMap OnContact(const std::string& entity, const std::string& fixtures = "<>",
                      bool stats = false) {
  // An empty fixture list means no filter: the contact is accepted whatever its role, as the open
  // object in the test below shows.
  return {{"entityId", entity},
          {"allowedFixtures", fixtures},
          {"propagateStats", stats ? "true" : "false"},
          {"propagateAttackHandler", "false"}};
}

TEST_F(Spawners, SpawnOnContactKeepsFivePixelsApartAndFiltersFixtures) {
  GameObject* shot =
      core.Spawn("shot", {{"@SpawnOnContactComponent", OnContact("[Smoke]", "<>", true)}});
  // Posts the contact event directly, without physics, so that the places can be set to the exact
  // pixel.
  auto ray = [&](glm::vec2 at, FixtureID role = FixtureID::NPC) {
    RayContact event;
    event.point = at;
    event.role = role;
    shot->PostEvent(event);
  };
  ray({100, 100});
  ray({104, 100});  // 4 px: none
  ray({100, 105});  // 5 px: one
  // Only places where something was spawned count as taken. The second contact is 4 px from the
  // first and is dropped, the third is exactly 5 px away and is let through, so the minimum
  // distance is inclusive.
  ASSERT_EQ(made.entries.size(), 2u);
  EXPECT_EQ(made.entries[1].position, glm::vec2(100, 105));
  EXPECT_EQ(made.entries[0].layer, rendering::DrawLayer::Mobs);  // the shot's layer
  // Neutral stats when none were set.
  EXPECT_EQ(made.entries[0].heard, std::vector<std::string>{"stats:1.000000"});

  // A failed creation is not remembered: the same place spawns later.
  GameObject* ghost =
      core.Spawn("ghost", {{"@SpawnOnContactComponent", OnContact("[NoSuchThing]")}});
  RayContact miss;
  miss.point = {0, 0};
  ghost->PostEvent(miss);
  // If the place were noted before the creation is known to have worked, a single failure would
  // block that spot.
  EXPECT_TRUE(ghost->GetComponent<SpawnOnContactComponent>()->spawnedAt.empty());

  GameObject* picky =
      core.Spawn("picky", {{"@SpawnOnContactComponent", OnContact("[Spark]", "<NPC>")}});
  GameObject* open = core.Spawn("open", {{"@SpawnOnContactComponent", OnContact("[Spark]")}});
  made.entries.clear();
  // This contact is posted without setting a role, so the filter works on the default one.
  PolygonContact polygon;
  polygon.point = {500, 0};
  picky->PostEvent(polygon);  // UNUSED is not listed
  RayContact wall;
  wall.point = {600, 0};
  wall.role = FixtureID::WALL;
  picky->PostEvent(wall);
  EXPECT_TRUE(made.entries.empty());
  open->PostEvent(polygon);
  ASSERT_EQ(made.entries.size(), 1u);
  EXPECT_EQ(made.entries[0].position, glm::vec2(500, 0));
}

TEST_F(Spawners, ASensorContactWarnsAndSpawnsWhereTheBodiesMet) {
  // A sensor box (no manifold of its own) falls onto a static body.
  PropertyMap sensor = test::fixtures::Body("PolygonBody", "b2_dynamicBody",
                                            test::fixtures::Box({32, 32}), "NPC", "Npc");
  // A sensor detects overlap without pushing back, so the robot can sink into the mine. Without
  // gravity the mine stays where it was placed and the meeting point can be predicted.
  sensor["asSensor"] = "true";
  sensor["gravityScale"] = "0";
  test::LogCapture log;
  GameObject* mine = core.Spawn("mine",
                                {{"@PhysicsBodyComponent", sensor},
                                 {"@PhysicsContactHandler", {}},
                                 {"@SpawnOnContactComponent", OnContact("[Spark]", "<ACTOR>")}},
                                {0, 200});
  core.Spawn("robot",
             {{"@PhysicsBodyComponent", test::fixtures::ActorBody({40, 40})},
              {"@PhysicsContactHandler", {}}},
             {10, 260});
  // The robot falls into the mine.
  for (int i = 0; i < 120 && made.entries.empty(); ++i) core.Frame();
  // The loop above ends at the first spawn or after 120 frames, so a contact that never comes
  // fails here instead of running on.
  ASSERT_EQ(made.entries.size(), 1u);
  // The contact had no points of its own: one warning naming the mine.
  std::size_t warnings = 0;
  for (const auto& record : log.Records()) {
    // Ordinary log lines are skipped. Anything from a warning up must be exactly the expected
    // message, so an error cannot slip by unnoticed.
    if (record.level < logging::kWarn) continue;
    ++warnings;
    EXPECT_EQ(record.level, logging::kWarn);
    EXPECT_EQ(record.message,
              "contact with no points (sensor only) for 'mine'. forcing manifold evaluation");
  }
  EXPECT_EQ(warnings, 1u);
  const glm::vec2 at = made.entries[0].position;
  // The exact point depends on the physics step in which the overlap is found, so only the region
  // where the two bodies meet is checked.
  EXPECT_TRUE(at.x >= -1 && at.x <= 51 && at.y >= 190 && at.y <= 240) << at.x << "," << at.y;
  (void)mine;
}

// A spawn that throws costs that contact only: the text, a FATAL line and a
// telemetry record, and the game goes on. Its own core: the failed object
// never reaches a list. The collector is the process's: each run of the case
// looks for its own record only, by a reason no earlier run gave.
TEST(SpawnOnContactGuard, AnExceptionOutOfTheSpawnIsReportedAndTheGameGoesOn) {
  static int runs = 0;
  // The counter is static, so a repeated run in the same process gets a new text and does not
  // mistake an older record for its own.
  const std::string reason = "out of parts, run " + std::to_string(++runs);
  test::TestCore core;
  core.LoadDefinitions("[Smoke] (updateGroup=Always)\n");
  GameObject* shot = core.Spawn("shot", {{"@SpawnOnContactComponent", OnContact("[Smoke]")}});
  bool failing = true;
  EntityFactory& factory = core.GetEntityFactory();
  // The factory runs this callback while it creates the object, so throwing here looks to the
  // component like a failing spawn. The flag is captured by reference, which lets the test turn
  // the failure off later.
  const auto id = factory.AddCreationCallback([&failing, &reason](GameObject*) {
    if (failing) throw std::length_error(reason);
  });
  BeginContactEvent contact;
  contact.otherFixture = FixtureID::ACTOR;
  contact.point = {100.0f, 100.0f};
  contact.hasPoint = true;
  test::LogCapture log;
  // The exception has to be caught inside the component. If it escaped through PostEvent, it would
  // end the game's event handling too.
  EXPECT_NO_THROW(shot->PostEvent(contact));
  const std::string text = "Crash in SpawnOnContactComponent object: [id:'shot', type:'" +
                           shot->GetType() + "']. Exception: " + reason;
  EXPECT_EQ(log.MessagesAtLevel(logging::kFatal), std::vector<std::string>{text});
  EXPECT_TRUE(shot->GetComponent<SpawnOnContactComponent>()->spawnedAt.empty());
  // The record is among those the collector keeps for sending, once.
  telemetry::TelemetryCollector::Get().Shutdown_();
  std::size_t records = 0;
  // Stops the test before it reads a file that was never written.
  ASSERT_TRUE(std::filesystem::exists(telemetry::UnsentFilePath()));
  for (const auto& record : telemetry::ReadRecordsFile(telemetry::UnsentFilePath())) {
    if (const auto* info = std::get_if<telemetry::data::GameInfoEvent>(&record)) {
      // Comparing the full text, with the run number in it, ignores whatever else the process has
      // recorded. The comparison adds 1 or 0, so a double report would show as 2.
      records += info->data == text;
    }
  }
  EXPECT_EQ(records, 1u);
  // The next contact at the same place spawns.
  failing = false;
  // The very same contact is posted again. It can only spawn because the failed attempt left no
  // remembered place within the minimum distance.
  shot->PostEvent(contact);
  EXPECT_EQ(shot->GetComponent<SpawnOnContactComponent>()->spawnedAt.size(), 1u);
  // The callback refers to local variables of this test, so it is taken out before they go.
  factory.RemoveCreationCallback(id);
}

// --- spawn on death ----------------------------------------------------------------------------

TEST_F(Spawners, SpawnOnDeathCreatesListThenDeathEffectsOnce) {
  struct Case {
    const char* name;
    bool onRemove;
    std::vector<std::string> effects;
    std::string list;
    std::vector<std::string> expected;
  };
  // The expected order is the list first, then the effects in the order they were added, with
  // duplicates kept. In the first case one death gives Imp, Spark and Smoke, and neither the
  // second death event nor the removal adds more.
  const Case cases[] = {
      {"list then effects", false, {"Smoke"}, "<[Imp], [Spark]>", {"Imp", "Spark", "Smoke"}},
      {"the same effect twice", false, {"Smoke", "Smoke"}, "<>", {"Smoke", "Smoke"}},
      {"nothing at all", false, {}, "<>", {}},
      {"on removal only", true, {"Smoke"}, "<[Imp]>", {"Imp", "Smoke"}},
  };
  GameObject* boss = core.Spawn("boss", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    made.entries.clear();
    GameObject* victim = core.Spawn("victim",
                                    {{"@SpawnOnDeathComponent",
                                      {{"entityIds", c.list},
                                       {"spawnOnRemove", c.onRemove ? "true" : "false"},
                                       {"propagateStats", "true"},
                                       {"propagateAttackHandler", "true"}}}},
                                    {300, 40}, 0.5f);
    SetAttackResultReceiverObject receiver;
    receiver.object = boss;
    victim->PostEvent(receiver);
    for (const std::string& effect : c.effects) victim->PostEvent(AddDeathEffect(effect));
    // The death is posted twice, followed by the removal. An ordinary victim must react to the
    // first event only, and one set to spawn on removal must ignore both and wait for the removal.
    victim->PostEvent(EntityDiedEvent{});
    if (c.onRemove) {
      EXPECT_TRUE(made.entries.empty());
    }
    victim->PostEvent(EntityDiedEvent{});
    core.Remove(victim);
    core.Frame();
    ASSERT_EQ(made.Types(), c.expected);
    for (const Made::Entry& entry : made.entries) {
      EXPECT_EQ(entry.position, glm::vec2(300, 40));
      EXPECT_FLOAT_EQ(entry.angle, 0.5f);
      // Searching for the name with its brackets tells listed entities from death effects. Only
      // the listed ones receive stats and receiver, while effects hear nothing. The stats are the
      // neutral 1.0 because none were set on the victim.
      const bool listed = c.list.find("[" + entry.type + "]") != std::string::npos;
      const std::vector<std::string> passedOn = {"stats:1.000000", "receiver:boss"};
      EXPECT_EQ(entry.heard, listed ? passedOn : std::vector<std::string>());
    }
  }
}

// --- entity creator ---------------------------------------------------------------------------

PropertyMap Creator(bool asChild, bool orphan, bool shutdown,
                    const std::string& layer = "INVALID") {
  // The target is always passed on, so each test expects "target:robot" first and needs a player
  // in the registry. The layer INVALID means that the creator's own layer is used.
  return {{"entityId", "[Arm]"},
          {"layer", layer},
          {"asChild", asChild ? "true" : "false"},
          {"updateGroup", "Always"},
          {"orphan", orphan ? "true" : "false"},
          {"callShutdown", shutdown ? "true" : "false"},
          {"autoSetTarget", "true"}};
}

TEST_F(Spawners, EntityCreatorChildrenGoOrStayWithTheirCreator) {
  GameObject* player = core.Spawn("robot", {});
  GlobalObjectRegistry::Get().player.Watch(player);
  struct Case {
    const char* name;
    bool asChild, orphan, shutdown;
    bool childStays;
    std::vector<std::string> heard;
  };
  // The last case shows that orphan and callShutdown matter only for attached children: a free
  // entity is neither removed nor told to shut down, although both are set.
  const Case cases[] = {
      {"attached goes along", true, false, false, false, {"target:robot"}},
      {"orphan stays", true, true, false, true, {"target:robot"}},
      {"orphan told to shut down", true, true, true, false, {"target:robot", "shutdown"}},
      {"free entity is left alone", false, true, true, true, {"target:robot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    made.entries.clear();
    GameObject* tank =
        core.Spawn("tank", {{"@EntityCreatorComponent", Creator(c.asChild, c.orphan, c.shutdown)}},
                   {400, 100}, 0.0f);
    core.Frame();
    ASSERT_EQ(made.entries.size(), 1u);
    GameObject* arm = made.entries[0].object;
    EXPECT_EQ(arm->GetName(), "Arm");
    EXPECT_EQ(arm->GetDrawLayer(), rendering::DrawLayer::Mobs);  // the creator's
    tank->GetTransform()->SetPosition({450, 120});
    // An attached arm moves with the tank to (450, 120), while a free one stays where it was
    // created, at (400, 100).
    EXPECT_EQ(arm->GetTransform()->GetWorldPosition(),
              c.asChild ? glm::vec2(450, 120) : glm::vec2(400, 100));
    core.Remove(tank);
    // Several frames, so that the tank's removal and a shutdown it passes on to the arm can both
    // be completed before counting.
    core.Frames(3);
    EXPECT_EQ(Alive("Arm"), c.childStays ? 1u : 0u);
    EXPECT_EQ(made.entries[0].heard, c.heard);
    // The arm pointer may be used only in this branch, since otherwise the object has been
    // destroyed. Removing the survivor keeps the next case's count of arms at its own.
    if (c.childStays) {
      // Where it was in the world, on its own now.
      EXPECT_EQ(arm->GetTransform()->GetWorldPosition(),
                c.asChild ? glm::vec2(450, 120) : glm::vec2(400, 100));
      core.Remove(arm);
      core.Frame();
    }
  }
  // A layer named by the creator; a child gone first is left alone.
  made.entries.clear();
  GameObject* tank =
      core.Spawn("tank", {{"@EntityCreatorComponent", Creator(true, false, false, "Debris")}});
  core.Frame();
  ASSERT_EQ(made.entries.size(), 1u);
  EXPECT_EQ(made.entries[0].layer, rendering::DrawLayer::Debris);
  // The child is destroyed while its creator lives on, so the creator later has to clean up
  // without touching an object that no longer exists.
  core.Remove(made.entries[0].object);
  core.Frame();
  core.Remove(tank);
  core.Frames(2);
  EXPECT_EQ(Alive("tank"), 0u);
}

}  // namespace
}  // namespace vantorq
