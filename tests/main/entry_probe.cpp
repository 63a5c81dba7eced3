#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/log/log.h"
#include "main/entry.h"

namespace {
// Announces that it runs, then waits until the test lets it end.
int WaitingMain(int, char*[]) {
  VANTORQ_LOG_DEBUG("[probe] running");
  std::ofstream("started") << "1";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists("release") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}
}  // namespace

int main(int argc, char* argv[]) { return vantorq::RunEntry(argc, argv, &WaitingMain); }
