#pragma once
// Starts a real program as a child process and collects its output.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vantorq::test {

struct ChildResult {
  int exitCode = -1;      // 0..255 when the child exited
  int signal = 0;         // the terminating signal, 0 when it exited
  bool timedOut = false;  // killed after the time limit
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  ChildProcess(std::filesystem::path program, std::vector<std::string> args);

  ChildProcess& WorkingDirectory(std::filesystem::path dir);
  // The child gets the caller's environment with VANTORQ_NO_DIALOGS=1 and
  // without the telemetry server's settings (VANTORQ_TELEMETRY_URL and _KEY),
  // then every variable set here.
  ChildProcess& Env(const std::string& name, const std::string& value);
  // The child's standard output and error go to /dev/null: a run of minutes
  // would fill the pipes, which nobody reads before Wait, and then stop at
  // its next write.
  ChildProcess& DiscardOutput();

  // Starts the child; Wait collects its output and status.
  void Start();
  ChildResult Wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Start and Wait.
  ChildResult Run(std::chrono::milliseconds limit = std::chrono::seconds(60));
  bool Running() const { return pid_ > 0; }
  // Whether the started child has ended; it stays to be collected by Wait.
  bool Ended() const;
  // Asks the child to end (SIGTERM).
  void Terminate();
  // Closes the reading end of the child's standard output, as a reader that
  // quit does; what the child wrote there before is dropped.
  void CloseOutput();
  int Pid() const { return pid_; }

  ~ChildProcess();

 private:
  std::filesystem::path program_;
  std::vector<std::string> args_;
  std::filesystem::path workdir_;
  std::map<std::string, std::string> env_;
  bool discardOutput_ = false;
  int pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
};

// The resident memory of a process in KiB; 0 when it cannot be read.
std::size_t ResidentKiB(int pid);

// The game's own log under <dir>/logs (not the browser's last_cef_run.log);
// empty when there is none yet.
std::filesystem::path FindGameLog(const std::filesystem::path& dir);

// Waits while the game runs until its log file in dir/logs is there and holds
// every text; true when it does, also when the game ended or the limit passed.
bool WaitForGameLog(ChildProcess& game, const std::filesystem::path& dir,
                    std::chrono::milliseconds limit, const std::vector<std::string>& texts = {});

// Runs the game in dir until it has started, then asks it to end and collects
// its result. "Started" is the game's log file in dir/logs (the game installs
// its handler for the end request before it logs anything), and, when a text
// is given, that text in the log file.
ChildResult RunGameUntilStarted(ChildProcess& game, const std::filesystem::path& dir,
                                std::chrono::milliseconds limit = std::chrono::seconds(120),
                                const std::string& untilLogContains = "");

}  // namespace vantorq::test
