// The parse steps that run when a load starts: a texture atlas's JSON (its
// sheet) and a skeleton atlas's page lines, read from a file as the request
// reads them. The first byte picks the parser; the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/platform/runtimeerror.h"
#include "resources/core/loadrequest.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("vantorq_resourceparser_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorq;
  if (size == 0) return 0;
  const std::filesystem::path file = Folder() / "input.atlas";
  if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);
  }
  try {
    if (data[0] & 1) {
      LoadRequest request(LoadItem<TextureAtlas>("atlas", PathList(file)), LoadCallbacks{});
      // The sheet is booked as a texture with its image, under one id.
      if (request.Maps<glow::Texture>().pending.size() != 1 ||
          request.Maps<GenericImage<unsigned char>>().pending.size() != 1) {
        __builtin_trap();
      }
    } else {
      LoadRequest request(LoadItem<SpineAnimationLoadData>(
                              "anim", PathList(std::vector<std::filesystem::path>{"s.json", file})),
                          LoadCallbacks{});
      if (request.Maps<glow::Texture>().pending.size() !=
          request.Maps<GenericImage<unsigned char>>().pending.size()) {
        __builtin_trap();
      }
    }
  } catch (const RuntimeError&) {
    // A broken atlas is refused with an exception naming the file.
  }
  return 0;
}
