#pragma once
// A texture list stand-in for CPU tests: ids map to distinct addresses that
// are never dereferenced.

#include <map>
#include <string>

#include "graphics/util/texturelookup.h"

namespace vantorq::test {

class FakeTextureLookup : public rendering::TextureLookup {
 public:
  const glow::Texture* Add(const std::string& id) {
    const auto* texture = reinterpret_cast<const glow::Texture*>(&slots_[textures_.size() % 16]);
    textures_[id] = texture;
    return texture;
  }
  const glow::Texture* GetTexture(const std::string& id) const override {
    const auto it = textures_.find(id);
    if (it == textures_.end()) rendering::ThrowInvalidResourceId(id);
    return it->second;
  }

 private:
  std::map<std::string, const glow::Texture*> textures_;
  alignas(16) char slots_[16]{};
};

}  // namespace vantorq::test
