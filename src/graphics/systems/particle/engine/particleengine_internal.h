/*
 * Holds the records the engine keeps between calls: open files, running emitters with their layers
 * and particles, the atlas plan and the one render pass in progress. State owns them all, keyed by
 * handle where there can be several, beside the one mutex they share. Layers reach their
 * definition and image through shared pointers to const data, so these outlive a FileData entry
 * for as long as a layer still holds them.
 */
#pragma once
// The engine's inner records, shared by its source files only.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/systems/particle/engine/particleengine.h"
#include "graphics/systems/particle/engine/particlefile.h"

namespace vantorq::particles::detail {

// A small, fast generator; the same seed gives the same particles.
class Random {
 public:
  // The increment is forced odd, which this kind of generator needs for its full period, and is
  // taken from the seed as well as the state. The two Next calls stir the seed into the state
  // before the first number is handed out; dropping either would change every seeded run.
  void Seed(std::uint64_t seed) {
    state_ = 0;
    increment_ = (seed << 1u) | 1u;
    Next();
    state_ += seed;
    Next();
  }
  std::uint32_t Next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    const auto shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    // Rotates right by the top five bits of the old state. The mask matters at rotation 0, where a
    // left shift by 32 would be undefined for a 32-bit value; it becomes a shift by 0.
    return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
  }
  // Uniform in [low, high].
  float Range(float low, float high) {
    // Keeps the upper 24 bits, as many as a float holds exactly, and scales them to 0 up to just
    // below 1. A draw of 8388608 gives 0.5, so Range(2, 4) returns 3.
    return low + (high - low) * (static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f));
  }

 private:
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
  std::uint64_t increment_ = 0xda3e39cb94b95bdbULL;
};

struct ImageData {
  std::string key;   // resolved path, shared by every emitter using it
  std::string name;  // as written in the particle file
  std::vector<std::uint8_t> bytes;
  int width = 0;
  int height = 0;
  std::string error;  // why the image cannot be used; empty when it can
};

struct FileData {
  std::filesystem::path path;
  std::shared_ptr<const FolderDefinition> root;
  std::map<std::string, std::shared_ptr<const ImageData>> images;  // by name in the file
  std::string currentFolder = "//";
};

struct Particle {
  float x = 0.0f;
  float y = 0.0f;
  float vx = 0.0f;
  float vy = 0.0f;
  float age = 0.0f;   // ms
  float life = 1.0f;  // ms
};

struct Layer {
  std::shared_ptr<const EmitterDefinition> definition;
  std::shared_ptr<const ImageData> image;
  float offset[2] = {0.0f, 0.0f};  // from the emitter's position
  float directionOffset = 0.0f;    // degrees from the emitter's direction
  float maxSize = 0.0f;
  std::vector<Particle> particles;
  // A step can owe less than one particle: at rate 40, 10 ms make 0.4, which whole counts alone
  // would lose.
  double spawnCarry = 0.0;  // fractional particles owed by the rate
};

struct Emitter {
  std::string name;
  std::vector<Layer> layers;
  double duration = 1000.0;
  double interval1 = 0.0;
  double interval2 = 0.0;
  bool interpolation = true;
  double updateTime = 1000.0 / 60.0;
  int maxParticles = 1000;
  float filePosition[2] = {0.0f, 0.0f};
  float fileDirection = 0.0f;

  float position[2] = {0.0f, 0.0f};
  float direction = 0.0f;
  bool hasTail = false;
  float tail[2] = {0.0f, 0.0f};
  double playPosition = 0.0;
  bool emitting = true;
  bool cycleStart = true;  // the next update fires the bursts
  bool interrupted = false;
  int loopMode = 0;
  bool randomMode = true;
  bool localPosition = false;
  bool localDirection = false;
  int bboxPeriod = 0;
  double bboxTimer = 0.0;
  bool bboxValid = false;
  BoundingBox bbox;
  std::deque<int> events;
  std::uint64_t seed = 0;
  Random random;

  int ParticleCount() const {
    int count = 0;
    for (const Layer& layer : layers) count += static_cast<int>(layer.particles.size());
    return count;
  }
};

struct Placement {
  int atlas = -1;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Placement&) const = default;
};

struct AtlasPage {
  std::vector<std::pair<std::string, Placement>> images;  // in placing order
  int shelfX = 0;
  int shelfY = 0;
  int shelfHeight = 0;
};

struct AtlasPlan {
  int width = 0;
  int height = 0;
  std::vector<AtlasPage> pages;
  std::map<std::string, Placement> placed;
  std::map<std::string, std::shared_ptr<const ImageData>> images;
};

// The raw pointers lead into the caller's buffers, so nothing here owns or frees them, and they
// are good only while those buffers live.
struct RenderStreams {
  EmitterHandle emitter = 0;
  RenderContext id = 0;
  int particles = 0;
  std::uint8_t* indices = nullptr;
  std::uint8_t* positions = nullptr;
  std::size_t positionStride = 0;
  std::uint8_t* colors = nullptr;
  std::size_t colorStride = 0;
  std::uint8_t* uvs = nullptr;
  std::size_t uvStride = 0;
  std::size_t nextBlock = 0;
  std::vector<RenderState> pendingStates;
  struct Block {
    int start = 0;
    int count = 0;
    std::vector<RenderState> states;
  };
  std::vector<Block> blocks;
};

// Places images on shelves; false when it does not fit.
bool PlaceOnPage(AtlasPage& page, int atlasWidth, int atlasHeight, int padding, int width,
                 int height, Placement& placement);

}  // namespace vantorq::particles::detail

namespace vantorq::particles {

struct ParticleEngine::State {
  mutable std::mutex mutex;
  int axis = 0;
  std::uint32_t deterministicSeed = 0;
  std::uint64_t seedCounter = 0;
  // Starts at 1, like the emitter and context counters, because 0 means "none".
  FileHandle nextFile = 1;
  EmitterHandle nextEmitter = 1;
  std::map<FileHandle, detail::FileData> files;
  std::map<EmitterHandle, std::unique_ptr<detail::Emitter>> emitters;
  detail::AtlasPlan atlas;
  std::deque<AtlasChange> atlasChanges;
  detail::RenderStreams render;
  RenderContext nextContext = 1;

  std::uint64_t NextSeed();
  // The pointer is borrowed: the map entry owns the emitter, so it must not be kept past the
  // entry's removal.
  detail::Emitter* Find(EmitterHandle handle) const;
  void ClearParticles(detail::Emitter& emitter);
  void PlanImages(int width, int height, int padding, float scaleStep,
                  const std::vector<std::shared_ptr<const detail::ImageData>>& images, bool fresh);
};

}  // namespace vantorq::particles
