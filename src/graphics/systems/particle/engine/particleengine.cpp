/*
 * Simulates 2D particle emitters and writes their particles as textured quads into buffers the
 * caller owns. OpenFile parses a particle file and reads its images; LoadEmitter turns a named
 * entry into an emitter with one layer per definition, which no longer needs the file. Update then
 * ages, moves and spawns particles and queues events. Drawing runs in a fixed order:
 * PrepareRenderArrays, SetRenderArrayData for the streams, FillRenderArrays, then GetVertices with
 * GetNextRenderState for each block. The engine state sits behind one mutex taken by the public
 * methods, while the helpers here take no lock and rely on their caller. There is a single set of
 * render streams for the whole engine.
 */
#include "graphics/systems/particle/engine/particleengine.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "common/filesystem/file.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "graphics/systems/particle/engine/particleengine_internal.h"

namespace vantorq::particles {
namespace {

using detail::Emitter;
using detail::FileData;
using detail::ImageData;
using detail::Layer;
using detail::Particle;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr std::uintmax_t kMaxParticleFileBytes = 4u << 20;
constexpr std::uintmax_t kMaxImageFileBytes = 64u << 20;

// Reports failure through the return value and error, leaving bytes untouched. Exceptions other
// than RuntimeError still pass through to the caller.
bool ReadBytes(const std::filesystem::path& path, std::uintmax_t limit,
               std::vector<std::uint8_t>& bytes, std::string& error) {
  try {
    // Only a regular file: a named pipe in its place would wait for ever.
    const std::string text = file::ReadPrefix(path, static_cast<std::size_t>(limit) + 1);
    // One byte more than the limit was requested, so a file of exactly the limit passes and a
    // longer one shows up without being read whole.
    if (text.size() > limit) {
      error = "the file is too big";
      return false;
    }
    bytes.assign(text.begin(), text.end());
  } catch (const RuntimeError&) {
    error = "unable to open the file";
    return false;
  }
  return true;
}

// "//a/b/" -> {"a", "b"}; false for anything not of that form.
bool SplitFolder(const std::string& folder, std::vector<std::string>& parts) {
  // "//" alone is valid and yields no parts, which means the root. "//a" fails for want of the
  // closing slash, and "//a//" fails because a part would be empty.
  if (folder.size() < 2 || folder.compare(0, 2, "//") != 0) return false;
  parts.clear();
  std::size_t start = 2;
  while (start < folder.size()) {
    const std::size_t slash = folder.find('/', start);
    if (slash == std::string::npos || slash == start) return false;
    parts.push_back(folder.substr(start, slash - start));
    start = slash + 1;
  }
  return true;
}

// Walks down one part at a time. Animated folders never match, because LoadEmitter treats them as
// emitters rather than places to enter. The result points into the tree of root, so it is valid
// only as long as that tree is.
const FolderDefinition* FindFolder(const FolderDefinition& root, const std::string& folder) {
  std::vector<std::string> parts;
  if (!SplitFolder(folder, parts)) return nullptr;
  const FolderDefinition* current = &root;
  for (const std::string& part : parts) {
    const auto it =
        std::find_if(current->folders.begin(), current->folders.end(),
                     [&](const FolderDefinition& f) { return f.name == part && !f.animated; });
    if (it == current->folders.end()) return nullptr;
    current = &*it;
  }
  return current;
}

// Linear interpolation between keys, held flat before the first and after the last. Keys must be
// non-empty and in rising time order. With keys (0, 10) and (0.5, 20), t = 0.25 gives f = 0.5 and
// the value 15. Two keys at the same time make a jump: the earlier one counts at that exact time,
// the later one just after it.
float Evaluate(const std::vector<FloatKey>& keys, float t) {
  if (t <= keys.front().time) return keys.front().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const float span = keys[i].time - keys[i - 1].time;
      const float f = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
      return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * f;
    }
  }
  return keys.back().value;
}

// Same rules as the float version, but it only picks the pair a, b and the fraction f; the blend
// at the end then covers every case.
void Evaluate(const std::vector<ColorKey>& keys, float t, float out[4]) {
  const ColorKey* a = &keys.front();
  const ColorKey* b = a;
  float f = 0.0f;
  if (t > keys.front().time) {
    // Assume t lies past the last key: with a equal to b and f still 0, the blend returns that key
    // unchanged unless the loop finds a bracket.
    a = b = &keys.back();
    for (std::size_t i = 1; i < keys.size(); ++i) {
      if (t <= keys[i].time) {
        a = &keys[i - 1];
        b = &keys[i];
        const float span = b->time - a->time;
        f = span > 0.0f ? (t - a->time) / span : 1.0f;
        break;
      }
    }
  }
  for (int c = 0; c < 4; ++c) out[c] = a->rgba[c] + (b->rgba[c] - a->rgba[c]) * f;
}

std::uint8_t ToByte(float v) {
  // Clamping comes first because converting an out-of-range float to an integer is undefined.
  // Adding 0.5 rounds to nearest: 0.5 becomes 128, and 1.0 becomes 255.5, cut to 255.
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void Rotate(float& x, float& y, float degreesClockwise) {
  // The formula below turns counterclockwise with y up, hence the minus sign. (1, 0) turned by 90
  // degrees becomes (0, -1).
  const float a = -degreesClockwise * kDegreesToRadians;
  const float c = std::cos(a);
  const float s = std::sin(a);
  // Both results need the old x and y, so neither may be written back before both are computed.
  const float rx = x * c - y * s;
  const float ry = x * s + y * c;
  x = rx;
  y = ry;
}

// How far a layer's particles can get from where they start, per axis.
void Reach(const EmitterDefinition& d, float maxSize, float& rx, float& ry) {
  // Takes the upper ends of lifetime and speed and ignores direction, so the full travel counts on
  // both axes. With 2000 ms, speed 50, vertical gravity -10 and size 8, ry is 100 + 20 + 4 = 124.
  const float t = d.lifetimeMs[1] / 1000.0f;
  const float travel = d.speed[1] * t;
  rx = travel + 0.5f * std::fabs(d.gravity[0]) * t * t + maxSize * 0.5f;
  ry = travel + 0.5f * std::fabs(d.gravity[1]) * t * t + maxSize * 0.5f;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Engine state

std::uint64_t ParticleEngine::State::NextSeed() {
  // The counter advances for each seed handed out, so in deterministic mode the order of
  // LoadEmitter and DuplicateEmitter calls decides which seed an emitter gets. The caller must
  // hold the mutex.
  ++seedCounter;
  if (deterministicSeed != 0) {
    // splitmix64 of the counter: well spread, and the same for the same sequence of calls.
    std::uint64_t z =
        (static_cast<std::uint64_t>(deterministicSeed) << 32) + seedCounter * 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A deterministic seed of 0 means none was set, so the seed is built from two 32-bit draws of
  // the system's random source.
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// The map keeps ownership; the pointer may be used only while the mutex is held, since
// UnloadEmitter can destroy the emitter afterwards.
detail::Emitter* ParticleEngine::State::Find(EmitterHandle handle) const {
  const auto it = emitters.find(handle);
  return it == emitters.end() ? nullptr : it->second.get();
}

void ParticleEngine::State::ClearParticles(detail::Emitter& emitter) {
  for (Layer& layer : emitter.layers) {
    // Particles removed early are reported just like those that die of age, one event each.
    emitter.events.insert(emitter.events.end(), layer.particles.size(), kEventDestroyed);
    layer.particles.clear();
    // Drops the fraction of a particle still owed, so that the next run does not start with a
    // leftover from this one.
    layer.spawnCarry = 0.0;
  }
  emitter.bboxValid = false;
}

ParticleEngine::ParticleEngine() : state_(std::make_unique<State>()) {}
ParticleEngine::~ParticleEngine() = default;

ParticleEngine& ParticleEngine::Global() {
  static ParticleEngine engine;
  return engine;
}

// Affects only seeds handed out from now on; emitters already loaded keep theirs. Resetting the
// counter makes the same later calls yield the same seeds, and passing 0 returns to random
// seeding.
void ParticleEngine::SetDeterministic(std::uint32_t seed) {
  std::lock_guard lock(state_->mutex);
  state_->deterministicSeed = seed;
  state_->seedCounter = 0;
}

void ParticleEngine::SetAxis(int axis) {
  std::lock_guard lock(state_->mutex);
  state_->axis = axis;
}

int ParticleEngine::GetAxis() const {
  std::lock_guard lock(state_->mutex);
  return state_->axis;
}

// ----------------------------------------------------------------------------------------------
// Files and folders

FileHandle ParticleEngine::OpenFile(const std::filesystem::path& path) {
  // Reading and decoding happen outside the lock: the main thread keeps drawing meanwhile.
  std::vector<std::uint8_t> bytes;
  std::string error;
  // An unreadable particle file throws, whereas an unreadable image is only recorded and matters
  // once LoadEmitter needs it.
  if (!ReadBytes(path, kMaxParticleFileBytes, bytes, error)) {
    VANTORQ_THROW("unable to read particle file [path: '" << path.string() << "', reason: '"
                                                          << error << "']");
  }
  FileData file;
  file.path = path;
  file.root = std::make_shared<FolderDefinition>(
      ParseParticleFile(std::string(bytes.begin(), bytes.end()), path.string()));

  // Every image once; problems are kept for the emitters that use them.
  std::vector<const FolderDefinition*> open{file.root.get()};
  // Walks the folder tree with an explicit stack instead of recursion. Animated folders are
  // included, so the images of their layers are read too.
  while (!open.empty()) {
    const FolderDefinition* folder = open.back();
    open.pop_back();
    for (const FolderDefinition& child : folder->folders) open.push_back(&child);
    for (const EmitterDefinition& emitter : folder->emitters) {
      // The map is keyed by the name as written in the file. A failed image has an entry as well,
      // so it is not tried again for the next emitter.
      if (file.images.count(emitter.image) != 0) continue;
      auto image = std::make_shared<ImageData>();
      image->name = emitter.image;
      const std::filesystem::path imagePath =
          (path.parent_path() / emitter.image).lexically_normal();
      // The normalised path is the key for the atlas, so "a.png" and "./a.png" are two entries
      // here but look up the same atlas placement.
      image->key = imagePath.string();
      if (ReadBytes(imagePath, kMaxImageFileBytes, image->bytes, image->error)) {
        int channels = 0;
        // The size test must come first because stb_image takes the length as an int. Only the
        // image information is queried at this point; the still encoded bytes are kept.
        if (image->bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
            stbi_info_from_memory(image->bytes.data(), static_cast<int>(image->bytes.size()),
                                  &image->width, &image->height, &channels) == 0 ||
            image->width <= 0 || image->height <= 0) {
          image->error = "not an image this build can read";
          image->bytes.clear();
        }
      }
      // Stored even when error is set: LoadEmitter looks images up with at(), which would throw if
      // an emitter's image had no entry.
      file.images.emplace(emitter.image, std::move(image));
    }
  }

  std::lock_guard lock(state_->mutex);
  const FileHandle handle = state_->nextFile++;
  state_->files.emplace(handle, std::move(file));
  return handle;
}

// Emitters loaded from the file live on, since each layer holds its own copy of the definition and
// shares ownership of the image. An unknown handle is ignored.
void ParticleEngine::CloseFile(FileHandle file) {
  std::lock_guard lock(state_->mutex);
  state_->files.erase(file);
}

// The folder must be a full path from the root, such as "//a/b/". If it does not resolve, the
// previous current folder stays in force.
bool ParticleEngine::SetCurrentFolder(FileHandle file, const std::string& folder) {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->files.find(file);
  if (it == state_->files.end() || FindFolder(*it->second.root, folder) == nullptr) return false;
  it->second.currentFolder = folder;
  return true;
}

std::string ParticleEngine::GetCurrentFolder(FileHandle file) const {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->files.find(file);
  return it == state_->files.end() ? std::string() : it->second.currentFolder;
}

namespace {
// Items of a folder: its emitters, then its folders.
bool FillFind(const FolderDefinition& folder, FindData& find) {
  // One index runs over both lists. With 2 emitters and 3 folders, 0 and 1 are the emitters, 2 to
  // 4 are folders 0 to 2, and 5 ends the search with find left unchanged.
  const std::size_t i = find.next;
  if (i < folder.emitters.size()) {
    find.kind = 0;
    find.name = folder.emitters[i].name;
    find.animated = false;
  } else if (i - folder.emitters.size() < folder.folders.size()) {
    const FolderDefinition& child = folder.folders[i - folder.emitters.size()];
    find.kind = kFindFolder;
    find.name = child.name;
    find.animated = child.animated;
  } else {
    return false;
  }
  ++find.next;
  return true;
}
}  // namespace

bool ParticleEngine::FindFirst(FileHandle file, FindData& find, int /*mode*/) {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->files.find(file);
  if (it == state_->files.end()) return false;
  find = FindData{};
  // The folder is remembered in the caller's find data, so a later SetCurrentFolder does not
  // disturb a search in progress.
  find.folder = it->second.currentFolder;
  const FolderDefinition* folder = FindFolder(*it->second.root, find.folder);
  return folder != nullptr && FillFind(*folder, find);
}

// The whole search position lives in find, which must come from FindFirst. Several searches can
// therefore run side by side on one file.
bool ParticleEngine::FindNext(FileHandle file, FindData& find) {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->files.find(file);
  if (it == state_->files.end()) return false;
  const FolderDefinition* folder = FindFolder(*it->second.root, find.folder);
  return folder != nullptr && FillFind(*folder, find);
}

// ----------------------------------------------------------------------------------------------
// Emitters

EmitterHandle ParticleEngine::LoadEmitter(FileHandle file, const std::string& fullName) {
  std::lock_guard lock(state_->mutex);
  const auto fileIt = state_->files.find(file);
  if (fileIt == state_->files.end()) return 0;
  const FileData& data = fileIt->second;
  // Splits "//a/fire" into the folder "//a/" and the name "fire". A name ending in a slash has
  // nothing after it and is refused with handle 0.
  const std::size_t slash = fullName.rfind('/');
  if (slash == std::string::npos || slash + 1 >= fullName.size()) return 0;
  const FolderDefinition* folder = FindFolder(*data.root, fullName.substr(0, slash + 1));
  if (folder == nullptr) return 0;
  const std::string name = fullName.substr(slash + 1);

  std::vector<const EmitterDefinition*> definitions;
  // A plain emitter takes precedence over an animated folder of the same name. A plain one gives a
  // single layer, an animated folder one layer for each emitter in it.
  const auto single = std::find_if(folder->emitters.begin(), folder->emitters.end(),
                                   [&](const EmitterDefinition& e) { return e.name == name; });
  if (single != folder->emitters.end()) {
    definitions.push_back(&*single);
  } else {
    const auto animated =
        std::find_if(folder->folders.begin(), folder->folders.end(),
                     [&](const FolderDefinition& f) { return f.name == name && f.animated; });
    if (animated == folder->folders.end()) return 0;
    for (const EmitterDefinition& e : animated->emitters) definitions.push_back(&e);
  }

  auto emitter = std::make_unique<Emitter>();
  emitter->name = fullName;
  // The first definition is the reference for the whole emitter: it supplies position, direction
  // and timing, and the layers are stored relative to it.
  const EmitterDefinition& first = *definitions.front();
  emitter->filePosition[0] = first.position[0];
  emitter->filePosition[1] = first.position[1];
  emitter->fileDirection = first.directionDeg;
  emitter->interval1 = first.interval1Ms;
  emitter->interval2 = first.interval2Ms;
  emitter->interpolation = first.interpolation;
  emitter->updateTime = first.updateTimeMs;
  emitter->duration = 0.0;
  emitter->maxParticles = 0;
  for (const EmitterDefinition* definition : definitions) {
    const auto& image = data.images.at(definition->image);
    if (!image->error.empty()) {
      VANTORQ_LOG_ERROR("[particles] unable to use particle image [path: '"
                        << data.path.string() << "', line: " << definition->line << ", image: '"
                        << image->key << "', reason: '" << image->error << "']");
      // One unusable image fails the whole load. Nothing has been registered yet, so the
      // half-built emitter is simply discarded.
      return 0;
    }
    Layer layer;
    layer.definition = std::make_shared<EmitterDefinition>(*definition);
    layer.image = image;
    // With the first definition at (10, 0) and this one at (15, 5), the offset is (5, 5). Moving
    // the emitter then carries all layers along in formation.
    layer.offset[0] = definition->position[0] - first.position[0];
    layer.offset[1] = definition->position[1] - first.position[1];
    layer.directionOffset = definition->directionDeg - first.directionDeg;
    // Size is interpolated linearly between keys, so no particle can grow beyond the largest key.
    // GetBBoxMax relies on this.
    for (const FloatKey& key : definition->size) layer.maxSize = std::max(layer.maxSize, key.value);
    // A cycle lasts as long as the longest layer; Update cuts shorter layers off at their own
    // duration.
    emitter->duration = std::max(emitter->duration, definition->durationMs);
    emitter->maxParticles += definition->maxParticles;
    emitter->layers.push_back(std::move(layer));
  }
  emitter->maxParticles = std::min(emitter->maxParticles, kMaxParticlesPerEmitter);
  emitter->position[0] = emitter->filePosition[0];
  emitter->position[1] = emitter->filePosition[1];
  emitter->direction = emitter->fileDirection;
  // The seed is kept beside the generator so that Restart can rewind to the same random sequence.
  emitter->seed = state_->NextSeed();
  emitter->random.Seed(emitter->seed);
  const EmitterHandle handle = state_->nextEmitter++;
  state_->emitters.emplace(handle, std::move(emitter));
  return handle;
}

EmitterHandle ParticleEngine::DuplicateEmitter(EmitterHandle handle) {
  std::lock_guard lock(state_->mutex);
  const Emitter* original = state_->Find(handle);
  if (original == nullptr) return 0;
  // Copies the live particles, play position and modes too, so the duplicate carries on from the
  // same moment. Definitions and images are shared, not copied.
  auto copy = std::make_unique<Emitter>(*original);
  copy->events.clear();
  // A fresh seed makes the copy diverge from the original in everything it spawns from here on.
  copy->seed = state_->NextSeed();
  copy->random.Seed(copy->seed);
  const EmitterHandle result = state_->nextEmitter++;
  state_->emitters.emplace(result, std::move(copy));
  return result;
}

void ParticleEngine::UnloadEmitter(EmitterHandle emitter) {
  std::lock_guard lock(state_->mutex);
  state_->emitters.erase(emitter);
  // The render streams refer to their emitter by handle, so they are reset along with it.
  if (state_->render.emitter == emitter) state_->render = detail::RenderStreams{};
}

bool ParticleEngine::IsEmitter(EmitterHandle emitter) const {
  std::lock_guard lock(state_->mutex);
  return state_->Find(emitter) != nullptr;
}

std::size_t ParticleEngine::EmitterCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->emitters.size();
}

// Clears and rewinds, but spawns nothing itself: cycleStart tells the next Update to release the
// bursts. Without random mode the generator is reseeded, so the same sequence of Update steps
// replays the same effect.
void ParticleEngine::Restart(EmitterHandle handle) {
  std::lock_guard lock(state_->mutex);
  Emitter* e = state_->Find(handle);
  if (e == nullptr) return;
  state_->ClearParticles(*e);
  e->playPosition = 0.0;
  e->emitting = true;
  e->cycleStart = true;
  e->interrupted = false;
  e->hasTail = false;
  if (!e->randomMode) e->random.Seed(e->seed);
}

// Removes live particles at once, unlike SetInterrupt, which lets them live out their time.
// Emission resumes only through Restart.
void ParticleEngine::Stop(EmitterHandle handle) {
  std::lock_guard lock(state_->mutex);
  Emitter* e = state_->Find(handle);
  if (e == nullptr) return;
  state_->ClearParticles(*e);
  e->playPosition = 0.0;
  e->emitting = false;
  e->cycleStart = false;
  e->hasTail = false;
}

void ParticleEngine::SetInterrupt(EmitterHandle handle, bool interrupt) {
  std::lock_guard lock(state_->mutex);
  // While interrupted, Update neither spawns nor advances the play position, so clearing the flag
  // resumes the cycle where it paused.
  if (Emitter* e = state_->Find(handle)) e->interrupted = interrupt;
}

void ParticleEngine::SetRandomMode(EmitterHandle handle, bool random) {
  std::lock_guard lock(state_->mutex);
  // Read only by Restart, so a change has no effect on the run in progress.
  if (Emitter* e = state_->Find(handle)) e->randomMode = random;
}

void ParticleEngine::SetLoopMode(EmitterHandle handle, int mode) {
  std::lock_guard lock(state_->mutex);
  // Mode 0 plays one cycle and stops, 1 wraps round to a new cycle, and 2 runs on without regard
  // to any duration. Other values go to the nearest end, so 7 becomes 2.
  if (Emitter* e = state_->Find(handle)) e->loopMode = std::clamp(mode, 0, 2);
}

void ParticleEngine::SetEmitterPositionMode(EmitterHandle handle, bool local) {
  std::lock_guard lock(state_->mutex);
  if (Emitter* e = state_->Find(handle)) e->localPosition = local;
}

void ParticleEngine::SetEmitterDirectionMode(EmitterHandle handle, bool local) {
  std::lock_guard lock(state_->mutex);
  if (Emitter* e = state_->Find(handle)) e->localDirection = local;
}

void ParticleEngine::SetBBoxPeriod(EmitterHandle handle, int periodMs) {
  std::lock_guard lock(state_->mutex);
  if (Emitter* e = state_->Find(handle)) {
    // A period of 0 or less turns the bounding box off. Marking the box invalid makes the next
    // Update compute one without waiting for the period.
    e->bboxPeriod = periodMs;
    e->bboxTimer = 0.0;
    e->bboxValid = false;
  }
}

// Gives the position from the file, not the one last set with SetEmitterPosition; an unknown
// handle gives (0, 0).
void ParticleEngine::GetEmitterPosition(EmitterHandle handle, float& x, float& y) const {
  std::lock_guard lock(state_->mutex);
  x = y = 0.0f;
  if (const Emitter* e = state_->Find(handle)) {
    x = e->filePosition[0];
    y = e->filePosition[1];
  }
}

namespace {
void MoveEmitter(Emitter& e, float x, float y, bool withTail) {
  // A NaN or infinite position would spread to every particle and never leave, so such a move is
  // ignored.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // The tail starts where the emitter stood before the first such move. Further moves before the
  // next Update keep that start, so the births cover the straight line from there to the final
  // position.
  if (withTail && !e.hasTail) {
    e.hasTail = true;
    e.tail[0] = e.position[0];
    e.tail[1] = e.position[1];
  }
  if (e.localPosition) {
    const float dx = x - e.position[0];
    const float dy = y - e.position[1];
    for (Layer& layer : e.layers) {
      for (Particle& p : layer.particles) {
        p.x += dx;
        p.y += dy;
      }
    }
    // The tail shifts along with the particles. Starting a tail at (0, 0) and moving to (10, 0) in
    // local mode puts it at (10, 0) as well, so nothing is smeared out.
    if (e.hasTail) {
      e.tail[0] += dx;
      e.tail[1] += dy;
    }
  }
  e.position[0] = x;
  e.position[1] = y;
}
}  // namespace

void ParticleEngine::SetEmitterPosition(EmitterHandle handle, float x, float y) {
  std::lock_guard lock(state_->mutex);
  if (Emitter* e = state_->Find(handle)) {
    // A plain move is a jump: any pending tail is dropped, so new particles all start at the new
    // position.
    e->hasTail = false;
    MoveEmitter(*e, x, y, false);
  }
}

void ParticleEngine::SetEmitterPositionWithTail(EmitterHandle handle, float x, float y) {
  std::lock_guard lock(state_->mutex);
  if (Emitter* e = state_->Find(handle)) MoveEmitter(*e, x, y, true);
}

float ParticleEngine::GetEmitterDirection(EmitterHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Emitter* e = state_->Find(handle);
  return e == nullptr ? 0.0f : e->fileDirection;
}

void ParticleEngine::SetEmitterDirection(EmitterHandle handle, float degrees) {
  std::lock_guard lock(state_->mutex);
  Emitter* e = state_->Find(handle);
  if (e == nullptr || !std::isfinite(degrees)) return;
  // In local mode the existing cloud swings round the emitter: offsets and velocities turn by the
  // same angle. From 0 to 90 degrees, a particle 10 to the right ends up 10 below. Gravity keeps
  // its axes.
  if (e->localDirection) {
    const float delta = degrees - e->direction;
    for (Layer& layer : e->layers) {
      for (Particle& p : layer.particles) {
        float ox = p.x - e->position[0];
        float oy = p.y - e->position[1];
        Rotate(ox, oy, delta);
        Rotate(p.vx, p.vy, delta);
        p.x = e->position[0] + ox;
        p.y = e->position[1] + oy;
      }
    }
  }
  e->direction = degrees;
}

// ----------------------------------------------------------------------------------------------
// Timing and simulation

bool ParticleEngine::IsInterpolationMode(EmitterHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Emitter* e = state_->Find(handle);
  return e == nullptr || e->interpolation;
}

double ParticleEngine::GetUpdateTime(EmitterHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Emitter* e = state_->Find(handle);
  return e == nullptr ? 0.0 : e->updateTime;
}

namespace {

// Spawns the particles of one stretch of the play cycle [from, to) that the
// step covers from stepFrom to stepTo (ms into the step of stepLength).
void Spawn(Emitter& e, Layer& layer, int& budget, double from, double to, double stepFrom,
           double stepTo, double stepLength, bool burst) {
  const EmitterDefinition& d = *layer.definition;
  double wanted = 0.0;
  if (to > from && d.rate > 0.0f) {
    // The rate is per second and the fraction carries over between steps. At 30 per second and 16
    // ms steps the carry goes 0.48, 0.96, 1.44: the third step spawns one particle and keeps 0.44.
    layer.spawnCarry += d.rate * (to - from) / 1000.0;
    wanted = std::floor(layer.spawnCarry);
    layer.spawnCarry -= wanted;
  }
  const int bursts = burst ? d.burst : 0;
  // The budget is shared by the layers in order, so earlier ones are served first. Particles that
  // do not fit are dropped, not postponed, since the carry has already been reduced.
  const int count = static_cast<int>(std::min<double>(wanted + bursts, budget));
  for (int i = 0; i < count; ++i) {
    // Bursts leave at the start of the stretch, the rest spread across it.
    const double at =
        i < bursts ? stepFrom
                   : stepFrom + (stepTo - stepFrom) * (i - bursts + 0.5) / std::max(1.0, wanted);
    // Time from birth to the end of the step. Two particles spread over a 16 ms step are born at 4
    // and 12 ms, so they end it aged 12 and 4 ms.
    const float age = static_cast<float>(stepLength - at);
    Particle p;
    p.life = e.random.Range(d.lifetimeMs[0], d.lifetimeMs[1]);
    const float angle =
        e.direction + layer.directionOffset + e.random.Range(-0.5f, 0.5f) * d.spreadDeg;
    const float speed = e.random.Range(d.speed[0], d.speed[1]);
    // It would already be dead when the step ends, so it costs no budget and raises no event. The
    // random draws come before this test, so a skipped particle uses up as many as a kept one.
    if (age >= p.life) continue;
    float ox = layer.offset[0];
    float oy = layer.offset[1];
    // Layer offsets are laid out for the direction in the file, so they turn by the difference
    // from it.
    Rotate(ox, oy, e.direction - e.fileDirection);
    float sx = e.position[0];
    float sy = e.position[1];
    // Places the birth where the emitter was at that moment: halfway through the step means
    // halfway between tail and current position.
    if (e.hasTail && stepLength > 0.0) {
      const float f = static_cast<float>(at / stepLength);
      sx = e.tail[0] + (sx - e.tail[0]) * f;
      sy = e.tail[1] + (sy - e.tail[1]) * f;
    }
    // Angles run clockwise from the positive x axis with y up, hence the minus sign.
    const float radians = -angle * kDegreesToRadians;
    p.vx = speed * std::cos(radians);
    p.vy = speed * std::sin(radians);
    const float t = age / 1000.0f;
    // Moves the newborn to where it should be at the end of the step. This needs the launch
    // velocity, so gravity is added to vx and vy only afterwards.
    p.x = sx + ox + p.vx * t + 0.5f * d.gravity[0] * t * t;
    p.y = sy + oy + p.vy * t + 0.5f * d.gravity[1] * t * t;
    p.vx += d.gravity[0] * t;
    p.vy += d.gravity[1] * t;
    p.age = age;
    layer.particles.push_back(p);
    e.events.push_back(kEventCreated);
    --budget;
  }
}

void RefreshBounds(Emitter& e) {
  bool any = false;
  BoundingBox box;
  for (const Layer& layer : e.layers) {
    for (const Particle& p : layer.particles) {
      // Boxes follow the current size of each particle, not the largest one. Top is the greater y.
      const float half = Evaluate(layer.definition->size, p.age / p.life) * 0.5f;
      if (!any) {
        box = {p.x - half, p.y + half, p.x + half, p.y - half};
        any = true;
      } else {
        box.left = std::min(box.left, p.x - half);
        box.right = std::max(box.right, p.x + half);
        box.bottom = std::min(box.bottom, p.y - half);
        box.top = std::max(box.top, p.y + half);
      }
    }
  }
  e.bbox = box;
  // With no particles the box stays invalid, so Update tries again on each step until there is
  // something to enclose.
  e.bboxValid = any;
}

}  // namespace

// Existing particles are advanced before new ones are spawned, because Spawn already brings
// newborns up to the end of the step. Returns true while the emitter is emitting or has live
// particles, so false means it has nothing left to show unless it is restarted or resumed.
bool ParticleEngine::Update(EmitterHandle handle, double milliseconds) {
  std::lock_guard lock(state_->mutex);
  Emitter* e = state_->Find(handle);
  if (e == nullptr) return false;
  // NaN, infinite and negative times count as 0. The cap of one minute bounds how many particles a
  // single call can be asked to spawn.
  const double step = std::isfinite(milliseconds) ? std::clamp(milliseconds, 0.0, 60000.0) : 0.0;
  const float dt = static_cast<float>(step);
  const float seconds = dt / 1000.0f;

  // Age and move the particles already alive.
  int alive = 0;
  for (Layer& layer : e->layers) {
    const float gx = layer.definition->gravity[0] * seconds;
    const float gy = layer.definition->gravity[1] * seconds;
    // Survivors are compacted in place and keep their order; kept never overtakes i, so nothing
    // unread is overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < layer.particles.size(); ++i) {
      Particle p = layer.particles[i];
      p.age += dt;
      if (p.age >= p.life) {
        e->events.push_back(kEventDestroyed);
        continue;
      }
      // Exact motion under constant gravity, using the velocity before this step. With vy = 5,
      // gravity -10 and 0.1 s, gy is -1, y grows by 4.5 * 0.1 = 0.45 and vy becomes 4.
      p.x += (p.vx + 0.5f * gx) * seconds;
      p.y += (p.vy + 0.5f * gy) * seconds;
      p.vx += gx;
      p.vy += gy;
      layer.particles[kept++] = p;
    }
    layer.particles.resize(kept);
    alive += static_cast<int>(kept);
  }

  // Emit over the play positions this step covers.
  if (e->emitting && !e->interrupted) {
    // Computed after the dead are removed, so their places can be refilled within the same step.
    int budget = e->maxParticles - alive;
    const double from = e->playPosition;
    double to = from + step;
    double wrapped = -1.0;
    if (e->loopMode != 2 && to >= e->duration) {
      if (e->loopMode == 1) {
        // Position in the new cycle at the end of the step. With duration 1000, position 900 and a
        // 300 ms step, wrapped is 200: the old cycle gets the first 100 ms and the new one the
        // other 200. If the step spans several cycles, the whole ones in between spawn nothing.
        wrapped = std::fmod(to - e->duration, e->duration);
      }
      to = e->duration;
    }
    const double firstPart = to - from;
    for (Layer& layer : e->layers) {
      const double layerEnd = e->loopMode == 2 ? to : std::min(to, layer.definition->durationMs);
      // A layer that ended earlier yields 0: at position 800 with a layer lasting 500, the
      // difference would be negative.
      const double stretch = std::max(0.0, layerEnd - from);
      Spawn(*e, layer, budget, from, from + stretch, 0.0, stretch, step, e->cycleStart);
    }
    // Cleared only after all layers had their turn, so each one releases its burst once at the
    // start of the cycle.
    e->cycleStart = false;
    if (wrapped >= 0.0) {
      // A new cycle within this step: its bursts and its first stretch.
      for (Layer& layer : e->layers) {
        const double layerEnd = std::min(wrapped, layer.definition->durationMs);
        Spawn(*e, layer, budget, 0.0, layerEnd, firstPart, firstPart + layerEnd, step, true);
      }
      e->playPosition = wrapped;
    } else if (e->loopMode == 0 && to >= e->duration) {
      // The single cycle is over, but particles already alive keep moving and keep Update
      // returning true until the last one dies.
      e->playPosition = e->duration;
      e->emitting = false;
    } else {
      e->playPosition = to;
    }
  }
  // A tail describes the movement of one step only and is dropped even when nothing was emitted.
  e->hasTail = false;

  if (e->bboxPeriod > 0) {
    e->bboxTimer += step;
    if (!e->bboxValid || e->bboxTimer >= e->bboxPeriod) {
      e->bboxTimer = 0.0;
      RefreshBounds(*e);
    }
  }
  return (e->emitting && !e->interrupted) || e->ParticleCount() > 0;
}

double ParticleEngine::GetInterval1(EmitterHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Emitter* e = state_->Find(handle);
  return e == nullptr ? 0.0 : e->interval1;
}

double ParticleEngine::GetInterval2(EmitterHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Emitter* e = state_->Find(handle);
  return e == nullptr ? 0.0 : e->interval2;
}

double ParticleEngine::GetPosition(EmitterHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Emitter* e = state_->Find(handle);
  return e == nullptr ? 0.0 : e->playPosition;
}

int ParticleEngine::GetParticleCount(EmitterHandle handle) const {
  std::lock_guard lock(state_->mutex);
  const Emitter* e = state_->Find(handle);
  return e == nullptr ? 0 : e->ParticleCount();
}

// An estimate made from the definitions alone, before any particle exists. It is centred on the
// position in the file, so later moves of the emitter do not shift it.
void ParticleEngine::GetBBoxMax(EmitterHandle handle, BoundingBox& box) const {
  std::lock_guard lock(state_->mutex);
  box = BoundingBox{};
  const Emitter* e = state_->Find(handle);
  if (e == nullptr) return;
  bool first = true;
  for (const Layer& layer : e->layers) {
    float rx = 0.0f;
    float ry = 0.0f;
    Reach(*layer.definition, layer.maxSize, rx, ry);
    const float cx = e->filePosition[0] + layer.offset[0];
    const float cy = e->filePosition[1] + layer.offset[1];
    const BoundingBox b{cx - rx, cy + ry, cx + rx, cy - ry};
    if (first) {
      box = b;
      first = false;
    } else {
      box.left = std::min(box.left, b.left);
      box.right = std::max(box.right, b.right);
      box.bottom = std::min(box.bottom, b.bottom);
      box.top = std::max(box.top, b.top);
    }
  }
}

// Returns the box from the last refresh, which can be up to one period old. On failure box is
// reset rather than left as it was.
bool ParticleEngine::GetBBox(EmitterHandle handle, BoundingBox& box) const {
  std::lock_guard lock(state_->mutex);
  const Emitter* e = state_->Find(handle);
  if (e == nullptr || e->bboxPeriod <= 0 || !e->bboxValid) {
    box = BoundingBox{};
    return false;
  }
  box = e->bbox;
  return true;
}

// Hands out events oldest first, one per call, until kNoMoreEvents. They stay queued across
// Update, Restart and Stop until fetched.
int ParticleEngine::GetNextEvent(EmitterHandle handle, ParticleEvent& event) {
  std::lock_guard lock(state_->mutex);
  Emitter* e = state_->Find(handle);
  if (e == nullptr || e->events.empty()) return kNoMoreEvents;
  event.kind = e->events.front();
  e->events.pop_front();
  return event.kind;
}

// ----------------------------------------------------------------------------------------------
// Rendering

RenderContext ParticleEngine::PrepareRenderArrays(EmitterHandle handle, RenderArraysInfo& info, int,
                                                  int, bool) {
  std::lock_guard lock(state_->mutex);
  info = RenderArraysInfo{};
  detail::RenderStreams& r = state_->render;
  // Starting over discards the previous context, even one for a different emitter, so finish
  // drawing one emitter before preparing the next.
  r = detail::RenderStreams{};
  const Emitter* e = state_->Find(handle);
  if (e == nullptr) return 0;
  r.emitter = handle;
  r.id = state_->nextContext++;
  // Callers get 0 when there is no context, so 0 must not be handed out as an id.
  if (state_->nextContext <= 0) state_->nextContext = 1;
  r.particles = e->ParticleCount();
  int start = 0;
  for (const Layer& layer : e->layers) {
    const int count = static_cast<int>(layer.particles.size());
    if (count == 0) continue;
    detail::RenderStreams::Block block;
    // Start and count are in indices, six per particle. Layers with 10 and 5 particles give the
    // blocks (0, 60) and (60, 30).
    block.start = start * 6;
    block.count = count * 6;
    block.states.push_back({kStateBlending, static_cast<int>(layer.definition->blend)});
    const auto placed = state_->atlas.placed.find(layer.image->key);
    // An image without a place in the atlas gets no texture state, so its block carries blending
    // only.
    if (placed != state_->atlas.placed.end())
      block.states.push_back({kStateTexture, placed->second.atlas});
    r.blocks.push_back(std::move(block));
    start += count;
  }
  info.particles = r.particles;
  info.arrays = 2;
  info.flags = kRenderFlagColors;
  info.textureLayers = 1;
  info.vertices = r.particles * 4;
  info.indices = r.particles * 6;
  return r.id;
}

// Array 0 is the indices and array 1 the vertices; anything else, or a context that is no longer
// current, gives kind -1.
RenderArrayData ParticleEngine::GetRenderArrayData(RenderContext context, int array) const {
  std::lock_guard lock(state_->mutex);
  RenderArrayData data;
  data.kind = -1;
  if (context == 0 || context != state_->render.id) return data;
  if (array == 0) data.kind = kArrayIndices;
  if (array == 1) data.kind = kArrayVertices;
  return data;
}

void ParticleEngine::SetRenderArrayData(RenderContext context, int stream, void* buffer,
                                        std::size_t offset, std::size_t stride) {
  std::lock_guard lock(state_->mutex);
  detail::RenderStreams& r = state_->render;
  if (context == 0 || context != r.id) return;
  // A null buffer stays null whatever the offset, and FillRenderArrays then skips that stream.
  // Only the pointer is kept, so the buffer must outlive the fill.
  auto* base = buffer == nullptr ? nullptr : static_cast<std::uint8_t*>(buffer) + offset;
  switch (stream) {
    case kStreamIndex:
      r.indices = base;
      break;
    case kStreamPosition:
      r.positions = base;
      // Stride 0 means tightly packed: 8 bytes for two floats here and for texture coordinates, 4
      // for a colour.
      r.positionStride = stride == 0 ? 8 : stride;
      break;
    case kStreamColor:
      r.colors = base;
      r.colorStride = stride == 0 ? 4 : stride;
      break;
    case kStreamTexCoord:
      r.uvs = base;
      r.uvStride = stride == 0 ? 8 : stride;
      break;
    default:
      break;
  }
}

void ParticleEngine::FillRenderArrays(RenderContext context) {
  std::lock_guard lock(state_->mutex);
  detail::RenderStreams& r = state_->render;
  if (context == 0 || context != r.id) return;
  const Emitter* e = state_->Find(r.emitter);
  if (e == nullptr) return;
  int n = 0;  // particle number across the layers
  for (const Layer& layer : e->layers) {
    const EmitterDefinition& d = *layer.definition;
    // Without an atlas placement the quad uses the whole texture. Otherwise an image at x = 256,
    // 128 wide, in an atlas 1024 wide, runs from u 0.25 to 0.375.
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 1.0f;
    float v1 = 1.0f;
    const auto placed = state_->atlas.placed.find(layer.image->key);
    if (placed != state_->atlas.placed.end() && state_->atlas.width > 0 &&
        state_->atlas.height > 0) {
      const detail::Placement& p = placed->second;
      u0 = static_cast<float>(p.x) / static_cast<float>(state_->atlas.width);
      u1 = static_cast<float>(p.x + p.width) / static_cast<float>(state_->atlas.width);
      v0 = static_cast<float>(p.y) / static_cast<float>(state_->atlas.height);
      v1 = static_cast<float>(p.y + p.height) / static_cast<float>(state_->atlas.height);
    }
    // Corners a lower left, b upper left, c lower right, d upper right; each
    // gets the texture coordinate of its diagonal partner (see the header).
    const float uv[4][2] = {{u1, v0}, {u1, v1}, {u0, v0}, {u0, v1}};
    for (const Particle& p : layer.particles) {
      // The caller sized its buffers from the count in PrepareRenderArrays. If an Update has added
      // particles since, the extra ones are left out instead of written past the end.
      if (n >= r.particles) return;
      const float t = p.age / p.life;
      const float half = Evaluate(d.size, t) * 0.5f;
      const float corners[4][2] = {{p.x - half, p.y - half},
                                   {p.x - half, p.y + half},
                                   {p.x + half, p.y - half},
                                   {p.x + half, p.y + half}};
      const int base = n * 4;
      if (r.positions != nullptr) {
        for (int k = 0; k < 4; ++k) {
          // Copied bytewise because the caller's offset and stride need not be aligned for floats.
          std::memcpy(r.positions + (base + k) * r.positionStride, corners[k], sizeof(float) * 2);
        }
      }
      if (r.uvs != nullptr) {
        for (int k = 0; k < 4; ++k)
          std::memcpy(r.uvs + (base + k) * r.uvStride, uv[k], sizeof(float) * 2);
      }
      if (r.colors != nullptr) {
        // Evaluated as red, green, blue, alpha but stored in memory as alpha, red, green, blue,
        // the same for all four corners.
        float c[4];
        Evaluate(d.color, t, c);
        // Straight alpha, like every vertex colour: the shader premultiplies.
        const std::uint8_t argb[4] = {ToByte(c[3]), ToByte(c[0]), ToByte(c[1]), ToByte(c[2])};
        for (int k = 0; k < 4; ++k) std::memcpy(r.colors + (base + k) * r.colorStride, argb, 4);
      }
      if (r.indices != nullptr) {
        // Indices are 16 bits wide with four vertices per particle, so at most 16384 particles can
        // be addressed; beyond that the numbers would wrap.
        const auto b = static_cast<std::uint16_t>(base);
        // Two triangles sharing the edge between corners b and c. The particle with n = 2 has base
        // 8 and gets 8, 9, 10 and 10, 9, 11.
        const std::uint16_t six[6] = {b,
                                      static_cast<std::uint16_t>(b + 1),
                                      static_cast<std::uint16_t>(b + 2),
                                      static_cast<std::uint16_t>(b + 2),
                                      static_cast<std::uint16_t>(b + 1),
                                      static_cast<std::uint16_t>(b + 3)};
        // Indices are packed at 12 bytes per particle; a stride given for the index stream has no
        // effect.
        std::memcpy(r.indices + static_cast<std::size_t>(n) * sizeof(six), six, sizeof(six));
      }
      ++n;
    }
  }
}

// Each call moves on to the next block and cannot go back; only a new PrepareRenderArrays starts
// again. States of the previous block not yet fetched are replaced.
bool ParticleEngine::GetVertices(RenderContext context, int& start, int& count) {
  std::lock_guard lock(state_->mutex);
  detail::RenderStreams& r = state_->render;
  if (context == 0 || context != r.id || r.nextBlock >= r.blocks.size()) return false;
  const auto& block = r.blocks[r.nextBlock++];
  start = block.start;
  count = block.count;
  // Stored in reverse so that GetNextRenderState can pop from the back and still deliver blending
  // before texture.
  r.pendingStates.assign(block.states.rbegin(), block.states.rend());
  return true;
}

// Yields the states of the block last returned by GetVertices, so it reports kNoMoreStates until
// that has been called.
int ParticleEngine::GetNextRenderState(RenderContext context, RenderState& state) {
  std::lock_guard lock(state_->mutex);
  detail::RenderStreams& r = state_->render;
  if (context == 0 || context != r.id || r.pendingStates.empty()) return kNoMoreStates;
  state = r.pendingStates.back();
  r.pendingStates.pop_back();
  return state.type;
}

}  // namespace vantorq::particles
