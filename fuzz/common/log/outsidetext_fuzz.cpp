// Outside text on its way into a log line: whatever the bytes, the line has
// no control or line-separator character left and no more than its bound.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/log/outsidetext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t bound = size > 0 ? data[0] % 64 : 0;
  const std::string line = vantorq::logging::OutsideText(text, bound);
  // The excerpt, then at most the size note.
  if (line.size() > bound + 32) std::abort();
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) std::abort();
  }
  for (const std::string_view separator : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85"}) {
    if (line.find(separator) != std::string::npos) std::abort();
  }
  return 0;
}
