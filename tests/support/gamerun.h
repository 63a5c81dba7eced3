// A run of the real game binary in a folder of the caller's: the shipped
// assets copied there with the "default" world's seed fixed, and the game's
// log read as it grows. Shared by the play-through test and the release
// harness that times the game's start and watches its memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vantorq::test {

class Player;

// Copies the shipped assets into dir as a player who has played before (the
// main menu's "Play" starts the "default" world) and fixes that world's seed,
// so that every run walks the same level; makes dir/run a private runtime
// folder for XDG_RUNTIME_DIR. False when the world file's seed line is not
// where it is looked for (the copy is made all the same, with seed 0).
bool PrepareGameFolder(const std::filesystem::path& dir, std::uint64_t seed);

// The game's own log in a run folder. Places are byte offsets in the log.
class GameLog {
 public:
  explicit GameLog(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // The whole log; empty while there is none.
  std::string Text() const;
  // The log from the place on.
  std::string TextAfter(std::size_t after) const;
  // Waits for the text after the place, looking every poll interval; its
  // place, or npos when the limit passed first.
  std::size_t WaitFor(const std::string& text, std::size_t after, std::chrono::milliseconds limit,
                      std::chrono::milliseconds poll = std::chrono::milliseconds(50)) const;
  // Presses the key until the game logs the text after the place, waiting
  // for it after each press: a press that came before the game listened is
  // made again. The wait must be longer than the game takes to answer a
  // press, or a press it took is doubled. Its place, or npos.
  std::size_t PressUntil(Player& player, const char* key, const std::string& text,
                         std::size_t after,
                         std::chrono::milliseconds wait = std::chrono::seconds(4)) const;
  // The log's own time (seconds since the game started logging) of the line
  // that holds the place; negative when the line has none.
  double TimeAt(std::size_t place) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace vantorq::test
