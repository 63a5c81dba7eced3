/*
 * Loads the emitters of one particle file, hands out copies of them as drawing nodes and keeps the
 * GL atlas textures in step with the particle engine. The constructor checks names over the whole
 * folder tree and then loads one master emitter per name; CreateEmitterRenderer duplicates a
 * master for each node. RebuildAtlas lets the engine lay out its atlases and replays the resulting
 * changes on a texture list shared by the whole process, where a texture's place is its atlas
 * index. Nodes are owned by the caller and tracked here by raw pointer until they are released or
 * the store is destroyed.
 */
#include "graphics/systems/particle/magicparticlesstore.h"

#include <glad/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "graphics/opengl/contextresources.h"
#include "graphics/opengl/sgl.h"
#include "util/image/imageiofunctions.h"

namespace vantorq::rendering {

namespace {

constexpr int kAxis = 4;
constexpr std::uint32_t kMaxAtlasSide = 2048;

// The flag is process-wide: the first store built sets the axis and later ones skip it. A store
// built on another thread at the same moment waits until the call has finished.
void SetAxisOnce(particles::ParticleEngine& engine) {
  static std::once_flag once;
  std::call_once(once, [&] { engine.SetAxis(kAxis); });
}

// The smaller of the driver's limit and 2048: a limit of 16384 gives 2048, a limit of 1024 gives
// 1024.
int AtlasSide() {
  return static_cast<int>(std::min<std::uint32_t>(sgl::GetMaxTextureSize(), kMaxAtlasSide));
}

// Decodes a load change's image into bottom-up, premultiplied RGBA of the
// change's size; false (logged) when the data is not an image.
bool DecodeAtlasImage(const particles::AtlasChange& change, GenericImage<unsigned char>& out) {
  // The change's size must be positive, which InsideAtlas has checked before the caller gets here.
  // On failure `out` is left untouched.
  int width = 0;
  int height = 0;
  int channels = 0;
  // stb_image takes the length as an int, so empty data and data too long for one are treated as
  // undecodable. The final 4 forces RGBA whatever channels the file has, which the size
  // calculations below rely on.
  stbi_uc* pixels =
      change.data.empty() || change.data.size() > static_cast<std::size_t>(INT32_MAX)
          ? nullptr
          : stbi_load_from_memory(change.data.data(), static_cast<int>(change.data.size()), &width,
                                  &height, &channels, 4);
  if (pixels == nullptr) {
    VANTORQ_LOG_ERROR("unable to decode atlas image [file: '" << change.file << "']");
    return false;
  }
  GenericImage<unsigned char> source;
  source.width = width;
  source.height = height;
  source.data.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);

  const bool scaled = width != change.width || height != change.height;
  GenericImage<unsigned char> image;
  if (!scaled) {
    image = std::move(source);
  } else {
    image.width = change.width;
    image.height = change.height;
    image.data.resize(static_cast<std::size_t>(change.width) * change.height * 4);
    // Nearest-neighbour scaling: each target pixel copies one source pixel without blending. From
    // 100 source rows to 50 target rows, target row 10 takes source row 10 * 100 / 50 = 20.
    for (int i = 0; i < change.height; ++i) {
      const int row = static_cast<int>(static_cast<float>(i) * static_cast<float>(height) /
                                       static_cast<float>(change.height));
      for (int j = 0; j < change.width; ++j) {
        const int column = static_cast<int>(static_cast<float>(j) * static_cast<float>(width) /
                                            static_cast<float>(change.width));
        std::copy_n(&source.data[(static_cast<std::size_t>(row) * width + column) * 4], 4,
                    &image.data[(static_cast<std::size_t>(i) * change.width + j) * 4]);
      }
    }
  }

  // GL rows run bottom up.
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  // Swaps rows from both ends toward the middle: with 5 rows, 0 and 4 change places, then 1 and 3,
  // and row 2 stays.
  for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(image.data.begin() + static_cast<std::ptrdiff_t>(top * rowBytes),
                     image.data.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowBytes),
                     image.data.begin() + static_cast<std::ptrdiff_t>(bottom * rowBytes));
  }
  // The renderer's normal blend uses a source factor of one, so colour has to carry its alpha
  // already; straight alpha would draw translucent edges too bright.
  image.PremultiplyAlpha();
  if (scaled) VANTORQ_LOG_WARN("atlas image '" << change.file << "' scaled, image to big?");
  out = std::move(image);
  return true;
}

// The rectangle may touch the far edge but not cross it: on a page 2048 wide, x 2000 with width 48
// fits and width 49 does not. Empty rectangles are refused too.
bool InsideAtlas(const particles::AtlasChange& change, const glow::Texture& texture) {
  return change.width > 0 && change.height > 0 && change.x >= 0 && change.y >= 0 &&
         change.x + change.width <= texture.size.x && change.y + change.height <= texture.size.y;
}

// The live pages in atlas index order, plus at most one spare page that has no index until
// RebuildAtlas moves it into the list.
struct AtlasPages {
  std::vector<glow::Texture> textures;
  std::optional<glow::Texture> prepared;
};

AtlasPages& Pages() {
  // Not destroyed at static destruction (the context is gone by then): the
  // textures are released with the context's resources instead.
  static auto* const pages = [] {
    auto* instance = new AtlasPages();
    // Empties the holder but leaves it allocated, so references obtained from Pages() stay valid
    // after the context's resources are released.
    sgl::AddContextRelease([instance] {
      instance->textures.clear();
      instance->prepared.reset();
    });
    return instance;
  }();
  return *pages;
}

// Zeroed by the GPU: an upload of zeroed pixels first fills megabytes of
// fresh memory on the CPU.
glow::Texture MakeZeroedPage(glm::ivec2 size) {
  glow::Texture texture;
  sgl::SetTextureImage(texture, size, nullptr, GL_RGBA8);
  sgl::ClearTexture(texture, glm::vec4(0.0f));
  return texture;
}

}  // namespace

std::vector<glow::Texture>& ParticleAtlasTextures() { return Pages().textures; }

void PrepareParticleAtlasPage() {
  std::optional<glow::Texture>& prepared = Pages().prepared;
  const int side = AtlasSide();
  // Repeated calls do nothing while a spare of the right size is waiting. Once RebuildAtlas has
  // used it, the next call makes another.
  if (!prepared || prepared->size != glm::ivec2(side, side))
    prepared = MakeZeroedPage({side, side});
}

MagicParticlesStore::MagicParticlesStore(const std::filesystem::path& path,
                                         particles::ParticleEngine& engine)
    : engine_(engine) {
  SetAxisOnce(engine_);
  std::error_code error;
  // The form with an error code does not throw, so a path that cannot be queried ends in the same
  // message as a missing file.
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) {
    VANTORQ_THROW("unable to load file [path: '" << path.string() << "']");
  }
  file_ = engine_.OpenFile(path);
  try {
    // Names are checked over the whole tree first, so a duplicate is reported before any emitter
    // has been loaded.
    ValidateUniqueness("//");
    LoadEmitters("//");
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the emitters loaded
    // so far and the file are released here before the error goes on.
    for (const auto& [name, handle] : emitters_) engine_.UnloadEmitter(handle);
    engine_.CloseFile(file_);
    throw;
  }
}

MagicParticlesStore::~MagicParticlesStore() {
  for (MagicParticlesRenderer* renderer : renderers_) {
    VANTORQ_LOG_WARN(
        "leaking memory, not all emitters are returned to store and can't be unloaded. [type: '"
        << renderer->emitterName << "', handle: " << renderer->emitter << "]");
    // The renderer unloads its own copy later instead of calling back into a store that is gone.
    renderer->DetachFromStore();
  }
  // The masters are unloaded before the rebuild, so the new atlases no longer cover them. The
  // rebuild takes in all loaded emitters because other stores share the same pages.
  for (const auto& [name, handle] : emitters_) engine_.UnloadEmitter(handle);
  RebuildAtlas(true);
  engine_.CloseFile(file_);
}

// Walks the tree depth first; `folder` must end in a slash because names are appended directly, as
// in "//" + "fire" + "/" + "smoke". The names stay in emitterNames_, so a second walk over the
// same folder throws at its first emitter.
void MagicParticlesStore::ValidateUniqueness(const std::string& folder) {
  engine_.SetCurrentFolder(file_, folder);
  particles::FindData find;
  for (bool found = engine_.FindFirst(file_, find, particles::kFindAll); found;
       found = engine_.FindNext(file_, find)) {
    // Only plain folders are descended into. An animated one counts as an emitter itself and is
    // registered under its own name.
    if (find.kind == particles::kFindFolder && !find.animated) {
      ValidateUniqueness(folder + find.name + "/");
      continue;
    }
    const std::string fullName = folder + find.name;
    if (!emitterNames_.insert(fullName).second) {
      VANTORQ_THROW("emittername duplicated, ignoring emitter [emitter name: '" << fullName
                                                                                << "']");
    }
  }
  engine_.SetCurrentFolder(file_, folder);
}

void MagicParticlesStore::LoadEmitters(const std::string& folder) {
  engine_.SetCurrentFolder(file_, folder);
  particles::FindData find;
  for (bool found = engine_.FindFirst(file_, find, particles::kFindAll); found;
       found = engine_.FindNext(file_, find)) {
    if (find.kind == particles::kFindFolder && !find.animated) {
      LoadEmitters(folder + find.name + "/");
      continue;
    }
    const std::string fullName = folder + find.name;
    const particles::EmitterHandle handle = engine_.LoadEmitter(file_, fullName);
    // A handle of 0 means the load failed. The emitter is skipped and the rest of the file still
    // loads; asking for it later gives null from CreateEmitterRenderer.
    if (handle == 0) {
      VANTORQ_LOG_WARN("unable to load emitter '" << fullName << "'");
      continue;
    }
    emitters_[fullName] = handle;
  }
  engine_.SetCurrentFolder(file_, folder);
}

void MagicParticlesStore::RebuildAtlas(bool all) {
  const int side = AtlasSide();
  if (all) {
    engine_.CreateAtlases(side, side, 1, 0.1f);
  } else {
    std::vector<particles::EmitterHandle> handles;
    for (const auto& [name, handle] : emitters_) handles.push_back(handle);
    engine_.CreateAtlasesForEmitters(side, side, static_cast<int>(handles.size()), handles.data(),
                                     1, 0.1f);
  }

  auto& textures = ParticleAtlasTextures();
  particles::AtlasChange change;
  // Changes are applied strictly in the order the engine gives them, because each index refers to
  // the list as the earlier changes left it. `known` is therefore worked out anew for each change.
  while (engine_.GetNextAtlasChange(change) == particles::kSuccess) {
    const bool known =
        change.index >= 0 && static_cast<std::size_t>(change.index) < textures.size();
    switch (change.kind) {
      case particles::kAtlasCreate: {
        const glm::ivec2 size(change.width, change.height);
        std::optional<glow::Texture>& prepared = Pages().prepared;
        if (prepared && prepared->size == size) {
          textures.push_back(std::move(*prepared));
          // A moved-from optional still holds a value. Without the reset, the next page of this
          // size would be given the emptied texture.
          prepared.reset();
        } else {
          textures.push_back(MakeZeroedPage(size));
        }
        break;
      }
      case particles::kAtlasDelete:
        // Erasing moves later pages down by one: after deleting index 1 of 3, the old page 2 is
        // page 1, and the following changes must count that way.
        if (known) textures.erase(textures.begin() + change.index);
        break;
      case particles::kAtlasLoad: {
        GenericImage<unsigned char> image;
        // Checked before decoding, since the index and rectangle come from the engine's change and
        // are used for list access and for sizing the image. The break leaves only the switch, so
        // the remaining changes are still applied.
        if (!known || !InsideAtlas(change, textures[change.index])) {
          VANTORQ_LOG_ERROR("atlas change outside the atlases [file: '"
                            << change.file << "', atlas: " << change.index << "]");
          break;
        }
        if (!DecodeAtlasImage(change, image)) break;
        sgl::CopyRectToTexture(textures[change.index], {change.x, change.y}, {0, 0},
                               {change.width, change.height}, {change.width, change.height},
                               image.data.data(), GL_RGBA);
        break;
      }
      case particles::kAtlasClean: {
        if (!known || !InsideAtlas(change, textures[change.index])) break;
        // The freed rectangle is overwritten with transparent black, 4 bytes per pixel: 64 by 32
        // needs 8192 bytes.
        const std::vector<std::uint8_t> zeros(
            static_cast<std::size_t>(change.width) * change.height * 4, 0);
        sgl::CopyRectToTexture(textures[change.index], {change.x, change.y}, {0, 0},
                               {change.width, change.height}, {change.width, change.height},
                               zeros.data(), GL_RGBA);
        break;
      }
      default:
        break;
    }
  }
}

std::unique_ptr<MagicParticlesRenderer> MagicParticlesStore::CreateEmitterRenderer(
    const std::string& name, const MagicParticlesEmitterCreationData& data, Transform* transform,
    DrawLayer layer) {
  // Keys carry the "//" root, so "fire/smoke" is looked up as "//fire/smoke".
  const auto it = emitters_.find("//" + name);
  if (it == emitters_.end()) return nullptr;
  // Each node gets its own duplicate, so its position, loop mode and play state do not disturb the
  // master or other nodes.
  const particles::EmitterHandle copy = engine_.DuplicateEmitter(it->second);
  auto renderer =
      std::make_unique<MagicParticlesRenderer>(name, copy, this, data, transform, layer, engine_);
  // Registered by raw pointer while the caller owns the node. The node's destructor takes the
  // entry out again through ReleaseEmitter, so the list holds no destroyed nodes.
  renderers_.push_back(renderer.get());
  return renderer;
}

// Called from the node's destructor. The master in emitters_ stays loaded for further copies; only
// the node's duplicate is unloaded.
void MagicParticlesStore::ReleaseEmitter(MagicParticlesRenderer* renderer) {
  renderers_.erase(std::remove(renderers_.begin(), renderers_.end(), renderer), renderers_.end());
  engine_.UnloadEmitter(renderer->emitter);
}

const glow::Texture* MagicParticlesStore::GetTextureFrame(int index) {
  auto& textures = ParticleAtlasTextures();
  if (index < 0 || static_cast<std::size_t>(index) >= textures.size()) return nullptr;
  // Points into the shared vector, which RebuildAtlas may grow or shift, so the pointer is good
  // only until the next rebuild. The renderer asks again on every Render.
  return &textures[static_cast<std::size_t>(index)];
}

}  // namespace vantorq::rendering
