// Map files that are well-formed XML, so that the fuzzer spends its time in
// the reader rather than in the XML library: the input chooses the elements,
// their attribute values (numbers at and beyond the 32-bit edges, fractions,
// words) and the tile data (exact, short, long, damaged, uncompressed or no
// base64 at all), and point lists with odd separators.
//
// Input: a byte stream read front to back; running out of bytes reads zeros.
// Seeds: hand-made streams (a map with a tileset, a layer and objects; one
// with a damaged layer).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tmxfuzzcheck.h"
#include "tmxwriter.h"

namespace {

// Turns the fuzzer's bytes into choices. A spent stream reads as zeros, so loop counts drawn from
// it become 0 and building ends: an empty input gives a map element without attributes around one
// empty properties element.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The count must be from 1 to 256: one byte cannot reach results above 255.
  int Below(int count) { return Byte() % count; }
  std::uint32_t Word() {
    std::uint32_t value = 0;
    // Lowest byte first, so 01 02 00 00 gives 513; widening before the shift keeps a high top byte
    // out of the sign bit.
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{Byte()} << (8 * i);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

const char* const kNumbers[] = {
    "0",          "1",           "2",          "3",           "4",    "7",     "16",  "32",  "64",
    "-1",         "-90",         "90",         "360",         "450",  "12.75", " 8",  "+5",  "0x10",
    "2147483647", "-2147483648", "2147483648", "99999999999", "1e40", "nan",   "inf", "abc", ""};
constexpr int kNumberCount = sizeof(kNumbers) / sizeof(kNumbers[0]);

std::string Number(Input& in) {
  const int pick = in.Below(kNumberCount + 1);
  // The one pick past the table takes four bytes and keeps the low 16 bits as a signed number: FF
  // FF 00 00 becomes -1.
  if (pick == kNumberCount) return std::to_string(static_cast<std::int16_t>(in.Word()));
  return kNumbers[pick];
}

// Mostly present, sometimes left out.
std::string Attribute(Input& in, const char* name, const std::string& value) {
  // The caller has already drawn the value, so its bytes are used up even when the attribute is
  // left out.
  if (in.Below(10) == 0) return "";
  return std::string(" ") + name + "=\"" + value + "\"";
}

// Entries go into the XML as they stand, so markup characters must be written as entities. The 7
// in Word is this table's length and must change with it.
const char* const kWords[] = {"a", "Actor", "physics_wall", "&lt;Mobs&gt;", "", "true", "false"};
std::string Word(Input& in) { return kWords[in.Below(7)]; }

std::string Properties(Input& in) {
  if (in.Below(3) != 0) return "";
  std::string text = "<properties>";
  for (int i = in.Below(4); i > 0; --i) {
    if (in.Below(2)) {
      text +=
          "<property" + Attribute(in, "name", Word(in)) + Attribute(in, "value", Word(in)) + "/>";
    } else {
      text += "<property" + Attribute(in, "name", Word(in)) + ">" + Word(in) + "</property>";
    }
  }
  return text + "</properties>";
}

std::string TileData(Input& in, const std::string& width, const std::string& height) {
  // Parsing stops at the first character that does not fit, so "12.75" counts as 12, "1e40" as 1
  // and "0x10" as 0.
  const long long w = std::atoll(width.c_str()), h = std::atoll(height.c_str());
  // The layer's size sets the cell count only while the product is at most 4096: 64 by 64 fits,
  // 360 by 16 does not and gets 0 to 7 cells instead. Checking each side first keeps the product
  // from overflowing.
  const long long cells =
      (w > 0 && h > 0 && w <= 4096 && h <= 4096 && w * h <= 4096) ? w * h : in.Below(8);
  std::vector<std::uint32_t> gids;
  // For a layer of 2 by 3, case 0 makes 5 cells, case 1 makes 7, and the default, reached by 5 and
  // 6, makes 6.
  switch (in.Below(7)) {
    case 0:  // one short
      gids.resize(cells > 0 ? static_cast<std::size_t>(cells - 1) : 0);
      break;
    case 1:  // one too many
      gids.resize(static_cast<std::size_t>(cells + 1));
      break;
    case 2: {  // damaged base64
      std::string text;
      for (int i = in.Below(64); i > 0; --i) {
        // The literal holds 67 characters, so the null that ends it is never picked.
        text +=
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \n"[in.Below(67)];
      }
      return text;
    }
    case 3:
      return "";
    case 4:  // not compressed
      return vantorq::test::Base64Text(vantorq::test::LittleEndianCells({in.Word(), in.Word()}));
    default:
      gids.resize(static_cast<std::size_t>(cells));
  }
  // About a quarter of the cells can take any 32-bit value, high bits included; the rest stay
  // within 0 to 255.
  for (auto& gid : gids) gid = in.Below(4) == 0 ? in.Word() : in.Byte();
  return vantorq::test::EncodeTileData(gids);
}

std::string Points(Input& in) {
  static const char* const kSeparators[] = {" ", "  ", ",", ""};
  std::string text;
  for (int i = in.Below(7); i > 0; --i) {
    // About one pair in eight loses its comma, so that 3 and 4 run together as 34.
    text += Number(in) + (in.Below(8) ? "," : "") + Number(in);
    if (i > 1) text += kSeparators[in.Below(4)];
  }
  return text;
}

std::string Object(Input& in) {
  std::string text = "<object" + Attribute(in, "x", Number(in)) + Attribute(in, "y", Number(in)) +
                     Attribute(in, "width", Number(in)) + Attribute(in, "height", Number(in)) +
                     Attribute(in, "rotation", Number(in)) + Attribute(in, "name", Word(in)) +
                     Attribute(in, "type", Word(in)) + Attribute(in, "visible", Number(in)) + ">";
  text += Properties(in);
  // Up to two children follow, so an object can carry two shapes at once or a second properties
  // block.
  for (int i = in.Below(3); i > 0; --i) {
    switch (in.Below(6)) {
      case 0:
        text += "<ellipse/>";
        break;
      case 1:
        text += "<point/>";
        break;
      case 2:
        text += "<polygon" + Attribute(in, "points", Points(in)) + "/>";
        break;
      case 3:
        text += "<polyline" + Attribute(in, "points", Points(in)) + "/>";
        break;
      case 4:
        text += "<text>t</text>";
        break;
      default:
        text += Properties(in);
    }
  }
  return text + "</object>";
}

std::string Map(Input& in) {
  std::string text = "<?xml version=\"1.0\"?>\n<map" + Attribute(in, "width", Number(in)) +
                     Attribute(in, "height", Number(in)) + Attribute(in, "tilewidth", Number(in)) +
                     Attribute(in, "tileheight", Number(in)) + ">";
  text += Properties(in);
  for (int i = in.Below(3); i > 0; --i) {
    text += "<tileset" + Attribute(in, "firstgid", Number(in)) + Attribute(in, "name", Word(in)) +
            Attribute(in, "tilewidth", Number(in)) + Attribute(in, "tileheight", Number(in)) +
            Attribute(in, "tilecount", Number(in)) + Attribute(in, "columns", Number(in)) + ">";
    if (in.Below(4)) {
      text += "<image" + Attribute(in, "source", "t.png") + Attribute(in, "width", Number(in)) +
              Attribute(in, "height", Number(in)) + "/>";
    }
    text += "</tileset>";
  }
  static const char* const kEncodings[] = {"", " encoding=\"base64\"", " encoding=\"csv\""};
  static const char* const kCompressions[] = {"", " compression=\"zlib\"", " compression=\"gzip\""};
  for (int i = in.Below(6); i > 0; --i) {
    switch (in.Below(4)) {
      case 0: {
        // Drawn once and kept, because the attributes and the tile data must start from the same
        // size; TileData uses it even when an attribute is left out.
        const std::string width = Number(in), height = Number(in);
        text += "<layer" + Attribute(in, "name", Word(in)) + Attribute(in, "width", width) +
                Attribute(in, "height", height) + Attribute(in, "visible", Number(in)) + ">" +
                Properties(in);
        if (in.Below(8)) {
          // The remainder maps 0, 1, 2, 3 to 0, 1, 2, 0, so the empty entry comes up twice as
          // often as either label. The labels are drawn apart from the data and may contradict it.
          text += std::string("<data") + kEncodings[in.Below(4) % 3] +
                  kCompressions[in.Below(4) % 3] + ">" + TileData(in, width, height) + "</data>";
        }
        text += "</layer>";
        break;
      }
      case 1:
        text += "<imagelayer" + Attribute(in, "name", Word(in)) + Attribute(in, "x", Number(in)) +
                Attribute(in, "y", Number(in)) + "><image source=\"i.png\"/></imagelayer>";
        break;
      case 2:
        text += "<objectgroup" + Attribute(in, "name", Word(in)) +
                Attribute(in, "visible", Number(in)) + ">" + Properties(in);
        for (int j = in.Below(5); j > 0; --j) text += Object(in);
        text += "</objectgroup>";
        break;
      default:
        text += "<group><layer name=\"inside\"/></group>";
    }
  }
  return text + "</map>\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  // The built string is a temporary that lives until the call returns, so a view of it holds
  // during parsing.
  vantorq::fuzz::ParseAsMapFile(Map(in));
  return 0;
}
