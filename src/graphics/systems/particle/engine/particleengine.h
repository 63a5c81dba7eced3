#pragma once
// Our particle layer: reads particle files, simulates emitters on the CPU,
// fills render arrays and plans the texture atlases of the particle images.
// Pure CPU; every call takes the engine's lock, so a store can be built on a
// loader thread while the main thread updates and draws.
//
// Conventions the drawing node relies on:
//  - y points up; positions, bounds and the emitter position share one space.
//  - Directions are degrees clockwise from +x (the node hands over minus the
//    object's counter-clockwise angle).
//  - Render arrays: 4 vertices and 6 indices (a, b, c, c, b, d) per particle.
//    Colours are written alpha first (A R G B bytes), alpha straight; the
//    texture coordinates are written so that the node's reorder of every six
//    expanded vertices (u2, u5, u0, u0, u5, u4) makes the quad upright.
//  - Handles are positive; 0 is "none".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantorq::particles {

using FileHandle = std::int32_t;
using EmitterHandle = std::int32_t;
using RenderContext = std::int32_t;

// Return codes shaped after the calls the node and store make.
inline constexpr int kSuccess = -1;       // an atlas change was delivered
inline constexpr int kNoMoreEvents = -2;  // GetNextEvent: nothing left
inline constexpr int kNoMoreStates = -1;  // GetNextRenderState: block done

struct FindData {
  int kind = 0;  // 1 folder, 0 emitter
  std::string name;
  bool animated = false;  // an animated folder plays as one emitter
  // Where the search stands; a nested search of another folder leaves it be.
  std::string folder;
  std::size_t next = 0;
};
inline constexpr int kFindFolder = 1;
inline constexpr int kFindAll = 3;  // the only search mode

struct BoundingBox {
  float left = 0.0f;
  float top = 0.0f;  // y up: top >= bottom
  float right = 0.0f;
  float bottom = 0.0f;
};

struct ParticleEvent {
  int kind = 0;  // 0 created, 1 destroyed
};
inline constexpr int kEventCreated = 0;
inline constexpr int kEventDestroyed = 1;

struct RenderArraysInfo {
  int particles = 0;
  int arrays = 0;
  std::uint32_t flags = 0;  // bit 0: colours are filled
  int textureLayers = 0;
  int vertices = 0;
  int indices = 0;
};
inline constexpr std::uint32_t kRenderFlagColors = 1;

inline constexpr int kArrayIndices = 0;
inline constexpr int kArrayVertices = 7;
// Streams for SetRenderArrayData.
inline constexpr int kStreamIndex = 0;
inline constexpr int kStreamPosition = 2;  // two floats
inline constexpr int kStreamColor = 3;     // four bytes A R G B
inline constexpr int kStreamTexCoord = 4;  // two floats

struct RenderArrayData {
  int kind = 0;
};

struct RenderState {
  int type = 0;   // kStateBlending or kStateTexture
  int value = 0;  // blending 0 normal, 1 additive, 2 off; texture: atlas index
};
inline constexpr int kStateBlending = 0;
inline constexpr int kStateTexture = 1;

struct AtlasChange {
  int kind = 0;  // 0 create, 1 delete, 2 load, 3 clean
  int index = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string file;                // image file name, for messages
  std::vector<std::uint8_t> data;  // the image file's bytes (kind 2)
};
inline constexpr int kAtlasCreate = 0;
inline constexpr int kAtlasDelete = 1;
inline constexpr int kAtlasLoad = 2;
inline constexpr int kAtlasClean = 3;

class ParticleEngine {
 public:
  ParticleEngine();
  ~ParticleEngine();
  ParticleEngine(const ParticleEngine&) = delete;
  ParticleEngine& operator=(const ParticleEngine&) = delete;

  // The one engine of the process (the atlases are shared by every store).
  static ParticleEngine& Global();

  // Fixed seed for every random choice, for tests; 0 returns to random seeds.
  void SetDeterministic(std::uint32_t seed);
  void SetAxis(int axis);
  int GetAxis() const;

  // Files. OpenFile throws RuntimeError naming the file (and line) when it
  // cannot be read; images are read with it and problems kept for LoadEmitter.
  FileHandle OpenFile(const std::filesystem::path& path);
  void CloseFile(FileHandle file);
  // Folder paths: "//" is the root, "//smoke/" and "//smoke/inner/" below it.
  bool SetCurrentFolder(FileHandle file, const std::string& folder);
  std::string GetCurrentFolder(FileHandle file) const;
  // True when an item was found; the search carries its place in `find`.
  bool FindFirst(FileHandle file, FindData& find, int mode = kFindAll);
  bool FindNext(FileHandle file, FindData& find);

  // Emitters. LoadEmitter takes a full name (folder + name) and gives 0 when
  // there is none or its image is unusable (logged with file and line).
  EmitterHandle LoadEmitter(FileHandle file, const std::string& fullName);
  EmitterHandle DuplicateEmitter(EmitterHandle emitter);
  void UnloadEmitter(EmitterHandle emitter);
  bool IsEmitter(EmitterHandle emitter) const;
  std::size_t EmitterCount() const;

  // Restart: back to position 0, emitting; Stop: no particles, not emitting.
  // Particles removed by either are reported as destroyed.
  void Restart(EmitterHandle emitter);
  void Stop(EmitterHandle emitter);
  // No new particles; the emitter ends when the last one dies.
  void SetInterrupt(EmitterHandle emitter, bool interrupt);
  // false: every restart replays the same particles.
  void SetRandomMode(EmitterHandle emitter, bool random);
  // 0 one cycle, 1 loop (the position falls back to 0), 2 emit forever.
  void SetLoopMode(EmitterHandle emitter, int mode);
  // true (local): live particles follow the emitter's moves / turns.
  void SetEmitterPositionMode(EmitterHandle emitter, bool local);
  void SetEmitterDirectionMode(EmitterHandle emitter, bool local);
  // Milliseconds between bounds refreshes; 0 or less: no current bounds.
  void SetBBoxPeriod(EmitterHandle emitter, int periodMs);
  void GetEmitterPosition(EmitterHandle emitter, float& x, float& y) const;
  void SetEmitterPosition(EmitterHandle emitter, float x, float y);
  // Particles of the next update start along the way from the old position.
  void SetEmitterPositionWithTail(EmitterHandle emitter, float x, float y);
  float GetEmitterDirection(EmitterHandle emitter) const;
  void SetEmitterDirection(EmitterHandle emitter, float degrees);

  // Timing. Update takes milliseconds and answers whether the emitter still
  // emits or has live particles. Positions are play positions in ms.
  bool IsInterpolationMode(EmitterHandle emitter) const;
  double GetUpdateTime(EmitterHandle emitter) const;
  bool Update(EmitterHandle emitter, double milliseconds);
  double GetInterval1(EmitterHandle emitter) const;
  double GetInterval2(EmitterHandle emitter) const;
  double GetPosition(EmitterHandle emitter) const;
  int GetParticleCount(EmitterHandle emitter) const;

  // Bounds: the largest box the emitter can reach around its file position,
  // and the box of the live particles (false when there is none).
  void GetBBoxMax(EmitterHandle emitter, BoundingBox& box) const;
  bool GetBBox(EmitterHandle emitter, BoundingBox& box) const;
  // kEventCreated / kEventDestroyed, or kNoMoreEvents.
  int GetNextEvent(EmitterHandle emitter, ParticleEvent& event);

  // Rendering of one emitter: prepare, point the streams at the caller's
  // buffers, fill, then walk the blocks and their states. A context lasts
  // until the next PrepareRenderArrays of any emitter.
  RenderContext PrepareRenderArrays(EmitterHandle emitter, RenderArraysInfo& info,
                                    int startFrame = 0, int maxArrayStreams = 3,
                                    bool index32 = false);
  RenderArrayData GetRenderArrayData(RenderContext context, int array) const;
  void SetRenderArrayData(RenderContext context, int stream, void* buffer, std::size_t offset,
                          std::size_t stride);
  void FillRenderArrays(RenderContext context);
  // The next block of expanded vertices (start, count), false when done.
  bool GetVertices(RenderContext context, int& start, int& count);
  int GetNextRenderState(RenderContext context, RenderState& state);

  // Atlases of the particle images. CreateAtlases plans anew for every loaded
  // emitter; CreateAtlasesForEmitters adds the images of the given ones. The
  // changes then come one by one from GetNextAtlasChange (kSuccess while one
  // was delivered). `padding` pixels separate images; `scaleStep` is how much
  // an image too big for an atlas shrinks per try.
  void CreateAtlases(int width, int height, int padding, float scaleStep);
  void CreateAtlasesForEmitters(int width, int height, int count, const EmitterHandle* emitters,
                                int padding, float scaleStep);
  int GetNextAtlasChange(AtlasChange& change);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantorq::particles
