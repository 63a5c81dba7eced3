/*
 * Exercises a spatial hash that files game objects under grid cells 2048 units wide and answers
 * box queries from them. The fixture makes and owns the objects, whose bounds come from a probe
 * component, while the hash works with raw pointers. A test makes an object, adds it and then
 * queries; after a change of bounds it has to tell the hash itself. The cases cover cell counts,
 * refused boxes, the content and order of results, re-hashing and the errors logged for wrong
 * calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "common/log/log.h"
#include "fakecore.h"
#include "game/gameobject/gameobjectspatialhash.h"
#include "logcapture.h"
#include "probe.h"

namespace vantorq::test {
namespace gameobjectspatialhash_test {

AABB Box(float x0, float y0, float x1, float y1) { return AABB{{x0, y0}, {x1, y1}}; }

// The hash is declared last and so destroyed first, while the objects added to it still exist. The
// objects in turn go before the log that their probes point to.
struct HashFixture : ::testing::Test {
  GameObject* Make(const std::string& name, AABB box, const std::string& type = "probe") {
    Probe* probe = nullptr;
    GameObjectCreationInfo info;
    info.core = &core;
    auto object = std::make_unique<GameObject>(name, type, info, 0);
    object->AddComponent(std::make_unique<Probe>(object->MakeComponentCreationData(), &log, box));
    probe = static_cast<Probe*>(object->GetComponents()[0].get());
    probes.push_back(probe);
    objects.push_back(std::move(object));
    return objects.back().get();
  }
  std::vector<GameObject*> Query(AABB box) {
    std::vector<GameObject*> result;
    hash.QueryAABB(box, result);
    return result;
  }

  FakeCore core;
  ProbeLog log;
  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<Probe*> probes;
  GameObjectSpatialHash hash;
};

TEST_F(HashFixture, CellCountsAndTheLargeObjectWarning) {
  // Coordinates are divided by 2048 and cut toward zero, so column 0 covers both sides of the
  // origin. With 6000 / 2048 = 2.93 the last column is 2, which makes 3 x 3 = 9 cells. Nine cells
  // bring the warning and four do not.
  struct Case {
    const char* name;
    AABB box;
    const char* type;
    std::int64_t cells;
    bool warns;
  } cases[] = {
      {"one cell around the origin", Box(-100, -100, 100, 100), "probe", 1, false},
      {"column 0 spans (-2048, 2048)", Box(-2047, -2047, 2047, 2047), "probe", 1, false},
      {"four cells from (0, 0) to (2048, 2048)", Box(0, 0, 2048, 2048), "probe", 4, false},
      {"6000 x 6000 from the origin", Box(0, 0, 6000, 6000), "probe", 9, true},
      {"system objects are not reported", Box(0, 0, 6000, 6000), "<system>", 9, false},
      {"columns -1 to 1, rows 0 to 2", Box(-2100, 0, 2100, 4100), "probe", 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture;
    GameObject* object = Make("big", c.box, c.type);
    EXPECT_EQ(hash.CellCount(c.box), c.cells);
    hash.Add(object);
    EXPECT_EQ(capture.Count(
                  "very large object, check bounding box. name: 'big', type: 'probe', aabb: [{"),
              c.warns ? 1u : 0u);
    // The hash is shared by all cases, so each one takes its object out again.
    hash.Remove(object);
  }
  LogCapture capture;
  Make("wide", Box(0, 0, 6000, 6000));
  hash.Add(objects.back().get());
  EXPECT_TRUE(capture.Contains("aabb: [{0, 0}, {6000, 6000}]"));
}

TEST_F(HashFixture, UnhashableBoxesAreRecognised) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(hash.CanHash(AABB{}));
  EXPECT_FALSE(hash.CanHash(Box(nan, 0, 1, 1)));
  EXPECT_FALSE(hash.CanHash(Box(0, 0, inf, 1)));
  // 1e7 / 2048 = 4882.8 gives columns 0 to 4882 in one row, which is refused, while the 900 cells
  // of the 60000 box below are accepted.
  EXPECT_FALSE(hash.CanHash(Box(0, 0, 1e7f, 1)));
  EXPECT_FALSE(hash.CanHash(Box(-1e30f, 0, 1e30f, 1)));
  EXPECT_TRUE(hash.CanHash(Box(0, 0, 60000, 60000)));  // 30 x 30 cells
  // A huge or broken query box still answers, without making cells for it.
  GameObject* a = Make("a", Box(0, 0, 10, 10));
  hash.Add(a);
  const std::size_t cells = hash.CellsMade();
  EXPECT_EQ(Query(Box(-1e30f, -1e30f, 1e30f, 1e30f)), (std::vector<GameObject*>{a}));
  EXPECT_TRUE(Query(Box(nan, nan, nan, nan)).empty());
  EXPECT_EQ(hash.CellsMade(), cells);
}

TEST_F(HashFixture, QueriesAreDeterministicAndSeeOnlyOverlappingObjects) {
  GameObject* a = Make("a", Box(3 * 2048 + 10, -100, 3 * 2048 + 20, -90));    // cell (3, -1)
  GameObject* b = Make("b", Box(-5 * 2048 - 20, -100, -5 * 2048 - 10, -90));  // cell (-5, -1)
  GameObject* across = Make("across", Box(-10, -10, 4000, 4000));             // four cells
  GameObject* touching = Make("touching", Box(4000, 4000, 4010, 4010));
  for (GameObject* o : {a, b, across, touching}) hash.Add(o);

  EXPECT_EQ(Query(Box(3 * 2048, -200, 3 * 2048 + 100, 0)), (std::vector<GameObject*>{a}));
  std::vector<GameObject*> expected = {across, touching};
  // Addresses differ from run to run, so the expected order is worked out here; std::less gives a
  // total order even for pointers from separate allocations. "across" lies in all four cells the
  // query visits and must still come once.
  std::sort(expected.begin(), expected.end(), std::less<GameObject*>());
  const AABB box = Box(100, 100, 4000, 4000);  // touches "touching" at a corner
  EXPECT_EQ(Query(box), expected);
  EXPECT_EQ(Query(box), expected);  // once each, in address order, every time
  EXPECT_TRUE(Query(AABB{}).empty());

  // A query makes the cells it touches: the box (8192, 0)-(10300, 100)
  // touches columns 4 and 5 of row 0, which nothing touched before.
  const std::size_t before = hash.CellsMade();
  EXPECT_TRUE(Query(Box(8192, 0, 10300, 100)).empty());
  EXPECT_EQ(hash.CellsMade(), before + 2);

  // Cells stay after a removal, without the object.
  const std::size_t cells = hash.CellsMade();
  hash.Remove(across);
  EXPECT_EQ(Query(box), (std::vector<GameObject*>{touching}));
  EXPECT_EQ(hash.CellsMade(), cells);
  EXPECT_FALSE(hash.Contains(across));
}

TEST_F(HashFixture, ObjectChangedRehashesWithTheNewBounds) {
  GameObject* o = Make("o", Box(0, 0, 10, 10));
  hash.Add(o);
  probes.back()->SetBounds(Box(10000, 10000, 10010, 10010));
  // The object is in no list that could pass the change on, so the test calls the hash itself. The
  // object moves from cell (0, 0) to cell (4, 4), as 10000 / 2048 = 4.88.
  hash.ObjectChanged(o);
  EXPECT_TRUE(Query(Box(0, 0, 10, 10)).empty());
  EXPECT_EQ(Query(Box(9000, 9000, 10005, 10005)), (std::vector<GameObject*>{o}));
}

TEST_F(HashFixture, MisuseIsReported) {
  // One ERROR record per failed check, naming the condition as the grid's
  // fields are named, then the source file, its line and the message.
  const auto expectOneError = [](const LogCapture& capture, const std::string& condition,
                                 const std::string& message) {
    const auto errors = capture.MessagesAtLevel(logging::kError);
    // A fatal assertion leaves the lambda, so errors[0] is not read from an empty vector.
    ASSERT_EQ(errors.size(), 1u) << condition;
    const std::string& text = errors[0];
    // A backward search from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("Assertion '" + condition + "' failed in ", 0), 0u) << text;
    EXPECT_NE(text.find("gameobjectspatialhash.cpp line "), std::string::npos) << text;
    // The 2 is the length of ": ", so the text has to end with the separator and the message.
    EXPECT_EQ(text.substr(text.size() - message.size() - 2), ": " + message) << text;
  };
  LogCapture capture;
  GameObject* empty = Make("empty", AABB{});
  hash.Add(empty);
  expectOneError(capture, "!aabb.isNull()", "unable to hash empty aabb");
  EXPECT_FALSE(hash.Contains(empty));
  capture.Clear();
  // The refused Add left no entry, so Remove and ObjectChanged fail the same lookup check. The
  // capture is cleared between the calls because the helper expects exactly one error.
  hash.Remove(empty);
  expectOneError(capture, "bbLookup.find(object) != bbLookup.end()", "object not in grid");
  capture.Clear();
  hash.ObjectChanged(empty);
  expectOneError(capture, "bbLookup.find(object) != bbLookup.end()", "object not in grid");
  // A box too large for the grid is refused and reported as such.
  capture.Clear();
  GameObject* huge = Make("huge", Box(0, 0, 1e7f, 10));
  hash.Add(huge);
  expectOneError(capture, "CanHash(aabb)", "unable to hash unbounded aabb");
  EXPECT_FALSE(hash.Contains(huge));
}

}  // namespace gameobjectspatialhash_test
}  // namespace vantorq::test
