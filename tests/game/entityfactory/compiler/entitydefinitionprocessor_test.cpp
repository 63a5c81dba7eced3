#include "game/entityfactory/compiler/entitydefinitionprocessor.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/entityfactory/compiler/definitioncache.h"
#include "logcapture.h"

namespace vantorq {
namespace entitydefinitionprocessor_test {

namespace fs = std::filesystem;

TEST(ExtractRequires, LinesCommentsAndBlanks) {
  struct Case {
    const char* text;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"#require \"a.vscm\"\n", {"a.vscm"}},
      {"  \t#require\"sub/b.vscm\"  // why\n#require \"c.vscm\"", {"sub/b.vscm", "c.vscm"}},
      {"/* #require \"a.vscm\"\n#require \"b.vscm\" */\n#require \"c.vscm\"", {"c.vscm"}},
      {"// #require \"a.vscm\"\n", {}},
      {"x #require \"a.vscm\"\n", {}},
      {"#require \"\"\n#require \"d\"", {"d"}},
      // A lone CR does not start a line.
      {"[A]\r#require \"a.vscm\"\r", {}},
      {"\n\n   \n#require \"a\"\n\n#require \"b\"", {"a", "b"}},
      // An unclosed block comment hides nothing.
      {"/* open\n#require \"a\"", {"a"}},
      {"#require \"/abs/x.vscm\" #require \"y\"", {"/abs/x.vscm"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractRequires(c.text), c.files) << c.text;
}

TEST(ExtractRequires, ALongBlockCommentIsNoStackHazard) {
  const std::string text = "/*" + std::string(4'000'000, 'x') + "*/\n#require \"a\"\n/*" +
                           std::string(1'000'000, '\n') + "#require \"b\"";
  EXPECT_EQ(ExtractRequires(text), (std::vector<std::string>{"a", "b"}));
}

const char* const kInterfaces =
    "[@A]\n"
    "x = int, 1\n"
    "[@B]\n"
    "target = gameObject, [Base]\n";

class Processor : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("entity/interfaces.vscm", kInterfaces);
    past_ = fs::file_time_type::clock::now() - std::chrono::hours(1);
  }

  // Every file written so far gets a time in the past.
  void Age() {
    for (const auto& entry : fs::recursive_directory_iterator(dir_.Path())) {
      if (entry.is_regular_file()) fs::last_write_time(entry.path(), past_);
    }
  }
  void Touch(const fs::path& file) {
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::hours(1));
  }

  std::unique_ptr<EntityDefinitionProcessor> Run(bool caching,
                                                 const fs::path& entity = "entity/main.vscm") {
    return std::make_unique<EntityDefinitionProcessor>(entity, "entity/interfaces.vscm", caching);
  }
  std::string ErrorOf(bool caching) {
    try {
      Run(caching);
    } catch (const RuntimeError& error) {
      return error.what();
    }
    return "<no error>";
  }
  fs::path Abs(const std::string& relative) const { return dir_.Path() / relative; }

  test::TempWorkdir dir_;
  test::LogCapture log_;
  fs::file_time_type past_;
};

TEST_F(Processor, RelativeRequiresResolveAgainstTheNearestAbsoluteBase) {
  dir_.WriteFile("other/y.vscm", "#require \"z.vscm\"\n[Y]\n@A\n");
  dir_.WriteFile("other/z.vscm", "[Z]\n@A\n");
  dir_.WriteFile("entity/b.vscm", "[B]\n@A\n");
  dir_.WriteFile("entity/sub/b.vscm", "[WrongB]\n@A\n");
  dir_.WriteFile("entity/sub/a.vscm", "#require \"b.vscm\"\n[A1]\n@A\n");
  dir_.WriteFile("entity/main.vscm", "#require \"sub/a.vscm\"\n#require \"" +
                                         Abs("other/y.vscm").string() +
                                         "\"\n#require \"c.vscm\"\n#require \"sub/a.vscm\"\n"
                                         "#require \"missing.vscm\"\n"
                                         "/* #require \"hidden.vscm\" */\n"
                                         "[Main]\n@A\n");
  dir_.WriteFile("entity/c.vscm", "#require \"main.vscm\"\n[C]\n@A\n");
  const auto processor = Run(false);
  for (const char* name : {"Main", "A1", "B", "Y", "Z", "C"}) {
    EXPECT_EQ(processor->blueprints.count(name), 1u) << name;
  }
  EXPECT_EQ(processor->blueprints.count("WrongB"), 0u);
  EXPECT_EQ(processor->blueprints.size(), 6u);
  EXPECT_EQ(processor->blueprints.at("Main").components.at("@A").at("x"), "1");
  EXPECT_TRUE(log_.Contains("    unable to load file, skipping [path: '" +
                            Abs("entity/missing.vscm").string() + "']"));
  EXPECT_FALSE(log_.Contains("hidden.vscm"));
  EXPECT_EQ(log_.Count("compiling file 'sub/a.vscm'"), 1u);
  // Indents follow the require depth.
  bool top = false;
  bool nested = false;
  for (const auto& record : log_.Records()) {
    top = top || record.message.rfind("compiling file 'main.vscm' (bps: 1, time: ", 0) == 0;
    nested = nested || record.message.rfind("        compiling file 'b.vscm'", 0) == 0;
  }
  EXPECT_TRUE(top);
  EXPECT_TRUE(nested);
  EXPECT_TRUE(log_.Contains("entities validated"));
}

TEST_F(Processor, ABrokenFileIsReportedWithItsPathAndLeftOut) {
  dir_.WriteFile("entity/broken.vscm", "[Broken]\n@A\n  x = 1/2\n");
  dir_.WriteFile("entity/main.vscm", "#require \"broken.vscm\"\n[Main]\n@A\n");
  const auto processor = Run(true);
  EXPECT_EQ(processor->blueprints.count("Main"), 1u);
  EXPECT_EQ(processor->blueprints.count("Broken"), 0u);
  ASSERT_EQ(processor->failedFiles.size(), 1u);
  bool reported = false;
  for (const auto& record : log_.AtLevel(logging::kError)) {
    reported =
        reported || record.message.find("unable to process entity definition [path: '" +
                                        Abs("entity/broken.vscm").string() +
                                        "', error: 'unable to parse entity file, error at line 3 "
                                        "column 8:") != std::string::npos;
  }
  EXPECT_TRUE(reported);
  // Nothing of the broken file is cached.
  EXPECT_FALSE(fs::exists(Abs("entity/broken.pcb")));
  EXPECT_FALSE(fs::exists(Abs("entity/broken.pce")));
  EXPECT_TRUE(fs::exists(Abs("entity/main.pcb")));
}

struct ValidationCase {
  const char* main;
  const char* other;
  const char* error;
};

TEST_F(Processor, ValidationErrorsOfTheWholeSet) {
  const ValidationCase cases[] = {
      {"#require \"o.vscm\"\n[Twin]\n@A\n", "[Twin]\n@A\n",
       "invalid entity definition hierachy. entity defined more than once. [entity: 'Twin'"},
      {"#require \"o.vscm\"\n[Child : Far]\n", "[Far]\n@A\n",
       "inherited entity not found [entity: 'Child', inherited: 'Far', file: '"},
      {"[A : B, C]\n[B : D]\n[C : D]\n[D]\n", "",
       "circular inheritance hierachy [inheritance path: [A -> B -> D -> C -> D]]"},
      {"[E]\n@A\n  x = abc\n", "",
       "unable to validate property [entity: 'E', component: '@A' , property: 'x' value: 'abc', "
       "type: 'int', error:\n'unable to parse property, error at line 1 column 1:"},
      {"[E]\n@B\n  target = [Nobody]\n", "", "gameObject not found [name: 'Nobody']"},
      {"[Base]\n[E]\n@B\n  target = [Base]\n", "", nullptr},
  };
  for (const auto& c : cases) {
    dir_.WriteFile("entity/main.vscm", c.main);
    dir_.WriteFile("entity/o.vscm", c.other);
    const std::string error = ErrorOf(false);
    if (c.error == nullptr) {
      EXPECT_EQ(error, "<no error>") << c.main;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.main << "\n" << error;
    }
  }
}

TEST_F(Processor, UndeclaredComponentsAndPropertiesOnlyWarn) {
  dir_.WriteFile("entity/main.vscm", "[E]\n@A\n  typo = 1\n");
  Run(false);
  EXPECT_TRUE(log_.Contains(
      "property not found in component interface definition, unable to check. (typo?) [entity: "
      "'E', component: '@A', variable: 'typo', file: '"));
}

TEST_F(Processor, CachesOverSuccessiveStarts) {
  dir_.WriteFile("entity/main.vscm", "#require \"a.vscm\"\n[Main]\n@A\n");
  dir_.WriteFile("entity/a.vscm", "[Base]\n[Other]\n@A\n  x = 5\n");
  // Files that only look like caches are not ours to delete.
  dir_.WriteFile("entity/board.pcb", "a circuit board layout");
  dir_.WriteFile("entity/notes-pcb", "x");
  Age();

  Run(true);  // first start compiles and writes every cache
  for (const char* cache : {"entity/interfaces.pcb", "entity/main.pcb", "entity/main.pce",
                            "entity/a.pcb", "entity/a.pce"}) {
    EXPECT_TRUE(fs::exists(Abs(cache))) << cache;
  }
  EXPECT_TRUE(log_.Contains("entities validated"));

  log_.Clear();
  auto cached = Run(true);  // nothing changed: everything from the caches
  EXPECT_TRUE(log_.Contains("loading cached interface definition"));
  EXPECT_TRUE(log_.Contains("full cache load, skipping validation"));
  EXPECT_EQ(log_.Count("(cached)"), 2u);
  EXPECT_EQ(cached->blueprints.at("Other").components.at("@A").at("x"), "5");
  EXPECT_EQ(cached->blueprints.size(), 3u);

  log_.Clear();
  dir_.WriteFile("entity/a.vscm", "[Base]\n[Other]\n@A\n  x = 6\n");
  Touch(Abs("entity/a.vscm"));
  auto changed = Run(true);
  EXPECT_EQ(log_.Count("(cached)"), 1u);
  EXPECT_TRUE(log_.Contains("entities validated"));
  EXPECT_EQ(changed->blueprints.at("Other").components.at("@A").at("x"), "6");

  log_.Clear();
  Touch(Abs("entity/interfaces.vscm"));
  const auto mainCacheTime = fs::last_write_time(Abs("entity/main.pcb"));
  Run(true);
  EXPECT_TRUE(log_.Contains("clearing all *.pcb and *.pce files in path"));
  EXPECT_EQ(log_.Count("(cached)"), 0u);
  EXPECT_GE(fs::last_write_time(Abs("entity/main.pcb")), mainCacheTime);
  EXPECT_EQ(dir_.ReadFile("entity/board.pcb"), "a circuit board layout");
  EXPECT_TRUE(fs::exists(Abs("entity/notes-pcb")));

  // Caching off: caches on disk are neither read nor written.
  log_.Clear();
  Run(false);
  EXPECT_EQ(log_.Count("(cached)"), 0u);
  EXPECT_TRUE(log_.Contains("entities validated"));
}

// A file loaded from its caches takes part in the validation of a set in
// which another file was compiled: its definitions are there to be found,
// and to clash with.
TEST_F(Processor, CachedDefinitionsJoinTheValidationOfAChangedSet) {
  dir_.WriteFile("entity/main.vscm", "#require \"a.vscm\"\n[Main]\n@A\n");
  dir_.WriteFile("entity/a.vscm", "[Other]\n@A\n");
  Age();
  Run(true);
  log_.Clear();
  dir_.WriteFile("entity/a.vscm", "[Other]\n@B\n  target = [Main]\n");
  Touch(Abs("entity/a.vscm"));
  const auto processor = Run(true);
  EXPECT_EQ(log_.Count("(cached)"), 1u);
  EXPECT_TRUE(log_.Contains("entities validated"));
  EXPECT_EQ(processor->blueprints.at("Other").components.at("@B").at("target"), "[Main]");

  dir_.WriteFile("entity/a.vscm", "[Main]\n@A\n");
  Touch(Abs("entity/a.vscm"));
  EXPECT_EQ(ErrorOf(true).rfind("invalid entity definition hierachy. entity defined more than "
                                "once. [entity: 'Main', first: '",
                                0),
            0u);
}

TEST_F(Processor, EqualTimesCountAsNotCached) {
  dir_.WriteFile("entity/main.vscm", "[Main]\n@A\n");
  Run(true);
  const auto cacheTime = fs::last_write_time(Abs("entity/main.pcb"));
  fs::last_write_time(Abs("entity/main.vscm"), cacheTime);
  fs::last_write_time(Abs("entity/interfaces.vscm"), past_);
  log_.Clear();
  Run(true);
  EXPECT_EQ(log_.Count("(cached)"), 0u);
}

struct BrokenCache {
  const char* file;
  const char* content;  // null: removed
  const char* error;
};

// A fresh cache that cannot be read ends the construction with the archive's
// error, which is no RuntimeError: it is not caught per file.
TEST_F(Processor, UnreadableFreshCachesEndTheConstruction) {
  const BrokenCache cases[] = {
      {"entity/main.pce", nullptr, "Failed to read 8 bytes from input stream! Read 0"},
      {"entity/main.pce", "trunc", "Failed to read 8 bytes from input stream! Read 5"},
      {"entity/a.pcb", "\x01", "Failed to read 8 bytes from input stream! Read 1"},
      {"entity/interfaces.pcb", "", "Failed to read 8 bytes from input stream! Read 0"},
  };
  dir_.WriteFile("entity/main.vscm", "#require \"a.vscm\"\n[Main]\n@A\n  x = 3\n");
  dir_.WriteFile("entity/a.vscm", "[Other]\n@A\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Age();
    Run(true);
    if (c.content == nullptr) {
      fs::remove(Abs(c.file));
    } else {
      dir_.WriteFile(c.file, c.content);
    }
    Touch(Abs(c.file).replace_extension(".pcb"));
    log_.Clear();
    try {
      Run(true);
      ADD_FAILURE() << "constructed";
    } catch (const RuntimeError& error) {
      ADD_FAILURE() << error.what();
    } catch (const definitioncache::CacheError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
    EXPECT_TRUE(log_.AtLevel(logging::kError).empty());
  }
}

// Freshness rests on the times alone: a cache copied over another file's is
// taken for that file's.
TEST_F(Processor, ACacheIsTakenByItsTimeAlone) {
  dir_.WriteFile("entity/main.vscm", "#require \"a.vscm\"\n#require \"b.vscm\"\n[Main]\n@A\n");
  dir_.WriteFile("entity/a.vscm", "[FromA]\n@A\n");
  dir_.WriteFile("entity/b.vscm", "[FromB]\n@A\n  x = 2\n");
  Age();
  Run(true);
  for (const char* extension : {".pcb", ".pce"}) {
    fs::copy_file(Abs(std::string("entity/a") + extension),
                  Abs(std::string("entity/b") + extension), fs::copy_options::overwrite_existing);
  }
  log_.Clear();
  const auto processor = Run(true);
  EXPECT_TRUE(log_.Contains("full cache load, skipping validation"));
  EXPECT_EQ(processor->blueprints.count("FromB"), 0u);
  EXPECT_EQ(processor->blueprints.count("FromA"), 1u);
  EXPECT_EQ(log_.Count("(cached)"), 3u);
}

// After the interfaces change, no cache of the set survives, whatever its
// source is called: each file is built against the new interfaces.
TEST_F(Processor, AnInterfaceChangeRebuildsEveryCacheOfTheSet) {
  dir_.WriteFile("entity/main.vscm", "#require \"units.ent\"\n[Main]\n@A\n");
  dir_.WriteFile("entity/units.ent", "#require \"more/deep.def\"\n[Unit]\n@A\n");
  dir_.WriteFile("entity/more/deep.def", "[Deep]\n@A\n");
  Age();
  Run(true);
  ASSERT_TRUE(fs::exists(Abs("entity/units.pcb")));
  ASSERT_TRUE(fs::exists(Abs("entity/more/deep.pce")));
  // Caches older than the changed interfaces, which are older than any cache
  // written from now on.
  for (const auto& entry : fs::recursive_directory_iterator(Abs("entity"))) {
    const auto extension = entry.path().extension();
    if (extension == ".pcb" || extension == ".pce") {
      fs::last_write_time(entry.path(), past_ + std::chrono::minutes(1));
    }
  }
  dir_.WriteFile("entity/interfaces.vscm",
                 "[@A]\nx = int, 7\n[@B]\ntarget = gameObject\nname = string\n");
  fs::last_write_time(Abs("entity/interfaces.vscm"), past_ + std::chrono::minutes(2));
  log_.Clear();
  const auto processor = Run(true);
  EXPECT_EQ(log_.Count("(cached)"), 0u);
  for (const char* name : {"Main", "Unit", "Deep"}) {
    EXPECT_EQ(processor->blueprints.at(name).components.at("@A").at("x"), "7") << name;
  }
  // The rebuilt caches carry the new defaults to the next start.
  log_.Clear();
  const auto cached = Run(true);
  EXPECT_EQ(log_.Count("(cached)"), 3u);
  EXPECT_EQ(cached->blueprints.at("Deep").components.at("@A").at("x"), "7");
}

// A cache that cannot be written ends the construction with the archive's
// error.
TEST_F(Processor, ACacheThatCannotBeWrittenEndsTheConstruction) {
  const char* blocked[] = {"entity/main.pcb", "entity/main.pce", "entity/a.pcb",
                           "entity/interfaces.pcb"};
  for (const char* cache : blocked) {
    SCOPED_TRACE(cache);
    fs::remove_all(Abs("entity"));
    dir_.WriteFile("entity/interfaces.vscm", kInterfaces);
    dir_.WriteFile("entity/main.vscm", "#require \"a.vscm\"\n[Main]\n@A\n");
    dir_.WriteFile("entity/a.vscm", "[Other]\n@A\n  x = 4\n");
    dir_.WriteFile(std::string(cache) + "/inside", "a folder in the cache's place");
    // The sources are newer than the folder: nothing counts as cached.
    Touch(Abs("entity/interfaces.vscm"));
    Touch(Abs("entity/main.vscm"));
    Touch(Abs("entity/a.vscm"));
    EXPECT_THROW(Run(true), definitioncache::CacheError);
    EXPECT_TRUE(fs::is_directory(Abs(cache)));
  }
}

// Runs a caching start in a child that the kernel kills (SIGXFSZ) at the
// write that takes a file past `limit` bytes; true when it was killed so.
bool KilledWhileWriting(const std::function<void()>& start, rlim_t limit) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    ::prctl(PR_SET_DUMPABLE, 0);  // no core file for the kill
    ::alarm(20);
    const rlimit size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    try {
      start();
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// A start killed while it writes a cache leaves the old cache or none, never
// a short one newer than its source: the next start compiles what it lacks,
// and the one after that loads everything from the caches again. Whichever
// of a file's two caches is written first, one of the last two kills falls
// between the two.
TEST_F(Processor, AStartKilledWhileWritingACacheLeavesTheNextOneWorking) {
  // Inherited components make the blueprints the larger cache, long parent
  // names the definitions.
  std::string inherited = "[Base]\n@A\n  x = 5\n";
  const std::string parent(300, 'P');
  std::string longParent = "[" + parent + "]\n";
  for (int i = 0; i < 20; ++i) {
    inherited += "[C" + std::to_string(i) + " : Base]\n";
    longParent += "[C" + std::to_string(i) + " : " + parent + "]\n";
  }
  struct Kill {
    const char* at;
    const std::string& source;
    bool interfacesCached;
    bool atTheLarger;  // the file's larger cache, the smaller one written whole
  };
  const Kill kills[] = {
      {"the interface cache of the first start", inherited, false, false},
      {"the first cache of a changed file", inherited, true, false},
      {"the blueprints, the larger cache", inherited, true, true},
      {"the definitions, the larger cache", longParent, true, true},
  };
  for (const auto& kill : kills) {
    SCOPED_TRACE(kill.at);
    fs::remove_all(Abs("entity"));
    dir_.WriteFile("entity/interfaces.vscm", kInterfaces);
    dir_.WriteFile("entity/main.vscm", kill.source);
    Age();
    rlim_t limit = 0;
    if (kill.interfacesCached) {
      Run(true);
      const auto definitions = fs::file_size(Abs("entity/main.pce"));
      const auto blueprints = fs::file_size(Abs("entity/main.pcb"));
      ASSERT_GT(std::max(definitions, blueprints) - std::min(definitions, blueprints), 100u);
      if (kill.atTheLarger) limit = (definitions + blueprints) / 2;
      // The file changed since its caches were written.
      for (const char* cache : {"entity/main.pcb", "entity/main.pce"})
        fs::last_write_time(Abs(cache), past_ - std::chrono::minutes(1));
    }
    ASSERT_TRUE(KilledWhileWriting([this] { Run(true); }, limit));

    log_.Clear();
    std::unique_ptr<EntityDefinitionProcessor> next;
    try {
      next = Run(true);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "the next start failed: " << error.what();
      continue;
    }
    EXPECT_EQ(next->blueprints.count("C19"), 1u);
    EXPECT_EQ(log_.Count("(cached)"), 0u);
    // What the kill left behind was written over by that start.
    for (const auto& entry : fs::directory_iterator(Abs("entity")))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    log_.Clear();
    Run(true);
    EXPECT_TRUE(log_.Contains("full cache load, skipping validation"));
  }
}

// A folder or a pipe in an entity file's place is a broken file: named with
// the reason and left out, the rest loads. In the interface file's place it
// ends the compile with a RuntimeError naming it.
TEST_F(Processor, FilesThatAreNoFilesAreReportedLikeBrokenOnes) {
  dir_.WriteFile("entity/main.vscm",
                 "#require \"folder.vscm\"\n#require \"pipe.vscm\"\n[Main]\n@A\n");
  fs::create_directory(Abs("entity/folder.vscm"));
  ASSERT_EQ(::mkfifo(Abs("entity/pipe.vscm").c_str(), 0600), 0);
  for (bool caching : {false, true}) {
    SCOPED_TRACE(caching);
    log_.Clear();
    const auto processor = Run(caching);
    EXPECT_EQ(processor->blueprints.count("Main"), 1u);
    EXPECT_EQ(processor->failedFiles.size(), 2u);
    EXPECT_TRUE(log_.Contains("unable to process entity definition [path: '" +
                              Abs("entity/folder.vscm").string() +
                              "', error: 'unable to open file for reading"));
    EXPECT_FALSE(log_.Contains("[reason: "));
  }
  fs::remove(Abs("entity/interfaces.vscm"));
  fs::remove(Abs("entity/interfaces.pcb"));
  fs::create_directory(Abs("entity/interfaces.vscm"));
  EXPECT_EQ(ErrorOf(false), "unable to open file for reading 'entity/interfaces.vscm'");
  fs::remove(Abs("entity/main.vscm"));
  fs::create_directory(Abs("entity/main.vscm"));
  EXPECT_NE(ErrorOf(false).find("unable to open file for reading"), std::string::npos);
}

// A cached file's source is still read for its requires: a require added
// under an unchanged time is followed, while the file's own blueprints come
// from its caches.
TEST_F(Processor, ACachedLoadFollowsTheRequiresOfTheSource) {
  dir_.WriteFile("entity/main.vscm", "#require \"a.vscm\"\n[Main]\n@A\n");
  dir_.WriteFile("entity/a.vscm", "[Old1]\n@A\n");
  dir_.WriteFile("entity/extra.vscm", "[Extra]\n@A\n");
  Age();
  Run(true);
  dir_.WriteFile("entity/a.vscm", "#require \"extra.vscm\"\n[New]\n@A\n");
  fs::last_write_time(Abs("entity/a.vscm"), past_);
  log_.Clear();
  const auto processor = Run(true);
  EXPECT_EQ(log_.Count("(cached)"), 2u);
  EXPECT_TRUE(log_.Contains("entities validated"));
  EXPECT_EQ(processor->blueprints.count("Old1"), 1u);
  EXPECT_EQ(processor->blueprints.count("New"), 0u);
  EXPECT_EQ(processor->blueprints.count("Extra"), 1u);
}

TEST_F(Processor, ARemovedSourceLeavesItsCacheUnused) {
  dir_.WriteFile("entity/main.vscm", "#require \"gone.vscm\"\n[Main]\n@A\n");
  dir_.WriteFile("entity/gone.vscm", "[Gone]\n@A\n");
  Age();
  Run(true);
  fs::remove(Abs("entity/gone.vscm"));
  Touch(Abs("entity/main.vscm"));
  const auto processor = Run(true);
  EXPECT_EQ(processor->blueprints.count("Gone"), 0u);
  EXPECT_TRUE(log_.Contains("unable to load file, skipping [path: '" +
                            Abs("entity/gone.vscm").string() + "']"));
}

TEST_F(Processor, AValidationFailureDeletesTheCachesOfThisRun) {
  dir_.WriteFile("entity/main.vscm", "#require \"a.vscm\"\n[Main]\n@A\n");
  dir_.WriteFile("entity/a.vscm", "[Other]\n@A\n");
  Age();
  Run(true);
  dir_.WriteFile("entity/a.vscm", "[Main]\n@A\n");
  Touch(Abs("entity/a.vscm"));
  EXPECT_NE(ErrorOf(true).find("entity defined more than once"), std::string::npos);
  EXPECT_FALSE(fs::exists(Abs("entity/a.pcb")));
  EXPECT_FALSE(fs::exists(Abs("entity/a.pce")));
  // The caches of this run's cached files stay.
  EXPECT_TRUE(fs::exists(Abs("entity/main.pcb")));
}

TEST_F(Processor, MissingAndBrokenInterfaceFilesEndTheCompile) {
  dir_.WriteFile("entity/main.vscm", "[Main]\n");
  try {
    EntityDefinitionProcessor("entity/nothing.vscm", "entity/interfaces.vscm", false);
    ADD_FAILURE();
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(), "entity file not found [path: 'entity/nothing.vscm']");
  }
  try {
    EntityDefinitionProcessor("entity/main.vscm", "entity/none.vscm", false);
    ADD_FAILURE();
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(), "component definition file not found [path: 'entity/none.vscm']");
  }
  dir_.WriteFile("entity/interfaces.vscm", "[@A]\nx = int, 0xZZ\n");
  EXPECT_EQ(ErrorOf(false),
            "unable to parse component interface file, error at line 2 column 12:\n"
            "\"x = int, 0xZZ\"\n~~~~~~~~~~~~^- here\n[path: 'entity/interfaces.vscm']");
  // Text that does not begin with a definition is only logged; the compile
  // goes on without interfaces.
  dir_.WriteFile("entity/interfaces.vscm", "junk\n[@A]\n");
  log_.Clear();
  EXPECT_EQ(ErrorOf(false), "<no error>");
  EXPECT_TRUE(log_.Contains("warning, part of input is unparsed: \njunk\n[@A]\n"));
  dir_.WriteFile("entity/interfaces.vscm", "[@A]\nx = enum (Slow, Fast), fast\n");
  EXPECT_NE(ErrorOf(false).find("default value is not in list of valid values"), std::string::npos);
  dir_.WriteFile("entity/interfaces.vscm", "// nothing declared yet\n");
  EXPECT_EQ(ErrorOf(false), "<no error>");
  dir_.WriteFile("entity/interfaces.vscm", "");
  log_.Clear();
  EXPECT_EQ(ErrorOf(false), "<no error>");
  EXPECT_TRUE(log_.AtLevel(logging::kWarn).empty());
}

TEST_F(Processor, CacheDeletionKeepsFilesWithoutTheirSource) {
  for (const char* file : {"a.vscm", "a.pcb", "a.pce", "sub/b.vscm", "sub/b.pcb", "lone.pcb",
                           "design.pce", "xpcb", "a.pcbx"}) {
    dir_.WriteFile(std::string("tree/") + file, "x");
  }
  DeleteDefinitionCaches(Abs("tree"));
  for (const char* gone : {"a.pcb", "a.pce", "sub/b.pcb"}) {
    EXPECT_FALSE(fs::exists(Abs(std::string("tree/") + gone))) << gone;
  }
  for (const char* kept : {"a.vscm", "sub/b.vscm", "lone.pcb", "design.pce", "xpcb", "a.pcbx"}) {
    EXPECT_TRUE(fs::exists(Abs(std::string("tree/") + kept))) << kept;
  }
}

}  // namespace entitydefinitionprocessor_test
}  // namespace vantorq
