// The map reader over map files written into a work folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml2.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "errorchain.h"
#include "logcapture.h"
#include "tmxwriter.h"
#include "util/tmxloader/tmxparser.h"

namespace vantorq {
namespace {

using Points = std::vector<glm::ivec2>;

// The line breaks and blanks around the encoded text are part of the input, so the reader has to
// cope with whitespace on both sides of it.
std::string Data(const std::vector<std::uint32_t>& gids) {
  return "<data encoding=\"base64\" compression=\"zlib\">\n   " + test::EncodeTileData(gids) +
         "\n  </data>";
}

// A 10 x 10 map of 32-pixel tiles (H = 320) around the given body.
std::string Map(const std::string& body, const std::string& mapAttributes =
                                             "width=\"10\" height=\"10\" tilewidth=\"32\" "
                                             "tileheight=\"32\"") {
  // The attributes are replaced as a whole: a caller that passes just a width also drops the
  // height and both tile sizes.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" " + mapAttributes +
         ">\n" + body + "\n</map>\n";
}

// Base of the parser tests. GoogleTest builds a new fixture for each test, so a map.tmx written by
// one test is not seen by another. The file is named relative to the work folder, which is why
// messages and map.path can be compared with plain "map.tmx".
class TMXParserTest : public ::testing::Test {
 protected:
  // The parser does its work while it is constructed, and its result is returned as a plain map. A
  // failed parse leaves this helper as an exception and ends the test.
  TMXMap Parse(const std::string& text) {
    dir.WriteFile("map.tmx", text);
    return TMXParser("map.tmx");
  }
  // Constructing the parser is enough to fail, so the lambda does nothing else. The result is a
  // list of messages, which lets a test also see whether an error carries further ones.
  std::vector<std::string> ErrorOf(const std::string& text) {
    dir.WriteFile("map.tmx", text);
    return test::ErrorChainOf([] { TMXParser parser("map.tmx"); });
  }

  test::TempWorkdir dir;
};

// ----------------------------------------------------------------- conversions

struct ObjectRow {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold no
  // blanks or punctuation.
  const char* name;
  const char* xml;  // the object element
  // Expected values in the map's upward frame, where y is the lower edge of the object: map height
  // minus y minus object height. For y 100 and height 20 that is 320 - 100 - 20 = 200.
  std::int32_t x, y, width, height;
  // The file's angles run clockwise and the expected ones counter-clockwise: 90 becomes 270 and
  // -90 becomes 90. 450 counts as 90 and gives 270 too, while 360 stays 360 and is not folded to
  // 0.
  float rotation;
  TMXObjectShapeType shape;
  // Relative to the object, with y negated. Polygons are expected clockwise in the upward frame,
  // whatever their order in the file; polylines keep their order, because it gives the direction
  // of the line.
  Points points;
};
// GoogleTest finds this overload by the argument's type and prints the row's name in its output.
// Without it the struct would be shown as raw bytes.
void PrintTo(const ObjectRow& row, std::ostream* out) { *out << row.name; }

class ObjectConversion : public TMXParserTest, public ::testing::WithParamInterface<ObjectRow> {};

// Puts the row's element into an object group of the 320-pixel-high map and compares each
// converted field. The size checks are ASSERTs, because the indexing after them would be invalid
// on an empty list.
TEST_P(ObjectConversion, TurnsTiledPositionsIntoTheUpwardFrame) {
  const ObjectRow& row = GetParam();
  const TMXMap map =
      Parse(Map(std::string("<objectgroup name=\"g\">") + row.xml + "</objectgroup>"));
  ASSERT_EQ(map.objectGroups.size(), 1u);
  ASSERT_EQ(map.objectGroups[0].objects.size(), 1u);
  const TMXObject& object = map.objectGroups[0].objects[0];
  EXPECT_EQ(object.x, row.x);
  EXPECT_EQ(object.y, row.y);
  EXPECT_EQ(object.width, row.width);
  EXPECT_EQ(object.height, row.height);
  EXPECT_FLOAT_EQ(object.rotation, row.rotation);
  EXPECT_EQ(object.shape, row.shape);
  EXPECT_EQ(object.points, row.points);
}

using Shape = TMXObjectShapeType;
// Numbers are cut to their integer prefix before y is turned: "100.9" with height "-2" gives 320 -
// 100 + 2 = 222, and a height of "2E1" counts as 2, giving 320 - 100 - 2 = 218. The polygon 0,0
// 32,0 32,-32 turns into (0,0) (32,0) (32,32), which runs counter-clockwise and is therefore
// reversed. In a point such as "-3.7,4,9" the third number is ignored. The last row shows that a
// later shape element changes the shape but leaves the points of the earlier polygon in place.
INSTANTIATE_TEST_SUITE_P(
    Rows, ObjectConversion,
    ::testing::Values(
        ObjectRow{"RectangleLowerLeftCorner",
                  "<object x=\"7\" y=\"100\" width=\"30\" height=\"20\"/>",
                  7,
                  200,
                  30,
                  20,
                  0,
                  Shape::Rect,
                  {}},
        ObjectRow{"PointObject",
                  "<object x=\"5\" y=\"100\"><point/></object>",
                  5,
                  220,
                  0,
                  0,
                  0,
                  Shape::Point,
                  {}},
        ObjectRow{"FractionsKeepTheirIntegerPart",
                  "<object x=\"12.75\" y=\"100.9\" width=\"3.5\" height=\"-2\"/>",
                  12,
                  222,
                  3,
                  -2,
                  0,
                  Shape::Rect,
                  {}},
        // Read like "%d": the integer the text begins with.
        ObjectRow{"TheIntegerPrefixOfEveryForm",
                  "<object x=\"1e3\" y=\" +100 \" width=\"-0.5\" height=\"2E1\"/>",
                  1,
                  218,
                  0,
                  2,
                  0,
                  Shape::Rect,
                  {}},
        ObjectRow{"MissingAttributesAreZero", "<object/>", 0, 320, 0, 0, 0, Shape::Rect, {}},
        ObjectRow{
            "Rotation90", "<object y=\"0\" rotation=\"90\"/>", 0, 320, 0, 0, 270, Shape::Rect, {}},
        ObjectRow{
            "RotationMinus90", "<object rotation=\"-90\"/>", 0, 320, 0, 0, 90, Shape::Rect, {}},
        ObjectRow{"Rotation450", "<object rotation=\"450\"/>", 0, 320, 0, 0, 270, Shape::Rect, {}},
        ObjectRow{
            "Rotation360Stays", "<object rotation=\"360\"/>", 0, 320, 0, 0, 360, Shape::Rect, {}},
        ObjectRow{"RotationZero", "<object rotation=\"0\"/>", 0, 320, 0, 0, 0, Shape::Rect, {}},
        ObjectRow{"ClockwisePolygonKept",
                  "<object x=\"10\" y=\"40\"><polygon points=\"0,0 32,0 32,32\"/></object>", 10,
                  280, 0, 0, 0, Shape::Polygon, Points{{0, 0}, {32, 0}, {32, -32}}},
        ObjectRow{"CounterClockwisePolygonReversed",
                  "<object><polygon points=\"0,0 32,0 32,-32\"/></object>", 0, 320, 0, 0, 0,
                  Shape::Polygon, Points{{32, 32}, {32, 0}, {0, 0}}},
        ObjectRow{"PolylineKeptAsWritten",
                  "<object><polyline points=\"0,0 32,0 32,-32\"/></object>", 0, 320, 0, 0, 0,
                  Shape::Polyline, Points{{0, 0}, {32, 0}, {32, 32}}},
        ObjectRow{"PointsTakeTheirIntegerPart",
                  "<object><polyline points=\"1.9,2.5  -3.7,4,9\"/></object>", 0, 320, 0, 0, 0,
                  Shape::Polyline, Points{{1, -2}, {-3, -4}}},
        ObjectRow{"Ellipse",
                  "<object width=\"8\" height=\"4\"><ellipse/></object>",
                  0,
                  316,
                  8,
                  4,
                  0,
                  Shape::Ellipse,
                  {}},
        ObjectRow{"TileObjectIsARectangle",
                  "<object gid=\"5\" x=\"1\" y=\"64\" width=\"32\" height=\"32\"/>",
                  1,
                  224,
                  32,
                  32,
                  0,
                  Shape::Rect,
                  {}},
        ObjectRow{"LastShapeDecides",
                  "<object><polygon points=\"0,0 1,1 1,0\"/><text>t</text><ellipse/></object>", 0,
                  320, 0, 0, 0, Shape::Ellipse, Points{{1, 0}, {1, -1}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The header's size is taken as written, whatever the tile layers hold.
TEST_F(TMXParserTest, AHeaderLargerThanTheTileLayersIsReadAsWritten) {
  test::LogCapture log;
  // The header speaks of 10 x 100000 cells, a million, while the one layer has 4 x 10 = 40. The
  // layer is checked against its own size and not against the header, so the difference is neither
  // an error nor a warning.
  const TMXMap map =
      Parse(Map("<layer name=\"l\" width=\"4\" height=\"10\">" +
                    Data(std::vector<std::uint32_t>(40, 1)) + "</layer>",
                "width=\"10\" height=\"100000\" tilewidth=\"64\" tileheight=\"64\""));
  EXPECT_EQ(map.width, 10);
  EXPECT_EQ(map.height, 100000);
  ASSERT_EQ(map.tileLayers.size(), 1u);
  EXPECT_EQ(map.tileLayers[0].width, 4);
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
}

// One map with a bit of everything, to show what is read, what is skipped and how the kinds of
// layer share one numbering. The skipped parts stand between the ones that are read, so a reader
// that counted them would give wrong indices further down.
TEST_F(TMXParserTest, ReadsTheMapItsTilesetsAndLayersInDocumentOrder) {
  const TMXMap map = Parse(Map(R"(
 <properties><property name="music" value="cave"/><property name="note">two
lines</property><property name="music" value="factory"/><property value="nameless"/></properties>
 <tileset firstgid="1" name="ground" tilewidth="32" tileheight="32" spacing="1" margin="2"
          tilecount="16" columns="4">
  <image source="../tiles/ground.png" width="128" height="128"/>
 </tileset>
 <tileset firstgid="17" source="external.tsx"/>
 <tileset firstgid="30" name="collection" tilewidth="32" tileheight="32"><tile id="0"/></tileset>
 <layer name="back" width="2" height="2" visible="0">
  <properties><property name="speed" value="2"/></properties>
  )" + Data({0x80000001u, 2, 0, 16}) +
                               R"(
 </layer>
 <properties><property name="ignored" value="x"/></properties>
 <objectgroup name="things" visible="false">
  <properties><property name="kind" value="spawn"/></properties>
  <object name="a" type="Actor" visible="0">
   <properties><property name="@Comp#x" value="1"/></properties>
   <properties><property name="spawn_chance" value="0.5"/></properties>
  </object>
 </objectgroup>
 <group name="folder"><layer name="inside" width="1" height="1">)" +
                               Data({1}) + R"(</layer></group>
 <imagelayer name="sky" x="3" y="100" visible="nonsense"><image source="sky.png"/></imagelayer>
 <layer name="front" width="1" height="1">)" +
                               Data({3}) + "</layer>"));

  EXPECT_EQ(map.width, 10);
  EXPECT_EQ(map.tileWidth, 32);
  EXPECT_EQ(map.path, "map.tmx");
  // A repeated name keeps its last value, so "factory" replaces "cave". A property without a name
  // is dropped, and the line break inside an attribute value survives as it is.
  EXPECT_EQ(map.properties, (TMXProperties{{"music", "factory"}, {"note", "two\nlines"}}));

  // Tilesets without an image of their own are left out.
  ASSERT_EQ(map.tilesets.size(), 1u);
  const TMXTileset& tileset = map.tilesets[0];
  EXPECT_EQ(tileset.name, "ground");
  EXPECT_EQ(tileset.firstGid, 1);
  EXPECT_EQ(tileset.tileCount, 16);
  EXPECT_EQ(tileset.columns, 4);
  EXPECT_EQ(tileset.spacing, 1);
  EXPECT_EQ(tileset.margin, 2);
  EXPECT_EQ(tileset.imageSource, "../tiles/ground.png");
  EXPECT_EQ(tileset.imageWidth, 128);
  EXPECT_EQ(tileset.imageHeight, 128);

  // Groups are not entered; properties between layers count for nothing.
  ASSERT_EQ(map.layerOrder.size(), 4u);
  // The position in this table is also the expected index. It runs over the three kinds of layer
  // together and does not count the skipped group, so "front" is 3.
  const std::vector<std::pair<TMXLayerKind, std::string>> order = {
      {TMXLayerKind::TileLayer, "back"},
      {TMXLayerKind::ObjectGroup, "things"},
      {TMXLayerKind::ImageLayer, "sky"},
      {TMXLayerKind::TileLayer, "front"}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(map.layerOrder[i].index, static_cast<std::int32_t>(i));
    EXPECT_EQ(map.layerOrder[i].kind, order[i].first);
    EXPECT_EQ(map.layerOrder[i].name, order[i].second);
  }

  ASSERT_EQ(map.tileLayers.size(), 2u);
  // Cells are kept as stored. The top bit of the first one, which the TMX format uses as a flip
  // flag, is not stripped, so users of the tiles have to mask it themselves.
  EXPECT_EQ(map.tileLayers[0].tiles, (std::vector<std::uint32_t>{0x80000001u, 2, 0, 16}));
  EXPECT_FALSE(map.tileLayers[0].visible);
  EXPECT_EQ(map.tileLayers[0].properties, (TMXProperties{{"speed", "2"}}));
  EXPECT_EQ(map.tileLayers[0].index, 0);
  // The second tile layer has index 3, not 1: the index is the place among all layers read and not
  // the place in this list.
  EXPECT_EQ(map.tileLayers[1].index, 3);
  EXPECT_TRUE(map.tileLayers[1].visible);

  ASSERT_EQ(map.objectGroups.size(), 1u);
  const TMXObjectGroup& group = map.objectGroups[0];
  EXPECT_EQ(group.index, 1);
  EXPECT_FALSE(group.visible);
  EXPECT_EQ(group.properties, (TMXProperties{{"kind", "spawn"}}));
  ASSERT_EQ(group.objects.size(), 1u);
  EXPECT_EQ(group.objects[0].name, "a");
  EXPECT_EQ(group.objects[0].type, "Actor");
  EXPECT_FALSE(group.objects[0].visible);
  // The object has two properties blocks, and their entries end up in one set.
  EXPECT_EQ(group.objects[0].properties,
            (TMXProperties{{"@Comp#x", "1"}, {"spawn_chance", "0.5"}}));

  ASSERT_EQ(map.imageLayers.size(), 1u);
  EXPECT_EQ(map.imageLayers[0].x, 3);
  // An image layer has no height to subtract, so its y is 320 - 100 = 220.
  EXPECT_EQ(map.imageLayers[0].y, 220);
  EXPECT_EQ(map.imageLayers[0].imageSource, "sky.png");
  EXPECT_TRUE(map.imageLayers[0].visible);  // not a boolean: the default
  EXPECT_EQ(map.imageLayers[0].index, 2);
}

// ----------------------------------------------------------------- failures

struct ErrorRow {
  const char* name;
  std::string text;  // the file's content
  // The complete message, compared character by character, so a changed wording or a changed order
  // of the details in brackets shows up here.
  std::string error;
};
void PrintTo(const ErrorRow& row, std::ostream* out) { *out << row.name; }

// Runs the parser fixture once for each ErrorRow, with a fresh work folder each time.
class ReadErrors : public TMXParserTest, public ::testing::WithParamInterface<ErrorRow> {};

TEST_P(ReadErrors, StopTheParseWithTheirMessage) {
  // The list must hold exactly this one message, so an error that wrapped another and reported
  // both would fail as well.
  EXPECT_EQ(ErrorOf(GetParam().text), std::vector<std::string>{GetParam().error});
}

// The layer is named 'l' to match kAt and the messages spelled out below. For the size rows the
// limit is 4194304 cells, and 4194305 x 1 is one too many. 65536 x 65536 is 2^32, which a 32-bit
// product would turn into 0, so the size has to be computed in a wider type to be refused. The
// short layer holds 3 cells of 4 bytes, 12 of the 16 bytes that 2 x 2 needs.
std::string Layer(const std::string& attributes, const std::string& data) {
  return Map("<layer name=\"l\" " + attributes + ">" + data + "</layer>");
}
// Group 'g' and object 'o' are the names kObject expects in the messages.
std::string Polygon(const std::string& points) {
  return Map("<objectgroup name=\"g\"><object name=\"o\"><polygon points=\"" + points +
             "\"/></object></objectgroup>");
}
// Puts the error's name in twice, first with the tinyxml2 prefix and then inside the library's own
// text. The detail has to start with a blank, because it follows the second name directly: for
// XML_ERROR_PARSING_TEXT the message ends in 'Error=XML_ERROR_PARSING_TEXT ErrorID=8 (0x8) Line
// number=1'.
std::string Parsing(const char* name, const char* detail) {
  return std::string("tinyxml2 error: 'tinyxml2::") + name + "', 'Error=" + name + detail + "'";
}
// The elements are left open on purpose. The depth error comes first, so the missing end tags are
// never reported.
std::string Opened(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  return text;
}
const std::string kAt = "[map: 'map.tmx', layer: 'l']";
// Has no closing bracket, unlike kAt: the point rows append the refused point before closing it,
// the other object rows just add the bracket.
const std::string kObject = "[map: 'map.tmx', object group: 'g', object: 'o'";
// A polygon of these points refused at the piece given.
ErrorRow BadPoint(const char* name, const std::string& points, const std::string& piece) {
  // The message names the refused piece and not the whole list, pieces being separated by blanks.
  // The value -2147483648 is a valid 32-bit number, yet it is refused as a y coordinate, because
  // turning it upward would need 2147483648, one more than the type can hold.
  return ErrorRow{name, Polygon(points),
                  "invalid point list " + kObject + ", point: '" + piece + "']"};
}

// The rows go from broken XML through unusable layer data to values that do not fit. The numbers
// in the "can't deflate" messages are zlib's return codes: -3 for data that is no valid stream, -5
// for output that finds no room, as when two cells arrive for a layer of one. The position rows
// overflow when y is turned: 320 + 2147483648 - 1 is beyond 32 bits, and so is 4 + 2147483648 for
// the image layer in a map 2 x 2 = 4 pixels high.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadErrors,
    ::testing::Values(
        ErrorRow{"EmptyDocument", "  \n",
                 Parsing("XML_ERROR_EMPTY_DOCUMENT", " ErrorID=13 (0xd) Line number=0")},
        ErrorRow{"MismatchedElement", "<map>\n</layer>\n",
                 Parsing("XML_ERROR_MISMATCHED_ELEMENT",
                         " ErrorID=14 (0xe) Line number=1: XMLElement name=map")},
        ErrorRow{"ParsingElement", "<map><layer",
                 Parsing("XML_ERROR_PARSING_ELEMENT",
                         " ErrorID=6 (0x6) Line number=1: XMLElement name=layer")},
        ErrorRow{"ParsingAttribute", "<map width=5/>",
                 Parsing("XML_ERROR_PARSING_ATTRIBUTE",
                         " ErrorID=7 (0x7) Line number=1: XMLElement name=map")},
        ErrorRow{"ParsingText", "<map></map>trailing",
                 Parsing("XML_ERROR_PARSING_TEXT", " ErrorID=8 (0x8) Line number=1")},
        ErrorRow{"ParsingCData", "<map><![CDATA[abc</map>",
                 Parsing("XML_ERROR_PARSING_CDATA", " ErrorID=9 (0x9) Line number=1")},
        ErrorRow{"ParsingComment", "<map><!-- abc</map>",
                 Parsing("XML_ERROR_PARSING_COMMENT", " ErrorID=10 (0xa) Line number=1")},
        ErrorRow{"ParsingDeclaration", "<?xml version",
                 Parsing("XML_ERROR_PARSING_DECLARATION", " ErrorID=11 (0xb) Line number=1")},
        ErrorRow{"ParsingUnknown", "<!DOCTYPE",
                 Parsing("XML_ERROR_PARSING_UNKNOWN", " ErrorID=12 (0xc) Line number=1")},
        ErrorRow{"Parsing", "<map><</map>",
                 Parsing("XML_ERROR_PARSING", " ErrorID=15 (0xf) Line number=1")},
        // A code without a name of ours gives the empty name.
        ErrorRow{"NestedTooDeep", Opened(101),
                 "tinyxml2 error: '', 'Error=XML_ELEMENT_DEPTH_EXCEEDED ErrorID=18 (0x12) Line "
                 "number=1: Element nesting is too deep.'"},
        ErrorRow{"NoMapElement", "<!-- nothing -->", "no map element in tmx file [map: 'map.tmx']"},
        ErrorRow{"CsvEncoding",
                 Layer("width=\"1\" height=\"1\"", "<data encoding=\"csv\">1</data>"),
                 "invalid tmx encoding, only base64 is supported [encoding: 'csv', map: "
                 "'map.tmx']"},
        ErrorRow{"GzipCompression",
                 Layer("width=\"1\" height=\"1\"",
                       "<data encoding=\"base64\" compression=\"gzip\">AAAA</data>"),
                 "invalid tmx compression, only zlib is supported [compression: 'gzip', map: "
                 "'map.tmx']"},
        ErrorRow{"UncompressedBase64",
                 Layer("width=\"1\" height=\"1\"", "<data encoding=\"base64\">AQAAAA==</data>"),
                 "can't deflate layer data: -3"},
        ErrorRow{
            "DamagedStream",
            Layer("width=\"1\" height=\"1\"", "<data>" + test::Base64Text("xyzzy12") + "</data>"),
            "can't deflate layer data: -3"},
        ErrorRow{"EmptyData", Layer("width=\"1\" height=\"1\"", "<data/>"),
                 "can't deflate layer data: -3"},
        ErrorRow{"MoreCellsThanTheLayer", Layer("width=\"1\" height=\"1\"", Data({1, 2})),
                 "can't deflate layer data: -5"},
        ErrorRow{"FewerCellsThanTheLayer", Layer("width=\"2\" height=\"2\"", Data({1, 2, 3})),
                 "tile layer data shorter than the layer [map: 'map.tmx', layer: 'l', bytes: "
                 "'12', expected: '16']"},
        ErrorRow{"NoData", Layer("width=\"1\" height=\"1\"", ""), "tile layer without data " + kAt},
        // An empty layer whose data inflates to more than nothing.
        ErrorRow{"ZeroWidthWithCells", Layer("width=\"0\" height=\"4\"", Data({1})),
                 "can't deflate layer data: -3"},
        ErrorRow{"NegativeHeight", Layer("width=\"2\" height=\"-2\"", Data({})),
                 "invalid tile layer size [map: 'map.tmx', layer: 'l', width: '2', height: "
                 "'-2', most cells: '4194304']"},
        ErrorRow{"ProductBeyond32Bits", Layer("width=\"65536\" height=\"65536\"", Data({})),
                 "invalid tile layer size [map: 'map.tmx', layer: 'l', width: '65536', height: "
                 "'65536', most cells: '4194304']"},
        ErrorRow{"OneCellBeyondTheBound", Layer("width=\"4194305\" height=\"1\"", Data({})),
                 "invalid tile layer size [map: 'map.tmx', layer: 'l', width: '4194305', "
                 "height: '1', most cells: '4194304']"},
        BadPoint("PointWithoutComma", "0,0 5 2,2", "5"),
        BadPoint("PointWithoutUpwardValue", "0,-2147483648", "0,-2147483648"),
        // A coordinate that is no number or lies beyond 32 bits names its point.
        BadPoint("PointXNoNumber", "0,0 a,1 2,2", "a,1"),
        BadPoint("PointYNoNumber", "0,0 1,b", "1,b"),
        BadPoint("PointYWithoutLeadingDigit", "0,0 1,.5", "1,.5"),
        BadPoint("PointXBeyond32Bits", "0,0 2147483648,1", "2147483648,1"),
        BadPoint("PointYBelow32Bits", "0,-2147483649", "0,-2147483649"),
        BadPoint("PointFarBeyond32Bits", "0,0 99999999999,1", "99999999999,1"),
        ErrorRow{"PolylinePointNoNumber",
                 Map("<objectgroup name=\"g\"><object name=\"o\"><polyline points=\"0,0 "
                     "x,y\"/></object></objectgroup>"),
                 "invalid point list " + kObject + ", point: 'x,y']"},
        ErrorRow{"RotationNotANumber",
                 Map("<objectgroup name=\"g\"><object name=\"o\" rotation=\"nan\"/></objectgroup>"),
                 "invalid object rotation " + kObject + "]"},
        ErrorRow{"ObjectBeyond32Bits",
                 Map("<objectgroup name=\"g\"><object name=\"o\" y=\"-2147483648\" "
                     "height=\"1\"/></objectgroup>"),
                 "object position out of range " + kObject + "]"},
        ErrorRow{"ImageLayerBeyond32Bits",
                 Map("<imagelayer name=\"l\" y=\"-2147483648\"/>", "height=\"2\" tileheight=\"2\""),
                 "image layer position out of range " + kAt}),
    [](const auto& info) { return std::string(info.param.name); });

// A coordinate that is no number or lies beyond 32 bits ends the parse with
// the standard library's own error (the rows above give its reason).
TEST_F(TMXParserTest, ABadPointCoordinateEndsTheParseWithTheLibrarysError) {
  // No number starts in these coordinates. ".5" belongs here as well, since an integer has to
  // begin with a digit after its optional sign.
  for (const char* points : {"0,0 a,1 2,2", "0,0 1,b", "0,0 1,.5"}) {
    SCOPED_TRACE(points);
    dir.WriteFile("map.tmx", Polygon(points));
    EXPECT_THROW(TMXParser("map.tmx"), std::invalid_argument);
  }
  // These are numbers, but too large or too small. The first two miss the 32-bit range by one, at
  // the upper and the lower end, and the third is far outside, so that both the limits and a gross
  // overflow are covered.
  for (const char* points : {"0,0 2147483648,1", "0,-2147483649", "0,0 99999999999,1"}) {
    SCOPED_TRACE(points);
    dir.WriteFile("map.tmx", Polygon(points));
    EXPECT_THROW(TMXParser("map.tmx"), std::out_of_range);
  }
}

// A side of 0 is an empty layer: its data inflates to nothing and it holds
// no tile; the layers around it are read as usual.
TEST_F(TMXParserTest, ALayerWithASideOfZeroIsReadEmpty) {
  // Data({}) is still a complete compressed stream, just of no bytes. That sets these layers apart
  // from a layer with an empty data element, which is an error.
  const TMXMap map =
      Parse(Map("<layer name=\"wide\" width=\"0\" height=\"4\">" + Data({}) +
                "</layer><layer name=\"flat\" width=\"3\" height=\"0\">" + Data({}) +
                "</layer><layer name=\"one\" width=\"1\" height=\"1\">" + Data({7}) + "</layer>"));
  ASSERT_EQ(map.tileLayers.size(), 3u);
  EXPECT_EQ(map.tileLayers[0].width, 0);
  EXPECT_EQ(map.tileLayers[0].height, 4);
  EXPECT_TRUE(map.tileLayers[0].tiles.empty());
  EXPECT_EQ(map.tileLayers[1].width, 3);
  EXPECT_EQ(map.tileLayers[1].height, 0);
  EXPECT_TRUE(map.tileLayers[1].tiles.empty());
  EXPECT_EQ(map.tileLayers[2].tiles, std::vector<std::uint32_t>{7});
  // The two empty layers keep their places in the numbering, so the third has index 2.
  EXPECT_EQ(map.tileLayers[2].index, 2);
}

// Three names that cannot be read as a map: nothing there, a folder and a pipe. Opening a pipe for
// reading blocks until someone writes to it, so its type has to be checked before it is opened, or
// this test would hang instead of failing.
TEST_F(TMXParserTest, RefusesWhatIsNoReadableFileWithoutWaiting) {
  const std::string none = (dir.Path() / "none.tmx").string();
  EXPECT_EQ(test::ErrorChainOf([&] { TMXParser parser(none); }),
            std::vector<std::string>{"file '" + none + "' does not exist or is unaccessible"});
  std::filesystem::create_directory("folder.tmx");
  // Asserted, because without the pipe the loop below would meet a missing file and fail with a
  // misleading message. The folder and the pipe are created by relative name and so land in the
  // work folder.
  ASSERT_EQ(::mkfifo("pipe.tmx", 0600), 0);
  for (const char* name : {"folder.tmx", "pipe.tmx"}) {
    EXPECT_EQ(test::ErrorChainOf([&] { TMXParser parser(name); }),
              std::vector<std::string>{"file '" + std::string(name) + "' is not a regular file"});
  }
}

TEST(XMLErrorToString, NamesEveryCodeOfTheTableAndNothingElse) {
  EXPECT_EQ(XMLErrorToString(tinyxml2::XML_SUCCESS), "");
  EXPECT_EQ(XMLErrorToString(tinyxml2::XML_NO_ATTRIBUTE), "tinyxml2::XML_NO_ATTRIBUTE");
  EXPECT_EQ(XMLErrorToString(tinyxml2::XML_ERROR_FILE_NOT_FOUND),
            "tinyxml2::XML_ERROR_FILE_NOT_FOUND");
  EXPECT_EQ(XMLErrorToString(tinyxml2::XML_NO_TEXT_NODE), "tinyxml2::XML_NO_TEXT_NODE");
  // This code lies just past the end of the table and, like -1 in front of it, gives the empty
  // name. The NestedTooDeep row above shows the same in a complete message.
  EXPECT_EQ(XMLErrorToString(tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED), "");
  EXPECT_EQ(XMLErrorToString(-1), "");
  // Every other code has a name of its own.
  std::set<std::string> names;
  // XML_SUCCESS is 0 and the codes follow one another, so 1 up to XML_NO_TEXT_NODE makes as many
  // names as the last code's value. Two codes sharing a name would make the set smaller, and a
  // code without a name would put the empty text into it.
  for (int code = tinyxml2::XML_NO_ATTRIBUTE; code <= tinyxml2::XML_NO_TEXT_NODE; ++code) {
    names.insert(XMLErrorToString(code));
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(tinyxml2::XML_NO_TEXT_NODE));
  EXPECT_EQ(names.count(""), 0u);
}

// ----------------------------------------------------------------- warnings

TEST_F(TMXParserTest, WarnsAboutOddSizesAndEmptyShapesAndGoesOn) {
  // Has to exist before the parse, since the warnings are logged while the file is read.
  test::LogCapture log;
  const TMXMap map = Parse(Map(R"(
 <tileset firstgid="1" name="wide" tilewidth="32" tileheight="16"><image source="w.png" width="100" height="64"/></tileset>
 <tileset firstgid="9" name="zero" tilewidth="0" tileheight="0"><image source="z.png" width="7" height="7"/></tileset>
 <objectgroup name="walls">
  <object name="p"><polygon/></object>
  <object name="q"><polyline points=""/></object>
 </objectgroup>)",
                               "width=\"1\" height=\"1\" tilewidth=\"32\" tileheight=\"16\""));
  EXPECT_EQ(map.tilesets.size(), 2u);
  ASSERT_EQ(map.objectGroups[0].objects.size(), 2u);
  // A shape without points keeps its kind, whether the points attribute is missing or empty, so
  // code that uses such an object has to expect an empty list.
  EXPECT_EQ(map.objectGroups[0].objects[0].shape, TMXObjectShapeType::Polygon);
  EXPECT_TRUE(map.objectGroups[0].objects[0].points.empty());
  EXPECT_EQ(map.objectGroups[0].objects[1].shape, TMXObjectShapeType::Polyline);
  std::vector<std::string> warnings;
  for (const auto& record : log.AtLevel(logging::kWarn)) warnings.push_back(record.message);
  // The whole list is compared, which fixes the document order and rules out further warnings. The
  // width 100 is not a multiple of 32, as 3 x 32 = 96. The tileset with tile size 0 logs nothing:
  // its sides are equal, and its image size must not be divided by zero to test for a multiple.
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "tiles are not square, width: 32, height: 16",
                "tileset 'wide' is not square, width: 32, height: 16",
                "image size width: 100, height: 64 (w.png) from tileset 'wide' is not a multiple "
                "of 32",
                "no points for POLYGON in 'walls'", "no points for POLYLINE in 'walls'"}));
}

// A position or size reads the integer its text begins with, as "%d" does;
// where no number begins the value is 0, like a missing one, and nothing is
// logged. The object is placed all the same.
TEST_F(TMXParserTest, AnObjectNumberReadsItsIntegerPrefixOrZeroWithoutAWord) {
  // A case sets a single attribute of the object; the others are missing and must read as 0.
  struct Case {
    const char* attribute;
    const char* value;
    std::int32_t read;
  };
  // "1e999" stops at the e and reads 1, and "0x10" stops at the x and reads 0. A number beyond 32
  // bits is held at the largest value instead of being refused, unlike a polygon coordinate.
  // Digits after a letter do not count, so "a1" followed by a line break and a 2 is 0.
  const Case cases[] = {
      {"x", "nan", 0},
      {"y", "NaN", 0},
      {"width", "inf", 0},
      {"height", "-infinity", 0},
      {"x", "", 0},
      {"x", " ", 0},
      {"y", "12abc", 12},
      {"x", "12.75", 12},
      {"x", "1e999", 1},
      {"x", "0x10", 0},
      {"width", "1 2", 1},
      {"x", "-7.9", -7},
      {"height", "99999999999", 2147483647},
      {"x", "a1&#10;2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
    test::LogCapture log;
    const TMXMap map =
        Parse(Map(std::string("<objectgroup name=\"actors\"><object name=\"odin\" ") + c.attribute +
                  "=\"" + c.value + "\"/></objectgroup>"));
    ASSERT_EQ(map.objectGroups.size(), 1u);
    ASSERT_EQ(map.objectGroups[0].objects.size(), 1u);
    const TMXObject& object = map.objectGroups[0].objects[0];
    // Made a std::string so that the comparisons below compare text; on the char pointers == would
    // compare addresses.
    const std::string attribute = c.attribute;
    EXPECT_EQ(object.x, attribute == "x" ? c.read : 0);
    EXPECT_EQ(object.width, attribute == "width" ? c.read : 0);
    EXPECT_EQ(object.height, attribute == "height" ? c.read : 0);
    // H minus y minus height.
    EXPECT_EQ(object.y, 320 - (attribute == "y" ? c.read : 0) - object.height);
    EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
  }
}

TEST_F(TMXParserTest, AMapWithoutTileSizesReadsZerosWithoutAWarning) {
  test::LogCapture log;
  // Passing just the width drops the other three attributes. The tile sides are then both 0 and
  // therefore equal, so the warning about tiles that are not square is not due.
  const TMXMap map = Parse(Map("", "width=\"3\""));
  EXPECT_EQ(map.tileWidth, 0);
  EXPECT_EQ(map.tileHeight, 0);
  EXPECT_EQ(map.height, 0);
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
}

// ----------------------------------------------------------------- object lookups

class ObjectLookup : public TMXParserTest {
 protected:
  // Parse can be used in the initialiser because the base class, and with it the work folder, is
  // built before the map. The objects contain near misses on purpose: one in a hidden group, one
  // hidden itself in a visible group, and one whose type merely begins with "Actor".
  ObjectLookup()
      : map(Parse(Map(R"(
 <objectgroup name="hidden" visible="0"><object name="h" type="Actor"/></objectgroup>
 <objectgroup name="one">
  <object name="off" type="Actor" visible="false"/>
  <object name="first" type="Actor"/>
  <object name="wall" type="physics_wall"/>
  <object name="near" type="Actorx"/>
 </objectgroup>
 <objectgroup name="two"><object name="second" type="Actor"/><object name="b" type="npc_boundary"/></objectgroup>)"))) {
  }

  // Kept as a member because the lookups hand out pointers, which the tests follow after the call
  // has returned.
  TMXMap map;
};

TEST_F(ObjectLookup, VisitsVisibleObjectsOfTheTypeInOrderUntilTold) {
  std::vector<std::string> seen;
  // Makes a visitor that notes "group/object" and answers with the given flag, true meaning stop.
  // The inner lambda must copy stop: it is a parameter of the outer one and is gone by the time
  // the visitor runs. The list outlives both and can be captured by reference.
  auto record = [&](bool stop) {
    return [&, stop](const TMXObject* object, const TMXObjectGroup* group) {
      seen.push_back(group->name + "/" + object->name);
      return stop;
    };
  };
  map.ForEachObjectOfType("Actor", record(false));
  // "h" is missing because its group is hidden, "off" because it is hidden itself, and "near"
  // because the type has to match in full. The walk goes on from one group to the next.
  EXPECT_EQ(seen, (std::vector<std::string>{"one/first", "two/second"}));
  seen.clear();
  map.ForEachObjectOfType("Actor", record(true));
  // The visitor asked to stop at the first match, so the second group, which also has a match, is
  // not reported.
  EXPECT_EQ(seen, (std::vector<std::string>{"one/first"}));
  seen.clear();
  // One walk serves both types, so their matches arrive together in a single pass over the groups.
  map.ForEachObjectOfTypes({"physics_wall", "npc_boundary"}, record(false));
  EXPECT_EQ(seen, (std::vector<std::string>{"one/wall", "two/b"}));

  const auto [object, group] = map.FindFirstObjectOfType("Actor");
  // Asserted before the pointers are followed, because a search without a match gives two null
  // pointers.
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->name, "first");
  EXPECT_EQ(group->name, "one");
  // Types are compared with their case, so "actor" finds nothing, and both halves of the pair are
  // null, not just the object.
  EXPECT_EQ(map.FindFirstObjectOfType("actor"),
            (std::pair<const TMXObject*, const TMXObjectGroup*>{nullptr, nullptr}));
}

}  // namespace
}  // namespace vantorq
