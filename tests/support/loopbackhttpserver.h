#pragma once
// A small HTTP/1.1 server on 127.0.0.1 at a port the OS picks. It records
// every request and answers from a script; it stops by itself after its
// lifetime so that a test can never hang on it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantorq::test {

struct HttpRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;

  // The first header of this name (case-insensitive), or empty.
  std::string Header(const std::string& name) const;
};

struct HttpReply {
  int status = 200;
  std::string body;
  // Accept the request and never answer (until the server stops).
  bool stall = false;
  std::string contentType = "application/json";
};

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::chrono::milliseconds lifetime = std::chrono::seconds(60));
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:<port>".
  std::string BaseUrl() const;

  // Answers to requests for this path, in order; the last one repeats.
  void Script(const std::string& path, std::vector<HttpReply> replies);
  // The answer for paths without a script (default: 404).
  void SetDefault(HttpReply reply);

  std::vector<HttpRequest> Requests() const;
  // Connections accepted, also those that never sent a request.
  std::size_t Connections() const;
  std::vector<HttpRequest> RequestsTo(const std::string& path) const;
  // Waits until at least count requests have arrived.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

  void Stop();

 private:
  void Serve(std::chrono::steady_clock::time_point deadline);
  bool HandleConnection(int fd, std::chrono::steady_clock::time_point deadline);
  HttpReply NextReply(const std::string& path);

  int listenFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<HttpRequest> requests_;
  std::size_t connections_ = 0;
  std::map<std::string, std::vector<HttpReply>> scripts_;
  std::map<std::string, std::size_t> served_;
  HttpReply default_{404, "", false};
};

// A loopback port that refuses every connection while this object lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  std::uint16_t Port() const { return port_; }
  std::string BaseUrl() const;

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace vantorq::test
