/*
 * Runs the browser's message loop for tests, looks up its child processes through /proc, and reads
 * the pixels it painted. PumpFor is built on PumpUntil, and WriteBgraPpm takes its colours through
 * PixelAt. The loop runs only while one of the pump functions is called.
 */
#include "browsertestsupport.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include "gui/cef/cef.h"

namespace vantorq::test {

void BrowserEnvironment::SetUp() {
  workdir_ = std::make_unique<TempWorkdir>();
  cef::InitCef();
}

void BrowserEnvironment::TearDown() {
  // The browser shuts down before its working folder is dropped, the reverse of SetUp.
  cef::CefShutdown();
  workdir_.reset();
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so one that already holds returns true without a
  // single pass, even with a limit of zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    cef::DoMessageLoopWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void PumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  // The limit is twice the time, so normally the condition ends the wait.
  PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, time * 2);
}

std::vector<int> ChildProcesses(const std::string& name) {
  std::vector<int> result;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return result;
  while (dirent* entry = readdir(proc)) {
    // Names that are not numbers, such as "self", give 0 and are skipped.
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...
    const auto open = line.find('(');
    // The command name may itself contain brackets, so the last closing one ends it.
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string comm = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    // Linux cuts the command name to 15 characters here, so the full name only has to begin with
    // it.
    if (ppid == getpid() && name.rfind(comm, 0) == 0) result.push_back(pid);
  }
  closedir(proc);
  return result;
}

std::size_t ProcessPssKiB(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  std::size_t value = 0;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> value;
      return value;
    }
    rollup.ignore(1 << 16, '\n');
  }
  return 0;
}

Bgra PixelAt(const std::vector<std::uint32_t>& image, int width, int x, int y) {
  // Rows follow each other: with width 4, pixel (1, 2) is element 9. An index past the end throws.
  const std::uint32_t v = image.at(static_cast<std::size_t>(y) * width + x);
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

void WriteBgraPpm(const std::vector<std::uint32_t>& image, int width, int height,
                  const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  const int backdrop[3] = {56, 48, 40};  // r, g, b
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Bgra p = PixelAt(image, width, x, y);
      const int rest = 255 - p.a;
      const int rgb[3] = {p.r, p.g, p.b};
      for (int c = 0; c < 3; ++c) {
        // The colour is already multiplied by its alpha, so only the backdrop is scaled: red 100
        // at alpha 128 gives 100 + 56 * 127 / 255 = 127. The cap keeps a sum above 255 from
        // wrapping.
        out.put(static_cast<char>(std::min(255, rgb[c] + backdrop[c] * rest / 255)));
      }
    }
  }
}

void PrintTo(const Bgra& p, std::ostream* os) {
  *os << "bgra(" << int(p.b) << ", " << int(p.g) << ", " << int(p.r) << ", " << int(p.a) << ")";
}

}  // namespace vantorq::test
