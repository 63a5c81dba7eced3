#pragma once
// A local pipe that streams records to one external reader. Each write is
// "<prefix> <message>#$#(#()" in one piece. Writes never block: with no reader,
// or a reader that does not keep up, the record is dropped.

#include <mutex>
#include <string>

namespace vantorq::util {

class NamedPipeServer {
 public:
  // The pipe lives in the user's private runtime folder under the given name.
  explicit NamedPipeServer(const std::string& name);
  ~NamedPipeServer();
  NamedPipeServer(const NamedPipeServer&) = delete;
  NamedPipeServer& operator=(const NamedPipeServer&) = delete;

  // Returns whether the record reached the pipe.
  bool Write(const std::string& message, const std::string& prefix);

  bool Valid() const { return created_; }
  // Whether the reader closed its end (EPIPE); the pipe then takes no more
  // records this run.
  bool ReaderGone();
  const std::string& Path() const { return path_; }
  static std::string PathForName(const std::string& name);

 private:
  std::mutex lock_;
  std::string path_;
  int ownerLockFd_ = -1;  // held while this process serves the pipe
  int fd_ = -1;           // write end, opened once a reader is there
  bool created_ = false;
  bool readerGone_ = false;
};

}  // namespace vantorq::util
