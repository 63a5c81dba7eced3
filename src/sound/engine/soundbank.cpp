/*
 * Turns the text of a bank into BankData in two passes. The first cuts the text into lines, splits
 * each into tokens and passes them to the handler for the line's first word. Handlers check their
 * statement and append to the data; play, when and stop attach to the event opened last, so the
 * order of lines matters. Sound names are only queued, which lets a play name a sound defined
 * further down, and the second pass replaces them with indices. The first fault throws BankError,
 * so no half-read bank is returned.
 */
#include "sound/engine/soundbank.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "sound/engine/soundengine.h"

namespace vantorq::soundengine {

namespace {

struct Token {
  std::string text;  // without quotes; for an option, the whole key=value
  std::string key;   // set for key=value options
  std::string value;
  bool isOption = false;
};

// Splits a line into blank-separated tokens; "..." keeps blanks, '#' outside
// quotes ends the line.
std::vector<Token> Tokenize(std::string_view line, int lineNumber) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // Counting '\r' as a blank lets files with Windows line ends parse like others.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    Token token;
    bool quoted = false;
    bool sawEquals = false;
    while (i < line.size()) {
      c = line[i];
      auto byte = static_cast<unsigned char>(c);
      // A '#' also ends a token it touches: "a#b" gives the token "a", and the outer loop then
      // stops at the '#'.
      if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '#')) break;
      // Runs after the blank check, so it sees a '\r' only inside quotes, where it is a fault; a
      // tab is allowed there. The unsigned byte matters: where char is signed, UTF-8 bytes would
      // be negative and be taken for control characters.
      if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
        throw BankError(lineNumber, "control character in the text");
      }
      ++i;
      // Quotes switch the mode and are dropped, even in the middle of a token: bus="my bus" gives
      // the key "bus" and the value "my bus". A lone "" still makes a token, with empty text.
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      // Only the first '=' outside quotes splits the token: a=b=c has key "a" and value "b=c",
      // while "a=b" in quotes stays a plain word. The continue keeps this '=' out of the value.
      if (c == '=' && !quoted && !sawEquals) {
        sawEquals = true;
        token.key = token.text;
        token.text.push_back(c);
        continue;
      }
      token.text.push_back(c);
      if (sawEquals) token.value.push_back(c);
    }
    if (quoted) throw BankError(lineNumber, "a quote is not closed");
    token.isOption = sawEquals;
    if (token.isOption && token.key.empty()) {
      throw BankError(lineNumber, "'" + token.text + "' has no name before '='");
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// A number counts only if it uses up the whole text and fits 32 bits; everything else is hashed as
// a name. "0x1F" gives 31 and "42" gives 42, but "42nd", a bare "0x" and 4294967296 are hashed.
// Quotes are gone by now, so they cannot turn digits into a name.
UniqueId ParseId(const std::string& text) {
  UniqueId id = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    auto [ptr, ec] = std::from_chars(first + 2, last, id, 16);
    if (ec == std::errc() && ptr == last) return id;
  } else {
    auto [ptr, ec] = std::from_chars(first, last, id, 10);
    if (ec == std::errc() && ptr == last) return id;
  }
  return GetIDFromString(text);
}

float ParseNumber(const Token& option, float lowest, float highest, int line) {
  float value = 0.0f;
  const char* first = option.value.data();
  const char* last = first + option.value.size();
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars ignores the locale and takes no leading '+' or blank. It does accept "inf" and
  // "nan", hence the finite check: a NaN would slip through the range test below, as both its
  // comparisons would be false.
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) {
    throw BankError(line, "'" + option.key + "' needs a number, not '" + option.value + "'");
  }
  if (value < lowest || value > highest) {
    throw BankError(line, "'" + option.key + "' must lie between " + std::to_string(lowest) +
                              " and " + std::to_string(highest));
  }
  return value;
}

class Parser {
 public:
  // Good for one text per Parser, since the data is moved out at the end and the other members are
  // not reset.
  BankData Parse(std::string_view text) {
    if (text.size() > kMaxBankBytes) throw BankError(1, "the bank is larger than 1 MiB");
    int lineNumber = 0;
    std::size_t start = 0;
    // With <= the empty piece after a final newline, or an empty text, still gets a turn as a
    // blank line. substr accepts a start equal to the size, and the next start lies past it, which
    // ends the loop.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++lineNumber;
      Statement(Tokenize(text.substr(start, end - start), lineNumber), lineNumber);
      start = end + 1;
    }
    ResolveSounds();
    return std::move(data_);
  }

 private:
  // Sound names as written, resolved once the whole bank is read.
  struct PendingSound {
    // Indices rather than pointers, because the vectors of events, actions and cases may move
    // their elements as they grow.
    std::size_t event;
    std::size_t action;
    // Empty when the sound belongs to the play itself and not to one of its "when" lines.
    std::optional<std::size_t> kase;
    std::string name;
    int line;
  };

  void Statement(const std::vector<Token>& tokens, int line) {
    // Blank lines and pure comments end here, so the handlers can rely on tokens[0].
    if (tokens.empty()) return;
    const Token& word = tokens[0];
    if (word.isOption) throw BankError(line, "a statement starts with a keyword");
    if (word.text == "bus") {
      Bus(tokens, line);
    } else if (word.text == "sound") {
      Sound(tokens, line);
    } else if (word.text == "event") {
      Event(tokens, line);
    } else if (word.text == "play") {
      Play(tokens, line);
    } else if (word.text == "when") {
      When(tokens, line);
    } else if (word.text == "stop") {
      Stop(tokens, line);
    } else {
      throw BankError(line, "unknown statement '" + word.text + "'");
    }
  }

  // Refuses an option or an empty "" where a name is due, so a name containing '=' has to be
  // quoted. The returned reference points into tokens and lives no longer than they do.
  static const std::string& Name(const std::vector<Token>& tokens, std::size_t index,
                                 const char* what, int line) {
    if (index >= tokens.size() || tokens[index].isOption || tokens[index].text.empty()) {
      throw BankError(line, std::string("'") + tokens[0].text + "' needs " + what);
    }
    return tokens[index].text;
  }

  static void UniqueOptions(const std::vector<Token>& tokens, int line) {
    std::map<std::string, int> seen;
    for (const auto& token : tokens) {
      const std::string& key = token.isOption ? token.key : token.text;
      // The counter is 0 at a key's first use and 1 at its second, which throws. Plain words other
      // than "loop" and "stream" are not counted, so a play may list the same sound twice.
      if ((token.isOption || key == "loop" || key == "stream") && seen[key]++ > 0) {
        throw BankError(line, "'" + key + "' is given twice");
      }
    }
  }

  void Bus(const std::vector<Token>& tokens, int line) {
    BankBus bus;
    bus.name = Name(tokens, 1, "a name", line);
    bus.line = line;
    UniqueOptions(tokens, line);
    for (std::size_t i = 2; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.isOption && t.key == "parent" && !t.value.empty()) {
        bus.parent = t.value;
      } else if (t.isOption && t.key == "volume" && !t.value.empty()) {
        bus.hasVolume = true;
        bus.volumeParameter = ParseId(t.value);
      } else {
        throw BankError(line, "unexpected '" + t.text + "' in a bus");
      }
    }
    // Only a bus naming itself is caught. Whether the parent exists is left open, since it may be
    // defined later or in another bank.
    if (bus.parent == bus.name) throw BankError(line, "bus '" + bus.name + "' is its own parent");
    for (const auto& other : data_.buses) {
      if (other.name == bus.name) throw BankError(line, "bus '" + bus.name + "' is defined twice");
    }
    data_.buses.push_back(std::move(bus));
  }

  void Sound(const std::vector<Token>& tokens, int line) {
    BankSound sound;
    sound.name = Name(tokens, 1, "a name", line);
    sound.file = Name(tokens, 2, "a file", line);
    sound.line = line;
    UniqueOptions(tokens, line);
    for (std::size_t i = 3; i < tokens.size(); ++i) {
      if (!tokens[i].isOption && tokens[i].text == "stream") {
        sound.stream = true;
      } else {
        throw BankError(line, "unexpected '" + tokens[i].text + "' in a sound");
      }
    }
    if (soundIndex_.count(sound.name) != 0) {
      throw BankError(line, "sound '" + sound.name + "' is defined twice");
    }
    // Has to come before the push: the size is then the index the sound is about to get, 0 for the
    // first, and the name has not been moved away yet.
    soundIndex_[sound.name] = data_.sounds.size();
    data_.sounds.push_back(std::move(sound));
  }

  void Event(const std::vector<Token>& tokens, int line) {
    BankEvent event;
    event.name = Name(tokens, 1, "a name", line);
    // A numeric name gives the id itself: the game posts some events by id.
    event.id = ParseId(event.name);
    event.line = line;
    if (tokens.size() > 2) throw BankError(line, "unexpected '" + tokens[2].text + "' in an event");
    for (const auto& other : data_.events) {
      // Compares ids, not names, so events written "0x10" and "16" clash, as would two names with
      // the same hash.
      if (other.id == event.id) {
        throw BankError(line, "event '" + event.name + "' has the id of event '" + other.name +
                                  "' (line " + std::to_string(other.line) + ")");
      }
    }
    data_.events.push_back(std::move(event));
  }

  // The reference holds until another event is appended, which may move the vector's elements.
  BankEvent& CurrentEvent(const std::string& statement, int line) {
    if (data_.events.empty()) throw BankError(line, "'" + statement + "' outside an event");
    return data_.events.back();
  }

  void Play(const std::vector<Token>& tokens, int line) {
    BankEvent& event = CurrentEvent("play", line);
    BankAction action;
    action.line = line;
    UniqueOptions(tokens, line);
    bool hasSelector = false;
    std::vector<std::string> sounds;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (!t.isOption) {
        if (t.text == "loop") {
          action.loop = true;
        } else if (!t.text.empty()) {
          sounds.push_back(t.text);
        }
        continue;
      }
      if (t.key == "bus" && !t.value.empty()) {
        action.bus = t.value;
      } else if (t.key == "volume") {
        action.volume = ParseNumber(t, 0.0f, 1.0f, line);
      } else if (t.key == "volume_random") {
        action.volumeRandom = ParseNumber(t, 0.0f, 1.0f, line);
      } else if (t.key == "pitch") {
        action.pitch = ParseNumber(t, 0.25f, 4.0f, line);
      } else if (t.key == "pitch_random") {
        action.pitchRandom = ParseNumber(t, 0.0f, 1.0f, line);
      } else if (t.key == "fade") {
        action.fadeSeconds = ParseNumber(t, 0.0f, 60.0f, line);
      } else if ((t.key == "state" || t.key == "switch") && !t.value.empty()) {
        // Repeated options were refused above, so this catches state= and switch= on the same
        // play.
        if (hasSelector) throw BankError(line, "a play takes either state= or switch=, not both");
        hasSelector = true;
        action.selector = t.key == "state" ? Selector::kState : Selector::kSwitch;
        action.group = ParseId(t.value);
      } else {
        throw BankError(line, "unexpected '" + t.text + "' in a play");
      }
    }
    // The lowest pitch the random range can reach: pitch 0.5 with range 0.5 gives 0.25 and passes,
    // with range 0.6 it gives 0.2 and is refused.
    if (action.pitch * (1.0f - action.pitchRandom) < 0.25f) {
      throw BankError(line, "pitch minus its random range falls below 0.25");
    }
    std::size_t eventIndex = data_.events.size() - 1;
    // Taken before the action is appended, so it is the index the action will have.
    std::size_t actionIndex = event.actions.size();
    for (auto& name : sounds) {
      pending_.push_back({eventIndex, actionIndex, std::nullopt, std::move(name), line});
    }
    // Still right after the loop above: moving the strings out leaves the vector's size unchanged.
    bool empty = sounds.empty();
    event.actions.push_back(std::move(action));
    // A play without sounds is only meaningful when its "when" lines follow.
    if (empty && !hasSelector) throw BankError(line, "a play needs a sound");
  }

  void When(const std::vector<Token>& tokens, int line) {
    BankEvent& event = CurrentEvent("when", line);
    // Looks only at the event's last action, so a stop between a play and its "when" lines makes
    // them a fault.
    if (event.actions.empty() || event.actions.back().kind != BankAction::Kind::kPlay ||
        event.actions.back().selector == Selector::kNone) {
      throw BankError(line, "'when' follows a play with state= or switch=");
    }
    BankAction& action = event.actions.back();
    BankCase kase;
    kase.value = ParseId(Name(tokens, 1, "a value", line));
    kase.line = line;
    for (const auto& other : action.cases) {
      if (other.value == kase.value) {
        throw BankError(line, "value '" + tokens[1].text + "' already has its sounds (line " +
                                  std::to_string(other.line) + ")");
      }
    }
    if (tokens.size() < 3) throw BankError(line, "'when' needs a sound");
    for (std::size_t i = 2; i < tokens.size(); ++i) {
      if (tokens[i].isOption || tokens[i].text.empty()) {
        throw BankError(line, "unexpected '" + tokens[i].text + "' in a when");
      }
      // The case is appended only after this loop, so the current number of cases is the index it
      // will get.
      pending_.push_back({data_.events.size() - 1, event.actions.size() - 1, action.cases.size(),
                          tokens[i].text, line});
    }
    action.cases.push_back(std::move(kase));
  }

  void Stop(const std::vector<Token>& tokens, int line) {
    BankEvent& event = CurrentEvent("stop", line);
    BankAction action;
    action.kind = BankAction::Kind::kStop;
    // Only the id is kept; the event need not be defined in this bank.
    action.stopEvent = ParseId(Name(tokens, 1, "an event", line));
    action.line = line;
    if (tokens.size() > 2) throw BankError(line, "unexpected '" + tokens[2].text + "' in a stop");
    event.actions.push_back(std::move(action));
  }

  void ResolveSounds() {
    // Names were queued in reading order, so each list ends up in the order the sounds were
    // written.
    for (const auto& p : pending_) {
      auto found = soundIndex_.find(p.name);
      if (found == soundIndex_.end()) {
        throw BankError(p.line, "sound '" + p.name + "' is not defined in this bank");
      }
      BankAction& action = data_.events[p.event].actions[p.action];
      auto& list = p.kase ? action.cases[*p.kase].sounds : action.sounds;
      list.push_back(found->second);
    }
    // Catches a play with state= or switch= that got neither sounds nor "when" lines. Play could
    // not tell, as those lines come after it, and the play's own list stays empty until the loop
    // above has filled it.
    for (const auto& event : data_.events) {
      for (const auto& action : event.actions) {
        if (action.kind == BankAction::Kind::kPlay && action.sounds.empty() &&
            action.cases.empty()) {
          throw BankError(action.line, "a play needs a sound or 'when' lines");
        }
      }
    }
  }

  BankData data_;
  std::map<std::string, std::size_t> soundIndex_;
  std::vector<PendingSound> pending_;
};

}  // namespace

// A fresh Parser for each call, so nothing carries over from one bank to the next.
BankData ParseBank(std::string_view text) { return Parser().Parse(text); }

}  // namespace vantorq::soundengine
