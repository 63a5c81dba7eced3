// Map files are made with an editor and shipped as data: any bytes at all.
// Seeds: the shipped maps.
#include <cstdint>
#include <string_view>

#include "tmxfuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantorq::fuzz::ParseAsMapFile(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
