/*
 * Prepares a run folder for the game binary and follows the log the game writes there. Each query
 * finds the log and reads it from disk again, so a GameLog keeps no read position and can be asked
 * before the game has written anything. Waiting, key presses and time stamps all build on that one
 * read, and the place one call returns can be the start of the next.
 */
#include "gamerun.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "childprocess.h"
#include "logcapture.h"
#include "xsession.h"

namespace vantorq::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool PrepareGameFolder(const fs::path& dir, std::uint64_t seed) {
  // Without an overwrite option the copy throws on a file that already exists, so dir must not
  // hold an earlier copy.
  fs::copy(SourceDir() / "assets", dir / "assets", fs::copy_options::recursive);
  std::ofstream(dir / "assets/config/userconfig.json")
      << "[\n  {\"game.options.firstrun\": \"false\"}\n]\n";
  const fs::path worldFile = dir / "assets/config/world.toml";
  const std::string world = ReadWholeFile(worldFile);
  const std::string fixed = std::regex_replace(world, std::regex(R"(\[default\]\nseed = 0\n)"),
                                               "[default]\nseed = " + std::to_string(seed) + "\n");
  std::ofstream(worldFile) << fixed;
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  // A seed of 0 rewrites the line to itself, so it returns false as well.
  return fixed != world;
}

std::string GameLog::Text() const { return TextAfter(0); }

std::string GameLog::TextAfter(std::size_t after) const {
  const fs::path log = FindGameLog(dir_);
  if (log.empty()) return {};
  std::ifstream in(log, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(after));
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t GameLog::WaitFor(const std::string& text, std::size_t after,
                             std::chrono::milliseconds limit,
                             std::chrono::milliseconds poll) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    const std::size_t at = TextAfter(after).find(text);
    // The match is relative to the tail that was read: with after = 100 and a match at 20 in the
    // tail, the place is 120.
    if (at != std::string::npos) return after + at;
    // Checked after the read, so even a limit of zero looks once.
    if (std::chrono::steady_clock::now() > deadline) return std::string::npos;
    std::this_thread::sleep_for(poll);
  }
}

std::size_t GameLog::PressUntil(Player& player, const char* key, const std::string& text,
                                std::size_t after, std::chrono::milliseconds wait) const {
  // Ten presses at most, about 40 s with the default wait. Each one searches from the same place,
  // so a late answer to an earlier press still counts.
  for (int i = 0; i < 10; ++i) {
    player.Tap(key);
    const std::size_t at = WaitFor(text, after, wait);
    if (at != std::string::npos) return at;
  }
  return std::string::npos;
}

double GameLog::TimeAt(std::size_t place) const {
  const std::string text = Text();
  if (place >= text.size()) return -1.0;
  // The line starts after the last newline at or before the place; the first line has none and
  // starts at 0.
  const std::size_t start = text.rfind('\n', place);
  // A line: "<number>  <seconds>  <thread>  <file (line)>  <level> <message>".
  std::istringstream line(text.substr(start == std::string::npos ? 0 : start + 1));
  long number = 0;
  double seconds = -1.0;
  if (!(line >> number >> seconds)) return -1.0;
  return seconds;
}

}  // namespace vantorq::test
