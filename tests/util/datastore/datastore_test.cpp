/*
 * Checks how a store of named texts is saved as JSON, loaded again and combined with another
 * store. The file tests run in a temporary working folder, so Save and Load take relative names
 * while the raw bytes are written and read through the folder object. LoadError turns a failed
 * Load into the text of its exception, which lets one table cover both good and refused contents.
 * The last test works in memory alone.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/platform/runtimeerror.h"
#include "logcapture.h"
#include "util/datastore/datastore.h"

namespace vantorq {
namespace {

using test::TempWorkdir;

std::string LoadError(const std::filesystem::path& path) {
  try {
    DataStore store;
    store.Load(path);
  } catch (const RuntimeError&) {
    // Must run inside the handler, since std::current_exception is null outside one. The text
    // holds the outer message with the file name as well as the reason, and the table of contents
    // below looks for both.
    return ExceptionToString(std::current_exception());
  }
  return "";
}

TEST(DataStoreTest, SavesOneSortedLinePerEntry) {
  TempWorkdir dir;
  DataStore store;
  store["b"] = DataValue("2");
  store["a.b"] = DataValue("x");
  store["a"] = DataValue("1");
  // The entries go in unsorted. Names compare as unsigned bytes, so the lead byte 0xC3 puts this
  // one after the ASCII names.
  store["\xC3\xA4"] = DataValue("after ascii");
  store.Save("out.json");
  EXPECT_EQ(dir.ReadFile("out.json"),
            "[\n  {\"a\": \"1\"},\n  {\"a.b\": \"x\"},\n  {\"b\": \"2\"},\n  {\"\xC3\xA4\": "
            "\"after ascii\"}\n]");

  DataStore empty;
  empty.Save("empty.json");
  EXPECT_EQ(dir.ReadFile("empty.json"), "[\n]");
}

TEST(DataStoreTest, EscapesAndRoundTripsAnyText) {
  TempWorkdir dir;
  DataStore store;
  store["q"] = DataValue("say \"hi\"\\ /{}[]");
  store["c"] = DataValue(std::string("\b\t\n\f\r\x01\x1f", 7));
  store["u"] = DataValue("gr\xC3\xBC\xC3\x9F\x7F");
  store.Save("config.json");
  EXPECT_EQ(
      dir.ReadFile("config.json"),
      "[\n  {\"c\": \"\\b\\t\\n\\f\\r\\u0001\\u001F\"},\n  {\"q\": \"say \\\"hi\\\"\\\\ /{}[]\"},\n"
      "  {\"u\": \"gr\xC3\xBC\xC3\x9F\x7F\"}\n]");
  DataStore loaded;
  loaded.Load("config.json");
  EXPECT_EQ(loaded, store);
}

TEST(DataStoreTest, LoadsArraysOfObjectsAndRejectsEverythingElse) {
  struct Case {
    std::string content;
    std::string error;  // empty: loads
  };
  const Case cases[] = {
      {"[]", ""},
      {"\xEF\xBB\xBF[{\"a\": \"1\", \"b\": \"2\"}, {\"a\": \"3\"}]", ""},
      {"{\"a\": \"1\"}", "invalid config file, root is not an array"},
      {"\"text\"", "invalid config file, root is not an array"},
      {"[{}]", "invalid config file, array object is empty"},
      {"[{\"a\": 1}]", "invalid config line, name or value is not a string"},
      {"[\"a\"]", "invalid config file, array element is not an object"},
      {"[{\"a\": \"1\"},]", "invalid json around '"},
      {"[{\"a\": \"1\"}] // note", "invalid json around '"},
      {"", "invalid json string"},
      {"[{\"a\": \"1\"}\n{\"b\": \"2\"}]",
       "invalid json around '[{\"a\": \"1\"}\n{\"b\": \"2\"}]'\nerror: Missing a comma or ']' "
       "after an "
       "array element."},
  };
  TempWorkdir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    dir.WriteFile("c.json", c.content);
    std::string error = LoadError("c.json");
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find("unable to parse config file 'c.json'"), std::string::npos) << error;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  DataStore store;
  dir.WriteFile("c.json", "[{\"a\": \"1\", \"b\": \"2\"}, {\"a\": \"3\"}]");
  // A name given twice keeps its last value: a is 1, then 3, and the store ends with two entries,
  // not three.
  store.Load("c.json");
  EXPECT_EQ(store.size(), 2u);
  EXPECT_EQ(store["a"].GetText(), "3");
  EXPECT_EQ(store["b"].GetText(), "2");
  EXPECT_NE(LoadError("missing.json").find("unable to open file for reading 'missing.json'"),
            std::string::npos);
}

TEST(DataStoreTest, SaveReplacesTheFileWholeOrNotAtAll) {
  TempWorkdir dir;
  dir.WriteFile("user.json", "[\n  {\"old\": \"kept\"}\n]");
  DataStore store;
  store["new"] = DataValue("value");

  // A folder where the temporary file would go makes the write fail.
  std::filesystem::create_directory("user.json.tmp");
  EXPECT_THROW(store.Save("user.json"), RuntimeError);
  EXPECT_EQ(dir.ReadFile("user.json"), "[\n  {\"old\": \"kept\"}\n]");

  std::filesystem::remove("user.json.tmp");
  store.Save("user.json");
  EXPECT_EQ(dir.ReadFile("user.json"), "[\n  {\"new\": \"value\"}\n]");
  EXPECT_FALSE(std::filesystem::exists("user.json.tmp"));

  EXPECT_THROW(store.Save("no/such/folder/user.json"), RuntimeError);
}

TEST(DataStoreTest, MergeAddAndCollect) {
  DataStore a;
  a["x"] = DataValue("1");
  a["y"] = DataValue("2");
  DataStore b;
  b["y"] = DataValue("3");
  b["z"] = DataValue("4");

  // y exists on both sides with different values and still does not count as missing. This has to
  // be asked before Merge, after which nothing of b is missing.
  EXPECT_EQ(a.CollectMissing(b).size(), 1u);
  EXPECT_TRUE(a.CollectMissing(b).Contains("z"));
  // Add leaves an existing name as it is and says so by returning false, whereas Merge below
  // overwrites y, 2 becoming 3.
  EXPECT_FALSE(a.Add("x", DataValue("9")));
  EXPECT_EQ(a["x"].GetText(), "1");
  a.Merge(b);
  EXPECT_EQ(a["y"].GetText(), "3");
  EXPECT_EQ(a["z"].GetText(), "4");

  auto [first, last] = a.PrefixRange("q");
  // With no match both ends are end(), not the place before x where "q" would sort.
  EXPECT_EQ(first, a.end());
  EXPECT_EQ(last, a.end());
  auto [all, end] = a.PrefixRange("");
  EXPECT_EQ(std::distance(all, end), 3);
}

}  // namespace
}  // namespace vantorq
