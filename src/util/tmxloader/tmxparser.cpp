/*
 * Reads a TMX map into the parser's public members, all from the constructor: first the map's size
 * and properties, then the tilesets, then the layers in file order. Layers and objects have their
 * y turned from the file's downward axis to an upward one, for which PixelHeight needs the size
 * that ParseMap stores. Structural errors throw and so leave no parser object behind, while
 * oddities such as tiles that are not square are only logged. The XML document lives just as long
 * as the constructor, so what is kept is copied out of it.
 */
#include "util/tmxloader/tmxparser.h"

#include <tinyxml2.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "util/base64/base64.h"
#include "util/text/stringhelper.h"

namespace vantorq {

using tinyxml2::XMLElement;

namespace {

// Held in 64 bits, as the positions tested against them are computed in 64 bits.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A missing attribute and an empty one cannot be told apart in the result.
std::string Text(const XMLElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? value : "";
}

// The leading decimal integer of the attribute after white space, as "%d"
// reads it ("12.75" is 12, "1e3" is 1); missing or no number gives 0, a
// number beyond 32 bits its nearest 32-bit value.
std::int32_t Int(const XMLElement& element, const char* name) {
  const char* text = element.Attribute(name);
  if (!text) return 0;
  // strtoll itself stops at the 64-bit limits on overflow, so the clamp still yields the nearest
  // 32-bit value for longer numbers.
  const long long parsed = std::strtoll(text, nullptr, 10);
  return static_cast<std::int32_t>(std::clamp<long long>(parsed, kInt32Min, kInt32Max));
}

// What the leading decimal integer of a point coordinate holds, read as
// std::stoi reads it (white space and a sign before it, anything after it
// ignored).
enum class LeadingIntStatus { kNumber, kNoNumber, kBeyond32Bits };
// value is written only together with kNumber. "12.7" gives 12, "abc" gives kNoNumber and
// "3000000000" gives kBeyond32Bits.
LeadingIntStatus LeadingInt(const std::string& text, std::int32_t& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an older ERANGE would be mistaken for
  // one of its own.
  errno = 0;
  const long long parsed = std::strtoll(begin, &end, 10);
  if (end == begin) return LeadingIntStatus::kNoNumber;
  if (errno == ERANGE || parsed < kInt32Min || parsed > kInt32Max) {
    return LeadingIntStatus::kBeyond32Bits;
  }
  value = static_cast<std::int32_t>(parsed);
  return LeadingIntStatus::kNumber;
}

bool Visible(const XMLElement& element) {
  bool visible = true;
  // The query leaves the variable alone when the attribute is missing or unreadable, so such an
  // element counts as visible.
  element.QueryBoolAttribute("visible", &visible);
  return visible;
}

bool Named(const XMLElement& element, const char* name) {
  return std::strcmp(element.Name(), name) == 0;
}

// Every child of a <properties> element is one property; a later name wins.
void ReadPropertyElements(const XMLElement& properties, TMXProperties& into) {
  for (const XMLElement* property = properties.FirstChildElement(); property;
       property = property->NextSiblingElement()) {
    const char* name = property->Attribute("name");
    if (!name) continue;  // nothing could ask for it
    const char* value = property->Attribute("value");
    // Tiled writes a value that contains line breaks as the element's text instead of an
    // attribute.
    if (!value) value = property->GetText();
    into[name] = value ? value : "";
  }
}

// Reads the first <properties> child; an owner without one gets an empty set.
TMXProperties ReadProperties(const XMLElement& owner) {
  TMXProperties properties;
  if (const XMLElement* element = owner.FirstChildElement("properties")) {
    ReadPropertyElements(*element, properties);
  }
  return properties;
}

// The shoelace sum with y upwards: negative runs counter-clockwise. Terms in
// double, so that no coordinate a map can hold overflows.
bool IsCounterClockwise(const std::vector<glm::ivec2>& points) {
  // For (0,0), (1,0), (1,1) the terms are 0, 0 and -1: negative, so counter-clockwise. Fewer than
  // three points sum to 0 and count as not counter-clockwise.
  double sum = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const glm::ivec2& a = points[i];
    // The modulo joins the last point to the first, closing the outline.
    const glm::ivec2& b = points[(i + 1) % points.size()];
    sum += (static_cast<double>(b.x) - a.x) * (static_cast<double>(b.y) + a.y);
  }
  return sum < 0.0;
}

}  // namespace

// Gives the constant's name for the log reader. A code without a case gives an empty text, which
// is why the constructor prints ErrorStr() beside it.
std::string XMLErrorToString(int code) {
  switch (code) {
    case tinyxml2::XML_NO_ATTRIBUTE:
      return "tinyxml2::XML_NO_ATTRIBUTE";
    case tinyxml2::XML_WRONG_ATTRIBUTE_TYPE:
      return "tinyxml2::XML_WRONG_ATTRIBUTE_TYPE";
    case tinyxml2::XML_ERROR_FILE_NOT_FOUND:
      return "tinyxml2::XML_ERROR_FILE_NOT_FOUND";
    case tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED:
      return "tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED";
    case tinyxml2::XML_ERROR_FILE_READ_ERROR:
      return "tinyxml2::XML_ERROR_FILE_READ_ERROR";
    case tinyxml2::XML_ERROR_PARSING_ELEMENT:
      return "tinyxml2::XML_ERROR_PARSING_ELEMENT";
    case tinyxml2::XML_ERROR_PARSING_ATTRIBUTE:
      return "tinyxml2::XML_ERROR_PARSING_ATTRIBUTE";
    case tinyxml2::XML_ERROR_PARSING_TEXT:
      return "tinyxml2::XML_ERROR_PARSING_TEXT";
    case tinyxml2::XML_ERROR_PARSING_CDATA:
      return "tinyxml2::XML_ERROR_PARSING_CDATA";
    case tinyxml2::XML_ERROR_PARSING_COMMENT:
      return "tinyxml2::XML_ERROR_PARSING_COMMENT";
    case tinyxml2::XML_ERROR_PARSING_DECLARATION:
      return "tinyxml2::XML_ERROR_PARSING_DECLARATION";
    case tinyxml2::XML_ERROR_PARSING_UNKNOWN:
      return "tinyxml2::XML_ERROR_PARSING_UNKNOWN";
    case tinyxml2::XML_ERROR_EMPTY_DOCUMENT:
      return "tinyxml2::XML_ERROR_EMPTY_DOCUMENT";
    case tinyxml2::XML_ERROR_MISMATCHED_ELEMENT:
      return "tinyxml2::XML_ERROR_MISMATCHED_ELEMENT";
    case tinyxml2::XML_ERROR_PARSING:
      return "tinyxml2::XML_ERROR_PARSING";
    case tinyxml2::XML_CAN_NOT_CONVERT_TEXT:
      return "tinyxml2::XML_CAN_NOT_CONVERT_TEXT";
    case tinyxml2::XML_NO_TEXT_NODE:
      return "tinyxml2::XML_NO_TEXT_NODE";
    default:
      return "";
  }
}

// Checks the file, loads it and parses it in one go; each failure on the way throws, with the path
// in the file checks' messages.
TMXParser::TMXParser(const std::filesystem::path& file) : file_(file) {
  path = file.string();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  // A missing file can show up as an error code or merely as a file type, so both are tested.
  if (error || status.type() == std::filesystem::file_type::not_found ||
      status.type() == std::filesystem::file_type::unknown) {
    VANTORQ_THROW("file '" << path << "' does not exist or is unaccessible");
  }
  // A folder or a named pipe would fail late or never return.
  if (status.type() != std::filesystem::file_type::regular) {
    VANTORQ_THROW("file '" << path << "' is not a regular file");
  }
  // Owns every XMLElement handed to the parse functions; none of those pointers may be stored
  // beyond this constructor.
  tinyxml2::XMLDocument document;
  if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
    VANTORQ_THROW("tinyxml2 error: '" << XMLErrorToString(document.ErrorID()) << "', '"
                                      << document.ErrorStr() << "'");
  }
  const XMLElement* root = document.FirstChildElement();
  if (!root) VANTORQ_THROW("no map element in tmx file [map: '" << path << "']");
  // Must come before ParseLayers: image layers and objects are flipped with PixelHeight, which
  // multiplies the height and tile height read here.
  ParseMap(*root);
  ParseTilesets(*root);
  ParseLayers(*root);
}

// The map's height in pixels, used to turn y upwards: 10 rows of 32 pixels give 320. Both factors
// are widened first, so the product of two 32-bit values cannot overflow.
std::int64_t TMXParser::PixelHeight() const {
  return std::int64_t{tileHeight} * std::int64_t{height};
}

void TMXParser::ParseMap(const XMLElement& element) {
  width = Int(element, "width");
  height = Int(element, "height");
  tileWidth = Int(element, "tilewidth");
  tileHeight = Int(element, "tileheight");
  // Reported only; both sizes are kept as read, and PixelHeight uses the tile height.
  if (tileHeight != tileWidth) {
    VANTORQ_LOG_WARN("tiles are not square, width: " << tileWidth << ", height: " << tileHeight);
  }
  properties = ReadProperties(element);
}

// Collects the tilesets that carry an image, in file order. Since others are skipped, a position
// in the vector need not match the tileset's position in the file; firstGid is what ties a tileset
// to tile numbers.
void TMXParser::ParseTilesets(const XMLElement& element) {
  for (const XMLElement* node = element.FirstChildElement("tileset"); node;
       node = node->NextSiblingElement("tileset")) {
    TMXTileset tileset;
    tileset.name = Text(*node, "name");
    tileset.columns = Int(*node, "columns");
    tileset.tileCount = Int(*node, "tilecount");
    tileset.firstGid = Int(*node, "firstgid");
    tileset.margin = Int(*node, "margin");
    tileset.spacing = Int(*node, "spacing");
    tileset.tileHeight = Int(*node, "tileheight");
    tileset.tileWidth = Int(*node, "tilewidth");
    // External and image-collection tilesets have no image of their own.
    const XMLElement* image = node->FirstChildElement("image");
    // Leaves before the push_back below, so the attributes already read are discarded.
    if (!image) continue;
    tileset.imageSource = Text(*image, "source");
    tileset.imageWidth = Int(*image, "width");
    tileset.imageHeight = Int(*image, "height");
    if (tileset.tileWidth != tileset.tileHeight) {
      VANTORQ_LOG_WARN("tileset '" << tileset.name << "' is not square, width: "
                                   << tileset.tileWidth << ", height: " << tileset.tileHeight);
    }
    // Both sides are held against the width; a width below 1 divides nothing.
    if (tileset.tileWidth > 0 && (tileset.imageWidth % tileset.tileWidth != 0 ||
                                  tileset.imageHeight % tileset.tileWidth != 0)) {
      // An image 100 wide with tiles 32 wide leaves a remainder of 4 and is reported; the tileset
      // is kept all the same.
      VANTORQ_LOG_WARN("image size width: " << tileset.imageWidth << ", height: "
                                            << tileset.imageHeight << " (" << tileset.imageSource
                                            << ") from tileset '" << tileset.name
                                            << "' is not a multiple of " << tileset.tileWidth);
    }
    tilesets.push_back(std::move(tileset));
  }
}

// Walks all direct children rather than one element name at a time, because the three kinds of
// layer can alternate and their order has to survive the split into separate vectors.
void TMXParser::ParseLayers(const XMLElement& element) {
  std::int32_t count = 0;
  for (const XMLElement* node = element.FirstChildElement(); node;
       node = node->NextSiblingElement()) {
    TMXLayerKind kind;
    if (Named(*node, "layer")) {
      kind = TMXLayerKind::TileLayer;
    } else if (Named(*node, "imagelayer")) {
      kind = TMXLayerKind::ImageLayer;
    } else if (Named(*node, "objectgroup")) {
      kind = TMXLayerKind::ObjectGroup;
    } else {
      // Other elements, such as tilesets and properties, take no number.
      continue;
    }
    // Numbers are shared by the three kinds. Each parse function called below also takes exactly
    // one from layerCounter_, so the two counts advance in step; a new kind of layer has to do the
    // same.
    layerOrder.push_back(TMXLayerInfo{count++, kind, Text(*node, "name")});
    switch (kind) {
      case TMXLayerKind::TileLayer:
        ParseLayer(*node);
        break;
      case TMXLayerKind::ImageLayer:
        ParseImageLayer(*node);
        break;
      case TMXLayerKind::ObjectGroup:
        ParseObjectGroup(*node);
        break;
    }
  }
}

// Decodes a tile layer in stages: attributes, format checks, size check, base64, zlib, then four
// bytes per cell. The layer is added only once every stage has succeeded.
void TMXParser::ParseLayer(const XMLElement& element) {
  TMXTileLayer layer;
  layer.width = Int(element, "width");
  layer.height = Int(element, "height");
  layer.name = Text(element, "name");
  layer.index = layerCounter_++;
  layer.visible = Visible(element);
  layer.properties = ReadProperties(element);

  const XMLElement* data = element.FirstChildElement("data");
  if (!data) {
    VANTORQ_THROW("tile layer without data [map: '" << path << "', layer: '" << layer.name << "']");
  }
  // Refuses an encoding that is named and differs; a missing attribute is treated like base64. The
  // compression below is handled likewise, with zlib.
  if (const char* encoding = data->Attribute("encoding");
      encoding && std::strcmp(encoding, "base64") != 0) {
    VANTORQ_THROW("invalid tmx encoding, only base64 is supported [encoding: '"
                  << encoding << "', map: '" << path << "']");
  }
  if (const char* compression = data->Attribute("compression");
      compression && std::strcmp(compression, "zlib") != 0) {
    VANTORQ_THROW("invalid tmx compression, only zlib is supported [compression: '"
                  << compression << "', map: '" << path << "']");
  }
  // The buffer is sized from the file: refused before anything is allocated.
  // A side of 0 is an empty layer, read as such.
  const std::int64_t cells = std::int64_t{layer.width} * std::int64_t{layer.height};
  // The sides are tested on their own because two negative ones would give a positive product.
  if (layer.width < 0 || layer.height < 0 || cells > kTMXMaxLayerCells) {
    VANTORQ_THROW("invalid tile layer size [map: '"
                  << path << "', layer: '" << layer.name << "', width: '" << layer.width
                  << "', height: '" << layer.height << "', most cells: '" << kTMXMaxLayerCells
                  << "']");
  }
  const char* text = data->GetText();
  // Tiled puts line breaks and blanks around the encoded text, which Trim removes. An element
  // without text decodes as an empty string.
  const std::vector<std::uint8_t> compressed = Base64Decode(Trim(text ? text : ""));
  // Four bytes per cell: a layer of 10 by 10 cells needs 400.
  const auto expected = static_cast<uLongf>(cells * 4);
  std::vector<std::uint8_t> bytes(expected);
  // In and out parameter: the room in the buffer before the call, the number of bytes written
  // after it.
  uLongf produced = expected;
  const int status =
      uncompress(bytes.data(), &produced, compressed.data(), static_cast<uLong>(compressed.size()));
  // Data that unpacks to more than the buffer holds also ends here, as uncompress reports a full
  // buffer as an error. That leaves only data that is too short for the next check.
  if (status != Z_OK) {
    VANTORQ_THROW("can't deflate layer data: " << status);
  }
  // Every later reader indexes width × height cells.
  if (produced != expected) {
    VANTORQ_THROW("tile layer data shorter than the layer [map: '"
                  << path << "', layer: '" << layer.name << "', bytes: '" << produced
                  << "', expected: '" << expected << "']");
  }
  layer.tiles.resize(static_cast<std::size_t>(cells));
  for (std::size_t i = 0; i < layer.tiles.size(); ++i) {
    const std::uint8_t* b = &bytes[i * 4];
    // Put together from the lowest byte up, so the result does not depend on the machine's byte
    // order. Bytes 01 00 00 80 give 0x80000001; the high bits, where TMX keeps its flip flags,
    // stay in the number.
    layer.tiles[i] = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                     (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
  }
  tileLayers.push_back(std::move(layer));
}

// Stores the position with y upwards, measured from the map's lower edge.
void TMXParser::ParseImageLayer(const XMLElement& element) {
  TMXImageLayer layer;
  layer.x = Int(element, "x");
  // In a map 320 pixels high, y 100 becomes 220. The difference is taken in 64 bits and
  // range-checked before it is narrowed.
  const std::int64_t top = PixelHeight() - Int(element, "y");
  layer.name = Text(element, "name");
  if (top < kInt32Min || top > kInt32Max) {
    VANTORQ_THROW("image layer position out of range [map: '" << path << "', layer: '" << layer.name
                                                              << "']");
  }
  layer.y = static_cast<std::int32_t>(top);
  layer.visible = Visible(element);
  layer.index = layerCounter_++;
  // A layer without an image is still added, since layerOrder already lists it.
  if (const XMLElement* image = element.FirstChildElement("image")) {
    layer.imageSource = Text(*image, "source");
  }
  imageLayers.push_back(std::move(layer));
}

// Builds the group completely, objects included, before moving it into objectGroups; ParseObject
// needs the group's name for its messages.
void TMXParser::ParseObjectGroup(const XMLElement& element) {
  TMXObjectGroup group;
  group.name = Text(element, "name");
  group.index = layerCounter_++;
  group.visible = Visible(element);
  group.properties = ReadProperties(element);
  for (const XMLElement* node = element.FirstChildElement("object"); node;
       node = node->NextSiblingElement("object")) {
    ParseObject(*node, group);
  }
  objectGroups.push_back(std::move(group));
}

// Reads one object and appends it to the group. Position and points are turned to the upward axis
// and the rotation to counter-clockwise, so the three conversions belong together: changing one
// alone would distort the shape.
void TMXParser::ParseObject(const XMLElement& element, TMXObjectGroup& group) {
  TMXObject object;
  object.name = Text(element, "name");
  object.x = Int(element, "x");
  object.width = Int(element, "width");
  object.height = Int(element, "height");
  const char* rotation = element.Attribute("rotation");
  // A text without a number gives 0, but strtof accepts "nan" and "inf", hence the test for finite
  // values below.
  const float degrees = rotation ? std::strtof(rotation, nullptr) : 0.0f;
  // The height is subtracted too, turning the upper edge into the lower one: in a map 320 pixels
  // high, y 100 with height 20 gives 200.
  const std::int64_t bottom = PixelHeight() - Int(element, "y") - object.height;
  object.type = Text(element, "type");
  object.visible = Visible(element);
  // Throws, so the code after a call may rely on the condition. It reads the object's name when
  // called, which is why the name is set first.
  auto fail = [&](const char* what, const std::string& detail = {}) {
    VANTORQ_THROW(what << " [map: '" << path << "', object group: '" << group.name << "', object: '"
                       << object.name << "'" << detail << "]");
  };
  // A rotation that is no number would reach the physics bodies.
  if (!std::isfinite(degrees)) fail("invalid object rotation");
  if (bottom < kInt32Min || bottom > kInt32Max) fail("object position out of range");
  object.y = static_cast<std::int32_t>(bottom);
  // Tiled turns clockwise with y down; stored counter-clockwise.
  if (degrees != 0.0f) {
    // The inner part brings the angle into one turn, whatever its sign: 90 becomes 270, and -90 is
    // first taken as 270 and becomes 90. A full 360 stays 360.
    object.rotation = 360.0f - (degrees - 360.0f * std::floor(degrees / 360.0f));
  }

  // Appends the shape's points to the object; kind serves only the warning text. The caller clears
  // the points first.
  auto readPoints = [&](const XMLElement& shape, const char* kind) {
    const char* text = shape.Attribute("points");
    if (text) {
      for (const std::string& piece : SplitAtChar(text, ' ', true)) {
        // Empty parts are dropped, so ",5" has a single part and is refused. Parts after the
        // second are ignored: "1,2,3" is read as (1,2).
        const std::vector<std::string> parts = SplitAtChar(piece, ',', false);
        if (parts.empty()) continue;  // doubled blanks hold no point
        if (parts.size() < 2) fail("invalid point list", ", point: '" + piece + "'");
        // Each part's leading integer. One that is no number or lies beyond
        // 32 bits ends the parse with the standard library's invalid-argument
        // or out-of-range error, whose reason names the point (std::stoi's
        // own would say "stoi" and nothing else).
        std::int32_t x = 0, y = 0;
        // Points each text part at its target, so x and y go through the same checks, x first.
        for (const auto& [part, value] : {std::pair{&parts[0], &x}, std::pair{&parts[1], &y}}) {
          const LeadingIntStatus status = LeadingInt(*part, *value);
          if (status == LeadingIntStatus::kNumber) continue;
          const std::string reason = "invalid point list [map: '" + path + "', object group: '" +
                                     group.name + "', object: '" + object.name + "', point: '" +
                                     piece + "']";
          if (status == LeadingIntStatus::kNoNumber) throw std::invalid_argument(reason);
          throw std::out_of_range(reason);
        }
        // y is turned upwards; the lowest 32-bit value has no negative.
        if (y == kInt32Min) fail("invalid point list", ", point: '" + piece + "'");
        // TMX gives points relative to the object, so only the sign of y changes and the map
        // height plays no role: "10,20" becomes (10,-20).
        object.points.emplace_back(x, -y);
      }
    }
    // An empty list is only logged; the object is kept with its shape and no points.
    if (object.points.empty()) {
      VANTORQ_LOG_WARN("no points for " << kind << " in '" << group.name << "'");
    }
  };
  for (const XMLElement* child = element.FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (Named(*child, "properties")) {
      // Adds to what is there, so with several <properties> elements a later value replaces an
      // earlier one of the same name.
      ReadPropertyElements(*child, object.properties);
    } else if (Named(*child, "ellipse")) {
      object.shape = TMXObjectShapeType::Ellipse;
    } else if (Named(*child, "polygon")) {
      object.shape = TMXObjectShapeType::Polygon;
      // With more than one shape element the last decides; its points must not be mixed with those
      // of an earlier one.
      object.points.clear();
      readPoints(*child, "POLYGON");
      // Stored clockwise in the upward frame.
      if (IsCounterClockwise(object.points))
        std::reverse(object.points.begin(), object.points.end());
    } else if (Named(*child, "polyline")) {
      object.shape = TMXObjectShapeType::Polyline;
      object.points.clear();
      // Unlike a polygon's, these points keep the order of the file.
      readPoints(*child, "POLYLINE");
    } else if (Named(*child, "point")) {
      object.shape = TMXObjectShapeType::Point;
    }
  }
  // Reached only when nothing above has thrown, so the group never holds a half-read object.
  group.objects.push_back(std::move(object));
}

}  // namespace vantorq
