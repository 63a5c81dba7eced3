/*
 * Turns a folder tree into callback calls, with patterns registered first and files offered
 * afterwards. IterateFiles starts a fresh visited set and IterateFolder carries it down the
 * recursion. Each regular file goes to OfferFile, which tests it against the filters in the order
 * they were added.
 */
#include "common/filesystem/filewalker.h"

#include "common/filesystem/file.h"
#include "common/log/log.h"

#include <algorithm>
#include <vector>

namespace vantorq {

FileWalker::FileWalker(std::filesystem::path base, bool recursive)
    : base_(std::move(base)), recursive_(recursive) {}

void FileWalker::AddCallback(const std::string& pattern, Callback callback, bool relative) {
  // A malformed pattern throws std::regex_error here, before the list changes, so earlier filters
  // stay intact.
  filters_.push_back({std::regex(pattern, std::regex::ECMAScript), std::move(callback), relative});
}

void FileWalker::IterateFiles(const std::filesystem::path& path) {
  std::set<std::filesystem::path> visited;
  IterateFolder(path, visited);
}

void FileWalker::IterateFolder(const std::filesystem::path& path,
                               std::set<std::filesystem::path>& visited) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status) ||
      status.type() == std::filesystem::file_type::unknown)
    return;
  if (!std::filesystem::is_directory(status)) return;
  // A folder reached again through a link is walked once, so link loops end.
  auto canonical = std::filesystem::canonical(path, ec);
  // The set holds canonical paths because a folder and a link to it differ in spelling but resolve
  // to one key.
  if (ec || !visited.insert(canonical).second) return;

  std::vector<std::filesystem::path> entries;
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  // Entries gathered before the error are still sorted and offered below.
  if (ec) {
    VANTORQ_LOG_WARN("unable to read folder [path: '" << path.generic_string() << "', error: '"
                                                      << ec.message() << "']");
  }
  // Name order: the same files come in the same order on every machine.
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    std::error_code entryError;
    // status follows links, so a linked file counts as a file, while a dangling link ends in the
    // warning.
    auto entryStatus = std::filesystem::status(entry, entryError);
    if (std::filesystem::is_regular_file(entryStatus)) {
      OfferFile(entry);
    } else if (std::filesystem::is_directory(entryStatus)) {
      if (recursive_) IterateFolder(entry, visited);
    } else {
      VANTORQ_LOG_WARN("unknown filesystem entry [path: " << entry.string() << "]");
    }
  }
}

void FileWalker::OfferFile(const std::filesystem::path& file) {
  const std::string text = file.string();
  for (const auto& filter : filters_) {
    if (!std::regex_search(text, filter.pattern)) continue;
    // A file matching two filters is delivered twice. Callbacks must not add filters to this
    // walker, since growing the vector would invalidate the loop.
    filter.callback(filter.relative ? file::MakeRelativePath(file, base_) : file);
  }
}

}  // namespace vantorq
