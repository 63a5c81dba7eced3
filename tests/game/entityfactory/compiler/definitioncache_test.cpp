#include "game/entityfactory/compiler/definitioncache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "logcapture.h"

namespace vantorq::definitioncache {
namespace {

std::string Count(std::uint64_t n) { return std::string(reinterpret_cast<const char*>(&n), 8); }
std::string Text(const std::string& s) { return Count(s.size()) + s; }
const std::string kVersion(4, '\0');

TEST(DefinitionCache, TheBoxExampleIsExactlyItsHundredBytes) {
  EntityDefinition box;
  box.header.name = "Box";
  box.header.tags = {"t"};
  box.components.push_back({"@X", {{"a", "1"}}});
  const std::string expected = Count(1) + kVersion + kVersion + Text("Box") + Count(0) + Count(1) +
                               Text("t") + Count(1) + kVersion + Text("@X") + Count(1) + Text("a") +
                               Text("1");
  const std::string payload = SerializeDefinitions({box});
  EXPECT_EQ(payload.size(), 100u);
  EXPECT_EQ(payload, expected);
}

TEST(DefinitionCache, LayoutsOfEmptyCachesAndDefaults) {
  EXPECT_EQ(SerializeDefinitions({}), Count(0));
  EXPECT_EQ(SerializeInterfaces({}), Count(0));
  EXPECT_EQ(SerializeBlueprints({}), Count(0));

  ComponentInterfaceDefinition absent{"@A", {}, {{"x", {"int", {}, std::nullopt}}}};
  // count, 2 versions, name, linked, properties: count, key, version, type, values, optional
  const std::string head = Count(1) + kVersion + kVersion + Text("@A") + Count(0) + Count(1) +
                           Text("x") + kVersion + Text("int") + Count(0);
  EXPECT_EQ(SerializeInterfaces({absent}), head + std::string(1, '\1'));
  ComponentInterfaceDefinition empty{"@A", {}, {{"x", {"int", {}, std::string()}}}};
  EXPECT_EQ(SerializeInterfaces({empty}), head + std::string(1, '\0') + Count(0));
}

// A flag (here whether a default is absent) is one byte, 0 or 1; any other
// byte is a malformed cache, not a bool the program assumes cannot exist.
TEST(DefinitionCache, FlagsOtherThanZeroOrOneAreRefused) {
  ComponentInterfaceDefinition absent{"@A", {}, {{"x", {"int", {}, std::nullopt}}}};
  const std::string payload = SerializeInterfaces({absent});
  EXPECT_EQ(DeserializeInterfaces(payload), std::vector<ComponentInterfaceDefinition>{absent});
  for (const unsigned char flag : {2, 127, 255}) {
    std::string crafted = payload;
    crafted.back() = static_cast<char>(flag);
    try {
      DeserializeInterfaces(crafted);
      ADD_FAILURE() << "read a flag of " << int{flag};
    } catch (const CacheError& error) {
      EXPECT_EQ(std::string(error.what()), "malformed cache payload: a flag of " +
                                               std::to_string(flag) + " at byte " +
                                               std::to_string(payload.size() - 1));
    }
  }
}

TEST(DefinitionCache, AComponentVersionStandsAtTheFirstComponentOfAnyEntity) {
  EntityDefinition bare;
  bare.header.name = "A";
  EntityDefinition with;
  with.header.name = "B";
  with.components.push_back({"!Y", {}});
  const std::string expected = Count(2) + kVersion + kVersion + Text("A") + Count(0) + Count(0) +
                               Count(0) + Text("B") + Count(0) + Count(0) + Count(1) + kVersion +
                               Text("!Y") + Count(0);
  EXPECT_EQ(SerializeDefinitions({bare, with}), expected);
}

TEST(DefinitionCache, RecordsSurviveTheirFiles) {
  test::TempWorkdir dir;
  std::vector<EntityDefinition> definitions(2);
  definitions[0].header = {"Crate", {"Breakable", "Pickup"}, {"layer=Mobs", "i"}};
  definitions[0].components = {{"@A", {{"x", "1"}, {"y", "(1, 2)"}}}, {"!B", {{"z", "\"q\""}}}};
  definitions[1].header.name = "Empty";
  WriteDefinitionCache("d.pce", definitions);
  EXPECT_EQ(ReadDefinitionCache("d.pce"), definitions);

  BlueprintMap blueprints;
  blueprints["Crate"] = {"Crate", {"t"}, {{"@A", {{"x", "1"}}}, {"@B", {}}}, {"@A", "@B"}};
  blueprints["Other"] = {"Other", {}, {}, {}};
  WriteBlueprintCache("b.pcb", blueprints);
  EXPECT_EQ(ReadBlueprintCache("b.pcb"), blueprints);

  std::vector<ComponentInterfaceDefinition> interfaces = {
      {"@A", {"@B", "@C"}, {{"x", {"enum", {"Slow", "Fast"}, "Fast"}}, {"y", {"map", {}, {}}}}},
      {"@B", {}, {}}};
  WriteInterfaceCache("i.pcb", interfaces);
  EXPECT_EQ(ReadInterfaceCache("i.pcb"), interfaces);
}

// Every way a cache can be unusable is refused, never half read.
TEST(DefinitionCache, ForeignTruncatedAndStaleFilesAreRefused) {
  test::TempWorkdir dir;
  std::vector<EntityDefinition> definitions(1);
  definitions[0].header.name = "A";
  WriteDefinitionCache("d.pce", definitions);
  const std::string whole = dir.ReadFile("d.pce");

  const auto refused = [&dir](const std::string& content) {
    dir.WriteFile("x.pce", content);
    try {
      ReadDefinitionCache("x.pce");
    } catch (const CacheError& error) {
      return std::string(error.what()).find("x.pce") != std::string::npos;
    }
    return false;
  };
  EXPECT_TRUE(refused(""));
  EXPECT_TRUE(refused(whole.substr(0, whole.size() - 1)));
  EXPECT_TRUE(refused(whole.substr(0, 10)));
  EXPECT_TRUE(refused(whole + "x"));
  EXPECT_TRUE(refused("PCB layout, not ours at all, but long enough to have a header"));
  // The bare payload of an earlier format, without a header.
  EXPECT_TRUE(refused(SerializeDefinitions(definitions)));
  std::string otherVersion = whole;
  otherVersion[4] = static_cast<char>(kFormatVersion + 1);
  EXPECT_TRUE(refused(otherVersion));
  std::string flipped = whole;
  flipped.back() ^= 0x20;
  EXPECT_TRUE(refused(flipped));
  // A blueprint cache is not a definition cache.
  WriteBlueprintCache("x.pce", {});
  EXPECT_THROW(ReadDefinitionCache("x.pce"), CacheError);
  EXPECT_THROW(ReadDefinitionCache("missing.pce"), CacheError);
}

// The body hash: FNV-1a over little-endian 8-byte words, then tail bytes.
std::uint64_t BodyHash(const std::string& data) {
  std::uint64_t hash = 14695981039346656037ull;
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, data.data() + i, 8);
    hash = (hash ^ word) * 1099511628211ull;
  }
  for (; i < data.size(); ++i)
    hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
  return hash;
}

// A cache whose header is whole and whose hash matches, but whose body
// claims a count it does not hold, is refused without sizing anything by
// that count, at once and as a CacheError, for every length in the file.
TEST(DefinitionCache, CraftedLengthsUnderAValidHashAreRefused) {
  test::TempWorkdir dir;
  EntityDefinition box;
  box.header.name = "Box";
  box.header.tags = {"t"};
  box.components.push_back({"@X", {{"a", "1"}}});
  CacheStamp stamp;
  stamp.source = {"/games/box.vscm", 12, 34};
  stamp.requiredFiles = {"other.vscm"};
  WriteDefinitionCache("d.pce", {box}, stamp);
  const std::string whole = dir.ReadFile("d.pce");
  constexpr std::size_t kHeader = 25;
  const std::string body = whole.substr(kHeader);

  // Every 8-byte count of a string or container in the body.
  std::vector<std::size_t> counts;
  for (const std::string& text : {std::string("/games/box.vscm"), std::string("other.vscm"),
                                  std::string("Box"), std::string("t"), std::string("@X")}) {
    const std::size_t at = body.find(Text(text));
    ASSERT_NE(at, std::string::npos) << text;
    counts.push_back(at);
  }
  for (const std::size_t at : counts) {
    for (const std::uint64_t lie : {std::uint64_t{1} << 32, std::uint64_t{1} << 40,
                                    std::uint64_t{1536} << 20, ~std::uint64_t{0}}) {
      SCOPED_TRACE(std::to_string(at) + ": " + std::to_string(lie));
      std::string crafted = body;
      crafted.replace(at, 8, Count(lie));
      std::string file = whole.substr(0, 17) + Count(BodyHash(crafted)) + crafted;
      dir.WriteFile("x.pce", file);
      try {
        ReadDefinitionCache("x.pce");
        ADD_FAILURE() << "read";
      } catch (const CacheError& error) {
        EXPECT_NE(std::string(error.what()).find("x.pce"), std::string::npos);
      }
    }
  }
  // The stamp comes back as written.
  CacheStamp read;
  EXPECT_EQ(ReadDefinitionCache("d.pce", &read), std::vector<EntityDefinition>{box});
  EXPECT_EQ(read, stamp);
}

}  // namespace
}  // namespace vantorq::definitioncache
