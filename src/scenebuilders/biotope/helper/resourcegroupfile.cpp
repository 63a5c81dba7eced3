/*
 * Turns the text of one resource group file into entries of a map that the caller can keep across
 * files. Each trimmed line goes through the header search; a header changes the current id, any
 * other line becomes a path under it. Whether a section has paths is judged only when the next
 * header or the end of input closes it.
 */
#include "scenebuilders/biotope/helper/resourcegroupfile.h"

#include "common/log/log.h"
#include "util/text/stringhelper.h"

namespace vantorq::biotope {

bool FindResourceGroupHeader(const std::string& line, std::string& id) {
  // As the search for \[([^\]].*?)\] finds it, without a regular expression
  // engine's recursion over a long line.
  for (std::size_t open = line.find('['); open != std::string::npos;
       open = line.find('[', open + 1)) {
    // In "[][x]" the first bracket is passed over here and the second gives the id "x".
    if (open + 1 >= line.size() || line[open + 1] == ']') continue;
    for (std::size_t close = open + 2; close < line.size(); ++close) {
      const char c = line[close];
      if (c == ']') {
        id = line.substr(open + 1, close - open - 1);
        return true;
      }
      if (c == '\n' || c == '\r') break;  // "." stops at a line end
    }
  }
  return false;
}

void ReadResourceGroups(std::istream& in, const std::string& file, ResourceGroups& groups) {
  std::string current;
  auto close = [&] {
    if (current.empty()) return;
    const auto found = groups.find(current);
    if (found != groups.end() && found->second.empty()) {
      VANTORQ_LOG_WARN("empty pathlist found [file: '" << file << "', id: '" << current << "']");
      groups.erase(found);
    }
  };
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    std::string id;
    if (FindResourceGroupHeader(line, id)) {
      close();
      current = std::move(id);
      // Creates the entry before any path arrives, so close can find a section left empty.
      groups[current].clear();
    } else {
      groups[current].emplace_back(line);
    }
  }
  close();
}

}  // namespace vantorq::biotope
