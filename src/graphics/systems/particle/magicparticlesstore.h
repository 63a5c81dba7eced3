#pragma once
// The resource of one particle file: every emitter in it under a unique full
// name ("//" + folder path + name), the GL textures of the particle atlases
// (shared by every store of the process) and the emitter copies handed out
// as drawing nodes.
//
// Built on the particle list's loader thread; RebuildAtlas(false), renderer
// creation and release and destruction happen on the main thread. The
// particle layer locks itself, so the loader may run beside drawing.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/enums/drawlayer.h"
#include "graphics/opengl/glow.h"
#include "graphics/systems/particle/engine/particleengine.h"
#include "graphics/systems/particle/magicparticlesrenderer.h"

namespace vantorq::rendering {

class Transform;

// The atlas textures by the particle layer's atlas index; released with the
// context's resources.
std::vector<glow::Texture>& ParticleAtlasTextures();
// Makes a zeroed texture of the atlas side ahead, for the first atlas page
// created later. A page is megabytes of memory the driver allocates afresh:
// made while the game starts, it keeps that cost out of the frames of a
// world load. Main thread, with the GL context current.
void PrepareParticleAtlasPage();

class MagicParticlesStore final : public MagicParticlesStoreInterface {
 public:
  // Throws RuntimeError "unable to load file [path: '<path>']" for a missing
  // file, the reader's error for a broken one and "emittername duplicated,
  // ignoring emitter [emitter name: '<full name>']" for a repeated name.
  explicit MagicParticlesStore(
      const std::filesystem::path& path,
      particles::ParticleEngine& engine = particles::ParticleEngine::Global());
  ~MagicParticlesStore();
  MagicParticlesStore(const MagicParticlesStore&) = delete;
  MagicParticlesStore& operator=(const MagicParticlesStore&) = delete;

  // false: atlases for this store's emitters; true: for every loaded emitter.
  void RebuildAtlas(bool all);
  // Null when the store holds no emitter of that name (the name has no "//").
  std::unique_ptr<MagicParticlesRenderer> CreateEmitterRenderer(
      const std::string& name, const MagicParticlesEmitterCreationData& data, Transform* transform,
      DrawLayer layer);
  void ReleaseEmitter(MagicParticlesRenderer* renderer) override;
  const glow::Texture* GetTextureFrame(int index) override;

  void LoadEmitters(const std::string& folder);
  void ValidateUniqueness(const std::string& folder);

  const std::map<std::string, particles::EmitterHandle>& Emitters() const { return emitters_; }
  std::size_t RendererCount() const { return renderers_.size(); }

 private:
  particles::ParticleEngine& engine_;
  particles::FileHandle file_ = 0;
  std::map<std::string, particles::EmitterHandle> emitters_;
  std::vector<MagicParticlesRenderer*> renderers_;  // not owned
  std::set<std::string> emitterNames_;
};

}  // namespace vantorq::rendering
