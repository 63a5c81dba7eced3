#pragma once
// The narrow view of the texture list that atlases, tilesets and skeleton
// pages need: a loaded texture by its id. The texture list implements it; the
// texture stays owned by the list.

#include <filesystem>
#include <string>

namespace vantorq::glow {
class Texture;
}

namespace vantorq::rendering {

class TextureLookup {
 public:
  virtual ~TextureLookup() = default;
  // Throws RuntimeError "requesting invalid ressource [id: '<id>']" (see
  // ThrowInvalidResourceId) when the list holds no texture under the id.
  virtual const glow::Texture* GetTexture(const std::string& id) const = 0;
};

[[noreturn]] void ThrowInvalidResourceId(const std::string& id);

// The id of a file named relative to a folder, as atlases, their parsers and
// the skeleton page hook all form it: the folder recomposed from its
// elements, one separator, then the name; narrow text. An empty folder gives
// the name alone.
std::string JoinResourcePath(const std::filesystem::path& folder, const std::string& name);
// The same for a path the skeleton runtime formed as folder + "/" + page.
std::string NormalizeResourcePath(const std::string& path);

}  // namespace vantorq::rendering
