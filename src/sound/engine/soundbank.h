#pragma once
// The text form of a sound bank. One statement a line; '#' starts a comment:
//
//   bus NAME [parent=BUS] [volume=PARAMETER]
//   sound NAME FILE [stream]
//   event NAME
//     play [SOUND ...] [bus=BUS] [volume=V] [volume_random=R] [pitch=P]
//          [pitch_random=R] [loop] [fade=SECONDS] [state=GROUP | switch=GROUP]
//     when VALUE SOUND [SOUND ...]
//     stop EVENT
//
// A play picks one of its sounds at random; with state= or switch= its "when"
// lines choose the sounds by the group's current value, and its own sounds are
// the fallback. Volume and pitch vary by up to their random ranges either
// way. A state-driven play follows later state changes, cross-fading over
// fade seconds. An event's NAME, PARAMETER, GROUP, VALUE and EVENT are names
// (hashed to their ids) or numeric ids ("0x..." or decimal). FILE is relative to the bank's
// folder; a streamed sound is read while it plays instead of at load. Tokens
// with blanks are written in double quotes. "loop" and "stream" are words of
// the format, not sound names.
//
// Parsing checks the text alone; names of other banks (buses, events) and the
// sound files are checked by the engine that loads the bank.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sound/engine/soundbackend.h"

namespace vantorq::soundengine {

// A fault in a bank's text, with the line (counted from 1) it was found on.
class BankError : public std::runtime_error {
 public:
  BankError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

struct BankBus {
  std::string name;
  std::string parent;  // empty for a bus at the top
  bool hasVolume = false;
  UniqueId volumeParameter = 0;
  int line = 0;
};

struct BankSound {
  std::string name;
  std::string file;
  bool stream = false;
  int line = 0;
};

// Sounds chosen by one value of a state or switch group.
struct BankCase {
  UniqueId value = 0;
  std::vector<std::size_t> sounds;  // indices into BankData::sounds
  int line = 0;
};

enum class Selector { kNone, kState, kSwitch };

struct BankAction {
  enum class Kind { kPlay, kStop } kind = Kind::kPlay;
  // Play.
  std::vector<std::size_t> sounds;  // indices into BankData::sounds
  std::string bus = "master";
  float volume = 1.0f;
  float volumeRandom = 0.0f;
  float pitch = 1.0f;
  float pitchRandom = 0.0f;
  bool loop = false;
  float fadeSeconds = 1.0f;
  Selector selector = Selector::kNone;
  UniqueId group = 0;
  std::vector<BankCase> cases;
  // Stop.
  UniqueId stopEvent = 0;
  int line = 0;
};

struct BankEvent {
  std::string name;
  UniqueId id = 0;
  std::vector<BankAction> actions;
  int line = 0;
};

struct BankData {
  std::vector<BankBus> buses;
  std::vector<BankSound> sounds;
  std::vector<BankEvent> events;
};

// Banks larger than this are refused unread.
inline constexpr std::size_t kMaxBankBytes = 1u << 20;

// Throws BankError on the first fault.
BankData ParseBank(std::string_view text);

}  // namespace vantorq::soundengine
