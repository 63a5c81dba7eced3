// Stores are built on a loader thread while the main thread updates and draws
// particle nodes; the main thread completes and destroys them, as the
// resource list does.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/particletestfiles.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"
#include "graphics/systems/particle/magicparticlesstore.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

class MagicParticlesStoreThreads : public test::GlTest {};

TEST_F(MagicParticlesStoreThreads, LoaderThreadBesideTheMainThread) {
  vantorq::test::TempWorkdir work;
  particles::test::WritePng(work.Path() / "p.png", 2, 2);
  work.WriteFile("a.ptc",
                 "emitter fire\n image p.png\n rate 400\n lifetime 200\nend\n"
                 "folder smoke\n emitter puff\n  image p.png\n end\nend\n");
  MagicParticlesStore store(work.Path() / "a.ptc");
  store.RebuildAtlas(false);
  Transform transform;
  MagicParticlesEmitterCreationData data;
  data.loop = MagicParticlesEmitterLoopMode::Loop;
  data.aabbRecalculationPeriod = 16;
  auto node = store.CreateEmitterRenderer("fire", data, &transform, DrawLayer::Actor);
  ASSERT_TRUE(node);

  // Guards the queue alone; the particle engine, which both threads use, gets no locking from this
  // test.
  std::mutex mutex;
  std::deque<std::unique_ptr<MagicParticlesStore>> built;
  std::atomic<bool> done{false};
  std::thread loader([&] {
    for (int i = 0; i < 20; ++i) {
      // Built before the lock is taken, so that loading really overlaps with the main thread's
      // frames.
      auto other = std::make_unique<MagicParticlesStore>(work.Path() / "a.ptc");
      std::lock_guard lock(mutex);
      built.push_back(std::move(other));
    }
    done = true;
  });
  int frames = 0;
  std::size_t drawn = 0;
  // Keeps going for at least 20 frames even if the loader finishes first. Stores may still be
  // queued when the loop ends.
  while (!done || frames < 20) {
    transform.SetPosition({static_cast<float>(frames), 0.0f});
    node->Update(0.016f);
    node->GetWorldBounds();
    std::vector<RenderCommand> commands;
    RenderCommandGatherVisitor gather(&commands);
    node->Render(&gather, RenderData{});
    drawn += commands.size();
    // Declared outside the locked block, so the store is completed and destroyed without holding
    // up the loader.
    std::unique_ptr<MagicParticlesStore> ready;
    {
      std::lock_guard lock(mutex);
      if (!built.empty()) {
        ready = std::move(built.front());
        built.pop_front();
      }
    }
    if (ready) {
      ready->RebuildAtlas(false);
      // Goes out of scope before the store does, so its copy is returned first.
      auto renderer = ready->CreateEmitterRenderer("smoke/puff", {}, &transform, DrawLayer::Actor);
      EXPECT_TRUE(renderer);
    }
    ++frames;
  }
  loader.join();
  // Needs no lock after the join, and destroys the leftover stores on the main thread.
  built.clear();
  EXPECT_GT(drawn, 0u);
  // The node's own count must still match the engine's after other stores came and went.
  EXPECT_EQ(node->particleCount,
            particles::ParticleEngine::Global().GetParticleCount(node->emitter));
}

}  // namespace
}  // namespace vantorq::rendering
