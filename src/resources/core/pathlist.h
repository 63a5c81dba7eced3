#pragma once
// The files of one resource. The first is the resource's main file; skeletal
// animations also use the second (their atlas). Never empty.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vantorq {

class PathList {
 public:
  // An empty list is a fault of the caller: it is reported as a failed
  // assertion and then refused with RuntimeError "pathlist empty", so that no
  // later Get(0) reads past the end.
  PathList(std::vector<std::filesystem::path> list);
  PathList(std::filesystem::path path);

  // Precondition: index < Size().
  const std::filesystem::path& Get(std::size_t index) const { return paths_.at(index); }
  std::size_t Size() const { return paths_.size(); }
  const std::vector<std::filesystem::path>& All() const { return paths_; }

  // "[a, b]": every path as narrow text, unquoted.
  std::string ToString() const;

 private:
  std::vector<std::filesystem::path> paths_;
};

}  // namespace vantorq
