// A store is built on a loader thread while the main thread updates and draws.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "graphics/systems/particle/engine/particleengine.h"
#include "logcapture.h"
#include "particletestfiles.h"

namespace vantorq::particles {
namespace {

// The test takes no lock around the engine's calls, so the engine itself has to keep the two
// threads apart.
TEST(ParticleEngineThreads, LoadingBesideUpdatingAndDrawing) {
  vantorq::test::TempWorkdir work;
  test::WritePng(work.Path() / "p.png", 4, 4);
  work.WriteFile("fx.ptc",
                 "emitter a\n image p.png\n rate 500\n lifetime 100\nend\n"
                 "folder f\n emitter b\n  image p.png\n end\nend\n");
  ParticleEngine engine;
  const EmitterHandle playing = engine.LoadEmitter(engine.OpenFile(work.Path() / "fx.ptc"), "//a");
  engine.SetLoopMode(playing, 1);
  engine.Restart(playing);

  // Written by the loader and read by the main thread; a plain bool would be a data race.
  std::atomic<bool> done{false};
  std::thread loader([&] {
    for (int i = 0; i < 30; ++i) {
      const FileHandle file = engine.OpenFile(work.Path() / "fx.ptc");
      engine.SetCurrentFolder(file, "//f/");
      FindData find;
      engine.FindFirst(file, find);
      const EmitterHandle a = engine.LoadEmitter(file, "//a");
      const EmitterHandle b = engine.LoadEmitter(file, "//f/b");
      const EmitterHandle copy = engine.DuplicateEmitter(a);
      const EmitterHandle both[2] = {a, b};
      // Planned on this thread while the main thread drains the changes.
      engine.CreateAtlasesForEmitters(64, 64, 2, both, 1, 0.1f);
      engine.UnloadEmitter(copy);
      engine.UnloadEmitter(a);
      engine.UnloadEmitter(b);
      engine.CloseFile(file);
    }
    done = true;
  });

  int frames = 0;
  // At least 20 frames run even if the loader finishes early.
  while (!done || frames < 20) {
    engine.Update(playing, 16.0);
    ParticleEvent event;
    while (engine.GetNextEvent(playing, event) != kNoMoreEvents) {
    }
    const auto filled = test::Fill(engine, playing);
    // A fill made while the loader works must still agree with itself, four vertices to a
    // particle.
    EXPECT_EQ(filled.info.vertices, filled.info.particles * 4);
    AtlasChange change;
    while (engine.GetNextAtlasChange(change) == kSuccess) {
    }
    ++frames;
  }
  // Joining comes before the count and before the captured locals go away. Each round unloads its
  // three emitters, which leaves the playing one.
  loader.join();
  EXPECT_EQ(engine.EmitterCount(), 1u);
}

}  // namespace
}  // namespace vantorq::particles
