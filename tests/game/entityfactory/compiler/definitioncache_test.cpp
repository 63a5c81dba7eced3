#include "game/entityfactory/compiler/definitioncache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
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

// A file is the layout alone; a read that runs short raises the archive's
// error naming the bytes wanted and read; a missing file reads as empty.
TEST(DefinitionCache, FilesAreTheLayoutAndShortReadsFail) {
  test::TempWorkdir dir;
  std::vector<EntityDefinition> definitions(1);
  definitions[0].header.name = "A";
  WriteDefinitionCache("d.pce", definitions);
  const std::string whole = dir.ReadFile("d.pce");
  EXPECT_EQ(whole, SerializeDefinitions(definitions));
  // A writer truncates what was there.
  dir.WriteFile("e.pce", std::string(500, 'x'));
  WriteDefinitionCache("e.pce", {});
  EXPECT_EQ(dir.ReadFile("e.pce"), Count(0));

  struct Short {
    std::string content;
    const char* error;
  };
  const Short cases[] = {
      {"", "Failed to read 8 bytes from input stream! Read 0"},
      {whole.substr(0, 5), "Failed to read 8 bytes from input stream! Read 5"},
      {whole.substr(0, whole.size() - 1), "Failed to read 8 bytes from input stream! Read 7"},
  };
  for (const auto& c : cases) {
    dir.WriteFile("x.pce", c.content);
    try {
      ReadDefinitionCache("x.pce");
      ADD_FAILURE() << "read " << c.content.size() << " bytes";
    } catch (const CacheError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
  try {
    ReadBlueprintCache("missing.pcb");
    ADD_FAILURE();
  } catch (const CacheError& error) {
    EXPECT_STREQ(error.what(), "Failed to read 8 bytes from input stream! Read 0");
  }
  // Not a RuntimeError of the system: the archive library's own exception.
  EXPECT_THROW(ReadInterfaceCache("missing.pcb"), cereal::Exception);
}

TEST(DefinitionCache, VersionRecordsOfAnyValueAreRead) {
  EntityDefinition box;
  box.header.name = "Box";
  box.components.push_back({"@X", {{"a", "1"}}});
  std::string payload = SerializeDefinitions({box});
  // The three version records: after the count, and before the first component.
  for (const std::size_t at : {std::size_t{8}, std::size_t{12}, payload.find(Text("@X")) - 4}) {
    ASSERT_EQ(payload.substr(at, 4), kVersion);
    payload.replace(at, 4, std::string("\x07\0\0\x01", 4));
  }
  EXPECT_EQ(DeserializeDefinitions(payload), std::vector<EntityDefinition>{box});
}

// A count larger than the bytes left is refused before anything is sized by
// it, at once and as the archive's error, for every length in the file.
TEST(DefinitionCache, CraftedLengthsAreRefusedBeforeAnythingIsSized) {
  test::TempWorkdir dir;
  EntityDefinition box;
  box.header.name = "Box";
  box.header.tags = {"t"};
  box.components.push_back({"@X", {{"a", "1"}}});
  const std::string whole = SerializeDefinitions({box});

  std::vector<std::size_t> counts = {0};
  for (const std::string& text : {std::string("Box"), std::string("t"), std::string("@X")}) {
    const std::size_t at = whole.find(Text(text));
    ASSERT_NE(at, std::string::npos) << text;
    counts.push_back(at);
  }
  for (const std::size_t at : counts) {
    for (const std::uint64_t lie : {std::uint64_t{1} << 32, std::uint64_t{1} << 40,
                                    std::uint64_t{1536} << 20, ~std::uint64_t{0}}) {
      SCOPED_TRACE(std::to_string(at) + ": " + std::to_string(lie));
      std::string crafted = whole;
      crafted.replace(at, 8, Count(lie));
      dir.WriteFile("x.pce", crafted);
      try {
        ReadDefinitionCache("x.pce");
        ADD_FAILURE() << "read";
      } catch (const CacheError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("malformed cache payload: a count of ", 0), 0u);
      }
    }
  }
}

// The check of a definition cache walks the layout the reader reads: it
// fails where the reader fails, with the reader's error, for every cut of
// the file and for a count altered anywhere in it, and passes with the
// file's bytes, which read back as the records, where the reader passes.
TEST(DefinitionCache, TheCheckFailsWhereTheReaderFailsWithTheSameError) {
  test::TempWorkdir dir;
  std::vector<EntityDefinition> definitions(3);
  definitions[0].header = {"Empty", {}, {}};
  definitions[1].header = {"Box", {"Empty"}, {"t", "layer=Mobs"}};
  definitions[1].components.push_back({"@X", {{"a", "1"}, {"b", "two"}}});
  definitions[1].components.push_back({"!Y", {}});
  definitions[2].header = {"Crate", {"Box", "Empty"}, {}};
  definitions[2].components.push_back({"@Z", {{"c", "(1, 2)"}}});
  const std::string whole = SerializeDefinitions(definitions);

  const auto outcome = [](auto read) -> std::string {
    try {
      read("x.pce");
      return "<read>";
    } catch (const CacheError& error) {
      return error.what();
    }
  };
  const auto compare = [&](const std::string& content, const std::string& label) {
    dir.WriteFile("x.pce", content);
    const std::string expected = outcome(ReadDefinitionCache);
    EXPECT_EQ(outcome(CheckDefinitionCache), expected) << label;
    if (expected == "<read>") {
      EXPECT_EQ(DeserializeDefinitions(CheckDefinitionCache("x.pce")), ReadDefinitionCache("x.pce"))
          << label;
    }
  };
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    compare(whole.substr(0, cut), "cut at " + std::to_string(cut));
  }
  for (std::size_t at = 0; at + 8 <= whole.size(); ++at) {
    for (const std::uint64_t value : {std::uint64_t{0}, std::uint64_t{2}, std::uint64_t{9999}}) {
      std::string altered = whole;
      altered.replace(at, 8, Count(value));
      compare(altered, std::to_string(value) + " at " + std::to_string(at));
    }
  }
  dir.WriteFile("x.pce", whole);
  EXPECT_EQ(DeserializeDefinitions(CheckDefinitionCache("x.pce")), definitions);
  EXPECT_EQ(outcome(CheckDefinitionCache), outcome(ReadDefinitionCache));
  // Neither a missing file nor a named pipe in a cache's place (which no
  // writer ever opens) is waited for: both read as empty.
  ASSERT_EQ(::mkfifo("pipe.pce", 0600), 0);
  for (const char* name : {"missing.pce", "pipe.pce"}) {
    try {
      CheckDefinitionCache(name);
      ADD_FAILURE() << name << " passed";
    } catch (const CacheError& error) {
      EXPECT_STREQ(error.what(), "Failed to read 8 bytes from input stream! Read 0") << name;
    }
  }
}

}  // namespace
}  // namespace vantorq::definitioncache
