/*
 * Turns an interface file and a tree of entity files into one map of blueprints, taking binary
 * caches where they are newer than their sources. Compile sets the order: interfaces first,
 * because the builder and the type checks read them, then the recursive load, then the checks over
 * the whole set. Compiled files leave their records in definitionsByFile, cached ones as bytes in
 * encodedDefinitions_ until the checks need them. A RuntimeError in one entity file is logged and
 * lands in failedFiles, while one from the interfaces or the checks leaves the constructor. Caches
 * count as validated, so a run whose checks fail deletes those it wrote.
 */
#include "game/entityfactory/compiler/entitydefinitionprocessor.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <sstream>

#include "common/filesystem/file.h"
#include "common/filesystem/filewalker.h"
#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "common/platform/runtimeerror.h"
#include "game/entityfactory/compiler/definitioncache.h"
#include "game/valueparsing/lexer.h"

namespace vantorq {

namespace fs = std::filesystem;

namespace {

// A fixed set that ignores the locale and takes negative char values, which std::isspace does not
// allow. Line ends belong to it, so a skipped run of blanks can cross lines.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Uses the overload that reports through an error code, so a path whose status cannot be read
// counts as missing instead of throwing. A folder counts as existing.
bool Exists(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  return status.type() != fs::file_type::not_found && status.type() != fs::file_type::none &&
         status.type() != fs::file_type::unknown;
}

// Whether a file exists and its last-write time, from one look at the file
// system: every file taken up is looked at once, and its cache once more.
struct FileState {
  bool exists = false;
  // Stays zero when the file could not be looked at, so it has a meaning only while exists is
  // true.
  std::timespec modified{};
};

FileState StateOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {true, info.st_mtim};
}

// The cache exists and its source is strictly older: equal times count as
// not cached.
bool IsFresh(const FileState& source, const fs::path& cache) {
  const FileState state = StateOf(cache);
  if (!source.exists || !state.exists) return false;
  // Nanoseconds decide only within the same second: a source at 10 s 900 ns is older than a cache
  // at 11 s 100 ns, although its nanosecond part is larger.
  if (source.modified.tv_sec != state.modified.tv_sec) {
    return source.modified.tv_sec < state.modified.tv_sec;
  }
  return source.modified.tv_nsec < state.modified.tv_nsec;
}

// Takes the path by value, so the caller's path stays as it is. Only the last extension is
// swapped: "a.b.vscm" with ".pcb" becomes "a.b.pcb".
fs::path WithExtension(fs::path path, const char* extension) {
  return path.replace_extension(extension);
}

// Removes the block comments the way the pattern "//?\s*\*[\s\S]*?\*\s*//?"
// would, without a backtracking matcher: a slash, an optional second slash,
// blanks, "*", the shortest run up to "*", blanks, a slash and an optional
// second slash.
// The text is copied in runs between the comments; a text without any "*"
// holds none and is returned as it is.
std::string RemoveBlockComments(std::string_view text) {
  if (text.find('*') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // The end of the closing sequence found at or after a position, or npos.
  const auto closing = [&text](std::size_t from) -> std::size_t {
    for (std::size_t k = text.find('*', from); k != std::string_view::npos;
         k = text.find('*', k + 1)) {
      std::size_t j = k + 1;
      while (j < text.size() && IsSpace(text[j])) ++j;
      if (j < text.size() && text[j] == '/') {
        ++j;
        if (j < text.size() && text[j] == '/') ++j;
        return j;
      }
    }
    return std::string_view::npos;
  };
  std::size_t copied = 0;  // text before this is in `out` or dropped
  for (std::size_t i = text.find('/'); i != std::string_view::npos; i = text.find('/', i + 1)) {
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '/') ++j;
    while (j < text.size() && IsSpace(text[j])) ++j;
    if (j >= text.size() || text[j] != '*') continue;
    const std::size_t end = closing(j + 1);
    // No closing sequence after this opening: none after any later one.
    if (end == std::string_view::npos) break;
    out.append(text, copied, i - copied);
    copied = end;
    // The loop searches from i + 1, which is the end of the comment, so its closing slash is never
    // taken for the start of another one.
    i = end - 1;
  }
  // Also covers an opening without an end: the loop stops there and the rest of the text is kept,
  // comment signs included.
  out.append(text, copied, std::string_view::npos);
  return out;
}

std::string Indent(int depth) { return std::string(static_cast<std::size_t>(depth) * 4, ' '); }

}  // namespace

// Works on the text without block comments, then tries line starts only. The keyword must be the
// first thing after the blanks, which is why a line that begins with "//" gives nothing.
std::vector<std::string> ExtractRequires(std::string_view source) {
  const std::string text = RemoveBlockComments(source);
  const std::size_t n = text.size();
  const std::string_view keyword = "#require";
  std::vector<std::string> requiredFiles;
  // Every candidate is a line start: the start of the text or after a LF.
  std::size_t start = 0;
  while (start < n) {
    std::size_t p = start;
    while (p < n && IsSpace(text[p])) ++p;
    // Every later line start up to p skips to the same place and fails alike.
    std::size_t resume = p + 1;
    // With only blanks left, p equals n. The compare is still allowed at that position and finds
    // no match, and the resume value of n + 1 then ends the loop.
    if (text.compare(p, keyword.size(), keyword) == 0) {
      std::size_t q = p + keyword.size();
      while (q < n && IsSpace(text[q])) ++q;
      if (q < n && text[q] == '"') {
        const std::size_t close = text.find('"', q + 1);
        // An empty name or a missing closing quote gives no entry. The search for the quote does
        // not stop at a line end.
        if (close != std::string::npos && close > q + 1) {
          // For '  #require "a.vscm"' p is 2, the opening quote is at 11 and the closing one at
          // 18, so 6 characters from 12 are taken.
          requiredFiles.push_back(text.substr(q + 1, close - q - 1));
          resume = close + 1;
        }
      }
    }
    if (resume >= n) break;
    if (text[resume - 1] == '\n') {
      start = resume;
    } else {
      // Whatever follows the closing quote on its line is passed over, so one line names one file
      // at most.
      const std::size_t lineFeed = text.find('\n', resume);
      if (lineFeed == std::string::npos) break;
      start = lineFeed + 1;
    }
  }
  return requiredFiles;
}

void DeleteDefinitionCaches(const fs::path& folder) {
  FileWalker walker(folder, true);
  walker.AddCallback(R"(\.pc[be]$)", [](const fs::path& cache) {
    if (!Exists(WithExtension(cache, ".vscm"))) return;
    VANTORQ_LOG_DEBUG("deleting definition cache [path: '" << cache.string() << "']");
    fs::remove(cache);
  });
  walker.IterateFiles(folder);
}

EntityDefinitionProcessor::EntityDefinitionProcessor(const fs::path& entityFile,
                                                     const fs::path& interfaceFile)
    : EntityDefinitionProcessor(
          entityFile, interfaceFile,
          config::GetCommandLineSwitch(config::option::kEnablePcbGeneration)) {}

// The caching flag is set before Compile runs, and Compile reads it through the loading methods.
// If Compile throws, no object comes into being and the results gathered so far are lost.
EntityDefinitionProcessor::EntityDefinitionProcessor(const fs::path& entityFile,
                                                     const fs::path& interfaceFile, bool caching)
    : caching_(caching) {
  Compile(entityFile, interfaceFile);
}

void EntityDefinitionProcessor::Compile(const fs::path& entityFile, const fs::path& interfaceFile) {
  if (!Exists(entityFile))
    VANTORQ_THROW("entity file not found [path: '" << entityFile.string() << "']");
  if (!Exists(interfaceFile)) {
    VANTORQ_THROW("component definition file not found [path: '" << interfaceFile.string() << "']");
  }
  // A bare file name has an empty parent path. The current folder stands in for it, because the
  // path serves both as the folder to clear of caches and as the start for resolving requires.
  const fs::path base = entityFile.parent_path().empty() ? fs::path(".") : entityFile.parent_path();
  LoadInterfaces(interfaceFile, base);

  // Made absolute once, so that resolving a require needs no look at the
  // current folder.
  directoryStack.push_back(fs::absolute(base));
  bool allCached = true;
  // Only the file name is passed, since its folder is already on the stack. With "data/world.vscm"
  // the whole path would be looked for as "data/data/world.vscm".
  LoadDefinitionsAndBuildBlueprintsRecursive(entityFile.filename().string(), 0, allCached);

  // A compiled file clears the flag. While it is still set nothing new was built, and the caches
  // in use come from runs whose checks did not fail, so their definitions need not be decoded.
  if (allCached) {
    VANTORQ_LOG_DEBUG("full cache load, skipping validation");
    return;
  }
  // One compiled file is enough to bring back the definitions of the cached ones: a new entity can
  // clash with a name in a cached file, or a property can refer to an entity there.
  for (auto& [file, bytes] : encodedDefinitions_) {
    definitionsByFile[file] = definitioncache::DeserializeDefinitions(bytes);
  }
  encodedDefinitions_.clear();
  try {
    // The order matters: the inheritance walk looks parents up by name and takes the first match,
    // which is the right one only once names are known to be unique.
    ValidateEntityUniqueness();
    ValidateEntityInheritance();
    ValidateComponentPropertyTypes();
  } catch (...) {
    // Without this the next start would find these caches fresh, take the full cache path and skip
    // the very checks that have just failed.
    DeleteWrittenCaches();
    throw;
  }
  VANTORQ_LOG_DEBUG("entities validated");
}

void EntityDefinitionProcessor::LoadInterfaces(const fs::path& interfaceFile,
                                               const fs::path& baseDirectory) {
  const fs::path cache = WithExtension(interfaceFile, ".pcb");
  // Returning here leaves interfacesCompiled_ false, and only then may the entity caches be used.
  if (caching_ && IsFresh(StateOf(interfaceFile), cache)) {
    VANTORQ_LOG_DEBUG("loading cached interface definition");
    componentInterfaceDefinitions = definitioncache::ReadInterfaceCache(cache);
    return;
  }
  VANTORQ_LOG_DEBUG("compiling vscm interface definitions"
                    << (caching_ ? ", clearing all *.pcb and *.pce files in path" : ""));
  const std::string text = file::ReadString(interfaceFile);
  try {
    // Text that does not begin with a definition is logged by the parser.
    ParseComponentInterfaces(text.begin(), text.end(), componentInterfaceDefinitions);
  } catch (const valueparsing::ExpectationFailure& failure) {
    VANTORQ_THROW(valueparsing::FormatErrorReport(
                      "unable to parse component interface file, error at line ", failure)
                  << "\n[path: '" << interfaceFile.string() << "']");
  }
  ComponentDefinitionValidator::Validate(componentInterfaceDefinitions);
  interfacesCompiled_ = true;
  if (caching_) {
    // Clears the old entity caches before the new interface cache is written. The other way round,
    // a run stopped in between would leave a fresh interface cache beside entity caches built
    // against the old interfaces, and the deletion could also take the new interface cache with
    // it.
    DeleteDefinitionCaches(baseDirectory);
    definitioncache::WriteInterfaceCache(cache, componentInterfaceDefinitions);
  }
}

// Loads one file after the files it requires. Only a relative path is joined to the top of
// directoryStack, and only an absolute one pushes its own folder. With "/game/data" on top,
// "sub/a.vscm" is read from "/game/data/sub", but "b.vscm" required inside it still means
// "/game/data/b.vscm".
void EntityDefinitionProcessor::LoadDefinitionsAndBuildBlueprintsRecursive(const std::string& file,
                                                                           int depth,
                                                                           bool& allCached) {
  const std::string indent = Indent(depth);
  const fs::path written(file);
  fs::path resolved;
  bool pushed = false;
  if (written.is_absolute()) {
    resolved = written;
    directoryStack.push_back(written.parent_path());
    pushed = true;
  } else {
    // Normalizing gives one key to different spellings: "x/../b.vscm" and "b.vscm" in the same
    // folder are loaded once. It works on the text alone and does not follow links.
    resolved = (directoryStack.back() / written).lexically_normal();
  }
  // Takes the folder off the stack on every way out, the early returns and passing exceptions
  // included. Otherwise later relative paths would be resolved against the wrong folder.
  struct PopDirectory {
    std::deque<fs::path>& stack;
    bool pushed;
    ~PopDirectory() {
      if (pushed) stack.pop_back();
    }
  } popDirectory{directoryStack, pushed};

  const std::string key = resolved.string();
  const FileState source = StateOf(resolved);
  if (!source.exists) {
    VANTORQ_LOG_WARN(indent << "unable to load file, skipping [path: '" << key << "']");
    return;
  }
  if (processedFiles.count(key) != 0) return;

  try {
    const fs::path blueprintCache = WithExtension(resolved, ".pcb");
    const fs::path definitionCache = WithExtension(resolved, ".pce");
    // After an interface compile no cache is taken, however new it is, because its blueprints were
    // built against other interfaces.
    const bool cached = caching_ && !interfacesCompiled_ && IsFresh(source, blueprintCache);
    if (!cached) allCached = false;

    // The source is read even when its caches are fresh, because the list of required files is
    // taken from its text.
    const std::string text = file::ReadString(resolved);
    const std::vector<std::string> requiredFiles = ExtractRequires(text);
    // Entered before the recursion, so that two files that require each other end: the second
    // visit finds the key and returns.
    processedFiles.insert(key);
    for (const auto& required : requiredFiles) {
      LoadDefinitionsAndBuildBlueprintsRecursive(required, depth + 1, allCached);
    }

    // Started after the required files are done, so the logged time covers this file alone.
    const auto start = std::chrono::steady_clock::now();
    BlueprintMap built;
    std::vector<EntityDefinition> definitions;
    if (cached) {
      built = definitioncache::ReadBlueprintCache(blueprintCache);
      // Checked whole now, built only when the set is validated: a start
      // from the caches alone never looks at them.
      encodedDefinitions_[key] = definitioncache::CheckDefinitionCache(definitionCache);
    } else {
      ParseEntities(text.begin(), text.end(), definitions);
      // The builder is given a map with this one file, so it sees no definitions of other files.
      // The records are moved in and, once the blueprints are taken, moved out again without a
      // copy.
      DefinitionsByFile one;
      auto& own = one[key];
      own = std::move(definitions);
      EntityBlueprintBuilder builder(one, componentInterfaceDefinitions);
      built = std::move(builder.GetBlueprints());
      definitions = std::move(own);
      if (caching_) {
        // The blueprint cache last: its time alone makes the pair fresh, so a
        // kill between the two leaves a file that is compiled again, not a
        // fresh blueprint cache beside a missing definition cache.
        definitioncache::WriteDefinitionCache(definitionCache, definitions);
        writtenCacheFiles.insert(definitionCache.string());
        definitioncache::WriteBlueprintCache(blueprintCache, built);
        writtenCacheFiles.insert(blueprintCache.string());
      }
    }
    // Counted before the merge, which empties `built` of the nodes it moves. Nothing reaches
    // `blueprints` until this file has gone through without an error, so a failing file adds none.
    const std::size_t count = built.size();
    // The nodes move over as they are; a name already present keeps its
    // blueprint (the newcomer stays behind in `built`).
    blueprints.merge(built);
    if (!cached) definitionsByFile[key] = std::move(definitions);

    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::ostringstream line;
    line << indent << "compiling file '" << file << "' (bps: " << count;
    // Two significant digits, not two decimals: 0.01234 is printed as 0.012.
    line.precision(2);
    line << ", time: " << seconds.count() << "s)" << (cached ? " (cached)" : "");
    VANTORQ_LOG_DEBUG(line.str());
  } catch (const RuntimeError& error) {
    VANTORQ_LOG_ERROR(indent << "unable to process entity definition [path: '" << key
                             << "', error: '" << error.what() << "']");
    failedFiles.push_back(resolved);
  }
}

void EntityDefinitionProcessor::ValidateEntityUniqueness() {
  std::unordered_map<std::string, std::string> seen;  // name -> file
  for (const auto& [file, definitions] : definitionsByFile) {
    for (const auto& definition : definitions) {
      // A name already present keeps its first file, which the message then reports beside the
      // second one.
      const auto [it, inserted] = seen.emplace(definition.header.name, file);
      if (inserted) continue;
      VANTORQ_THROW("invalid entity definition hierachy. entity defined more than once. "
                    << "[entity: '" << definition.header.name << "', first: '" << it->second
                    << "', second: '" << file << "']");
    }
  }
}

void EntityDefinitionProcessor::ValidateEntityInheritance() {
  for (const auto& [file, definitions] : definitionsByFile) {
    for (const auto& definition : definitions) {
      const auto& name = definition.header.name;
      for (const auto& parent : definition.header.parents) {
        if (parent == name) {
          VANTORQ_THROW("an entity cannot inherit itself [entity: '"
                        << name << "', inherited: '" << parent << "', file: '" << file << "']");
        }
        // Parents are looked for in the same file only, as in the build, where the builder is
        // given one file at a time.
        const bool found =
            std::any_of(definitions.begin(), definitions.end(),
                        [&parent](const EntityDefinition& d) { return d.header.name == parent; });
        if (!found) {
          VANTORQ_THROW("inherited entity not found [entity: '"
                        << name << "', inherited: '" << parent << "', file: '" << file << "']");
        }
      }
    }
    for (const auto& definition : definitions) {
      // A new list for each definition: names left from an earlier walk would be taken for a
      // circle.
      std::vector<std::string> list;
      GatherInheritance(definitions, definition, list);
    }
  }
}

void EntityDefinitionProcessor::GatherInheritance(
    const std::vector<EntityDefinition>& fileDefinitions, const EntityDefinition& definition,
    std::vector<std::string>& list) {
  list.push_back(definition.header.name);
  for (const auto& parent : definition.header.parents) {
    // With A : B and B : A the list grows to A, B; then parent A is found in it, is added once
    // more for the message, and the error shows the path from A back to A.
    if (std::find(list.begin(), list.end(), parent) != list.end()) {
      list.push_back(parent);
      VANTORQ_THROW("circular inheritance hierachy [inheritance path: "
                    << ListToString(list, " -> ", "[]") << "]");
    }
    const auto next =
        std::find_if(fileDefinitions.begin(), fileDefinitions.end(),
                     [&parent](const EntityDefinition& d) { return d.header.name == parent; });
    if (next != fileDefinitions.end()) GatherInheritance(fileDefinitions, *next, list);
  }
}

// Needs the definitions of all files in place, since the game object check searches them. A
// component or property without an interface entry only gives a warning, while an unknown type or
// a value that does not parse ends the validation with an error.
void EntityDefinitionProcessor::ValidateComponentPropertyTypes() {
  typeValidators = typeValidator_.Checks();
  for (const auto& [file, definitions] : definitionsByFile) {
    for (const auto& definition : definitions) {
      const auto& entity = definition.header.name;
      for (const auto& component : definition.components) {
        const std::string key = ComponentKey(component.name);
        const auto interface =
            std::find_if(componentInterfaceDefinitions.begin(), componentInterfaceDefinitions.end(),
                         [&key](const ComponentInterfaceDefinition& d) { return d.name == key; });
        if (interface == componentInterfaceDefinitions.end()) {
          VANTORQ_LOG_WARN(
              "no interface definition for component (or property overwrite), unable to "
              "validate [entity: '"
              << entity << "', component: '" << key << "', file: '" << file << "']");
          continue;
        }
        for (const auto& [property, value] : component.properties) {
          const auto access = interface->properties.find(property);
          if (access == interface->properties.end()) {
            VANTORQ_LOG_WARN(
                "property not found in component interface definition, unable to check. (typo?) "
                << "[entity: '" << entity << "', component: '" << key << "', variable: '"
                << property << "', file: '" << file << "']");
            continue;
          }
          const auto& type = access->second.type;
          const auto check = typeValidators.find(type);
          if (check == typeValidators.end()) {
            VANTORQ_THROW("internal error no validator for type "
                          << "[entity: '" << entity << "', component: '" << key << "', property: '"
                          << property << "', type: '" << type << "', file: '" << file << "']");
          }
          try {
            // Only a throw counts as a failure. The result is false just when text is left over
            // behind a valid value, which the check has already passed to WarnUnparsed.
            check->second(value);
          } catch (const RuntimeError& error) {
            // Wraps the parser's report with the entity, component, property and file, none of
            // which the check knows.
            VANTORQ_THROW("unable to validate property "
                          << "[entity: '" << entity << "', component: '" << key << "' , property: '"
                          << property << "' value: '" << value << "', type: '" << type
                          << "', error:\n'" << error.what() << "'\n"
                          << "file: '" << file << "']");
          }
        }
      }
    }
  }
}

void EntityDefinitionProcessor::DeleteWrittenCaches() {
  // Removing a file that is already gone is no error here. The interface cache is not in this set
  // and stays.
  for (const auto& cache : writtenCacheFiles) fs::remove(cache);
  writtenCacheFiles.clear();
}

}  // namespace vantorq
