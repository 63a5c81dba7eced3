#pragma once
// The parsed maps of one world layout by path. Each path is parsed once; a
// stored map never moves, so the pointers GetMap hands out stay valid until
// the store (or the map it hands its maps over to) is destroyed.

#include <map>
#include <string>

#include "util/tmxloader/tmxtypes.h"

namespace vantorq {

class TmxStore {
 public:
  // Keys are the path texts as the world description writes them; two ways of
  // writing one file are two entries.
  using Maps = std::map<std::string, TMXMap>;

  bool HasMap(const std::string& path) const;
  // Parses the file and stores it under the path; the parser's RuntimeError
  // passes through and nothing is stored. Adding a path twice is a caller's
  // error: reported, and the map parsed again in place.
  void AddMap(const std::string& path);
  // Throws RuntimeError naming the path when it was never added.
  const TMXMap* GetMap(const std::string& path) const;

  // Moving the maps out keeps every map where it is.
  Maps& GetMaps() { return maps_; }

 private:
  Maps maps_;
};

}  // namespace vantorq
