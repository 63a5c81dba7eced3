#include "common/filesystem/filewalker.h"

#include "common/filesystem/file.h"
#include "common/log/log.h"

namespace vantorq {

FileWalker::FileWalker(std::filesystem::path base, bool recursive)
    : base_(std::move(base)), recursive_(recursive) {}

void FileWalker::AddCallback(const std::string& pattern, Callback callback, bool relative) {
  filters_.push_back({std::regex(pattern, std::regex::ECMAScript), std::move(callback), relative});
}

void FileWalker::IterateFiles(const std::filesystem::path& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status) ||
      status.type() == std::filesystem::file_type::unknown)
    return;
  if (!std::filesystem::is_directory(status)) return;

  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& entry = it->path();
    std::error_code entryError;
    auto entryStatus = std::filesystem::status(entry, entryError);
    if (std::filesystem::is_regular_file(entryStatus)) {
      OfferFile(entry);
    } else if (std::filesystem::is_directory(entryStatus)) {
      if (recursive_) IterateFiles(entry);
    } else {
      VANTORQ_LOG_WARN("unknown filesystem entry [path: " << entry.string() << "]");
    }
  }
}

void FileWalker::OfferFile(const std::filesystem::path& file) {
  const std::string text = file.string();
  for (const auto& filter : filters_) {
    if (!std::regex_search(text, filter.pattern)) continue;
    filter.callback(filter.relative ? file::MakeRelativePath(file, base_) : file);
  }
}

}  // namespace vantorq
