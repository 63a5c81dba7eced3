// The store of a layout's parsed maps over map files in a work folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log/log.h"
#include "errorchain.h"
#include "logcapture.h"
#include "scenebuilders/biotope/helper/tmxstore.h"
#include "tmxwriter.h"

namespace vantorq {
namespace {

using Chain = std::vector<std::string>;

// A map of `width` one-pixel tiles in one row.
std::string MapText(int width, const std::string& encoding = "base64") {
  // The encoding changes only the attribute. The tile data stays zlib-compressed base64 with one
  // entry per tile, so a map marked "csv" can be refused by its attribute alone.
  return "<map width=\"" + std::to_string(width) +
         "\" height=\"1\" tilewidth=\"1\" tileheight=\"1\"><layer name=\"l\" width=\"" +
         std::to_string(width) + "\" height=\"1\"><data encoding=\"" + encoding +
         "\" compression=\"zlib\">" +
         test::EncodeTileData(std::vector<std::uint32_t>(static_cast<std::size_t>(width), 1)) +
         "</data></layer></map>";
}

class TmxStoreTest : public ::testing::Test {
 protected:
  test::TempWorkdir dir;
  TmxStore store;
};

// Paths are not normalised: "maps/./a.tmx" names the same file, yet it is a different key. Callers
// must ask with the text they added, and GetMap throws for any other.
TEST_F(TmxStoreTest, KeysArePathTextsAsWritten) {
  dir.WriteFile("maps/a.tmx", MapText(3));
  store.AddMap("maps/a.tmx");
  EXPECT_TRUE(store.HasMap("maps/a.tmx"));
  EXPECT_FALSE(store.HasMap("maps/./a.tmx"));
  EXPECT_EQ(store.GetMap("maps/a.tmx")->path, "maps/a.tmx");
  EXPECT_EQ(test::ErrorChainOf([&] { store.GetMap("maps/./a.tmx"); }),
            Chain{"map not found [path: 'maps/./a.tmx']"});
}

TEST_F(TmxStoreTest, MapsStayWhereTheyAreWhateverIsAddedLater) {
  dir.WriteFile("first.tmx", MapText(1));
  store.AddMap("first.tmx");
  const TMXMap* first = store.GetMap("first.tmx");
  // Ten more maps make the container grow; storage that relocates its elements would leave the
  // first pointer dangling. Each width equals the map's number, so a mix-up would show.
  for (int i = 2; i <= 11; ++i) {
    const std::string name = "map" + std::to_string(i) + ".tmx";
    dir.WriteFile(name, MapText(i));
    store.AddMap(name);
  }
  EXPECT_EQ(store.GetMap("first.tmx"), first);
  EXPECT_EQ(first->width, 1);
  EXPECT_EQ(store.GetMap("map11.tmx")->width, 11);
  // Handing the maps over moves none of them.
  const TmxStore::Maps taken = std::move(store.GetMaps());
  // The element keeps its address in the new container, so pointers taken earlier stay valid for
  // as long as that container lives.
  EXPECT_EQ(&taken.at("first.tmx"), first);
}

TEST_F(TmxStoreTest, AFailedReadStoresNothing) {
  dir.WriteFile("csv.tmx", MapText(2, "csv"));
  EXPECT_EQ(test::ErrorChainOf([&] { store.AddMap("csv.tmx"); }),
            Chain{"invalid tmx encoding, only base64 is supported [encoding: 'csv', map: "
                  "'csv.tmx']"});
  EXPECT_FALSE(store.HasMap("csv.tmx"));
}

TEST_F(TmxStoreTest, AddingAPathTwiceIsReportedAndKeepsTheAddress) {
  dir.WriteFile("a.tmx", MapText(2));
  store.AddMap("a.tmx");
  const TMXMap* before = store.GetMap("a.tmx");
  // The new width tells the two versions apart: 5 read through the old pointer shows that the
  // second add replaced the content in place, error message or not. Holders of a map pointer
  // therefore see it change.
  dir.WriteFile("a.tmx", MapText(5));
  test::LogCapture log;
  store.AddMap("a.tmx");
  ASSERT_EQ(log.AtLevel(logging::kError).size(), 1u);
  EXPECT_NE(log.AtLevel(logging::kError)[0].message.find("map already loaded"), std::string::npos);
  EXPECT_EQ(store.GetMap("a.tmx"), before);
  EXPECT_EQ(before->width, 5);
}

}  // namespace
}  // namespace vantorq
