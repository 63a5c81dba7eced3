#pragma once
// Walks a folder tree and hands the files whose full path matches a pattern
// to callbacks.

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace vantorq {

class FileWalker {
 public:
  using Callback = std::function<void(const std::filesystem::path&)>;

  FileWalker(std::filesystem::path base, bool recursive);

  // The pattern (ECMAScript) is searched anywhere in the file's full path; an
  // empty pattern takes every file. With relative, the callback gets the path
  // relative to the walker's base (file::MakeRelativePath).
  void AddCallback(const std::string& pattern, Callback callback, bool relative = false);

  // A missing root is silent; entries that are neither files nor folders are
  // skipped with a warning. Entries come in name order; subfolders are walked
  // depth first when recursive, each folder once even when links lead back.
  void IterateFiles(const std::filesystem::path& path);

 private:
  struct Filter {
    std::regex pattern;
    Callback callback;
    bool relative;
  };

  void IterateFolder(const std::filesystem::path& path, std::set<std::filesystem::path>& visited);
  void OfferFile(const std::filesystem::path& file);

  std::filesystem::path base_;
  bool recursive_;
  std::vector<Filter> filters_;
};

}  // namespace vantorq
