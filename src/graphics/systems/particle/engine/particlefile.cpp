/*
 * Turns the text of a particle file into a tree of folders and emitters in one forward pass.
 * NextLine hands out the words of one line, and the body readers act on the first word: a folder
 * body calls itself for a nested folder and the emitter body for an emitter, each returning at its
 * own "end". They share one position and line number, so a caller goes on exactly where the nested
 * reader left off. A broken rule throws at once, and no partial tree is returned.
 */
#include "graphics/systems/particle/engine/particlefile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>

#include "common/platform/runtimeerror.h"

namespace vantorq::particles {
namespace {

// Keeps references to the text and the name, and the words it splits off are views into that text,
// so both strings must outlive the Reader. It reads once: position_ is not set back, so a second
// Read would start at the end.
class Reader {
 public:
  Reader(const std::string& text, const std::string& name) : text_(text), name_(name) {}

  FolderDefinition Read() {
    FolderDefinition root;
    ReadFolderBody(root, 0, /*isRoot=*/true);
    return root;
  }

 private:
  // Pieces are streamed, not added up: g++ 12 warns falsely about string sums at -O3.
  template <class... Parts>
  [[noreturn]] void Fail(const Parts&... parts) const {
    std::ostringstream reason;
    (reason << ... << parts);
    FailWith(reason.str());
  }

  [[noreturn]] void FailWith(const std::string& reason) const {
    // The line reported is the one last read, so a caller that blames an earlier line sets line_
    // back first.
    VANTORQ_THROW("unable to read particle file [path: '" << name_ << "', line: " << line_
                                                          << ", reason: '" << reason << "']");
  }

  // The next line with content, split into words; false at the end of the text.
  bool NextLine(std::vector<std::string_view>& words) {
    while (position_ < text_.size()) {
      // A last line without a newline ends at the size of the text. position_ then lands one past
      // it, which the loop test takes as the end.
      const std::size_t end = std::min(text_.find('\n', position_), text_.size());
      std::string_view line(text_.data() + position_, end - position_);
      position_ = end + 1;
      // Counted before blank and comment lines are skipped, so the numbers match those in an
      // editor.
      ++line_;
      if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
        line = line.substr(0, hash);
      }
      words.clear();
      std::size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
      }
      if (!words.empty()) return true;
    }
    return false;
  }

  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
  }

  std::string CheckName(std::string_view word) const {
    // Leaving out '/' keeps a name to one step of a folder path such as "//smoke/inner/".
    const bool valid =
        !word.empty() && word.size() <= 128 && std::all_of(word.begin(), word.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || c == '.';
        });
    if (!valid) Fail("invalid name \"", word, "\"");
    return std::string(word);
  }

  void ReadFolderBody(FolderDefinition& folder, int depth, bool isRoot) {
    // The root is depth 0, so 32 levels below it are read and the 33rd fails before its body is
    // touched.
    if (depth > kMaxFolderDepth) Fail("folders nested too deep");
    std::vector<std::string_view> words;
    while (NextLine(words)) {
      const std::string_view key = words[0];
      if (key == "end") {
        if (isRoot) Fail("\"end\" without an open folder");
        if (words.size() != 1) Fail("\"end\" takes no value");
        return;
      }
      if (key == "folder") {
        if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "animated")) {
          Fail("expected 'folder NAME' or 'folder NAME animated'");
        }
        if (folder.animated) Fail("an animated folder holds emitters only");
        FolderDefinition child;
        child.name = CheckName(words[1]);
        child.line = line_;
        child.animated = words.size() == 3;
        // Two folders of one name would share every path below them.
        if (!child.animated &&
            std::any_of(folder.folders.begin(), folder.folders.end(),
                        [&](const auto& f) { return !f.animated && f.name == child.name; })) {
          Fail("folder \"", child.name, "\" given twice");
        }
        // The child is filled as a local and moved into the parent only when complete. Its line
        // was stored beforehand, because reading the body moves line_ on.
        ReadFolderBody(child, depth + 1, false);
        if (child.animated && child.emitters.empty()) {
          Fail("animated folder \"", child.name, "\" holds no emitter");
        }
        folder.folders.push_back(std::move(child));
        continue;
      }
      if (key == "emitter") {
        if (words.size() != 2) Fail("expected 'emitter NAME'");
        EmitterDefinition emitter;
        emitter.name = CheckName(words[1]);
        emitter.line = line_;
        ReadEmitterBody(emitter);
        folder.emitters.push_back(std::move(emitter));
        continue;
      }
      Fail("expected folder, emitter or end, found \"", key, "\"");
    }
    // Reached when the text runs out, which is the proper end for the root alone.
    if (!isRoot) Fail("folder \"", folder.name, "\" is not closed with \"end\"");
  }

  float Number(std::string_view word, double low, double high) const {
    float value = 0.0f;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars takes no leading plus, so it is stepped over.
    if (first != last && *first == '+') ++first;
    const auto result = std::from_chars(first, last, value);
    // from_chars can stop early and also reads "inf" and "nan": the pointer test turns down
    // "12px", the finite test the other two. A value too large for a float, such as 1e50, comes
    // back as an error and gets the same message.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
      Fail("\"", word, "\" is not a number");
    }
    if (value < low || value > high) {
      std::ostringstream text;
      text << '"' << word << "\" is outside " << low << " .. " << high;
      Fail(text.str());
    }
    return value;
  }

  void Count(const std::vector<std::string_view>& words, std::size_t least,
             std::size_t most) const {
    const std::size_t values = words.size() - 1;
    if (values < least || values > most) {
      Fail("wrong number of values for \"", words[0], "\"");
    }
  }

  // "value" or "value@time"; times default to an even spread over 0..1.
  template <class Key, class ParseValue>
  std::vector<Key> Curve(const std::vector<std::string_view>& words, ParseValue parseValue) const {
    Count(words, 1, kMaxKeysPerCurve);
    std::vector<Key> keys;
    const std::size_t n = words.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      std::string_view word = words[i + 1];
      Key key;
      // Three keys get 0, 0.5 and 1. A single key would divide by zero, so it sits at 0.
      key.time = n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
      if (const std::size_t at = word.find('@'); at != std::string_view::npos) {
        key.time = Number(word.substr(at + 1), 0.0, 1.0);
        word = word.substr(0, at);
      }
      parseValue(word, key);
      if (!keys.empty() && key.time < keys.back().time) Fail("curve times must not decrease");
      keys.push_back(key);
    }
    return keys;
  }

  void ParseColor(std::string_view word, ColorKey& key) const {
    if (word.size() != 8) Fail("\"", word, "\" is not a colour RRGGBBAA");
    for (int channel = 0; channel < 4; ++channel) {
      unsigned value = 0;
      const char* first = word.data() + channel * 2;
      const auto result = std::from_chars(first, first + 2, value, 16);
      // The pointer test catches a pair like "8G", where from_chars stops after one valid digit
      // without an error.
      if (result.ec != std::errc() || result.ptr != first + 2) {
        Fail("\"", word, "\" is not a colour RRGGBBAA");
      }
      // FF8000FF becomes 1, about 0.502, 0 and 1.
      key.rgba[channel] = static_cast<float>(value) / 255.0f;
    }
  }

  void ReadEmitterBody(EmitterDefinition& e) {
    const int start = line_;
    std::vector<std::string_view> words;
    std::map<std::string, bool, std::less<>> seen;
    while (NextLine(words)) {
      const std::string_view key = words[0];
      if (key == "end") {
        if (words.size() != 1) Fail("\"end\" takes no value");
        if (e.image.empty()) {
          line_ = start;
          Fail("emitter \"", e.name, "\" has no image");
        }
        // Checked at the end because the keys may come in any order. Defaults take part too:
        // interval2 starts at 1000, so a duration of 500 needs an interval2 of its own.
        if (e.interval1Ms > e.durationMs || e.interval2Ms > e.durationMs) {
          line_ = start;
          Fail("emitter \"", e.name, "\" has an interval beyond its duration");
        }
        return;
      }
      if (seen.count(key) != 0) Fail("key \"", key, "\" given twice");
      seen.emplace(std::string(key), true);
      constexpr double kBig = 1e6;
      if (key == "image") {
        Count(words, 1, 1);
        e.image = std::string(words[1]);
        // Count and NextLine see to at least one character, so image[0] exists. The ".." test
        // matches anywhere in the path, so "a..b.png" is refused too.
        if (e.image.size() > 256 || e.image.find("..") != std::string::npos || e.image[0] == '/') {
          Fail("image \"", e.image, "\" must be a path below the particle file's folder");
        }
      } else if (key == "blend") {
        Count(words, 1, 1);
        if (words[1] == "normal") {
          e.blend = BlendMode::kNormal;
        } else if (words[1] == "additive") {
          e.blend = BlendMode::kAdditive;
        } else if (words[1] == "opaque") {
          e.blend = BlendMode::kOpaque;
        } else {
          Fail("blend must be normal, additive or opaque");
        }
      } else if (key == "duration") {
        Count(words, 1, 1);
        e.durationMs = Number(words[1], 1.0, kBig);
      } else if (key == "interval1") {
        Count(words, 1, 1);
        e.interval1Ms = Number(words[1], 0.0, kBig);
      } else if (key == "interval2") {
        Count(words, 1, 1);
        e.interval2Ms = Number(words[1], 0.0, kBig);
      } else if (key == "position") {
        Count(words, 2, 2);
        e.position[0] = Number(words[1], -kBig, kBig);
        e.position[1] = Number(words[2], -kBig, kBig);
      } else if (key == "direction") {
        Count(words, 1, 1);
        e.directionDeg = Number(words[1], -3600.0, 3600.0);
      } else if (key == "spread") {
        Count(words, 1, 1);
        e.spreadDeg = Number(words[1], 0.0, 360.0);
      } else if (key == "rate") {
        Count(words, 1, 1);
        e.rate = Number(words[1], 0.0, kBig);
      } else if (key == "burst") {
        Count(words, 1, 1);
        // The cast drops a fraction, so 2.7 gives 2.
        e.burst = static_cast<int>(Number(words[1], 0.0, kMaxParticlesPerEmitter));
      } else if (key == "lifetime") {
        Count(words, 1, 2);
        e.lifetimeMs[0] = Number(words[1], 1.0, kBig);
        // The minimum just read is the lower limit for the maximum, so the pair is always in
        // order; a single value serves as both.
        e.lifetimeMs[1] =
            words.size() > 2 ? Number(words[2], e.lifetimeMs[0], kBig) : e.lifetimeMs[0];
      } else if (key == "speed") {
        Count(words, 1, 2);
        e.speed[0] = Number(words[1], 0.0, kBig);
        e.speed[1] = words.size() > 2 ? Number(words[2], e.speed[0], kBig) : e.speed[0];
      } else if (key == "gravity") {
        Count(words, 2, 2);
        e.gravity[0] = Number(words[1], -kBig, kBig);
        e.gravity[1] = Number(words[2], -kBig, kBig);
      } else if (key == "size") {
        e.size = Curve<FloatKey>(words, [this](std::string_view word, FloatKey& k) {
          k.value = Number(word, 0.0, 1e5);
        });
      } else if (key == "color") {
        e.color = Curve<ColorKey>(
            words, [this](std::string_view word, ColorKey& k) { ParseColor(word, k); });
      } else if (key == "interpolation") {
        Count(words, 1, 1);
        if (words[1] != "on" && words[1] != "off") Fail("interpolation must be on or off");
        e.interpolation = words[1] == "on";
      } else if (key == "update_time") {
        Count(words, 1, 1);
        e.updateTimeMs = Number(words[1], 1.0, 1000.0);
      } else if (key == "max_particles") {
        Count(words, 1, 1);
        e.maxParticles = static_cast<int>(Number(words[1], 1.0, kMaxParticlesPerEmitter));
      } else if (key == "folder" || key == "emitter") {
        // An emitter holds no blocks, so one opening here means its "end" was left out, which
        // tells the user more than an unknown key would.
        Fail("emitter \"", e.name, "\" is not closed with \"end\"");
      } else {
        Fail("unknown key \"", key, "\"");
      }
    }
    line_ = start;
    Fail("emitter \"", e.name, "\" is not closed with \"end\"");
  }

  const std::string& text_;
  const std::string& name_;
  std::size_t position_ = 0;
  int line_ = 0;
};

}  // namespace

// The name serves error messages alone. The result holds its own copies of all strings, so it does
// not depend on the text afterwards.
FolderDefinition ParseParticleFile(const std::string& text, const std::string& name) {
  return Reader(text, name).Read();
}

}  // namespace vantorq::particles
