#include "common/ipcpipe/namedpipeserver.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "common/log/log.h"
#include "common/platform/platform.h"

namespace vantorq::util {

namespace {
constexpr int kPipeBufferSize = 16384;
constexpr const char* kTerminator = "#$#(#()";
constexpr const char* kCutMarker = " [...record cut]";
}  // namespace

std::string NamedPipeServer::PathForName(const std::string& name) {
  return (std::filesystem::path(platform::GetUserRuntimeDirectory()) / name).string();
}

NamedPipeServer::NamedPipeServer(const std::string& name) : path_(PathForName(name)) {
  // A reader that goes away must not kill the process (the game ignores the
  // signal from its start; other users of the pipe may not).
  std::signal(SIGPIPE, SIG_IGN);

  // Only one server per name: a second one reports the name as taken, as the
  // first-instance-only pipe does. A lock (not the FIFO's existence) decides,
  // so a FIFO left behind by a killed run is replaced.
  std::string lockPath = path_ + ".lock";
  ownerLockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (ownerLockFd_ < 0 || ::flock(ownerLockFd_, LOCK_EX | LOCK_NB) != 0) {
    int error = ownerLockFd_ < 0 ? errno : EEXIST;
    if (ownerLockFd_ >= 0) ::close(ownerLockFd_);
    ownerLockFd_ = -1;
    VANTORQ_LOG_WARN("unable to create named pipe [error: " << error << "]");
    return;
  }
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) ::unlink(path_.c_str());
  if (::mkfifo(path_.c_str(), 0600) != 0) {
    VANTORQ_LOG_WARN("unable to create named pipe [error: " << errno << "]");
    return;
  }
  created_ = true;
}

NamedPipeServer::~NamedPipeServer() {
  if (fd_ >= 0) ::close(fd_);
  if (created_) ::unlink(path_.c_str());
  if (ownerLockFd_ >= 0) ::close(ownerLockFd_);
}

bool NamedPipeServer::ReaderGone() {
  std::lock_guard guard(lock_);
  return readerGone_;
}

bool NamedPipeServer::Write(const std::string& message, const std::string& prefix) {
  std::lock_guard guard(lock_);
  if (!created_ || readerGone_) return false;
  if (fd_ < 0) {
    // ENXIO: no reader has opened the pipe yet; the record is lost.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    ::fcntl(fd_, F_SETPIPE_SZ, kPipeBufferSize);
  }
  std::string record = prefix + " " + message;
  // Only a write of at most PIPE_BUF bytes is atomic: a longer record could
  // arrive torn and mis-frame the next. It is cut, visibly, to fit.
  const std::size_t limit = PIPE_BUF - std::strlen(kTerminator);
  if (record.size() > limit) {
    std::size_t keep = limit - std::strlen(kCutMarker);
    // Never inside a UTF-8 sequence.
    while (keep > 0 && (static_cast<unsigned char>(record[keep]) & 0xC0) == 0x80) --keep;
    record.resize(keep);
    record += kCutMarker;
  }
  record += kTerminator;

  // All or nothing: a record that does not fit now is dropped whole, so the
  // reader never sees a torn record.
  int capacity = ::fcntl(fd_, F_GETPIPE_SZ);
  if (capacity > 0 && static_cast<std::size_t>(capacity) < record.size()) {
    capacity = ::fcntl(fd_, F_SETPIPE_SZ, static_cast<int>(record.size()));
  }
  int queued = 0;
  if (::ioctl(fd_, FIONREAD, &queued) != 0) queued = 0;
  if (capacity <= 0 || static_cast<std::size_t>(capacity - queued) < record.size()) return false;

  ssize_t written = ::write(fd_, record.data(), record.size());
  if (written < 0 && errno == EPIPE) {
    // The reader has closed its end; the pipe serves one reader per run.
    readerGone_ = true;
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return written == static_cast<ssize_t>(record.size());
}

}  // namespace vantorq::util
