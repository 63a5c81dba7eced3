// The world description parser over inline documents.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "errorchain.h"
#include "logcapture.h"
#include "scenebuilders/biotope/parser/biotopeworldparser.h"

namespace vantorq {
namespace {

using namespace biotope::parser;
using Chain = std::vector<std::string>;
using Texts = std::vector<std::string>;

// The stream lives only for this call, so the constructor has to finish its reading here; the
// tests query the returned parser after the text's stream is gone. An exception from the
// constructor passes straight through to the caller, which ErrorOf and the EXPECT_THROW cases rely
// on.
BiotopeWorldParser Parse(const std::string& text) {
  std::istringstream stream(text);
  return BiotopeWorldParser(stream);
}

// The parser itself is thrown away, since these cases look only at the failure. The result holds
// the messages of the whole chain, so a one-element expectation also fails when an error arrives
// wrapped in another.
Chain ErrorOf(const std::string& text) {
  return test::ErrorChainOf([&] { Parse(text); });
}

// The maps of the transitions the world needs.
Texts NeededMaps(const BiotopeWorldParser& parser, std::size_t world) {
  // The world is picked by its index in key order, and at() throws for an index past the end. The
  // maps keep the order of the returned transitions and repeats are not removed, so a comparison
  // with a list checks order and count too.
  Texts maps;
  for (const auto& transition :
       parser.GetNeededWorldTransitions(parser.GetWorldDefinitions().at(world))) {
    maps.push_back(transition.map);
  }
  return maps;
}

// Keeps the captured order and repeats, so comparing with a full list fails on an extra, a missing
// or a reordered warning alike.
std::vector<std::string> Warnings(const test::LogCapture& log) {
  std::vector<std::string> texts;
  for (const auto& record : log.AtLevel(logging::kWarn)) texts.push_back(record.message);
  return texts;
}

// Four groups, a transition for every step the worlds below take.
const std::string kBiotopes = R"(
[[biotope]]
name = "start"
group = "town"
type = "Linear"
maps = ["maps/start.tmx"]

[[biotope]]
name = "caves"
group = "cave"
type = "RANDOM"
maps = ["maps/cave_a.tmx", "maps/cave_b.tmx"]

[[biotope]]
name = "mines"
group = "mine"
type = "nonlinear"
maps = [["maps/mine.tmx"]]

[[biotope]]
name = "arena"
group = "boss"
type = "random"
)";

TEST(BiotopeWorldParser, ReadsDefinitionsTransitionsAndWorldsWithTheirDefaults) {
  // The capture has to exist before Parse, because the constructor already checks the worlds'
  // transitions and logs what is missing.
  test::LogCapture log;
  // The steps of [world] go by group: the start POI is in town, the arena in boss, and both fill
  // references in cave. The start, the end and the direct step from town to boss are listed, so
  // these give no warning. The step between the two fillers stays within cave and needs no
  // transition. That leaves town to cave and cave to boss, each for two references.
  const BiotopeWorldParser parser = Parse(kBiotopes + R"(
[transitions]
list = [{from = "", to = "town", map = "maps/gate.tmx"},
        {from = "town", to = "boss", map = ""},
        {from = "town", to = "boss", map = "maps/second.tmx"},
        {from = "boss", to = "", map = "maps/exit.tmx"}]

[world]
seed = 12345678901234
merchantMinDist = 100
merchantMaxDist = -1
[[world.poi]]
biotope = "start"
position = -5
[[world.poi]]
biotope = "arena"
position = 3000
fill = ["caves_a", "caves"]
[[world.biotopes]]
biotope = "caves"
name = "caves_a"
minLength = 10
maxLength = 4294967295
[[world.biotopes]]
biotope = "caves"

[a_plain_world]
)");
  // Into and out of the cave fillers, once for each of the two references.
  EXPECT_EQ(Warnings(log), (Texts{"missing transition from biotope 'town' to 'caves'",
                                  "missing transition from biotope 'town' to 'caves'",
                                  "missing transition from biotope 'cave' to 'boss'",
                                  "missing transition from biotope 'cave' to 'boss'"}));

  const auto& definitions = parser.GetBiotopeDefinitions();
  ASSERT_EQ(definitions.size(), 4u);
  EXPECT_EQ(definitions[0].name, "start");
  EXPECT_EQ(definitions[0].group, "town");
  // The file spells the type "Linear" and the next one "RANDOM": case does not matter.
  EXPECT_EQ(definitions[0].flags, Linear);
  EXPECT_EQ(definitions[1].flags, Random);
  EXPECT_EQ(definitions[1].maps, (Texts{"maps/cave_a.tmx", "maps/cave_b.tmx"}));
  // "nonlinear" holds the word "linear", and the type is found by looking for the word inside the
  // text.
  EXPECT_EQ(definitions[2].flags, Linear);
  EXPECT_TRUE(definitions[2].maps.empty());  // its elements are no texts
  // The arena has no maps key at all, which is accepted for a biotope used as a POI. A
  // [[world.biotopes]] entry naming it would stop the parse, as the EmptyBiotope row shows.
  EXPECT_TRUE(definitions[3].maps.empty());

  ASSERT_EQ(parser.GetTransitions().size(), 4u);
  // The first of two transitions between the same groups counts.
  ASSERT_NE(parser.FindTransition("town", "boss"), nullptr);
  // The addresses are compared, so the result must point into the parser's own list. Entry 1 is
  // the one with the empty map: an empty map does not make the search go on to maps/second.tmx in
  // entry 2.
  EXPECT_EQ(parser.FindTransition("town", "boss"), &parser.GetTransitions()[1]);
  // Direction counts: town to boss is listed, boss to town is not, and the search answers with
  // null rather than an error.
  EXPECT_EQ(parser.FindTransition("boss", "town"), nullptr);

  // Worlds in key order.
  const auto& worlds = parser.GetWorldDefinitions();
  // The root keys biotope and transitions are not taken for worlds. The rest are sorted by name,
  // so a_plain_world comes first although it is written last.
  ASSERT_EQ(worlds.size(), 2u);
  EXPECT_EQ(worlds[0].name, "a_plain_world");
  EXPECT_EQ(worlds[0].seed, 0u);
  EXPECT_TRUE(worlds[0].pois.empty());
  EXPECT_TRUE(worlds[0].biotopes.empty());
  const WorldDefinition& world = worlds[1];
  // The seed is larger than 4294967295, so it would be cut short if it were held in 32 bits.
  EXPECT_EQ(world.seed, 12345678901234u);
  EXPECT_EQ(world.merchantMinDist, 100u);
  // The file says -1, which stands for the largest 32-bit distance. Were it compared as -1, the
  // least distance of 100 would exceed it and the parse would end with the merchant range error.
  EXPECT_EQ(world.merchantMaxDist, 4294967295u);
  ASSERT_EQ(world.pois.size(), 2u);
  // Positions are signed, unlike the distances and lengths, so a negative one is kept as it is.
  EXPECT_EQ(world.pois[0].position, -5);
  EXPECT_TRUE(world.pois[0].fill.empty());
  // Fills name the world's references, not the biotopes: "caves_a" is known only through the name
  // given in [[world.biotopes]]. The order of the file is kept.
  EXPECT_EQ(world.pois[1].fill, (Texts{"caves_a", "caves"}));
  ASSERT_EQ(world.biotopes.size(), 2u);
  EXPECT_EQ(world.biotopes[0].name, "caves_a");
  EXPECT_EQ(world.biotopes[0].minLength, 10u);
  // This is the largest length that fits; one more is refused in the LengthBeyond32Bits row.
  EXPECT_EQ(world.biotopes[0].maxLength, 4294967295u);
  EXPECT_EQ(world.biotopes[1].name, "caves");  // no name: named after its biotope
  EXPECT_EQ(world.biotopes[1].maxLength, 0u);
}

// A stream that failed to open gives neither an exception nor any definitions, so code that must
// tell a missing file from an empty one has to check the stream itself.
TEST(BiotopeWorldParser, AnUnreadableStreamIsAnEmptyDocument) {
  std::ifstream none("/nonexistent/world.toml");
  const BiotopeWorldParser parser(none);
  EXPECT_TRUE(parser.GetBiotopeDefinitions().empty());
  EXPECT_TRUE(parser.GetWorldDefinitions().empty());
}

// A pool holds as many maps as the file lists, repeats included.
TEST(BiotopeWorldParser, AMapListHoldsEveryMapItNames) {
  std::string maps = "\"m.tmx\"";
  // The first map is written above without a digit, and the loop adds 4999 more. The remainder by
  // 7 makes the names repeat, so a reader that dropped repeats would end up with 8 maps instead of
  // 5000.
  for (int i = 1; i < 5000; ++i) maps += ", \"m" + std::to_string(i % 7) + ".tmx\"";
  const BiotopeWorldParser parser =
      Parse("[[biotope]]\nname = \"x\"\ngroup = \"g\"\ntype = \"linear\"\nmaps = [" + maps +
            "]\n[w]\n[[w.biotopes]]\nbiotope = \"x\"\n");
  ASSERT_EQ(parser.GetBiotopeDefinitions().size(), 1u);
  const Texts& read = parser.GetBiotopeDefinitions()[0].maps;
  // An ASSERT, because the lines after it index the list and must not run on a shorter one.
  ASSERT_EQ(read.size(), 5000u);
  EXPECT_EQ(read.front(), "m.tmx");
  // The last turn of the loop has i = 4999, and 4999 = 7 * 714 + 1, hence "m1.tmx".
  EXPECT_EQ(read[4999], "m1.tmx");
}

TEST(BiotopeWorldParser, StringToFlagsFindsExactlyOneWordInAnyCase) {
  struct Row {
    const char* text;
    // Zero can serve as the mark for a refused text only as long as neither Linear nor Random is
    // itself zero.
    std::uint32_t flags;  // 0: refused
  };
  // The word may stand anywhere in the text, so "nonlinear" and "xRaNdOmx" pass. "linear-random"
  // holds both words, while "line" and the empty text hold neither; all three are refused with the
  // same message.
  for (const Row& row : {Row{"linear", Linear}, Row{"LINEAR", Linear}, Row{"Random", Random},
                         Row{"nonlinear", Linear}, Row{"xRaNdOmx", Random}, Row{"linear-random", 0},
                         Row{"", 0}, Row{"line", 0}}) {
    SCOPED_TRACE(row.text);
    if (row.flags) {
      EXPECT_EQ(BiotopeWorldParser::StringToFlags(row.text), row.flags);
    } else {
      EXPECT_EQ(test::ErrorChainOf([&] { BiotopeWorldParser::StringToFlags(row.text); }),
                Chain{"invalid biotope, type can either be random or linear"});
    }
  }
}

// ----------------------------------------------------------------- errors

struct ErrorRow {
  // Becomes part of the test's name through the lambda at the end of the list. GoogleTest wants
  // such names to be unique and free of spaces and punctuation.
  const char* name;
  std::string text;
  Chain chain;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ErrorRow. It makes a failing row show its name instead of a dump of the struct's bytes.
void PrintTo(const ErrorRow& row, std::ostream* out) { *out << row.name; }

class ParseErrors : public ::testing::TestWithParam<ErrorRow> {};

// Each row runs as a test of its own. Its text must pass the checks that come before the one it
// aims at, or another message would be reported.
TEST_P(ParseErrors, StopAtTheFirstWithItsMessage) {
  EXPECT_EQ(ErrorOf(GetParam().text), GetParam().chain);
}

// The body starts inside the table [w], so plain keys such as seed must come before any [[w.poi]]
// or [[w.biotopes]] header; after one they would belong to that entry. The biotopes start, caves,
// mines and arena are already defined for it.
std::string World(const std::string& body) { return kBiotopes + "[w]\n" + body; }

// Several rows sit right at a limit. 2147483648 is one more than a signed 32-bit position holds,
// and 4294967296 one more than an unsigned length. In MinusOneIsTheLargestDistance the least
// distance becomes 4294967295, which is above the 10 that follows.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseErrors,
    ::testing::Values(
        ErrorRow{"Syntax",
                 "[world",
                 {"unable to parse biotope world definitions invalid toml. error 'Unterminated "
                  "table declaration; did you forget a ']'? at line 1'"}},
        ErrorRow{"NameIsReadFirst", "[[biotope]]\ntype = 4\n", {"invalid toml key 'name'"}},
        ErrorRow{"GroupOfAnotherType",
                 kBiotopes + "[[biotope]]\nname = \"x\"\ngroup = 3\n",
                 {"invalid toml key 'group'"}},
        ErrorRow{"MissingType",
                 "[[biotope]]\nname = \"x\"\ngroup = \"g\"\n",
                 {"invalid toml key 'type'"}},
        ErrorRow{"BadType",
                 "[[biotope]]\nname = \"x\"\ngroup = \"g\"\ntype = \"both linear and random\"\n",
                 {"invalid biotope, type can either be random or linear"}},
        ErrorRow{"RepeatedName",
                 kBiotopes + "[[biotope]]\nname = \"caves\"\ngroup = \"g\"\ntype = \"linear\"\n",
                 {"biotope names must be unique 'caves' already used"}},
        ErrorRow{"BiotopeNotATableArray", "biotope = \"x\"\n", {"invalid toml key 'biotope'"}},
        ErrorRow{"TransitionWithoutMap",
                 "[transitions]\nlist = [{from = \"\", to = \"a\"}]\n",
                 {"invalid toml key 'map'"}},
        ErrorRow{
            "RootValueNotATable", "version = 1\n", {"a world must be a table [world: 'version']"}},
        ErrorRow{"MerchantRange",
                 World("merchantMinDist = 10\nmerchantMaxDist = 5\n"),
                 {"invalid merchant range, min > max"}},
        ErrorRow{"MinusOneIsTheLargestDistance",
                 World("merchantMinDist = -1\nmerchantMaxDist = 10\n"),
                 {"invalid merchant range, min > max"}},
        ErrorRow{"NegativeSeed", World("seed = -1\n"), {"T cannot store negative value in get"}},
        ErrorRow{"PositionBeyond32Bits",
                 World("[[w.poi]]\nbiotope = \"start\"\nposition = 2147483648\n"),
                 {"T cannot represent the value requested in get"}},
        ErrorRow{"PositionMissing",
                 World("[[w.poi]]\nbiotope = \"start\"\n"),
                 {"invalid toml key 'position'"}},
        ErrorRow{"PoiWithoutBiotope",
                 World("[[w.poi]]\nposition = 1\n"),
                 {"invalid toml key 'biotope'"}},
        ErrorRow{"NegativeLength",
                 World("[[w.biotopes]]\nbiotope = \"caves\"\nminLength = -3\n"),
                 {"T cannot store negative value in get"}},
        ErrorRow{"LengthBeyond32Bits",
                 World("[[w.biotopes]]\nbiotope = \"caves\"\nmaxLength = 4294967296\n"),
                 {"T cannot represent the value requested in get"}},
        ErrorRow{"LengthRange",
                 World("[[w.biotopes]]\nbiotope = \"caves\"\nminLength = 5\nmaxLength = 4\n"),
                 {"invalid biotope length, min > max"}},
        ErrorRow{"PoiNotATableArray", World("poi = 3\n"), {"invalid toml key 'poi'"}},
        // A required key of another type is a missing one.
        ErrorRow{"PositionAsFloat",
                 World("[[w.poi]]\nbiotope = \"start\"\nposition = 1.5\n"),
                 {"invalid toml key 'position'"}},
        // The eight reference checks, each in a world that passes the ones before.
        ErrorRow{"UnknownBiotope",
                 World("[[w.biotopes]]\nbiotope = \"lake\"\n"),
                 {"invalid biotope [world: 'w', biotope: 'lake']"}},
        ErrorRow{"EmptyBiotope",
                 World("[[w.biotopes]]\nbiotope = \"arena\"\n"),
                 {"empty biotope [world: 'w', biotope: 'arena']"}},
        ErrorRow{"RepeatedReferenceName",
                 World("[[w.biotopes]]\nbiotope = \"caves\"\n[[w.biotopes]]\nbiotope = "
                       "\"caves\"\n"),
                 {"a biotope reference name must be unique [world: 'w', reference name: "
                  "'caves']"}},
        ErrorRow{"UnknownFill",
                 World("[[w.poi]]\nbiotope = \"arena\"\nposition = 5\nfill = [\"cave\"]\n"
                       "[[w.biotopes]]\nbiotope = \"caves\"\n"),
                 {"invalid biotope reference name [world: 'w', reference name: 'cave]"}},
        ErrorRow{"FillInTwoPois",
                 World("[[w.poi]]\nbiotope = \"start\"\nposition = 5\nfill = [\"caves\"]\n"
                       "[[w.poi]]\nbiotope = \"arena\"\nposition = 5\nfill = [\"caves\"]\n"
                       "[[w.biotopes]]\nbiotope = \"caves\"\n"),
                 {"a biotope reference can only be referenced once all poi fills [world: 'w', "
                  "reference name: 'caves]"}},
        ErrorRow{"UnknownPoiBiotope",
                 World("[[w.poi]]\nbiotope = \"lake\"\nposition = 0\n"),
                 {"invalid poi biotope reference [world: 'w', biotope: 'lake']"}},
        ErrorRow{"RepeatedPoi",
                 World("[[w.poi]]\nbiotope = \"start\"\nposition = 0\n[[w.poi]]\nbiotope = "
                       "\"start\"\nposition = 0\n"),
                 {"poi biotope reference must be unique [world: 'w', biotope: 'start']"}},
        ErrorRow{"PoiNamedLikeAReference",
                 World("[[w.poi]]\nbiotope = \"mines\"\nposition = 0\n[[w.biotopes]]\nbiotope = "
                       "\"caves\"\nname = \"mines\"\n"),
                 {"the poi biotope reference must be unique from the worlds biotope reference "
                  "names [world: 'w', biotope: 'mines']"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Optional integers and texts of another type count as absent, lists that are
// no lists of texts as empty; a transitions entry that is no table holding a
// list of tables gives no transitions.
TEST(BiotopeWorldParser, ValuesOfAnotherTypeAreReadAsAbsentOrEmpty) {
  test::LogCapture log;
  // The text is arranged so that only harmless keys have the wrong type. Biotope z keeps a proper
  // map list because w refers to it, and an empty one would stop the parse; x and y may lose
  // theirs since they are used only as POIs. The fills "zz" name no reference, so reading them as
  // anything but empty would end in the unknown fill error.
  const BiotopeWorldParser parser = Parse(
      "transitions = 3\n"
      "[[biotope]]\nname = \"x\"\ngroup = \"g\"\ntype = \"linear\"\n"
      "maps = \"assets/maps/start.tmx\"\n"
      "[[biotope]]\nname = \"y\"\ngroup = \"g\"\ntype = \"linear\"\nmaps = [1, 2]\n"
      "[[biotope]]\nname = \"z\"\ngroup = \"g\"\ntype = \"linear\"\nmaps = [\"z.tmx\"]\n"
      "[w]\nseed = \"random\"\nmerchantMinDist = \"7\"\nmerchantMaxDist = 9\n"
      "[[w.poi]]\nbiotope = \"x\"\nposition = 1\nfill = \"zz\"\n"
      "[[w.poi]]\nbiotope = \"y\"\nposition = 2\nfill = [[\"zz\"]]\n"
      "[[w.biotopes]]\nbiotope = \"z\"\nname = 3\nminLength = 1.5\nmaxLength = \"9\"\n"
      "[v]\nmerchantMinDist = 0\nmerchantMaxDist = 1\n"
      "[u.transitions]\nlist = 5\n");
  // Only the transitions the world lacks are warned about.
  EXPECT_EQ(Warnings(log), (Texts{"missing transition from biotope '<start>' to 'g'",
                                  "missing transition from biotope 'g' to '<end>'"}));
  // The integer under the root key transitions is passed over. It is not mistaken for a world
  // either, which would have raised the error that a world must be a table.
  EXPECT_TRUE(parser.GetTransitions().empty());
  const auto& definitions = parser.GetBiotopeDefinitions();
  ASSERT_EQ(definitions.size(), 3u);
  // A single text is not taken as a list of one.
  EXPECT_TRUE(definitions[0].maps.empty());
  EXPECT_TRUE(definitions[1].maps.empty());
  EXPECT_EQ(definitions[2].maps, Texts{"z.tmx"});
  const auto& worlds = parser.GetWorldDefinitions();
  ASSERT_EQ(worlds.size(), 3u);
  const WorldDefinition& u = worlds[0];
  // The header [u.transitions] alone brings the table u into being, so u is a world. Its nested
  // transitions entry has nothing to do with the one at the root.
  EXPECT_EQ(u.name, "u");
  const WorldDefinition& v = worlds[1];
  // A least distance of 0 is a distance like any other.
  EXPECT_EQ(v.merchantMinDist, 0u);
  EXPECT_EQ(v.merchantMaxDist, 1u);
  const WorldDefinition& w = worlds[2];
  EXPECT_EQ(w.seed, 0u);
  // The text "7" is not converted to a number; the default of 0 stands, and 0 to 9 passes the
  // range check.
  EXPECT_EQ(w.merchantMinDist, 0u);
  EXPECT_EQ(w.merchantMaxDist, 9u);
  ASSERT_EQ(w.pois.size(), 2u);
  EXPECT_TRUE(w.pois[0].fill.empty());
  EXPECT_TRUE(w.pois[1].fill.empty());
  ASSERT_EQ(w.biotopes.size(), 1u);
  // The name is the integer 3, so the reference falls back to its biotope's name just as if the
  // key were absent.
  EXPECT_EQ(w.biotopes[0].name, "z");
  // 1.5 is dropped, not rounded to 1 or 2. An optional key is lenient here, whereas the required
  // position given as 1.5 ends the parse in the PositionAsFloat row.
  EXPECT_EQ(w.biotopes[0].minLength, 0u);
  EXPECT_EQ(w.biotopes[0].maxLength, 0u);
}

// The TOML library's range errors end the parse as they are, not wrapped.
TEST(BiotopeWorldParser, RangeErrorsOfTheTomlLibraryPassThroughUnchanged) {
  // EXPECT_THROW checks the type, which the rows above do not: there the same texts are compared
  // by message only. An error wrapped in an unrelated type would fail here.
  EXPECT_THROW(Parse(World("seed = -1\n")), std::underflow_error);
  EXPECT_THROW(Parse(World("[[w.biotopes]]\nbiotope = \"caves\"\nminLength = -3\n")),
               std::underflow_error);
  EXPECT_THROW(Parse(World("[[w.biotopes]]\nbiotope = \"caves\"\nmaxLength = 4294967296\n")),
               std::overflow_error);
  // One below -2147483648, the least signed 32-bit value. Negative positions are allowed, so this
  // is refused for its size and not for its sign.
  EXPECT_THROW(Parse(World("[[w.poi]]\nbiotope = \"start\"\nposition = -2147483649\n")),
               std::underflow_error);
  EXPECT_THROW(Parse(World("[[w.poi]]\nbiotope = \"start\"\nposition = 2147483648\n")),
               std::overflow_error);
}

// ----------------------------------------------------------------- transitions

// POIs A (no fill) and B (fill r1, r2), four groups.
const std::string kFourGroups = R"(
[[biotope]]
name = "A"
group = "gA"
type = "linear"
[[biotope]]
name = "B"
group = "gB"
type = "linear"
[[biotope]]
name = "one"
group = "g1"
type = "linear"
maps = ["1.tmx"]
[[biotope]]
name = "two"
group = "g2"
type = "linear"
maps = ["2.tmx"]

[w]
[[w.poi]]
biotope = "A"
position = 0
[[w.poi]]
biotope = "B"
position = 4000
fill = ["r1", "r2"]
[[w.biotopes]]
biotope = "one"
name = "r1"
[[w.biotopes]]
biotope = "two"
name = "r2"
)";

// The map is named after the step, so that the expected lists read as routes: "" to "gA" gives
// "-gA.tmx", and "gB" to "" gives "gB-.tmx". The header spells out its full path from the root, so
// an entry can be appended after the tables of a world. The group names go in without escaping and
// must hold no quotes.
std::string Transition(const std::string& from, const std::string& to) {
  return "[[transitions.list]]\nfrom = \"" + from + "\"\nto = \"" + to + "\"\nmap = \"" + from +
         "-" + to + ".tmx\"\n";
}

// The steps run from the start to A, from A to B directly or to either fill, between the fills
// both ways, from either fill to B, and from B to the end. The listed transition from gB back to
// gA is a step no layout takes, so it must be absent from the result.
TEST(BiotopeWorldParser, NeedsEveryStepALayoutCanTakeOnceInTheOrderFirstNeeded) {
  std::string text = kFourGroups;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"", "gA"},
                                                                                 {"gA", "gB"},
                                                                                 {"gA", "g1"},
                                                                                 {"gA", "g2"},
                                                                                 {"g1", "g2"},
                                                                                 {"g2", "g1"},
                                                                                 {"g1", "gB"},
                                                                                 {"g2", "gB"},
                                                                                 {"gB", ""},
                                                                                 {"gB", "gA"}}) {
    text += Transition(from, to);
  }
  test::LogCapture log;
  const BiotopeWorldParser parser = Parse(text);
  EXPECT_TRUE(Warnings(log).empty());
  EXPECT_EQ(NeededMaps(parser, 0),
            (Texts{"-gA.tmx", "gA-gB.tmx", "gA-g1.tmx", "gA-g2.tmx", "g1-g2.tmx", "g2-g1.tmx",
                   "g1-gB.tmx", "g2-gB.tmx", "gB-.tmx"}));
}

// Missing transitions do not stop the parse, they are only logged. The wording depends on the
// step: from a POI to a fill the target is named by its biotope ('one'), elsewhere by its group
// ('g1'). The texts are compared exactly, down to the two spaces in the messages between fills.
TEST(BiotopeWorldParser, WarnsOfEachMissingTransitionInItsOwnWords) {
  test::LogCapture log;
  const BiotopeWorldParser parser = Parse(kFourGroups);
  // Once by the validation, once more when asked.
  const Texts expected = {"missing transition from biotope '<start>' to 'gA'",
                          "missing transition from biotope 'gA' to 'gB'",
                          "missing transition from biotope 'gA' to 'one'",
                          "missing transition from biotope 'gA' to 'two'",
                          "missing transition from biotope  'g1' to 'g2'",
                          "missing transition from biotope  'g2' to 'g1'",
                          "missing transition from biotope 'g1' to 'gB'",
                          "missing transition from biotope 'g2' to 'gB'",
                          "missing transition from biotope 'gB' to '<end>'"};
  EXPECT_EQ(Warnings(log), expected);
  // Without this the second comparison would see the nine warnings of the parse as well as the
  // nine of the query.
  log.Clear();
  // The document lists no transitions at all, so the query has nothing to return, yet it logs each
  // gap again.
  EXPECT_TRUE(parser.GetNeededWorldTransitions(parser.GetWorldDefinitions()[0]).empty());
  EXPECT_EQ(Warnings(log), expected);
}

TEST(BiotopeWorldParser, SameGroupStepsAndWorldsWithoutPoisNeedNothing) {
  test::LogCapture log;
  // The added biotope square shares the group town with start, so the two POIs of towns differ in
  // biotope but not in group. Transitions are given only into and out of town; none leads to the
  // cave group that calm uses.
  const BiotopeWorldParser parser =
      Parse(kBiotopes + "[[biotope]]\nname = \"square\"\ngroup = \"town\"\ntype = \"linear\"\n" +
            Transition("", "town") + Transition("town", "") + R"(
[calm]
[[calm.biotopes]]
biotope = "caves"

[towns]
[[towns.poi]]
biotope = "start"
position = 0
[[towns.poi]]
biotope = "square"
position = 0
)");
  EXPECT_TRUE(Warnings(log).empty());
  // World 0 is calm, the first in key order. Without a POI it needs not even a step from the start
  // or to the end, though it has a biotope reference.
  EXPECT_TRUE(NeededMaps(parser, 0).empty());
  // The second POI of the town group adds no step.
  EXPECT_EQ(NeededMaps(parser, 1), (Texts{"-town.tmx", "town-.tmx"}));
}

}  // namespace
}  // namespace vantorq
