#pragma once
// The candidate files of one resource, in order of preference. Never empty.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace vantorq {

class PathList {
 public:
  // Throws RuntimeError when no path is given.
  PathList(std::vector<std::filesystem::path> paths);
  PathList(std::filesystem::path path);

  const std::filesystem::path& Get(std::size_t index) const { return paths_.at(index); }
  std::size_t Size() const { return paths_.size(); }

 private:
  std::vector<std::filesystem::path> paths_;
};

}  // namespace vantorq
