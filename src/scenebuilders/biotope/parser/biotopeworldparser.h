#pragma once
// The world description (world.toml): biotopes (pools of maps with a group
// and a draw mode), transitions (maps placed where the group changes, at the
// start and at the end of a world) and worlds (seed, merchant distances,
// points of interest and the biotope references that fill the way to them).
// Lengths and positions are pixels of the assembled world. The parser reads
// and validates the whole document in its constructor and keeps copies only.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vantorq {

namespace biotope::parser {

enum BiotopeFlags : std::uint32_t {
  Linear = 1,  // maps in list order
  Random = 2,  // maps at random
};

struct BiotopeDefinition {
  std::string name;
  std::string group;
  std::uint32_t flags = 0;          // exactly one BiotopeFlags bit
  std::vector<std::string> maps{};  // file order
};

struct BiotopeTransition {
  std::string from;  // empty: the start of a world
  std::string to;    // empty: the end of a world
  std::string map;   // empty: nothing is placed
};

struct BiotopeReference {
  std::string name;  // unique within its world; defaults to `biotope`
  std::string biotope;
  std::uint32_t minLength = 0;
  std::uint32_t maxLength = 0;  // both 0: every map of the pool
};

struct PoiDefinition {
  std::string biotope;
  std::int32_t position = 0;        // filler length before it; 0 or less: no filler
  std::vector<std::string> fill{};  // reference names
};

struct WorldDefinition {
  std::string name;
  std::uint64_t seed = 0;  // 0: a fresh seed at each layout
  // Read as 64-bit integers and kept in their low 32 bits (-1 is 4294967295):
  // add them in 64 bits.
  std::uint32_t merchantMinDist = 0;
  std::uint32_t merchantMaxDist = 0;
  std::vector<BiotopeReference> biotopes{};
  std::vector<PoiDefinition> pois{};
};

}  // namespace biotope::parser

class BiotopeWorldParser {
 public:
  // Reads the whole document; throws RuntimeError on the first error, or the
  // TOML library's own range error for a value beyond its key's type. A
  // stream that cannot be read is an empty document.
  explicit BiotopeWorldParser(std::istream& stream);

  // "linear" or "random" in any letter case, also inside a longer word;
  // exactly one of them.
  static biotope::parser::BiotopeFlags StringToFlags(const std::string& type);

  // The first transition from one group to the other, or null.
  const biotope::parser::BiotopeTransition* FindTransition(const std::string& from,
                                                           const std::string& to) const;
  // Every transition the layout of the world can step through, each (from, to)
  // once, in the order first needed; a missing one is a warning.
  std::vector<biotope::parser::BiotopeTransition> GetNeededWorldTransitions(
      const biotope::parser::WorldDefinition& world) const;

  const std::vector<biotope::parser::BiotopeDefinition>& GetBiotopeDefinitions() const {
    return definitions_;
  }
  const std::vector<biotope::parser::BiotopeTransition>& GetTransitions() const {
    return transitions_;
  }
  // In key order.
  const std::vector<biotope::parser::WorldDefinition>& GetWorldDefinitions() const {
    return worlds_;
  }

  // The cross references of every world; run by the constructor. Throws
  // RuntimeError at the first that fails.
  void ValidateReferences() const;

 private:
  const biotope::parser::BiotopeDefinition* FindDefinition(const std::string& name) const;

  std::vector<biotope::parser::BiotopeDefinition> definitions_;
  std::vector<biotope::parser::BiotopeTransition> transitions_;
  std::vector<biotope::parser::WorldDefinition> worlds_;
};

}  // namespace vantorq
