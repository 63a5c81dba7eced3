/*
 * Feeds two text parsers from tables of literal strings, so each rule is one named row. One parser
 * collects the page images named in a skeleton atlas, the other derives the path of a texture
 * atlas's sheet from its JSON document and its own path. The atlas paths are only text here: they
 * supply the folder for the result and the file name in error messages.
 */
#include <gtest/gtest.h>

#include "common/platform/runtimeerror.h"
#include "resources/plugin/resourceparser.h"

namespace vantorq {
namespace {

struct PagesCase {
  const char* name;
  const char* text;
  std::vector<std::string> pages;
};

void PrintTo(const PagesCase& c, std::ostream* out) { *out << c.name; }

class SpineAtlasPages : public ::testing::TestWithParam<PagesCase> {};

TEST_P(SpineAtlasPages, AreTheUnindentedImageLinesOnce) {
  EXPECT_EQ(ParseSpineAtlasPages(GetParam().text), GetParam().pages);
}

// A plain line counts when it starts in the first column and ends in a lower-case image extension,
// so "p.png " with its trailing blank is not one. A "page" line yields its second word. A lone
// carriage return ends a line too, and a repeated name keeps its first position.
INSTANTIATE_TEST_SUITE_P(
    Texts, SpineAtlasPages,
    ::testing::Values(
        PagesCase{"TwoPages",
                  "\none.png\nsize: 4,4\nbone\n  xy: 0, 0\n\ntwo.jpeg\n",
                  {"one.png", "two.jpeg"}},
        PagesCase{"CarriageReturns", "a.jpg\r\nb.png\rc.png", {"a.jpg", "b.png", "c.png"}},
        PagesCase{"IndentedAndUpperCaseNameNothing", "  x.png\n\tx.png\nX.PNG\n", {}},
        PagesCase{"TooShort", ".png\n", {".png"}},
        PagesCase{"DuplicateOnce", "p.png\nq.png\np.png\n", {"p.png", "q.png"}},
        PagesCase{"Empty", "", {}},
        PagesCase{"RuntimePageLines",
                  "# c\npage robot.png 64 32\nregion head 0 0 16 16\npage b.jpg 1 1\n",
                  {"robot.png", "b.jpg"}},
        PagesCase{"IndentedRuntimePageLine", "  page robot.png 64 32\n", {}},
        PagesCase{"TrailingBlankIsNoImage", "p.png \n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SheetCase {
  const char* name;
  const char* atlas;
  const char* document;
  // Null selects the branch of the test that expects an exception, so a new row for a refused
  // document must pass nullptr and not "".
  const char* sheet;  // null: refused
};

void PrintTo(const SheetCase& c, std::ostream* out) { *out << c.name; }

class AtlasSheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(AtlasSheet, IsTheFolderJoinedWithMetaImage) {
  const SheetCase c = GetParam();
  if (c.sheet) {
    EXPECT_EQ(ParseTextureAtlasSheet(c.document, c.atlas), c.sheet);
    return;
  }
  try {
    ParseTextureAtlasSheet(c.document, c.atlas);
    // FAIL records the failure and returns, so a document accepted by mistake cannot pass
    // silently.
    FAIL() << "accepted";
  } catch (const RuntimeError& e) {
    // Only the part naming the file is compared. The reason behind it differs between a missing
    // key, a wrong type and text that is not JSON.
    EXPECT_NE(e.GetMessage().find(std::string("[file: '") + c.atlas + "'"), std::string::npos)
        << e.GetMessage();
  }
}

// The result is normalised: "t//a/x.atlas" with "s.png" gives "t/a/s.png". An atlas without a
// folder gives the bare image name, with no leading separator.
INSTANTIATE_TEST_SUITE_P(
    Documents, AtlasSheet,
    ::testing::Values(
        SheetCase{"BareName", "t/a/x.atlas", R"({"meta":{"image":"s.png"}})", "t/a/s.png"},
        SheetCase{"NoFolder", "x.atlas", R"({"meta":{"image":"s.png"}})", "s.png"},
        SheetCase{"DoubledSeparator", "t//a/x.atlas", R"({"meta":{"image":"s.png"}})", "t/a/s.png"},
        SheetCase{"SubFolder", "t/x.atlas", R"({"meta":{"image":"p/s.png"}})", "t/p/s.png"},
        SheetCase{"Absolute", "/t/x.atlas", R"({"meta":{"image":"s.png"}})", "/t/s.png"},
        SheetCase{"NoMeta", "t/x.atlas", R"({"frames":{}})", nullptr},
        SheetCase{"MetaNotObject", "t/x.atlas", R"({"meta":3})", nullptr},
        SheetCase{"ImageNotString", "t/x.atlas", R"({"meta":{"image":7}})", nullptr},
        SheetCase{"ImageEmpty", "t/x.atlas", R"({"meta":{"image":""}})", nullptr},
        SheetCase{"RootArray", "t/x.atlas", R"([1])", nullptr},
        SheetCase{"NotJson", "t/x.atlas", "meta: image", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantorq
