// Resource group files ship with the game and are edited by hand. Whatever a
// file holds, reading it gives groups without an empty section, and the
// section headers are found exactly where the pattern \[([^\]].*?)\] finds
// them (checked against the regular expression engine on short lines).
// Seeds: the shipped group file and small files at the edges of the format.
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>

#include "scenebuilders/biotope/helper/resourcegroupfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  vantorq::biotope::ResourceGroups groups;
  vantorq::biotope::ReadResourceGroups(in, "fuzz.txt", groups);
  for (const auto& [id, paths] : groups) {
    if (!id.empty() && paths.empty()) __builtin_trap();
  }

  static const std::regex header(R"(\[([^\]].*?)\])");
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The engine recurses per character; long lines would only test its stack.
    if (line.size() > 200) continue;
    std::smatch match;
    const bool expected = std::regex_search(line, match, header);
    std::string id;
    if (vantorq::biotope::FindResourceGroupHeader(line, id) != expected) __builtin_trap();
    if (expected && id != match[1].str()) __builtin_trap();
  }
  return 0;
}
