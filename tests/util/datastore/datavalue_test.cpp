/*
 * Checks the conversions between stored text and typed values in both directions, together with
 * the warnings logged when one fails. A table of type label, text and expected result is run
 * through ReadAs, which picks the typed read and writes its result back as text, so one loop
 * serves numbers, vectors and lists of points. LogCapture collects the messages and is therefore
 * set up before the conversion it watches. Further tests cover a locale with a decimal comma, the
 * name tables of the enumerations, and words for non-finite numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <locale>
#include <map>

#include "common/log/log.h"
#include "logcapture.h"
#include "util/datastore/datavalue.h"
#include "util/datastore/enumtables.h"
#include "util/text/conversion.h"

namespace vantorq {
namespace {

using test::LogCapture;

std::string PointsText(const std::vector<glm::vec2>& points) {
  std::string text;
  for (auto p : points) text += ToString<double>(p.x) + "," + ToString<double>(p.y) + ";";
  return text;
}

// Every reader kind: the text, the expected result written as text, and the
// default text of the warning (empty when no warning is expected).
struct ReadCase {
  const char* type;
  std::string text;
  std::string expected;
  std::string warnedDefault;
  bool warns;
};

// Integers are widened to 64 bits and floats to double, which lets two ToString forms serve the
// numbers. A float 4.2 widens to about 4.1999998 but is still expected as "4.2", because few
// digits are written.
std::string ReadAs(const std::string& type, const DataValue& value) {
  if (type == "bool") return ToString<bool>(value.as<bool>());
  if (type == "int") return ToString<std::int64_t>(value.as<int>());
  if (type == "unsigned short") return ToString<std::int64_t>(value.as<unsigned short>());
  if (type == "float") return ToString<double>(value.as<float>());
  if (type == "vec2") {
    auto v = value.as<glm::vec2>();
    return ToString<double>(v.x) + " " + ToString<double>(v.y);
  }
  if (type == "ivec2") {
    auto v = value.as<glm::ivec2>();
    return ToString<std::int64_t>(v.x) + " " + ToString<std::int64_t>(v.y);
  }
  if (type == "vec3") {
    auto v = value.as<glm::vec3>();
    return ToString<double>(v.x) + " " + ToString<double>(v.y) + " " + ToString<double>(v.z);
  }
  if (type == "points") return PointsText(value.as<std::vector<glm::vec2>>());
  ADD_FAILURE() << "unknown type " << type;
  return {};
}

// Vectors keep what was read before the first bad part: "0.5 x 2" gives 0.5 0 0, the 2 being left
// out, and the warning reports this partial value as the default. A list of points drops a lone
// last number silently, so "0 0 1" is one point, but it warns about a word, as in "0 0 a 1".
const std::vector<ReadCase>& ReadCases() {
  // A bool takes "1.0" as 1 but rejects "10", since the digits are read as one number. An int
  // stops at the e of "1e308" and gives 1, whereas a float reads the whole text and overflows.
  // Numbers out of range give 0 with a warning instead of wrapping, so "-1" does not become 65535
  // as an unsigned short.
  static const std::vector<ReadCase> cases = {
      {"bool", "1", "true", "", false},
      {"bool", "true", "true", "", false},
      {"bool", "  false", "false", "", false},
      {"bool", "0", "false", "", false},
      {"bool", "TRUE", "false", "false", true},
      {"bool", "2", "false", "false", true},
      {"bool", "10", "false", "false", true},
      {"bool", "yes", "false", "false", true},
      {"bool", "1 ", "true", "", false},
      {"bool", "truex", "true", "", false},
      {"bool", "1.0", "true", "", false},
      {"bool", "", "false", "false", true},
      // A number is read as far as it goes; the rest is ignored without a word.
      {"int", "12abc", "12", "", false},
      {"int", "1.9", "1", "", false},
      {"int", "2.9", "2", "", false},
      {"int", "1e308", "1", "", false},
      {"int", "0x1F", "0", "", false},
      {"int", "12 13", "12", "", false},
      {"int", " 12", "12", "", false},
      {"int", "12\t\n", "12", "", false},
      {"int", "+12", "12", "", false},
      {"int", "-0", "0", "", false},
      {"int", "-42", "-42", "", false},
      {"int", "2147483647", "2147483647", "", false},
      {"int", "-2147483648", "-2147483648", "", false},
      {"int", "2147483648", "0", "0", true},
      {"int", "", "0", "0", true},
      {"int", "abc", "0", "0", true},
      {"int", "nan", "0", "0", true},
      {"int", "99999999999", "0", "0", true},
      {"unsigned short", "65535", "65535", "", false},
      {"unsigned short", "-0", "0", "", false},
      {"unsigned short", "70000", "0", "0", true},
      {"unsigned short", "-1", "0", "0", true},
      {"unsigned short", "80.5", "80", "", false},
      {"float", "4.2", "4.2", "", false},
      {"float", "2.9", "2.9", "", false},
      {"float", " 12", "12", "", false},
      {"float", "1e3", "1000", "", false},
      {"float", "-0", "-0", "", false},
      {"float", "1,5", "1", "", false},
      {"float", "2.5kg", "2.5", "", false},
      {"float", "1e308", "0", "0", true},
      {"float", "inf", "0", "0", true},
      {"float", "-43", "-43", "", false},
      {"float", "x", "0", "0", true},
      {"vec2", "5", "5 0", "5 0", true},
      {"vec2", "0.8 1.5", "0.8 1.5", "", false},
      {"vec2", "0.8 1.5 2", "0.8 1.5", "", false},
      {"ivec2", "1280 720", "1280 720", "", false},
      {"ivec2", "1280", "1280 0", "1280 0", true},
      {"ivec2", "1280 720.5", "1280 720", "", false},
      {"vec3", "1 1 1", "1 1 1", "", false},
      {"vec3", "1 1 1x", "1 1 1", "", false},
      {"vec3", "0.5 x 2", "0.5 0 0", "0.5 0 0", true},
      {"points", "0 0 1 1", "0,0;1,1;", "", false},
      {"points", "0 0 1", "0,0;", "", false},
      {"points", "0 0 1 1  ", "0,0;1,1;", "", false},
      {"points", "", "", "", false},
      {"points", "0 0 a 1", "0,0;", "0 0 ", true},
  };
  return cases;
}

TEST(DataValueTest, ReadsEveryKindAndWarnsOnlyOnFailure) {
  const std::map<std::string, std::string> typeNames = {
      {"bool", "bool"},
      {"int", "int"},
      {"unsigned short", "unsigned short"},
      {"float", "float"},
      {"vec2", "glm::vec<2,float,0>"},
      {"ivec2", "glm::vec<2,int,0>"},
      {"vec3", "glm::vec<3,float,0>"},
      {"points", "std::vector<glm::vec<2,float,0>>"},
  };
  for (const auto& c : ReadCases()) {
    SCOPED_TRACE(std::string(c.type) + " '" + c.text + "'");
    LogCapture log;
    EXPECT_EQ(ReadAs(c.type, DataValue(c.text)), c.expected);
    auto warnings = log.AtLevel(logging::kWarn);
    if (c.warns) {
      // Exactly one warning is expected even for a vector with several parts missing; ASSERT also
      // guards the index 0 that follows.
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0].message, "unable to parse datastore value '" + c.text + "' to type '" +
                                         typeNames.at(c.type) + "' retuning default value '" +
                                         c.warnedDefault + "'");
    } else {
      // The streamed message is evaluated only when the check fails, so warnings[0] is not touched
      // on an empty list.
      EXPECT_TRUE(warnings.empty()) << warnings[0].message;
    }
  }
}

// A numpunct that writes and reads a decimal comma, as many user locales do.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The byte value 3, not the digit: groups of three, which would turn 12345 into 12.345.
  std::string do_grouping() const override { return "\3"; }
};

TEST(DataValueTest, NumbersIgnoreTheUserLocale) {
  // New streams take over the global locale, so code that formats through a stream without setting
  // its locale would write 0,5 here. The new locale owns the facet and deletes it; the old locale
  // is returned and kept for the reset at the end.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  EXPECT_EQ(DataValue(0.5f).GetText(), "0.5");
  EXPECT_EQ(DataValue(1234567.0).GetText(), "1.23457e+06");
  EXPECT_EQ(DataValue(12345).GetText(), "12345");
  EXPECT_FLOAT_EQ(DataValue("4.2").as<float>(), 4.2f);
  // The comma ends the number; the rest is ignored.
  EXPECT_FLOAT_EQ(DataValue("1,5").as<float>(), 1.0f);
  // Other tests may run in the same process and need the old locale. EXPECT goes on after a failed
  // check, so this line is reached then too.
  std::locale::global(previous);
}

TEST(DataValueTest, WritesTypedValuesAsText) {
  struct Case {
    DataValue value;
    std::string text;
  };
  // Numbers get six significant digits, so 0.123456789 becomes 0.123457, and switch to exponent
  // form below 0.0001 or when six digits cannot hold the whole part. The plain literal in the last
  // case matters because a char pointer converts to bool more readily than to std::string, and it
  // must not end up as "true".
  const Case cases[] = {
      {DataValue(0.1f), "0.1"},
      {DataValue(true), "true"},
      {DataValue(false), "false"},
      {DataValue(-7), "-7"},
      {DataValue(glm::ivec2(100, 100)), "100 100"},
      {DataValue(glm::vec3(1, 0.5f, 2)), "1 0.5 2"},
      {DataValue(0.5), "0.5"},
      {DataValue(1280.0), "1280"},
      {DataValue(0.0001), "0.0001"},
      {DataValue(0.00001), "1e-05"},
      {DataValue(1234567.0), "1.23457e+06"},
      {DataValue(0.123456789), "0.123457"},
      {DataValue(Key::Menu), "GLFW_KEY_MENU"},
      {DataValue("any text"), "any text"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.GetText(), c.text);
}

// Every name of every table reads back to its value, and every value writes
// its name, so the tables agree with the enumerations.
TEST(DataValueTest, EnumTablesRoundTrip) {
  // The tag only carries the enumeration type. The loop goes over the names, and at throws when a
  // value has no name in the opposite table.
  auto roundTrip = [](const auto& toName, const auto& toValue, auto tag) {
    using E = decltype(tag);
    for (const auto& [name, value] : toValue) {
      EXPECT_EQ(DataValue(name).template as<E>(), value) << name;
      EXPECT_EQ(toName.at(value), name);
      EXPECT_EQ(DataValue().FromValue(value).GetText(), name);
    }
  };
  LogCapture log;
  roundTrip(WindowModeToStringMap(), StringToWindowModeMap(), WindowMode{});
  roundTrip(WindowStateToStringMap(), StringToWindowStateMap(), WindowState{});
  roundTrip(rendering::DrawLayerToStringMap(), rendering::StringToDrawLayerMap(),
            rendering::DrawLayer{});
  for (const auto& [name, value] : StringToCursorIDMap())
    EXPECT_EQ(DataValue(name).as<CursorID>(), value);
  for (const auto& [value, name] : KeyToStringMap()) EXPECT_EQ(DataValue(value).GetText(), name);
  // A failed read gives 0, which would equal an entry whose value is 0, so the comparisons alone
  // could miss it; the absence of warnings rules that out.
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());

  // The counts catch a name dropped from both tables at once, which the round trip cannot notice.
  EXPECT_EQ(WindowModeToStringMap().size(), 3u);
  EXPECT_EQ(WindowStateToStringMap().size(), 3u);
  EXPECT_EQ(StringToWindowStateMap().size(), 3u);
  EXPECT_EQ(KeyToStringMap().size(), 121u);
  EXPECT_EQ(rendering::DrawLayerToStringMap().size(), 73u);
  EXPECT_EQ(rendering::StringToDrawLayerMap().size(), 73u);
  EXPECT_EQ(StringToCursorIDMap().size(), 12u);

  struct Named {
    std::string name;
    int value;
  };
  const Named layers[] = {{"FgParalax", 8},     {"After_InFrontOfActionLayers", 17},
                          {"BackObjects1", 38}, {"AFTER_BackObjects15", 67},
                          {"INVALID", 71},      {"LAST", 72}};
  for (const auto& l : layers) {
    EXPECT_EQ(static_cast<int>(rendering::StringToDrawLayerMap().at(l.name)), l.value) << l.name;
  }
  // Letter case counts: this layer is spelled After_ while others use AFTER_, and the two are not
  // interchangeable.
  EXPECT_FALSE(rendering::StringToDrawLayerMap().contains("AFTER_InFrontOfActionLayers"));
  EXPECT_EQ(KeyToString(static_cast<Key>(348)), "GLFW_KEY_MENU");
  EXPECT_EQ(KeyToString(static_cast<Key>(-1)), "GLFW_KEY_UNKNOWN");
  // No key has a name for the value 0, so the result is empty, unlike -1, which is named
  // GLFW_KEY_UNKNOWN.
  EXPECT_EQ(KeyToString(static_cast<Key>(0)), "");
  EXPECT_EQ(KeyToString(static_cast<Key>(297)), "GLFW_KEY_F8");
  EXPECT_EQ(KeyToString(static_cast<Key>(325)), "GLFW_KEY_KP_5");
  EXPECT_EQ(DataValue("Menu1").as<CursorID>(), CursorID::Menu1);
  EXPECT_EQ(DataValue("Aim1").as<CursorID>(), CursorID::Aim1);
}

TEST(DataValueTest, UnknownEnumNamesAndValuesWarn) {
  struct Case {
    std::function<int()> read;
    std::string typeName;
  };
  const Case cases[] = {
      {[] { return static_cast<int>(DataValue("windowed").as<WindowMode>()); },
       "enum vantorq::WindowMode"},
      {[] { return static_cast<int>(DataValue("").as<WindowState>()); },
       "enum vantorq::WindowState"},
      {[] { return static_cast<int>(DataValue("fgparalax").as<rendering::DrawLayer>()); },
       "enum vantorq::rendering::DrawLayer"},
      {[] { return static_cast<int>(DataValue("Aim9").as<CursorID>()); }, "enum vantorq::CursorID"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(c.read(), 0);
    ASSERT_EQ(log.AtLevel(logging::kWarn).size(), 1u);
    // The match begins at the quote that ends the input text, so the input itself is not compared.
    // The default appears as a cast of 0, not as the name of an enumerator.
    EXPECT_NE(log.AtLevel(logging::kWarn)[0].message.find("' to type '" + c.typeName +
                                                          "' retuning default value 'static_cast<" +
                                                          c.typeName + ">(0)'"),
              std::string::npos);
  }

  LogCapture log;
  // Starts with a text, so that the empty result shows FromValue cleared it. The 73 used next is
  // one past LAST, which is 72.
  DataValue layer("keep");
  layer.FromValue(static_cast<rendering::DrawLayer>(73));
  EXPECT_EQ(layer.GetText(), "");
  DataValue key("keep");
  key.FromValue(static_cast<Key>(0));
  EXPECT_EQ(key.GetText(), "");
  auto warnings = log.AtLevel(logging::kWarn);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].message,
            "invalid enum mapping. please rebuild enum mapping for enum 'enum "
            "vantorq::rendering::DrawLayer'");
  EXPECT_EQ(warnings[1].message,
            "invalid enum mapping. please rebuild enum mapping for enum 'enum vantorq::Key'");
}

}  // namespace
}  // namespace vantorq

namespace vantorq {
namespace {

// "nan", "inf" and "infinity" are not numbers: 0 and a warning, as for any
// other text, and nothing non-finite in a vector either.
TEST(DataValueTest, NonFiniteTextsAreNoNumbers) {
  // The usual C and C++ number parsers accept these words in any letter case, so refusing them
  // takes a check of its own.
  for (const char* text : {"nan", "NaN", "inf", "-inf", "infinity", "-Infinity"}) {
    SCOPED_TRACE(text);
    LogCapture log;
    EXPECT_EQ(DataValue(text).as<float>(), 0.0f);
    EXPECT_EQ(log.AtLevel(logging::kWarn).size(), 1u);
    glm::vec3 v = DataValue(std::string("1 ") + text + " 2").as<glm::vec3>();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  }
}

}  // namespace
}  // namespace vantorq
