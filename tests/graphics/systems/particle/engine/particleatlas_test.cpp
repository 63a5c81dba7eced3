/*
 * Runs the engine's atlas planning on small PNG files and compares the stream of page changes with
 * exact lists, order included. Each step loads or unloads emitters, asks for a plan and then
 * drains the pending changes. The draining matters even where the result is ignored, since changes
 * left over would turn up in the next comparison. The last test follows a placement on into the
 * texture coordinates of drawn particles.
 */
#include <gtest/gtest.h>

#include "graphics/systems/particle/engine/particleengine.h"
#include "logcapture.h"
#include "particletestfiles.h"

namespace vantorq::particles {
namespace {

// Takes changes until the engine returns something other than kSuccess, so the pending changes are
// used up by the call.
std::vector<AtlasChange> Changes(ParticleEngine& engine) {
  std::vector<AtlasChange> changes;
  AtlasChange change;
  while (engine.GetNextAtlasChange(change) == kSuccess) changes.push_back(change);
  return changes;
}

// The part of a change that is compared exactly; the image bytes in data are left out. The
// expected lists fill it by position, so reordering the fields would silently change their
// meaning.
struct Summary {
  int kind, index, x, y, width, height;
  std::string file;
  bool operator==(const Summary&) const = default;
};

std::vector<Summary> Summarize(const std::vector<AtlasChange>& changes) {
  std::vector<Summary> out;
  for (const AtlasChange& c : changes)
    out.push_back({c.kind, c.index, c.x, c.y, c.width, c.height, c.file});
  return out;
}

// GoogleTest finds this by argument-dependent lookup and prints failed comparisons with it, so it
// has to stay in the namespace of Summary.
void PrintTo(const Summary& s, std::ostream* os) {
  *os << "{" << s.kind << ", " << s.index << ", " << s.x << ", " << s.y << ", " << s.width << ", "
      << s.height << ", " << s.file << "}";
}

class ParticleAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WritePng(work.Path() / "a.png", 20, 10);
    test::WritePng(work.Path() / "b.png", 30, 30);
    test::WritePng(work.Path() / "big.png", 300, 200);
    // Both files name b.png, which lets the second one ask for an image that is already placed.
    work.WriteFile("one.ptc", "emitter a\n image a.png\nend\nemitter b\n image b.png\nend\n");
    work.WriteFile("two.ptc", "emitter b\n image b.png\nend\nemitter big\n image big.png\nend\n");
  }
  vantorq::test::TempWorkdir work;
  ParticleEngine engine;
};

TEST_F(ParticleAtlasTest, PlansPagesAndStreamsTheirChanges) {
  const FileHandle one = engine.OpenFile(work.Path() / "one.ptc");
  const EmitterHandle handles[2] = {engine.LoadEmitter(one, "//a"), engine.LoadEmitter(one, "//b")};
  engine.CreateAtlasesForEmitters(64, 64, 2, handles, 1, 0.1f);
  const auto changes = Changes(engine);
  // b.png starts at x 21: 20 pixels of a.png plus 1 of padding.
  EXPECT_EQ(Summarize(changes), (std::vector<Summary>{{kAtlasCreate, 0, 0, 0, 64, 64, ""},
                                                      {kAtlasLoad, 0, 0, 0, 20, 10, "a.png"},
                                                      {kAtlasLoad, 0, 21, 0, 30, 30, "b.png"}}));
  // A PNG starts with the byte 0x89 and then "PNG", hence byte 1; change 0 is the page creation.
  EXPECT_EQ(changes[1].data.at(1), 'P');  // the PNG file's own bytes

  // Asking again for images already placed changes nothing.
  engine.CreateAtlasesForEmitters(64, 64, 2, handles, 1, 0.1f);
  EXPECT_TRUE(Changes(engine).empty());

  // A second file: the shared image stays, the big one is shrunk in steps of
  // 10 % until it fits (300 x 200 becomes about a fifth of that).
  const FileHandle two = engine.OpenFile(work.Path() / "two.ptc");
  const EmitterHandle more[2] = {engine.LoadEmitter(two, "//b"), engine.LoadEmitter(two, "//big")};
  engine.CreateAtlasesForEmitters(64, 64, 2, more, 1, 0.1f);
  const auto added = Summarize(Changes(engine));
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0], (Summary{kAtlasCreate, 1, 0, 0, 64, 64, ""}));
  EXPECT_EQ(added[1].kind, kAtlasLoad);
  EXPECT_EQ(added[1].index, 1);
  // Kept because the later plan must shrink the image to the very same size.
  const int bigWidth = added[1].width;
  const int bigHeight = added[1].height;
  // The width limits the fit: at most 63 pixels, with 1 left for padding. The range takes in 300 x
  // 0.2 = 60 as well as 300 x 0.9^15, about 61.8.
  EXPECT_LE(bigWidth + 1, 64);
  EXPECT_GE(bigWidth, 59);
  EXPECT_NEAR(bigWidth * 2.0 / 3.0, bigHeight, 1.0);

  // Unloading the first file's emitters and planning everything anew: page 0
  // lost an image and is cleaned and reloaded; page 1 is as it was.
  engine.UnloadEmitter(handles[0]);
  engine.UnloadEmitter(handles[1]);
  // Without a handle list the plan covers the emitters still loaded, here b and big of the second
  // file.
  engine.CreateAtlases(64, 64, 1, 0.1f);
  const auto replanned = Summarize(Changes(engine));
  EXPECT_EQ(replanned, (std::vector<Summary>{{kAtlasClean, 0, 0, 0, 64, 64, ""},
                                             {kAtlasLoad, 0, 0, 0, 30, 30, "b.png"}}));

  // Without the big image its page goes; with nothing loaded every page goes,
  // the last first so that no index moves under a later change.
  engine.UnloadEmitter(more[1]);
  engine.CreateAtlases(64, 64, 1, 0.1f);
  EXPECT_EQ(Summarize(Changes(engine)), (std::vector<Summary>{{kAtlasDelete, 1, 0, 0, 0, 0, ""}}));
  // The new handle is dropped, which is why the loop below unloads by number.
  engine.LoadEmitter(two, "//big");
  engine.UnloadEmitter(more[0]);
  engine.CreateAtlases(64, 64, 1, 0.1f);
  EXPECT_EQ(Summarize(Changes(engine)),
            (std::vector<Summary>{{kAtlasClean, 0, 0, 0, 64, 64, ""},
                                  {kAtlasLoad, 0, 0, 0, bigWidth, bigHeight, "big.png"}}));
  // Starts at 1 because 0 means no emitter. Numbers already unloaded are passed too and must do no
  // harm.
  for (EmitterHandle h = 1; h < 10; ++h) engine.UnloadEmitter(h);
  engine.CreateAtlases(64, 64, 1, 0.1f);
  EXPECT_EQ(Summarize(Changes(engine)), (std::vector<Summary>{{kAtlasDelete, 0, 0, 0, 0, 0, ""}}));
}

TEST_F(ParticleAtlasTest, NewPageSizeReplacesEveryPage) {
  const FileHandle one = engine.OpenFile(work.Path() / "one.ptc");
  const EmitterHandle a = engine.LoadEmitter(one, "//a");
  engine.CreateAtlasesForEmitters(32, 32, 1, &a, 1, 0.1f);
  Changes(engine);
  const EmitterHandle b = engine.LoadEmitter(one, "//b");
  // Only b is asked for, yet a.png must come back as well: its emitter is still loaded and its old
  // page is gone.
  engine.CreateAtlasesForEmitters(128, 128, 1, &b, 1, 0.1f);
  EXPECT_EQ(Summarize(Changes(engine)),
            (std::vector<Summary>{{kAtlasDelete, 0, 0, 0, 0, 0, ""},
                                  {kAtlasCreate, 0, 0, 0, 128, 128, ""},
                                  {kAtlasLoad, 0, 0, 0, 30, 30, "b.png"},
                                  {kAtlasLoad, 0, 31, 0, 20, 10, "a.png"}}));
}

TEST_F(ParticleAtlasTest, TextureCoordinatesFollowThePlacement) {
  const FileHandle one = engine.OpenFile(work.Path() / "one.ptc");
  const EmitterHandle b = engine.LoadEmitter(one, "//b");
  // Loading a second keeps a.png away from the page's corner, so a lost offset would show.
  const EmitterHandle a = engine.LoadEmitter(one, "//a");
  engine.CreateAtlases(64, 64, 1, 0.1f);
  Changes(engine);
  engine.Restart(a);
  engine.Update(a, 100.0);
  const auto filled = test::Fill(engine, a);
  ASSERT_GT(filled.info.particles, 0);
  float uMin = 1.0f, uMax = 0.0f, vMin = 1.0f, vMax = 0.0f;
  for (const auto& v : filled.vertices) {
    uMin = std::min(uMin, v.u);
    uMax = std::max(uMax, v.u);
    vMin = std::min(vMin, v.v);
    vMax = std::max(vMax, v.v);
  }
  // a.png sits right of b.png (30 + 1 padding).
  EXPECT_FLOAT_EQ(uMin, 31.0f / 64.0f);
  // 31 + 20 pixels of width; the height gives 10 / 64 below.
  EXPECT_FLOAT_EQ(uMax, 51.0f / 64.0f);
  EXPECT_FLOAT_EQ(vMin, 0.0f);
  EXPECT_FLOAT_EQ(vMax, 10.0f / 64.0f);
  (void)b;
}

}  // namespace
}  // namespace vantorq::particles
