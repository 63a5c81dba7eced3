#include "common/filesystem/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "common/platform/platform.h"
#include "common/platform/runtimeerror.h"

namespace vantorq::file {

namespace {
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

namespace detail {

namespace {

// The descriptor of a regular file, opened without waiting; throws like
// OpenRegularFile.
int OpenChecked(const std::filesystem::path& path, struct stat& info) {
  // No waiting on open: a named pipe in the file's place would wait for a
  // writer that never comes.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    VANTORQ_THROW("unable to open file for reading '" << path.string() << "'");
  }
  if (::fstat(fd.get(), &info) != 0) {
    VANTORQ_THROW("failed reading from '" << path.string() << "'");
  }
  if (!S_ISREG(info.st_mode))
    VANTORQ_THROW("unable to open file for reading '" << path.string() << "'");
  // A regular file reads the same with the flag still set.
  return fd.release();
}

// Reads up to `limit` bytes, all of the file for SIZE_MAX.
template <class Container>
void ReadWhole(const std::filesystem::path& path, Container& container, std::int64_t* modified,
               std::size_t limit = SIZE_MAX) {
  struct stat info {};
  Descriptor fd(OpenChecked(path, info));
  // Read to the end rather than trusting the size: files of the kernel's
  // own file systems report 0 bytes and still have content.
  container.clear();
  std::size_t used = 0;
  std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096;
  capacity = std::min(capacity, limit);
  while (used < limit) {
    container.resize(capacity);
    const ssize_t got =
        ::read(fd.get(), reinterpret_cast<char*>(container.data()) + used, capacity - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      container.clear();
      VANTORQ_THROW("failed reading from '" << path.string() << "'");
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    // The size it had when opened, read whole: no second call to find the end.
    if (info.st_size > 0 && used == static_cast<std::size_t>(info.st_size)) break;
    if (used == capacity) capacity = capacity > limit / 2 ? limit : capacity * 2;
  }
  container.resize(used);
  if (modified != nullptr) {
    *modified =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  }
}

}  // namespace

template <class Container>
void Read(const std::filesystem::path& path, std::ios::openmode, Container& container) {
  ReadWhole(path, container, nullptr);
}

template void Read<std::string>(const std::filesystem::path&, std::ios::openmode, std::string&);
template void Read<std::vector<char>>(const std::filesystem::path&, std::ios::openmode,
                                      std::vector<char>&);
template void Read<std::vector<unsigned char>>(const std::filesystem::path&, std::ios::openmode,
                                               std::vector<unsigned char>&);

void Write(const std::filesystem::path& path, const char* data, std::size_t length) {
  std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) VANTORQ_THROW("unable to open file for writing '" << path.string() << "'");
  out.write(data, static_cast<std::streamsize>(length));
  out.flush();
  if (!out) VANTORQ_THROW("failed writing to'" << path.string() << "'");
}

}  // namespace detail

std::string ReadString(const std::filesystem::path& path, std::ios::openmode mode) {
  std::string text;
  detail::Read(path, mode, text);
  return text;
}

std::string ReadPrefix(const std::filesystem::path& path, std::size_t maxBytes) {
  std::string text;
  detail::ReadWhole(path, text, nullptr, maxBytes);
  return text;
}

int OpenRegularFile(const std::filesystem::path& path, std::uint64_t* size) {
  struct stat info {};
  const int fd = detail::OpenChecked(path, info);
  // Readers that the descriptor is handed on to expect ordinary blocking reads.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
  return fd;
}

std::string ReadString(const std::filesystem::path& path, std::int64_t& modified) {
  std::string text;
  detail::ReadWhole(path, text, &modified);
  return text;
}

namespace {

// Through a link to its target: replacing the link by a plain file would
// leave the target behind, never updated again. A link to nothing yet keeps
// its place: its target is created.
std::filesystem::path ReplacedPath(const std::filesystem::path& link) {
  std::filesystem::path path = link;
  std::error_code linkError;
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, linkError); ++hops) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, linkError);
    if (linkError) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// Whether the mode forbids writing the file: a file its owner may not write,
// when the game runs as that owner, or one nobody may write. The mode, not
// the kernel's check: root passes that for every file, and a file marked
// read-only must stay as it is for root too. Group and other bits are not
// matched against the game's groups; the folder decides for the rename.
bool ReadOnlyByMode(const struct stat& info) {
  if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) == 0;
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::filesystem::path TemporaryPath(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  return temporary;
}

}  // namespace

void WriteReplacing(const std::filesystem::path& link, std::string_view data) {
  const std::filesystem::path path = ReplacedPath(link);
  const std::filesystem::path temporary = TemporaryPath(path);
  // A rename needs only the folder's permission: a read-only file would be
  // replaced without a word, where writing it in place fails.
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && ReadOnlyByMode(existing)) {
    VANTORQ_THROW("unable to open file for writing '" << link.string() << "'");
  }

  Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    VANTORQ_THROW("unable to open file for writing '" << temporary.string() << "'");
  }
  // The replacement keeps the permissions of the file it replaces.
  if (exists) ::fchmod(fd.get(), existing.st_mode & 07777);
  bool ok = platform::WriteAll(fd.get(), data) && ::fsync(fd.get()) == 0;
  ok = (::close(fd.release()) == 0) && ok;
  if (!ok) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    VANTORQ_THROW("failed writing to'" << temporary.string() << "'");
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    VANTORQ_THROW("failed writing to'" << path.string() << "'");
  }
  // Make the rename itself last across a power cut.
  std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

bool RemoveLeftoverReplacement(const std::filesystem::path& link) {
  const std::filesystem::path temporary = TemporaryPath(ReplacedPath(link));
  std::error_code error;
  // Only a file the replacement could have left: never a folder or a link a
  // user put there.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(temporary, error))) {
    return false;
  }
  return std::filesystem::remove(temporary, error);
}

std::filesystem::path MakeRelativePath(const std::filesystem::path& path,
                                       const std::filesystem::path& base) {
  if (path.native() == base.native()) return "./";
  if (path.empty() || base.empty()) {
    throw std::runtime_error("path or base was empty; couldn't generate relative path");
  }
  auto pathIt = path.begin();
  auto baseIt = base.begin();
  if (*pathIt != *baseIt) return path;
  while (pathIt != path.end() && baseIt != base.end() && *pathIt == *baseIt) {
    ++pathIt;
    ++baseIt;
  }
  std::string result;
  for (; baseIt != base.end(); ++baseIt) {
    if (*baseIt != "." && *baseIt != "/" && !baseIt->empty()) result += "../";
  }
  bool first = true;
  for (; pathIt != path.end(); ++pathIt) {
    if (*pathIt == "." || *pathIt == "/" || pathIt->empty()) continue;
    if (!first) result += "/";
    result += pathIt->string();
    first = false;
  }
  return result;
}

}  // namespace vantorq::file
