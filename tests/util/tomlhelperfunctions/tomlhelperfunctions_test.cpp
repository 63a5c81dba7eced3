#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "errorchain.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq {
namespace {

TEST(TomlHelperTest, ValuesAsText) {
  std::istringstream in(
      "f = 0.5\ni = 10\nb = true\ns = \"text\"\nbig = 1234567.0\na = [1, 2]\nd = "
      "1979-05-27\n[t]\nx = 1\n");
  auto table = cpptoml::parser(in).parse();
  EXPECT_EQ(toml::GetValueAsString(table->get("f")), "0.5");
  EXPECT_EQ(toml::GetValueAsString(table->get("i")), "10");
  EXPECT_EQ(toml::GetValueAsString(table->get("b")), "true");
  EXPECT_EQ(toml::GetValueAsString(table->get("s")), "text");
  EXPECT_EQ(toml::GetValueAsString(table->get("big")), "1.23457e+06");
  for (const char* key : {"a", "d", "t"}) {
    try {
      toml::GetValueAsString(table->get(key));
      ADD_FAILURE() << key;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.GetMessage(), "invalid property type");
    }
  }
  // Every entry of a table, whatever its kind, reads as text or is refused
  // with the one error; nothing else escapes.
  std::map<std::string, std::string> texts;
  for (const auto& [key, value] : *table) {
    try {
      texts[key] = toml::GetValueAsString(value);
    } catch (const RuntimeError& e) {
      texts[key] = "refused: " + e.GetMessage();
    }
  }
  const std::map<std::string, std::string> expected = {{"a", "refused: invalid property type"},
                                                       {"b", "true"},
                                                       {"big", "1.23457e+06"},
                                                       {"d", "refused: invalid property type"},
                                                       {"f", "0.5"},
                                                       {"i", "10"},
                                                       {"s", "text"},
                                                       {"t", "refused: invalid property type"}};
  EXPECT_EQ(texts, expected);
}

std::string Repeat(const std::string& text, std::size_t times, const std::string& between = "") {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += (i == 0 ? "" : between) + text;
  return out;
}

// The parser recurses into arrays and inline tables and its tables free each
// other recursively: every way of nesting counts, up to the bound, and a file
// beyond it (however deep) is refused before the parser starts. Text in
// strings and comments is not nesting.
TEST(TomlHelperTest, NestingBeyondTheBoundIsRefusedBeforeParsing) {
  const std::size_t n = toml::kMaxNesting;
  struct Row {
    const char* name;
    std::string text;
    std::size_t refusedAtLine;  // 0: parses
  };
  const Row rows[] = {
      {"arrays at the bound", "a = " + Repeat("[", n - 1) + "1" + Repeat("]", n - 1), 0},
      {"arrays beyond", "a = " + Repeat("[", n) + "1" + Repeat("]", n), 1},
      {"100000 arrays", "x = 1\na = " + Repeat("[", 100000) + Repeat("]", 100000), 2},
      {"inline tables beyond", "a = " + Repeat("{ b = ", n) + "1" + Repeat(" }", n), 1},
      {"inline tables after a comma",
       "a = { x = 1, " + Repeat("b = { ", n) + "c = 1" + Repeat(" }", n) + " }", 1},
      {"header at the bound", "[" + Repeat("t", n, ".") + "]\n", 0},
      {"header beyond", "x = 1\n[" + Repeat("t", n + 1, ".") + "]\n", 2},
      {"array of tables beyond", "[[" + Repeat("t", n + 1, ".") + "]]\n", 1},
      {"dotted key beyond", Repeat("k", n + 1, ".") + " = 1\n", 1},
      {"header and key together",
       "[" + Repeat("t", n / 2, ".") + "]\n" + Repeat("k", n / 2 + 1, ".") + " = 1\n", 2},
      {"strings and comments",
       "# [[[[ {{{{ a.b.c.d\ns = \"" + Repeat("[{.", n) + "\"\nl = '" + Repeat("[.", n) +
           "'\nm = \"\"\"\n" + Repeat("[", n) + "\n\"\"\"\nq = '''" + Repeat("{", n) + "'''\n",
       0},
      {"floats in arrays", "a = [" + Repeat("1.5", 4 * n, ", ") + "]\n", 0},
      {"quoted key parts", "[\"a.b.c\".d]\n\"" + Repeat("x", n, ".") + "\" = 1\n", 0},
      // A quote inside a bare key opens no string for the parser, so the
      // brackets after it count.
      {"quote inside a bare key",
       "[a\"]\nb = " + Repeat("{ b = ", n) + "1" + Repeat(" }", n) + "\n", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      toml::ParseText(row.text);
      EXPECT_EQ(row.refusedAtLine, 0u);
    } catch (const cpptoml::parse_exception& e) {
      EXPECT_EQ(e.what(), "tables, arrays and keys nested more than 128 deep at line " +
                              std::to_string(row.refusedAtLine));
    }
  }
  // As a data file's error, like any bad TOML.
  try {
    toml::ParseDataFile("a = " + Repeat("[", 100000), "weapon");
    ADD_FAILURE() << "parsed";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.GetMessage(),
              "unable to parse weapon file, invalid toml. error 'tables, arrays and keys nested "
              "more than 128 deep at line 1'");
  }
}

// Every top-level entry must be a table; what a reader throws for an entry
// passes as it is (no layer naming the entry), the library's range errors
// and the reader's own faults alike.
TEST(TomlHelperTest, EntryReadersPassWhatTheyThrowAndRefuseEntriesThatAreNoTables) {
  const auto root = toml::ParseText("[a]\nx = 1\n");
  auto read = [&root](const std::function<void()>& fault) {
    toml::ForEachTableEntry(*root, "thing",
                            [&](const std::string&, const cpptoml::table&) { fault(); });
  };
  EXPECT_EQ(test::ErrorChainOf([&] { read([] { VANTORQ_THROW("bad value"); }); }),
            (std::vector<std::string>{"bad value"}));
  EXPECT_THROW(read([] { throw std::overflow_error("too big"); }), std::overflow_error);
  EXPECT_THROW(read([] { throw std::out_of_range("reader fault"); }), std::out_of_range);
  EXPECT_THROW(read([] { throw std::bad_alloc(); }), std::bad_alloc);
  const auto mixed = toml::ParseText("b = 1\n[c]\n");
  std::vector<std::string> visited;
  EXPECT_EQ(test::ErrorChainOf([&] {
              toml::ForEachTableEntry(
                  *mixed, "thing",
                  [&](const std::string& key, const cpptoml::table&) { visited.push_back(key); });
            }),
            (std::vector<std::string>{"invalid thing 'b', the entry must be a table"}));
  EXPECT_TRUE(visited.empty());  // in key order: "b" comes first
}

}  // namespace
}  // namespace vantorq
