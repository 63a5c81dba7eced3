/*
 * Answers how long the cross-fade between two animations lasts: 0 for pairs the skip list covers,
 * the default for the rest. The constructor sums up the wildcards in flags, so that GetMixDuration
 * walks the entries only when a wildcard needs it and otherwise does one hash lookup.
 */
#include "game/components/componentdata/mixskiplist.h"

#include <functional>

#include "common/log/log.h"
#include "common/platform/assert.h"
#include "util/text/stringhelper.h"

namespace vantorq {

std::size_t MixSkipList::PairHash::operator()(
    const std::pair<std::string, std::string>& pair) const {
  const std::size_t first = std::hash<std::string>()(pair.first);
  // The first hash is mixed into the second, so that "a:b" and "b:a" differ as a rule; a plain XOR
  // would make them equal.
  return first ^
         (std::hash<std::string>()(pair.second) + 0x9e3779b9u + (first << 6) + (first >> 2));
}

MixSkipList::MixSkipList(const std::vector<std::string>& entries, float defaultMix)
    : defaultMix_(defaultMix) {
  for (const std::string& entry : entries) {
    // Empty pieces are dropped, so "a::b" is "a:b".
    std::vector<std::string> names = SplitAtChar(entry, ':', false);
    if (names.size() != 2) {
      VANTORQ_LOG_WARN("invalid skiplist entry '" << entry << "'");
      continue;
    }
    const bool fromWildcard = names[0] == "*";
    const bool toWildcard = names[1] == "*";
    fromAny_ = fromAny_ || fromWildcard;
    toAny_ = toAny_ || toWildcard;
    skipAll_ = skipAll_ || (fromWildcard && toWildcard);
    entries_.emplace(std::move(names[0]), std::move(names[1]));
  }
}

float MixSkipList::GetMixDuration(const std::string& from, const std::string& to) const {
  VANTORQ_ASSERT(!to.empty(), "the animation can not be empty");
  // No earlier animation means the default, even with "*:*" in the list.
  if (from.empty()) return defaultMix_;
  if (skipAll_) return 0.0f;
  if (fromAny_) {
    for (const auto& entry : entries_) {
      // With "*:hit" and "idle:run" listed, walk to run gives 0 too.
      if (entry.second == to) return 0.0f;
    }
  }
  if (toAny_) {
    for (const auto& entry : entries_) {
      if (entry.first == from) return 0.0f;
    }
  }
  if (!(fromAny_ && toAny_) && entries_.count({from, to}) != 0) return 0.0f;
  return defaultMix_;
}

}  // namespace vantorq
