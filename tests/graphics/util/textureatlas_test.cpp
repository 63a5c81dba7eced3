/*
 * Checks how TextureAtlas turns a JSON sheet description into pages, frame records and a name
 * index. The fixture writes each document into a working folder, loads it against a fake texture
 * lookup that holds one image, and reads the frames back through GetFrame; Error takes the same
 * path but hands back the exception's message. The documents count rows from the top while the
 * expected UVs count them from the bottom, which is why the vertical values are subtracted from
 * the sheet height. The last test loads a shipped atlas and compares it with the size of its real
 * image.
 */
#include <gtest/gtest.h>

#include "common/platform/runtimeerror.h"
#include "faketexturelookup.h"
#include "graphics/util/textureatlas/textureatlas.h"
#include "logcapture.h"
#include "util/image/imageiofunctions.h"

namespace vantorq::rendering {
namespace {

// Far below any shift that matters: half a pixel on the 256 wide sheet is already about 0.002.
constexpr float kAtlasEps = 1e-6f;

// Compares corner by corner in order, so the same four points starting at another corner fail. The
// list must not be longer than the array's four entries.
void ExpectCorners(const glm::vec2 (&actual)[4], std::initializer_list<glm::vec2> expected) {
  int i = 0;
  for (const glm::vec2& e : expected) {
    EXPECT_NEAR(actual[i].x, e.x, kAtlasEps) << "corner " << i;
    EXPECT_NEAR(actual[i].y, e.y, kAtlasEps) << "corner " << i;
    ++i;
  }
}

class TextureAtlasTest : public ::testing::Test {
 protected:
  TextureAtlas Load(const std::string& json) {
    dir_.WriteFile("atlases/a.json", json);
    return TextureAtlas(textures_, "atlases/a.json");
  }
  // Returns the message of the RuntimeError thrown by the load, or an empty string when the load
  // succeeds. An empty string contains none of the expected messages, so a bad document that loads
  // fails its case.
  std::string Error(const std::string& json) {
    try {
      Load(json);
    } catch (const RuntimeError& e) {
      return e.GetMessage();
    }
    return "";
  }

  test::TempWorkdir dir_;
  test::FakeTextureLookup textures_;
  // The initializer calls textures_, so this member must stay declared after it.
  const glow::Texture* image_ = textures_.Add("atlases/a.png");
};

TEST_F(TextureAtlasTest, RotatedFrameKeepsItsSizeAndTurnsItsCorners) {
  const auto atlas = Load(R"({"frames": {"r": {"frame": {"x": 10, "y": 20, "w": 30, "h": 40},
      "rotated": true}}, "meta": {"image": "a.png", "size": {"w": 256, "h": 128}}})");
  const TextureAtlasFrame f = TextureAtlas::GetFrame(atlas.pages.at(0), "r");
  EXPECT_EQ(f.size, glm::ivec2(30, 40));
  EXPECT_EQ(f.paddedSize, glm::ivec2(32, 42));
  // texW 40, texH 30, bottom = 128 - 30 - 20 = 78
  const float left = 10.5f / 256, low = 78.5f / 128;
  const float right = left + 39.0f / 256, high = low + 29.0f / 128;
  // An unrotated frame lists (left, low), (left, high), (right, high), (right, low). Rotation
  // keeps that cycle but starts it one corner later, at (left, high).
  ExpectCorners(f.uvs, {{left, high}, {right, high}, {right, low}, {left, low}});
  // The padded rectangle is one pixel larger on each side: 10 - 1 + 0.5 = 9.5, and its width of 42
  // gives a span of 41.
  const float oLeft = 9.5f / 256, oLow = 77.5f / 128;
  const float oRight = oLeft + 41.0f / 256, oHigh = oLow + 31.0f / 128;
  ExpectCorners(f.paddedUvs, {{oLeft, oHigh}, {oRight, oHigh}, {oRight, oLow}, {oLeft, oLow}});
  EXPECT_EQ(atlas.pages.at(0).texture, image_);
  EXPECT_EQ(atlas.frameIndex.at("r"), &atlas.pages.at(0));
}

TEST_F(TextureAtlasTest, ReadsFramesAsTheDocumentGivesThem) {
  const auto atlas = Load(R"({"frames": {
      "plain": {"frame": {"x": 0, "y": 0, "w": 4, "h": 2}},
      "false": {"frame": {"x": 0, "y": 0, "w": 4, "h": 2}, "rotated": false},
      "text": {"frame": {"x": 0, "y": 0, "w": 4, "h": 2}, "rotated": "true"},
      "pivot": {"frame": {"x": 0, "y": 0, "w": 4, "h": 2}, "pivot": {"x": 0.5, "y": 0.25}},
      "intpivot": {"pivot": {"x": 1, "y": 0}},
      "real": {"frame": {"x": 2.0, "y": 0, "w": 4, "h": 2}},
      "twice": {"frame": {"x": 0, "y": 0, "w": 1, "h": 1}},
      "twice": {"frame": {"x": 0, "y": 0, "w": 8, "h": 8}}},
      "meta": {"image": "a.png", "size": {"w": 16, "h": 8}, "app": "ignored"}})");
  const TextureAtlasPage& page = atlas.pages.at(0);
  // UVs come from meta.size: bottom = 8 - 2 - 0 = 6.
  const TextureAtlasFrame plain = TextureAtlas::GetFrame(page, "plain");
  ExpectCorners(plain.uvs, {{0.5f / 16, 6.5f / 8},
                            {0.5f / 16, 6.5f / 8 + 1.0f / 8},
                            {0.5f / 16 + 3.0f / 16, 6.5f / 8 + 1.0f / 8},
                            {0.5f / 16 + 3.0f / 16, 6.5f / 8}});
  // A frame without a pivot gets (0, 0) from the top, which becomes (0, 1) once y is flipped to 1
  // - y.
  EXPECT_EQ(plain.pivot, glm::vec2(0.0f, 1.0f));
  // Only the boolean true rotates a frame; the string "true" leaves the corners in the unrotated
  // order.
  for (const char* name : {"false", "text"}) {
    ExpectCorners(TextureAtlas::GetFrame(page, name).uvs,
                  {plain.uvs[0], plain.uvs[1], plain.uvs[2], plain.uvs[3]});
  }
  EXPECT_EQ(TextureAtlas::GetFrame(page, "pivot").pivot, glm::vec2(0.5f, 0.75f));
  // A frame with no "frame" member still loads, and whole numbers serve as pivot values: y 0 flips
  // to 1.
  EXPECT_EQ(TextureAtlas::GetFrame(page, "intpivot").pivot, glm::vec2(1.0f, 1.0f));
  // 2.0 is accepted where an integer is needed because it has no fraction; 1.5 is refused in
  // BadDocumentsNameTheFile.
  EXPECT_NEAR(TextureAtlas::GetFrame(page, "real").uvs[0].x, 2.5f / 16, kAtlasEps);
  // With a repeated name the later entry wins, so the eight entries above leave seven names in the
  // index.
  EXPECT_EQ(TextureAtlas::GetFrame(page, "twice").size, glm::ivec2(8, 8));
  EXPECT_EQ(atlas.frameIndex.size(), 7u);
}

TEST_F(TextureAtlasTest, UnknownNameAndEmptyFramesGiveTheZeroRecord) {
  const auto atlas =
      Load(R"({"frames": {}, "meta": {"image": "a.png", "size": {"w": 8, "h": 8}}})");
  ASSERT_EQ(atlas.pages.size(), 1u);
  EXPECT_TRUE(atlas.pages[0].frames.empty());
  const TextureAtlasFrame f = TextureAtlas::GetFrame(atlas.pages[0], "none");
  EXPECT_EQ(f.size, glm::ivec2(0, 0));
  EXPECT_EQ(f.paddedSize, glm::ivec2(0, 0));
  // The pivot here is a plain zero, unlike the (0, 1) of a known frame that gives no pivot.
  EXPECT_EQ(f.pivot, glm::vec2(0.0f, 0.0f));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.uvs[i], glm::vec2(0.0f));
    EXPECT_EQ(f.paddedUvs[i], glm::vec2(0.0f));
  }
}

TEST_F(TextureAtlasTest, MissingTextureIsReportedAfterTheFrames) {
  // The image name is looked up relative to the document's folder, hence the "atlases/" in front
  // of it.
  EXPECT_EQ(Error(R"({"frames": {}, "meta": {"image": "other.png", "size": {"w": 8, "h": 8}}})"),
            "requesting invalid ressource [id: 'atlases/other.png']");
}

TEST_F(TextureAtlasTest, BadDocumentsNameTheFile) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"frames": {}})", "'meta.image' must name the atlas image [file: 'atlases/a.json']"},
      {R"({"frames": {}, "meta": {"size": {"w": 8, "h": 8}}})", "'meta.image' must name"},
      {R"({"frames": {}, "meta": {"image": 3, "size": {"w": 8, "h": 8}}})", "'meta.image' must"},
      {R"({"frames": {}, "meta": {"image": "a.png"}})", "'meta.size' must give"},
      {R"({"frames": {}, "meta": {"image": "a.png", "size": {"w": 0, "h": 8}}})", "'meta.size'"},
      {R"({"frames": [], "meta": {"image": "a.png", "size": {"w": 8, "h": 8}}})",
       "'frames' must be an object [file: 'atlases/a.json', at: 'frames']"},
      {R"({"frames": {"f": {"frame": {"x": "1"}}}, "meta": {"image": "a.png",
          "size": {"w": 8, "h": 8}}})",
       "'x' must be an integer [file: 'atlases/a.json', at: 'frames.f.frame']"},
      {R"({"frames": {"f": {"frame": {"x": 1.5}}}, "meta": {"image": "a.png",
          "size": {"w": 8, "h": 8}}})",
       "'x' must be an integer"},
      {R"({"frames": {"f": {"pivot": {"x": null}}}, "meta": {"image": "a.png",
          "size": {"w": 8, "h": 8}}})",
       "'x' must be a number [file: 'atlases/a.json', at: 'frames.f.pivot']"},
      {R"({"frames": {"f": 1}, "meta": {"image": "a.png", "size": {"w": 8, "h": 8}}})",
       "a frame must be an object"},
      {R"([1])", "the document must be an object"},
      // The json reader's error as it comes.
      {R"({"frames": )", "invalid json"},
  };
  // The messages are matched as substrings, so a case may give just the part that tells its error
  // from the others.
  for (const auto& c : cases) {
    const std::string error = Error(c.json);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.json << "\n-> " << error;
  }
  // rfind with position 0 can match only at the start, so this checks that the message begins with
  // the text.
  EXPECT_EQ(Error(R"({"frames": )").rfind("invalid json around '", 0), 0u);
  EXPECT_THROW(TextureAtlas(textures_, "atlases/missing.json"), RuntimeError);
}

}  // namespace
}  // namespace vantorq::rendering

namespace vantorq::rendering {
namespace {

TEST(ShippedTextureAtlasTest, BackgroundAtlasMatchesItsSheet) {
  const std::filesystem::path folder = test::SourceDir() / "assets/textures/atlantes";
  test::FakeTextureLookup textures;
  // Registered under the full path, since the atlas asks for its image by the document's folder
  // plus the image name.
  textures.Add((folder / "background.png").string());
  const TextureAtlas atlas(textures, folder / "background.atlas");
  const GenericImage<unsigned char> sheet = LoadImage(folder / "background.png");
  const TextureAtlasFrame red = TextureAtlas::GetFrame(atlas.pages.at(0), "bg_red.png");
  EXPECT_EQ(red.size, glm::ivec2(64, 64));
  EXPECT_EQ(red.pivot, glm::vec2(0.5f, 0.5f));
  // The sheet is as large as the document says: the frame's right edge is the middle.
  EXPECT_EQ(sheet.width, 128);
  // The frame is 64 wide and starts at column 0, so its last pixel centre is 0.5 + 63 = 63.5.
  EXPECT_NEAR(red.uvs[2].x, 63.5f / sheet.width, 1e-6f);
  const TextureAtlasFrame blue = TextureAtlas::GetFrame(atlas.pages.at(0), "bg_blue.png");
  EXPECT_EQ(blue.size, glm::ivec2(64, 32));
  EXPECT_NEAR(blue.uvs[0].y, 1.0f - 0.5f / sheet.height, 1e-6f)
      << "rotated: starts at (left, high)";
}

}  // namespace
}  // namespace vantorq::rendering
