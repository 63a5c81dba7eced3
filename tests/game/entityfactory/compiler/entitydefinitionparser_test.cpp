/*
 * Pins down the grammar of entity files by parsing short texts and comparing either the resulting
 * definitions or the exact error report. Texts that should parse go through a helper that also
 * expects a true result, and broken ones through a helper that returns the exception's message.
 * Expected reports are assembled from a line, a column and the quoted line, so the error table
 * holds just those three. Lines and columns count from 1.
 */
#include "game/entityfactory/compiler/entitydefinitionparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"

namespace vantorq {
namespace {

std::vector<EntityDefinition> Parse(const std::string& text) {
  std::vector<EntityDefinition> definitions;
  // gtest's ASSERT macros need a function returning void, so a failure is recorded here and the
  // function still returns.
  EXPECT_TRUE(ParseEntities(text.begin(), text.end(), definitions));
  return definitions;
}

// A parse that returns false without throwing also gives "<no error>", which can never equal a
// report.
std::string ErrorOf(const std::string& text) {
  std::vector<EntityDefinition> definitions;
  try {
    ParseEntities(text.begin(), text.end(), definitions);
  } catch (const RuntimeError& error) {
    return error.what();
  }
  return "<no error>";
}

// The tilde count equals the column, not one less, because the quoted line opens with a quotation
// mark. For "[Crate" at column 7, seven tildes cover the mark and six characters, and the caret
// lands just past the final e.
std::string Report(int line, int column, const std::string& lineText) {
  return "unable to parse entity file, error at line " + std::to_string(line) + " column " +
         std::to_string(column) + ":\n\"" + lineText + "\"\n" + std::string(column, '~') +
         "^- here";
}

TEST(ParseEntities, TheWorkedExample) {
  const auto definitions = Parse(
      "[Crate : Breakable, Pickup] (layer=Mobs, updateGroup=Always)\n"
      "@SpineGraphicsComponent\n"
      "    resourceId = crate\n"
      "    skin = wood   // the light one\n"
      "!EntityStatsComponent\n");
  ASSERT_EQ(definitions.size(), 1u);
  const auto& crate = definitions[0];
  EXPECT_EQ(crate.header.name, "Crate");
  EXPECT_EQ(crate.header.parents, (std::vector<std::string>{"Breakable", "Pickup"}));
  // A tag stays one string; it is not split at its equals sign.
  EXPECT_EQ(crate.header.tags,
            (std::unordered_set<std::string>{"layer=Mobs", "updateGroup=Always"}));
  ASSERT_EQ(crate.components.size(), 2u);
  // The leading @ or ! remains part of the name, since it tells a definition from an overwrite.
  EXPECT_EQ(crate.components[0].name, "@SpineGraphicsComponent");
  EXPECT_EQ(crate.components[0].properties, (std::unordered_map<std::string, std::string>{
                                                {"resourceId", "crate"}, {"skin", "wood"}}));
  EXPECT_EQ(crate.components[1].name, "!EntityStatsComponent");
  EXPECT_TRUE(crate.components[1].properties.empty());
}

struct Shape {
  const char* text;
  std::size_t entities;
  std::size_t componentsOfLast;
};

// Require lines yield no entity, and a component may share its header's line. LF, CR LF and a lone
// CR all end a line.
TEST(ParseEntities, FilesWithoutEntitiesAndHeadersAlone) {
  const Shape cases[] = {
      {"", 0, 0},
      {"// only a comment\n/* a block\n over lines */\n\n", 0, 0},
      {"#require \"a.vscm\"\n  #require \"b.vscm\"\n", 0, 0},
      {"[A]", 1, 0},
      {"[A]\n[B]\n", 2, 0},
      {"[A] @X\n@Y\n  y = 1\n", 1, 2},
      {"[A] (t) @X", 1, 1},
      {"[A]\r\n@X\r\n  x = 1\r\n[B]\r@Y\r", 2, 1},
      {"\n\n[A]\n\n\n@X\n\n  x = 1\n\n@Y\n\n\n", 1, 2},
  };
  for (const auto& c : cases) {
    const auto definitions = Parse(c.text);
    ASSERT_EQ(definitions.size(), c.entities) << c.text;
    // back() on an empty vector is undefined, so components are counted only where an entity is
    // expected.
    if (c.entities > 0) {
      EXPECT_EQ(definitions.back().components.size(), c.componentsOfLast) << c.text;
    }
  }
}

struct Value {
  const char* text;
  const char* property;
  const char* value;
};

// Spaces inside a name vanish, and the first of two equal properties wins, so x stays 1. Blanks
// before a comment are cut from a value, but those at the end of the text are kept, as in "wood
// ".
TEST(ParseEntities, NamesTagsAndValues) {
  const Value cases[] = {
      {"[A]\n@X\n move Speed = 3\n", "moveSpeed", "3"},
      {"[A]\n@X\n  skin = wood   // light\n", "skin", "wood"},
      {"[A]\n@X\n  skin = wood   ", "skin", "wood   "},
      {"[A]\n@X\n  c = (1, 2) # { } < > = \"q\"\n", "c", "(1, 2) # { } < > = \"q\""},
      {"[A]\n@X\n  x = 1\n  x = 2\n", "x", "1"},
      {"[A]\n@X\n  x = a /* c */\n", "x", "a"},
      {"[A]\n@X\n\tx =\t1", "x", "1"},
  };
  for (const auto& c : cases) {
    const auto definitions = Parse(c.text);
    ASSERT_EQ(definitions.size(), 1u) << c.text;
    ASSERT_EQ(definitions[0].components.size(), 1u) << c.text;
    EXPECT_EQ(definitions[0].components[0].properties.at(c.property), c.value) << c.text;
  }
  // With their spaces dropped, both tags read layer=Mobs and collapse into one entry of the set.
  const auto spaced = Parse("[  Big Crate  : Base ] ( layer = Mobs , layer=Mobs )");
  EXPECT_EQ(spaced[0].header.name, "BigCrate");
  EXPECT_EQ(spaced[0].header.tags, (std::unordered_set<std::string>{"layer=Mobs"}));
  EXPECT_EQ(Parse("[1A : 2B]\n@3C\n  4d = x")[0].components[0].properties.at("4d"), "x");
}

struct Error {
  const char* text;
  int line;
  int column;
  const char* lineText;
};

// A missing item is reported where it was expected, before any blanks: "[A : ]" fails at column 5,
// right after the colon, not at the bracket in column 6. A skipped comment does move the position,
// so the missing colour is reported at column 19, behind "#ff0000".
TEST(ParseEntities, SyntaxErrorsNameLineColumnAndCaret) {
  const Error cases[] = {
      // The closing bracket is expected right after the name.
      {"[Crate\n@X", 1, 7, "[Crate"},
      // A name is expected right after the opening bracket.
      {"[ ]", 1, 2, "[ ]"},
      {"[A : ]", 1, 5, "[A : ]"},
      {"[A] ( )", 1, 6, "[A] ( )"},
      {"[A] (t", 1, 7, "[A] (t"},
      // A slash ends the value and is then stray text.
      {"[A]\n@X\n  path = a/b\n", 3, 11, "  path = a/b"},
      // A value starting with "#" is a comment: the value is missing.
      {"[A]\n@X\n  colour = #ff0000\n", 3, 19, "  colour = #ff0000"},
      // A tab moves to column 5.
      {"[A]\n@X\n\t= 1\n", 3, 5, "\t= 1"},
      // Two headers on one line.
      {"[A] [B]", 1, 5, "[A] [B]"},
      // A property on the component's line joins the component name.
      {"[A] @Shape shape = Rect", 1, 18, "[A] @Shape shape = Rect"},
      // A property under a header without a component.
      {"[A]\n  x = 1", 2, 3, "  x = 1"},
      {"[A]\n@X\n  x\n", 3, 4, "  x"},
      {"[A]\n@\n", 2, 2, "@"},
      // An unclosed block comment is reported at the end of the text.
      {"[A]\n/* never\nclosed", 3, 7, "closed"},
      // Lines of a block comment count.
      {"/*\n\n*/\n[A\n", 4, 3, "[A"},
      {"[A]\r\n@X\r\n  y\r\n", 3, 4, "  y"},
      {"[A]\r@X\r  y\r", 3, 4, "  y"},
  };
  for (const auto& c : cases) {
    // The whole message is compared, so an entry also fixes which line is quoted and that its line
    // break is left out.
    EXPECT_EQ(ErrorOf(c.text), Report(c.line, c.column, c.lineText)) << c.text;
  }
}

// [A] is complete before "[B" fails, yet it must not reach the caller. Starting with one element
// also shows that a failure does not clear the vector.
TEST(ParseEntities, AnErrorLeavesTheCallersVectorAlone) {
  std::vector<EntityDefinition> definitions(1);
  const std::string text = "[A]\n[B";
  EXPECT_THROW(ParseEntities(text.begin(), text.end(), definitions), RuntimeError);
  EXPECT_EQ(definitions.size(), 1u);
}

}  // namespace
}  // namespace vantorq
