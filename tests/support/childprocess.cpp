/*
 * Runs a program with its output on two pipes and gathers text and status within a time limit. The
 * setters store what Start applies in the child between fork and execv. Start leaves the reading
 * ends in outFd_ and errFd_; Wait drains them, reaps the child and resets pid_. In all three
 * fields -1 means there is nothing left to signal or close. RunGameUntilStarted builds on this and
 * polls the game's log before it asks for the end.
 */
#include "childprocess.h"

#include "logcapture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace vantorq::test {

ChildProcess::ChildProcess(std::filesystem::path program, std::vector<std::string> args)
    : program_(std::move(program)), args_(std::move(args)) {}

ChildProcess& ChildProcess::WorkingDirectory(std::filesystem::path dir) {
  workdir_ = std::move(dir);
  return *this;
}

ChildProcess& ChildProcess::Env(const std::string& name, const std::string& value) {
  env_[name] = value;
  return *this;
}

ChildProcess& ChildProcess::DiscardOutput() {
  discardOutput_ = true;
  return *this;
}

void ChildProcess::Start() {
  // Close-on-exec keeps the original pipe ends out of the new program; dup2 clears the flag on its
  // copies, so those survive execv.
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argvText{program_.string()};
  argvText.insert(argvText.end(), args_.begin(), args_.end());

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(discardOutput_ && devnull >= 0 ? devnull : out[1], STDOUT_FILENO);
    ::dup2(discardOutput_ && devnull >= 0 ? devnull : err[1], STDERR_FILENO);
    if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    // The chdir comes before execv, so a relative program path is looked up from workdir_. Status
    // 126 means the folder could not be entered, 127 that execv failed; _exit skips the exit
    // handlers copied from the parent.
    if (!workdir_.empty() && ::chdir(workdir_.c_str()) != 0) ::_exit(126);
    // No message box waits for a click in a test unless the test asks for one.
    ::setenv("VANTORQ_NO_DIALOGS", "1", 1);
    // No telemetry server of the caller's environment hears a test's game
    // (nor does a run of the test differ with it) unless the test names one.
    ::unsetenv("VANTORQ_TELEMETRY_URL");
    ::unsetenv("VANTORQ_TELEMETRY_KEY");
    for (auto& [name, value] : env_) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  outFd_ = out[0];
  errFd_ = err[0];
}

ChildResult ChildProcess::Wait(std::chrono::milliseconds limit) {
  ChildResult result;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid_, SIGKILL);
      result.timedOut = true;
      break;
    }
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    // At most 100 ms per poll, less near the end: with 30 ms left it waits 30. poll skips a
    // negative descriptor, so a closed stream needs no special case.
    int ready = ::poll(fds, 2, static_cast<int>(std::min<long>(left.count(), 100)));
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up may come with unread bytes still in the pipe, so the stream is closed only when
      // read gives no more.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        (i == 0 ? outFd_ : errFd_) = -1;
        --open;
      }
    }
    // After CloseOutput only one stream is left to count open down, from 2 to 1; this check ends
    // the loop then.
    if (outFd_ < 0 && errFd_ < 0) break;
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
  outFd_ = errFd_ = -1;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

void ChildProcess::Terminate() {
  // Without the guard, kill with pid -1 would signal every process the caller may signal.
  if (pid_ > 0) ::kill(pid_, SIGTERM);
}

bool ChildProcess::Ended() const {
  siginfo_t info{};
  // WNOWAIT leaves the status for Wait to collect. For a running child WNOHANG gives success with
  // si_pid 0; a failing call, as when there is no child, counts as ended.
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
         info.si_pid != 0;
}

std::size_t ResidentKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

std::filesystem::path FindGameLog(const std::filesystem::path& dir) {
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(dir / "logs", ec)) {
    if (entry.path().extension() == ".log" && entry.path().filename() != "last_cef_run.log") {
      return entry.path();
    }
  }
  return {};
}

bool WaitForGameLog(ChildProcess& game, const std::filesystem::path& dir,
                    std::chrono::milliseconds limit, const std::vector<std::string>& texts) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto found = [&] {
    const std::filesystem::path log = FindGameLog(dir);
    if (log.empty()) return false;
    if (texts.empty()) return true;
    const std::string text = ReadWholeFile(log);
    return std::all_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return text.find(t) != std::string::npos; });
  };
  while (!found() && std::chrono::steady_clock::now() < deadline && !game.Ended()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Looks once more, since the game may have written the last text between the failed check and
  // its end.
  return found();
}

ChildResult RunGameUntilStarted(ChildProcess& game, const std::filesystem::path& dir,
                                std::chrono::milliseconds limit,
                                const std::string& untilLogContains) {
  game.Start();
  // The outcome is not checked: even without the log the game is asked to end, and Wait then gets
  // a fresh limit, so the two waits together can last twice the limit.
  if (untilLogContains.empty()) {
    WaitForGameLog(game, dir, limit);
  } else {
    WaitForGameLog(game, dir, limit, {untilLogContains});
  }
  game.Terminate();
  return game.Wait(limit);
}

void ChildProcess::CloseOutput() {
  if (outFd_ >= 0) ::close(outFd_);
  outFd_ = -1;
}

ChildResult ChildProcess::Run(std::chrono::milliseconds limit) {
  Start();
  return Wait(limit);
}

ChildProcess::~ChildProcess() {
  // SIGKILL cannot be handled or ignored, so waitpid does not depend on the child's cooperation.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
}

}  // namespace vantorq::test
