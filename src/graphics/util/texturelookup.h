#pragma once
// The narrow view of the texture list that atlases, tilesets and skeleton
// pages need: a loaded texture by its id. The texture list implements it; the
// texture stays owned by the list.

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

}  // namespace vantorq::rendering
