/*
 * Serves HTTP over plain sockets on one background thread, one connection at a time and one
 * request per connection. Serve polls the listening socket together with a pipe; HandleConnection
 * parses a request, picks the scripted reply, records the request and then answers. Stop writes a
 * byte to the pipe that is never read out, so every later poll sees it too and the thread ends
 * wherever it waits. mutex_ guards the records, scripts and default reply shared with the test's
 * threads.
 */
#include "loopbackhttpserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace vantorq::test {

namespace {
using Clock = std::chrono::steady_clock;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Returns a socket that is bound but not yet listening; the caller must close it. Port 0 lets the
// system choose, and getsockname then tells which port it was.
int BoundLoopbackSocket(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Never negative, because poll would take a negative timeout as waiting forever.
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

const char* Reason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// send may take only part of the data, so the loop goes on from there. MSG_NOSIGNAL turns a closed
// peer into an error return instead of a SIGPIPE that would end the test program.
void SendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}
}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  std::string wanted = Lower(name);
  for (const auto& [key, value] : headers) {
    if (Lower(key) == wanted) return value;
  }
  return {};
}

LoopbackHttpServer::LoopbackHttpServer(std::chrono::milliseconds lifetime) {
  listenFd_ = BoundLoopbackSocket(port_);
  if (::listen(listenFd_, 16) != 0) throw std::runtime_error("listen failed");
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  // Started last, once the socket listens and the pipe exists, so a client may connect as soon as
  // the constructor returns. The lifetime counts from here.
  thread_ = std::thread(&LoopbackHttpServer::Serve, this, Clock::now() + lifetime);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The thread polls these descriptors, so it must be joined before they are closed.
  Stop();
  ::close(listenFd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void LoopbackHttpServer::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop. A thread that
  // ended at its deadline is still joinable and gets joined.
  if (!thread_.joinable()) return;
  char byte = 1;
  [[maybe_unused]] auto written = ::write(wakeWrite_, &byte, 1);
  thread_.join();
}

std::string LoopbackHttpServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackHttpServer::Script(const std::string& path, std::vector<HttpReply> replies) {
  std::lock_guard lock(mutex_);
  scripts_[path] = std::move(replies);
  // Scripting a path again starts over at the first reply.
  served_[path] = 0;
}

void LoopbackHttpServer::SetDefault(HttpReply reply) {
  std::lock_guard lock(mutex_);
  default_ = std::move(reply);
}

std::vector<HttpRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackHttpServer::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::vector<HttpRequest> LoopbackHttpServer::RequestsTo(const std::string& path) const {
  std::vector<HttpRequest> result;
  for (auto& request : Requests()) {
    if (request.path == path) result.push_back(request);
  }
  return result;
}

bool LoopbackHttpServer::WaitForRequests(std::size_t count,
                                         std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Counts requests since the server started, not since this call. False means the timeout passed
  // first.
  return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

HttpReply LoopbackHttpServer::NextReply(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = scripts_.find(path);
  if (it == scripts_.end() || it->second.empty()) return default_;
  std::size_t& index = served_[path];
  // With two replies the picks are 0, 1, 1 and so on: index keeps growing, but min holds it at the
  // last one.
  HttpReply reply = it->second[std::min(index, it->second.size() - 1)];
  ++index;
  return reply;
}

void LoopbackHttpServer::Serve(Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int ready = ::poll(fds, 2, MillisecondsUntil(deadline));
    // On a timeout or an interrupted poll, the loop condition checks the deadline again.
    if (ready <= 0) continue;
    // Checked before the listening socket, so a stop wins over a waiting client.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    {
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    bool keepServing = HandleConnection(client, deadline);
    ::close(client);
    if (!keepServing) return;
  }
}

// Reads one request, records it and answers. False when asked to stop.
bool LoopbackHttpServer::HandleConnection(int fd, Clock::time_point deadline) {
  std::string data;
  std::size_t headerEnd = std::string::npos;
  std::size_t bodyLength = 0;
  HttpRequest request;
  bool continued = false;

  auto readMore = [&]() -> int {  // 1 data, 0 closed or timed out, -1 stop
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    // The deadline is the server's, not one per read: a silent client holds the thread until it
    // hangs up, the server is stopped or the lifetime ends.
    int ready = ::poll(fds, 2, MillisecondsUntil(deadline));
    if (ready <= 0) return 0;
    if (fds[1].revents) return -1;
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    data.append(buffer, static_cast<std::size_t>(n));
    return 1;
  };

  while (true) {
    if (headerEnd == std::string::npos) {
      // Searches all the data so far, so a blank line split between two reads is still found. Once
      // found, the head is not parsed again.
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        std::string head = data.substr(0, headerEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        std::size_t space1 = requestLine.find(' ');
        std::size_t space2 = requestLine.find(' ', space1 + 1);
        request.method = requestLine.substr(0, space1);
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, giving 6 characters: "/a?b=1". The
        // query stays in the path, so Script and RequestsTo must be given it too.
        request.path = requestLine.substr(space1 + 1, space2 - space1 - 1);
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
          std::size_t end = head.find("\r\n", pos);
          if (end == std::string::npos) end = head.size();
          std::string line = head.substr(pos, end - pos);
          std::size_t colon = line.find(':');
          if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            // For a value of spaces only, the search gives npos and erase removes everything.
            value.erase(0, value.find_first_not_of(' '));
            request.headers.emplace_back(line.substr(0, colon), value);
          }
          pos = end + 2;
        }
        std::string length = request.Header("Content-Length");
        bodyLength = length.empty() ? 0 : std::stoul(length);
        // Such a client holds its body back until it gets this interim answer, while the loop
        // below waits for that body.
        if (Lower(request.Header("Expect")) == "100-continue" && !continued) {
          SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
          continued = true;
        }
      }
    }
    // The 4 is the blank line's "\r\n\r\n". With 60 bytes of head and a Content-Length of 10, the
    // request is complete at 74 bytes.
    if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + bodyLength) break;
    int result = readMore();
    if (result < 0) return false;
    if (result == 0) return true;  // incomplete request: not recorded
  }
  request.body = data.substr(headerEnd + 4, bodyLength);
  HttpReply reply = NextReply(request.path);
  {
    std::lock_guard lock(mutex_);
    // Recorded before the answer is sent, so a client that has its answer will find its request in
    // Requests().
    requests_.push_back(request);
  }
  arrived_.notify_all();

  if (reply.stall) {
    pollfd wake{wakeRead_, POLLIN, 0};
    ::poll(&wake, 1, MillisecondsUntil(deadline));
    // Ends Serve as well: after a stalled reply no further connection is accepted.
    return false;
  }
  std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                         "\r\nContent-Type: " + reply.contentType +
                         "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                         "\r\nConnection: close\r\n\r\n" + reply.body;
  SendAll(fd, response);
  return true;
}

// Bound but never listening, so the system refuses connections, while holding the socket keeps the
// port from being given to someone else.
RefusingPort::RefusingPort() { fd_ = BoundLoopbackSocket(port_); }
RefusingPort::~RefusingPort() { ::close(fd_); }
std::string RefusingPort::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace vantorq::test
