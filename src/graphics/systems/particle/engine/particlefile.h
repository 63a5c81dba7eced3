#pragma once
// The particle file format (".ptc"), a line-based text of our own:
//
//   # comment
//   folder smoke                 a folder; "folder NAME animated" is an
//     emitter puff               effect whose emitters play together
//       image puff.png           relative to the particle file
//       rate 40                  ...one key and its values per line
//     end
//   end
//
// Keys of an emitter (all optional except image):
//   image FILE             the particle's picture
//   blend normal|additive|opaque
//   duration MS            one play cycle
//   interval1 MS, interval2 MS   play positions the owner is told about
//   position X Y           emitter position
//   direction DEG          emission direction, clockwise from +x (y up)
//   spread DEG             full width of the emission cone
//   rate N                 particles per second while emitting
//   burst N                particles at the start of each cycle
//   lifetime MIN [MAX]     ms
//   speed MIN [MAX]        units per second
//   gravity X Y            units per second squared
//   size A[@T] ...         size over life, keys at life fraction T (0..1)
//   color RRGGBBAA[@T] ... colour over life
//   interpolation on|off   off: the emitter advances in fixed steps
//   update_time MS         the fixed step
//   max_particles N
// A reader error names the file and line.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantorq::particles {

enum class BlendMode : std::int32_t { kNormal = 0, kAdditive = 1, kOpaque = 2 };

struct FloatKey {
  float time = 0.0f;  // fraction of the particle's life
  float value = 0.0f;
};

struct ColorKey {
  float time = 0.0f;
  float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // straight alpha, 0..1
};

struct EmitterDefinition {
  std::string name;
  int line = 0;       // where the definition starts, for messages
  std::string image;  // as written in the file
  BlendMode blend = BlendMode::kNormal;
  double durationMs = 1000.0;
  double interval1Ms = 0.0;
  double interval2Ms = 1000.0;
  float position[2] = {0.0f, 0.0f};
  float directionDeg = 0.0f;
  float spreadDeg = 0.0f;
  float rate = 10.0f;
  int burst = 0;
  float lifetimeMs[2] = {1000.0f, 1000.0f};
  float speed[2] = {0.0f, 0.0f};
  float gravity[2] = {0.0f, 0.0f};
  std::vector<FloatKey> size{{0.0f, 8.0f}};
  std::vector<ColorKey> color{ColorKey{}};
  bool interpolation = true;
  double updateTimeMs = 1000.0 / 60.0;
  int maxParticles = 1000;
};

struct FolderDefinition {
  std::string name;
  int line = 0;
  bool animated = false;  // plays its emitters as one effect
  std::vector<FolderDefinition> folders;
  std::vector<EmitterDefinition> emitters;
};

// Upper bounds that keep a hostile file from asking for absurd amounts.
inline constexpr int kMaxParticlesPerEmitter = 16384;  // 16-bit indices, 4 per particle
inline constexpr int kMaxFolderDepth = 32;
inline constexpr int kMaxKeysPerCurve = 16;

// Parses a particle file's text; the root folder has an empty name. Throws
// RuntimeError "unable to read particle file [path: '<name>', line: <n>, reason: '<why>']".
FolderDefinition ParseParticleFile(const std::string& text, const std::string& name);

}  // namespace vantorq::particles
