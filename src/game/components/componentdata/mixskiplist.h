#pragma once
// How long one object's skeletal animations cross-fade when one follows
// another: a default for every pair, none (0 s) for the pairs its skip list
// names. An entry "first:second" means animation first followed by second;
// "*" stands for any animation. Once some entry has "*" as its first name,
// every entry's second name counts alone (and likewise for "*" second).

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantorq {

class MixSkipList {
 public:
  // Bad entries (not exactly two names around ':') are logged and skipped.
  MixSkipList(const std::vector<std::string>& entries, float defaultMix);

  // Seconds; `to` must not be empty.
  float GetMixDuration(const std::string& from, const std::string& to) const;

 private:
  struct PairHash {
    std::size_t operator()(const std::pair<std::string, std::string>& pair) const;
  };

  bool fromAny_ = false;
  bool toAny_ = false;
  bool skipAll_ = false;
  float defaultMix_ = 0.0f;
  std::unordered_set<std::pair<std::string, std::string>, PairHash> entries_;
};

}  // namespace vantorq
