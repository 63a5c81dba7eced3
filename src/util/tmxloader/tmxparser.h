#pragma once
// Reads one Tiled map file (TMX, XML) into the map records. Only orthogonal
// maps with embedded tilesets and base64 + zlib tile data are read; every
// element and attribute not used by the game is passed over. Integer
// attributes read their leading decimal number (missing or not a number: 0).
// Every failure is a RuntimeError naming the map and what it found there, but
// for a point list whose coordinates are no numbers or lie beyond 32 bits:
// that ends the parse with the standard library's std::invalid_argument or
// std::out_of_range, whose reason names the map, the object and the point. No
// partial map survives a failure.

#include <cstdint>
#include <filesystem>
#include <string>

#include "util/tmxloader/tmxtypes.h"

namespace tinyxml2 {
class XMLElement;
}

namespace vantorq {

// The largest tile layer read, in cells: its data is allocated before it is
// inflated.
inline constexpr std::int64_t kTMXMaxLayerCells = std::int64_t{1} << 22;

// A map as read from its file; keep the TMXMap part and drop the parser.
class TMXParser : public TMXMap {
 public:
  explicit TMXParser(const std::filesystem::path& file);

 private:
  void ParseMap(const tinyxml2::XMLElement& element);
  void ParseTilesets(const tinyxml2::XMLElement& element);
  void ParseLayers(const tinyxml2::XMLElement& element);
  void ParseLayer(const tinyxml2::XMLElement& element);
  void ParseImageLayer(const tinyxml2::XMLElement& element);
  void ParseObjectGroup(const tinyxml2::XMLElement& element);
  void ParseObject(const tinyxml2::XMLElement& element, TMXObjectGroup& group);

  // The map's height in pixels: y positions are measured from its bottom edge.
  std::int64_t PixelHeight() const;

  std::filesystem::path file_;
  std::int32_t layerCounter_ = 0;
};

// "tinyxml2::<name of the error>" for a tinyxml2 error code; empty text for a
// code without a name here (success among them).
std::string XMLErrorToString(int code);

}  // namespace vantorq
