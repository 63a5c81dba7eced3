/*
 * Exercises the particle engine through its public calls, from finding and loading emitters in a
 * file to the arrays a renderer draws from. A typical test writes a particle file and its images,
 * opens the file, loads an emitter by full name, restarts it and advances it by updates in
 * milliseconds. It then reads events, counts, boxes or vertices. The steps are fixed numbers and
 * the fixture sets a seed, so exact values can be expected.
 */
#include "graphics/systems/particle/engine/particleengine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "common/platform/runtimeerror.h"
#include "logcapture.h"
#include "particletestfiles.h"

namespace vantorq::particles {
namespace {

using test::Fill;
using test::WritePng;

class ParticleEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.SetDeterministic(1234); }

  // Writes to the same path on each call, so a second call within a test replaces the text of the
  // first. Images have to be written below fx/ as well, since their names are taken relative to
  // the particle file's folder.
  FileHandle Open(const std::string& text) {
    work.WriteFile("fx/effects.ptc", text);
    return engine.OpenFile(work.Path() / "fx/effects.ptc");
  }

  vantorq::test::TempWorkdir work;
  ParticleEngine engine;
};

// Holds a plain emitter at the root, nested plain folders and an animated folder. The animated one
// counts as a single effect: it is found and loaded under its own name, and the walk does not
// descend to core and ring.
constexpr const char* kFolders =
    "emitter fire\n image fire.png\nend\n"
    "folder smoke\n"
    "  emitter puff\n   image puff.png\n  end\n"
    "  folder inner\n"
    "    emitter wisp\n     image puff.png\n    end\n"
    "  end\n"
    "  folder flash animated\n"
    "    emitter core\n     image fire.png\n    end\n"
    "    emitter ring\n     image puff.png\n     blend additive\n    end\n"
    "  end\n"
    "end\n";

TEST_F(ParticleEngineTest, FindWalksFoldersAndNestedSearchesKeepTheirPlace) {
  WritePng(work.Path() / "fx/fire.png", 4, 4);
  WritePng(work.Path() / "fx/puff.png", 8, 8);
  const FileHandle file = Open(kFolders);

  // A recursive walk as the store does it, building full folder paths.
  std::vector<std::string> seen;
  // A std::function because the lambda calls itself. It returns nothing, as ASSERT_TRUE needs a
  // void function; a failed assertion ends only the level it occurs in.
  std::function<void(const std::string&)> walk = [&](const std::string& folder) {
    ASSERT_TRUE(engine.SetCurrentFolder(file, folder));
    FindData find;
    for (bool found = engine.FindFirst(file, find, kFindAll); found;
         found = engine.FindNext(file, find)) {
      if (find.kind == kFindFolder && !find.animated) {
        // The nested call changes the file's current folder and runs a search of its own on the
        // same file before this loop goes on, so the place of the outer search has to live in its
        // FindData.
        walk(folder + find.name + "/");
      } else {
        seen.push_back(folder + find.name);
      }
    }
    // Sets this level's own folder, not its parent's. After the walk of //smoke/inner/ the current
    // folder is still inner while the search of smoke continues, so FindNext must not depend on
    // it. Only the outermost level leads back to "//".
    engine.SetCurrentFolder(file, folder);
  };
  walk("//");
  EXPECT_EQ(seen, (std::vector<std::string>{"//fire", "//smoke/puff", "//smoke/inner/wisp",
                                            "//smoke/flash"}));
  EXPECT_EQ(engine.GetCurrentFolder(file), "//");
  // A folder is reached by its full path from "//" only: inner lies below smoke, and the second
  // name lacks the leading slashes.
  EXPECT_FALSE(engine.SetCurrentFolder(file, "//inner/"));
  EXPECT_FALSE(engine.SetCurrentFolder(file, "smoke/"));
}

TEST_F(ParticleEngineTest, LoadsEmittersByFullName) {
  WritePng(work.Path() / "fx/fire.png", 4, 4);
  WritePng(work.Path() / "fx/puff.png", 8, 8);
  const FileHandle file = Open(kFolders);
  struct Case {
    const char* name;
    bool found;
  };
  // The refused names lack the leading slashes, skip a folder on the way, name a plain folder, end
  // in a slash or are empty. //smoke/flash is a folder too, but an animated one, so it loads.
  for (const Case& c :
       {Case{"//fire", true}, Case{"//smoke/inner/wisp", true}, Case{"//smoke/flash", true},
        Case{"fire", false}, Case{"//inner/wisp", false}, Case{"//smoke/wisp", false},
        Case{"//smoke/inner", false}, Case{"//smoke/", false}, Case{"", false}}) {
    EXPECT_EQ(engine.LoadEmitter(file, c.name) != 0, c.found) << c.name;
  }
}

TEST_F(ParticleEngineTest, MissingFileAndUnusableImage) {
  EXPECT_THROW(engine.OpenFile(work.Path() / "absent.ptc"), RuntimeError);
  // Named pipes are refused, not waited on.
  ASSERT_EQ(::mkfifo((work.Path() / "pipe.ptc").c_str(), 0600), 0);
  // A plain blocking open of a pipe without a writer does not return, so a break here may show as
  // a hang and not as a failed expectation.
  EXPECT_THROW(engine.OpenFile(work.Path() / "pipe.ptc"), RuntimeError);
  work.WriteFile("fx/broken.png", "not a png");
  ASSERT_EQ(::mkfifo((work.Path() / "fx/pipe.png").c_str(), 0600), 0);
  const FileHandle file = Open(
      "emitter a\n image missing.png\nend\nemitter b\n image broken.png\nend\n"
      "emitter c\n image pipe.png\nend\n");
  vantorq::test::LogCapture log;
  // The file opened although none of its images is usable. An image is judged when its emitter is
  // loaded, and failure then means handle 0 and a log entry, not an exception.
  EXPECT_EQ(engine.LoadEmitter(file, "//a"), 0);
  EXPECT_EQ(engine.LoadEmitter(file, "//b"), 0);
  EXPECT_EQ(engine.LoadEmitter(file, "//c"), 0);
  EXPECT_TRUE(log.Contains("pipe.png', reason: 'unable to open the file']"));
  EXPECT_TRUE(log.Contains("effects.ptc', line: 1, image: '"));
  EXPECT_TRUE(log.Contains("broken.png', reason: 'not an image this build can read']"));
}

// One emitter that lives 100 ms, emits 5 particles at its start, each living 50 ms.
constexpr const char* kBurst =
    "emitter pop\n image p.png\n duration 100\n interval1 30\n interval2 60\n rate 0\n burst 5\n"
    " lifetime 50\n speed 100\n direction 0\n size 4\nend\n";

struct EventTally {
  int created = 0;
  int destroyed = 0;
};

// Empties the event queue of one emitter. Any kind other than created is counted as destroyed, so
// a further kind of event would need its own branch here.
EventTally Drain(ParticleEngine& engine, EmitterHandle emitter) {
  EventTally tally;
  ParticleEvent event;
  for (int kind = engine.GetNextEvent(emitter, event); kind != kNoMoreEvents;
       kind = engine.GetNextEvent(emitter, event)) {
    (kind == kEventCreated ? tally.created : tally.destroyed)++;
  }
  return tally;
}

TEST_F(ParticleEngineTest, OneCycleEmitterEndsAndReportsEveryParticle) {
  WritePng(work.Path() / "fx/p.png", 2, 2);
  const FileHandle file = Open(kBurst);
  const EmitterHandle e = engine.LoadEmitter(file, "//pop");
  // Mode 0 plays one cycle. The next test uses 1, which begins again at the end, and 2, which runs
  // on without a new cycle.
  engine.SetLoopMode(e, 0);
  engine.Restart(e);
  int live = 0;
  std::vector<bool> alive;
  for (int frame = 0; frame < 12; ++frame) {
    alive.push_back(engine.Update(e, 20.0));
    const EventTally t = Drain(engine, e);
    live += t.created - t.destroyed;
    // The balance of events must match the engine's count in each frame, not just at the end: 5
    // after frame 0, and 0 from frame 2 on, when 60 ms have passed the lifetime of 50.
    EXPECT_EQ(live, engine.GetParticleCount(e)) << "frame " << frame;
  }
  // The cycle ends at 100 ms (frame 4); the particles died before.
  EXPECT_EQ(alive, (std::vector<bool>{true, true, true, true, false, false, false, false, false,
                                      false, false, false}));
  // Twelve frames make 240 ms, but the position stays at the end of the cycle.
  EXPECT_DOUBLE_EQ(engine.GetPosition(e), 100.0);
  EXPECT_DOUBLE_EQ(engine.GetInterval1(e), 30.0);
  EXPECT_DOUBLE_EQ(engine.GetInterval2(e), 60.0);
}

TEST_F(ParticleEngineTest, LoopFallsBackAndFiresTheBurstAgain) {
  WritePng(work.Path() / "fx/p.png", 2, 2);
  const FileHandle file = Open(kBurst);
  const EmitterHandle e = engine.LoadEmitter(file, "//pop");
  engine.SetLoopMode(e, 1);
  engine.Restart(e);
  std::vector<double> positions;
  int created = 0;
  for (int frame = 0; frame < 6; ++frame) {
    EXPECT_TRUE(engine.Update(e, 40.0));
    positions.push_back(engine.GetPosition(e));
    created += Drain(engine, e).created;
  }
  // Time beyond the end is carried into the next cycle: 80 + 40 = 120 gives 20. Reaching exactly
  // 100 already gives 0. The values are whole numbers, so comparing doubles for equality is sound.
  EXPECT_EQ(positions, (std::vector<double>{40, 80, 20, 60, 0, 40}));
  EXPECT_EQ(created, 15);  // three cycles began

  // Forever: the position keeps growing and no new cycle begins.
  engine.SetLoopMode(e, 2);
  engine.Restart(e);
  for (int frame = 0; frame < 5; ++frame) engine.Update(e, 40.0);
  // 5 x 40 ms, twice the duration of the file.
  EXPECT_DOUBLE_EQ(engine.GetPosition(e), 200.0);
}

TEST_F(ParticleEngineTest, StopInterruptAndRestart) {
  WritePng(work.Path() / "fx/p.png", 2, 2);
  const FileHandle file =
      Open("emitter steady\n image p.png\n duration 1000\n rate 100\n lifetime 500\nend\n");
  const EmitterHandle e = engine.LoadEmitter(file, "//steady");
  engine.SetLoopMode(e, 1);
  engine.Restart(e);
  engine.Update(e, 100.0);
  // 100 particles a second for 0.1 s.
  EXPECT_EQ(engine.GetParticleCount(e), 10);
  // An interrupt ends the emission but lets live particles play out. Those born in the first 100
  // ms with a lifetime of 500 die between 500 and 600 ms; the updates below reach 200, 550 and 750
  // ms.
  engine.SetInterrupt(e, true);
  engine.Update(e, 100.0);
  EXPECT_EQ(engine.GetParticleCount(e), 10);  // none new, none old enough to die
  EXPECT_TRUE(engine.Update(e, 350.0));       // the first ones die
  EXPECT_FALSE(engine.Update(e, 200.0));      // and now the rest
  // Discards the events of the first run, so that the tally further down counts the second run
  // alone.
  Drain(engine, e);

  // The interrupt is not taken back by hand, yet a restarted emitter must emit again.
  engine.Restart(e);
  engine.Update(e, 100.0);
  EXPECT_EQ(engine.GetParticleCount(e), 10);
  engine.Stop(e);
  EXPECT_EQ(engine.GetParticleCount(e), 0);
  const EventTally t = Drain(engine, e);
  EXPECT_EQ(t.created, 10);
  EXPECT_EQ(t.destroyed, 10);  // stopping reports what it removes
  EXPECT_FALSE(engine.Update(e, 100.0));
}

TEST_F(ParticleEngineTest, SameSeedSameParticlesAndFixedModeReplays) {
  WritePng(work.Path() / "fx/p.png", 2, 2);
  const std::string text =
      "emitter spray\n image p.png\n rate 50\n burst 3\n lifetime 200 900\n speed 10 90\n spread "
      "90\nend\n";
  // The parameter hides the fixture's engine on purpose, so that the same steps can run on a
  // second engine. They add up to 160 ms, below the shortest lifetime of 200, so no particle has
  // died when the arrays are filled.
  auto run = [&](ParticleEngine& engine, EmitterHandle e) {
    engine.Restart(e);
    for (int i = 0; i < 10; ++i) engine.Update(e, 16.0);
    return Fill(engine, e).vertices;
  };
  const FileHandle file = Open(text);
  const EmitterHandle e = engine.LoadEmitter(file, "//spray");
  const auto first = run(engine, e);

  // Goes through the same seed, load and run as the first engine. Handles belong to one engine, so
  // the file has to be opened and loaded again.
  ParticleEngine other;
  other.SetDeterministic(1234);
  const EmitterHandle e2 =
      other.LoadEmitter(other.OpenFile(work.Path() / "fx/effects.ptc"), "//spray");
  const auto second = run(other, e2);
  ASSERT_EQ(first.size(), second.size());
  // Compares bytes, not nearly equal floats. The sizes are asserted first, or memcmp could read
  // past the shorter array.
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(first[0])));

  // Random mode off: every restart replays the same particles.
  engine.SetRandomMode(e, false);
  const auto replay1 = run(engine, e);
  const auto replay2 = run(engine, e);
  ASSERT_EQ(replay1.size(), replay2.size());
  EXPECT_EQ(0, std::memcmp(replay1.data(), replay2.data(), replay1.size() * sizeof(replay1[0])));
  engine.SetRandomMode(e, true);
  const auto random = run(engine, e);
  // The two runs need not have the same number of vertices, so the comparison stops at the shorter
  // one.
  EXPECT_NE(
      0, std::memcmp(replay2.data(), random.data(), std::min(random.size(), replay2.size()) * 20));
}

// The node expands the indices and reorders bytes and coordinates; done here
// the same way, one particle must come out upright with its colour.
TEST_F(ParticleEngineTest, RenderArraysGiveUprightQuadsAfterTheNodesReorder) {
  WritePng(work.Path() / "fx/p.png", 2, 2);
  const FileHandle file = Open(
      "emitter dot\n image p.png\n rate 0\n burst 1\n lifetime 1000\n speed 0\n size 10\n"
      " color 20406080\n position 5 7\nend\n");
  const EmitterHandle e = engine.LoadEmitter(file, "//dot");
  engine.Restart(e);
  // An update of 0 ms is enough to fire the burst.
  engine.Update(e, 0.0);
  const auto filled = Fill(engine, e);
  ASSERT_EQ(filled.info.particles, 1);
  EXPECT_EQ(filled.info.flags & kRenderFlagColors, kRenderFlagColors);
  EXPECT_EQ(filled.info.textureLayers, 1);
  // Four corners shared by two triangles of three indices each.
  ASSERT_EQ(filled.info.vertices, 4);
  ASSERT_EQ(filled.info.indices, 6);
  ASSERT_EQ(filled.blocks.size(), 1u);
  EXPECT_EQ(filled.blocks[0].start, 0);
  EXPECT_EQ(filled.blocks[0].count, 6);
  ASSERT_EQ(filled.blocks[0].states.size(), 1u);  // no atlas planned yet: no texture
  EXPECT_EQ(filled.blocks[0].states[0].type, kStateBlending);
  EXPECT_EQ(filled.blocks[0].states[0].value, 0);

  std::vector<test::TestVertex> triangles;
  // at() throws on an index beyond the vertices, where [] would read out of bounds.
  for (std::uint16_t index : filled.indices) triangles.push_back(filled.vertices.at(index));
  // Corner k takes its texture coordinate from corner order[k]: 0 from 2, 1 from 5, and so on. The
  // results go into a copy, because writing in place would overwrite coordinates that later
  // corners still have to read.
  const int order[6] = {2, 5, 0, 0, 5, 4};
  std::vector<test::TestVertex> fixed = triangles;
  for (int k = 0; k < 6; ++k) {
    fixed[k].u = triangles[order[k]].u;
    fixed[k].v = triangles[order[k]].v;
    const auto* c = triangles[k].color;
    // The engine stores alpha first. For this colour the bytes 80 20 40 60 become 20 40 60 80.
    const std::uint8_t rgba[4] = {c[1], c[2], c[3], c[0]};
    std::memcpy(fixed[k].color, rgba, 4);
  }
  for (const auto& v : fixed) {
    // The texture coordinate follows the position: left edge u 0, top edge v 1.
    EXPECT_FLOAT_EQ(v.u, v.x < 5.0f ? 0.0f : 1.0f);
    EXPECT_FLOAT_EQ(v.v, v.y < 7.0f ? 0.0f : 1.0f);
    // Size 10 around the position 5 7 puts the corners at 5 - 5 and 5 + 5 in x, and at 7 - 5 and 7
    // + 5 in y.
    EXPECT_TRUE(v.x == 0.0f || v.x == 10.0f);
    EXPECT_TRUE(v.y == 2.0f || v.y == 12.0f);
    // 0x20406080 as it is, alpha straight: the shader premultiplies.
    EXPECT_EQ(v.color[0], 0x20);
    EXPECT_EQ(v.color[1], 0x40);
    EXPECT_EQ(v.color[2], 0x60);
    EXPECT_EQ(v.color[3], 0x80);
  }
  // Both triangles turn clockwise (y up), like every other quad we draw.
  for (int t = 0; t < 2; ++t) {
    const auto& a = fixed[t * 3];
    const auto& b = fixed[t * 3 + 1];
    const auto& c = fixed[t * 3 + 2];
    // The cross product of the edges a-b and a-c is twice the signed area, negative for clockwise
    // with y up. Being strictly below zero also rules out a triangle collapsed to a line.
    EXPECT_LT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f);
  }
}

TEST_F(ParticleEngineTest, AnimatedFolderDrawsOneBlockPerEmitter) {
  WritePng(work.Path() / "fx/fire.png", 4, 4);
  WritePng(work.Path() / "fx/puff.png", 8, 8);
  const FileHandle file = Open(
      "folder flash animated\n"
      " emitter core\n  image fire.png\n  rate 0\n  burst 2\n  lifetime 500\n end\n"
      " emitter ring\n  image puff.png\n  blend additive\n  rate 0\n  burst 3\n  lifetime 500\n "
      "end\n"
      "end\n");
  const EmitterHandle e = engine.LoadEmitter(file, "//flash");
  ASSERT_NE(e, 0);
  // Planning an atlas is what adds the texture state after the blending state in each block.
  engine.CreateAtlases(64, 64, 1, 0.1f);
  engine.Restart(e);
  engine.Update(e, 10.0);
  const auto filled = Fill(engine, e);
  ASSERT_EQ(filled.blocks.size(), 2u);
  EXPECT_EQ(filled.blocks[0].start, 0);
  // Blocks count indices, six to a particle: 2 particles give 12, and the next 3 give 18 starting
  // at 12.
  EXPECT_EQ(filled.blocks[0].count, 12);
  EXPECT_EQ(filled.blocks[1].start, 12);
  EXPECT_EQ(filled.blocks[1].count, 18);
  EXPECT_EQ(filled.blocks[1].states[0].value, 1);  // additive
  EXPECT_EQ(filled.blocks[1].states[1].type, kStateTexture);
  EXPECT_EQ(filled.blocks[1].states[1].value, 0);
}

TEST_F(ParticleEngineTest, BoundsUseTheSameYUpSpaceAsThePositions) {
  WritePng(work.Path() / "fx/p.png", 2, 2);
  const FileHandle file = Open(
      "emitter dot\n image p.png\n rate 0\n burst 1\n lifetime 1000\n speed 100\n direction -90\n "
      "size 10\n"
      " position 0 0\nend\n");
  const EmitterHandle e = engine.LoadEmitter(file, "//dot");
  BoundingBox largest;
  // Asked before any update, so the answer comes from the emitter's values: 100 a second for 1 s
  // plus half the size of 10 makes 105. It reaches as far on all sides, although the particle
  // flies only upwards.
  engine.GetBBoxMax(e, largest);
  EXPECT_FLOAT_EQ(largest.left, -105.0f);
  EXPECT_FLOAT_EQ(largest.right, 105.0f);
  EXPECT_FLOAT_EQ(largest.top, 105.0f);
  EXPECT_FLOAT_EQ(largest.bottom, -105.0f);

  BoundingBox box;
  engine.Restart(e);
  engine.Update(e, 100.0);
  EXPECT_FALSE(engine.GetBBox(e, box));  // no period, no current box
  engine.SetBBoxPeriod(e, 50);
  // This update of 100 ms is longer than the period of 50, so a current box is due. Half the size
  // around (0, 20) gives the limits below.
  engine.Update(e, 100.0);
  // Direction -90 is straight up: after 0.2 s the particle is at (0, 20).
  ASSERT_TRUE(engine.GetBBox(e, box));
  EXPECT_NEAR(box.left, -5.0f, 1e-4);
  EXPECT_NEAR(box.right, 5.0f, 1e-4);
  EXPECT_NEAR(box.bottom, 15.0f, 1e-4);
  EXPECT_NEAR(box.top, 25.0f, 1e-4);
}

TEST_F(ParticleEngineTest, LocalModesCarryLiveParticlesAlong) {
  WritePng(work.Path() / "fx/p.png", 2, 2);
  const FileHandle file = Open(
      "emitter dot\n image p.png\n rate 0\n burst 1\n lifetime 1000\n speed 0\n size 2\nend\n");
  const EmitterHandle world = engine.LoadEmitter(file, "//dot");
  const EmitterHandle local = engine.DuplicateEmitter(world);
  ASSERT_NE(local, 0);
  EXPECT_EQ(engine.EmitterCount(), 2u);
  // Only the copy gets the mode; the original goes through the same steps as the comparison.
  engine.SetEmitterPositionMode(local, true);
  for (EmitterHandle e : {world, local}) {
    engine.SetBBoxPeriod(e, 1);
    engine.Restart(e);
    // The particle has to be born at the origin before the move, or it could not show whether it
    // is carried along. With size 2 the left edge then lies at 0 - 1 for world and at 100 - 1 for
    // local.
    engine.Update(e, 1.0);
    engine.SetEmitterPosition(e, 100.0f, 50.0f);
    engine.Update(e, 1.0);
  }
  BoundingBox box;
  ASSERT_TRUE(engine.GetBBox(world, box));
  EXPECT_FLOAT_EQ(box.left, -1.0f);
  ASSERT_TRUE(engine.GetBBox(local, box));
  EXPECT_FLOAT_EQ(box.left, 99.0f);
  EXPECT_FLOAT_EQ(box.bottom, 49.0f);

  // A move with a tail spreads the next update's particles along the way.
  const FileHandle trail =
      Open("emitter t\n image p.png\n rate 1000\n lifetime 1000\n speed 0\n size 0\nend\n");
  const EmitterHandle t = engine.LoadEmitter(trail, "//t");
  engine.SetBBoxPeriod(t, 1);
  engine.Restart(t);
  // At 1000 a second the next 10 ms emit about ten particles between x 0 and 100. Their size is 0,
  // so the box shows bare positions; after a plain jump they would all sit at 100.
  engine.SetEmitterPositionWithTail(t, 100.0f, 0.0f);
  engine.Update(t, 10.0);
  ASSERT_TRUE(engine.GetBBox(t, box));
  EXPECT_LT(box.left, 10.0f);
  EXPECT_GT(box.right, 90.0f);
  engine.UnloadEmitter(t);
  EXPECT_FALSE(engine.IsEmitter(t));
  // A handle that is no longer loaded is answered with false.
  EXPECT_FALSE(engine.Update(t, 10.0));
}

TEST_F(ParticleEngineTest, FileValuesAndTimingMode) {
  WritePng(work.Path() / "fx/p.png", 2, 2);
  const FileHandle file = Open(
      "emitter a\n image p.png\n position 12 -3\n direction 45\n interpolation off\n update_time "
      "25\nend\n");
  const EmitterHandle e = engine.LoadEmitter(file, "//a");
  float x = 0.0f;
  float y = 0.0f;
  // Read before any restart or update, so loading alone has to put the file's values in place.
  engine.GetEmitterPosition(e, x, y);
  EXPECT_FLOAT_EQ(x, 12.0f);
  EXPECT_FLOAT_EQ(y, -3.0f);
  EXPECT_FLOAT_EQ(engine.GetEmitterDirection(e), 45.0f);
  EXPECT_FALSE(engine.IsInterpolationMode(e));
  EXPECT_DOUBLE_EQ(engine.GetUpdateTime(e), 25.0);
  engine.CloseFile(file);
  EXPECT_TRUE(engine.Update(e, 10.0));  // the emitter outlives its file
}

}  // namespace
}  // namespace vantorq::particles
