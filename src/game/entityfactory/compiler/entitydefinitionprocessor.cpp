#include "game/entityfactory/compiler/entitydefinitionprocessor.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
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

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool Exists(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  return status.type() != fs::file_type::not_found && status.type() != fs::file_type::none &&
         status.type() != fs::file_type::unknown;
}

// Strictly older: equal times count as not cached. A cache that cannot be
// looked at is not fresh; the source's time comes from its record, so that
// it is looked at once.
bool IsOlder(const definitioncache::SourceRecord& source, const fs::path& cache) {
  struct stat info {};
  if (source.path.empty() || ::stat(cache.c_str(), &info) != 0) return false;
  return source.modified <
         static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// Only regular files: a folder or anything else in a cache's place is not
// ours to remove. False when a cache stays.
bool RemoveCache(const fs::path& cache) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(cache, error))) return true;
  if (fs::remove(cache, error) || !error) return true;
  VANTORQ_LOG_WARN("unable to delete definition cache [path: '" << cache.string() << "', error: '"
                                                                << error.message() << "']");
  return false;
}

definitioncache::SourceRecord DescribeOrBlank(const fs::path& source) {
  try {
    return definitioncache::DescribeSource(source);
  } catch (const definitioncache::CacheError&) {
    return {};  // matches no cache
  }
}

fs::path WithExtension(fs::path path, const char* extension) {
  return path.replace_extension(extension);
}

// Removes the block comments the way the pattern "//?\s*\*[\s\S]*?\*\s*//?"
// would, without a backtracking matcher: a slash, an optional second slash,
// blanks, "*", the shortest run up to "*", blanks, a slash and an optional
// second slash.
std::string RemoveBlockComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // The end of the closing sequence found at or after a position, or npos.
  const auto closing = [&text](std::size_t from) -> std::size_t {
    for (std::size_t k = from; k < text.size(); ++k) {
      if (text[k] != '*') continue;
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
  bool closingLeft = true;
  while (i < text.size()) {
    if (closingLeft && text[i] == '/') {
      std::size_t j = i + 1;
      if (j < text.size() && text[j] == '/') ++j;
      while (j < text.size() && IsSpace(text[j])) ++j;
      if (j < text.size() && text[j] == '*') {
        const std::size_t end = closing(j + 1);
        if (end != std::string_view::npos) {
          i = end;
          continue;
        }
        // No closing sequence after this opening: none after any later one.
        closingLeft = false;
      }
    }
    out += text[i++];
  }
  return out;
}

std::string Indent(int depth) { return std::string(static_cast<std::size_t>(depth) * 4, ' '); }

}  // namespace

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
    if (text.compare(p, keyword.size(), keyword) == 0) {
      std::size_t q = p + keyword.size();
      while (q < n && IsSpace(text[q])) ++q;
      if (q < n && text[q] == '"') {
        const std::size_t close = text.find('"', q + 1);
        if (close != std::string::npos && close > q + 1) {
          requiredFiles.push_back(text.substr(q + 1, close - q - 1));
          resume = close + 1;
        }
      }
    }
    if (resume >= n) break;
    if (text[resume - 1] == '\n') {
      start = resume;
    } else {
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
    RemoveCache(cache);
  });
  walker.IterateFiles(folder);
}

EntityDefinitionProcessor::EntityDefinitionProcessor(const fs::path& entityFile,
                                                     const fs::path& interfaceFile)
    : EntityDefinitionProcessor(
          entityFile, interfaceFile,
          config::GetCommandLineSwitch(config::option::kEnablePcbGeneration)) {}

EntityDefinitionProcessor::EntityDefinitionProcessor(const fs::path& entityFile,
                                                     const fs::path& interfaceFile, bool caching)
    : caching_(caching) {
  Compile(entityFile, interfaceFile);
}

void EntityDefinitionProcessor::Compile(const fs::path& entityFile, const fs::path& interfaceFile) {
  // With caching, the look that finds a file also gives its record.
  if (caching_) entryRecord_ = DescribeOrBlank(entityFile);
  if (caching_ ? entryRecord_.path.empty() : !Exists(entityFile))
    VANTORQ_THROW("entity file not found [path: '" << entityFile.string() << "']");
  if (caching_) interfaceRecord_ = DescribeOrBlank(interfaceFile);
  if (caching_ ? interfaceRecord_.path.empty() : !Exists(interfaceFile)) {
    VANTORQ_THROW("component definition file not found [path: '" << interfaceFile.string() << "']");
  }
  const fs::path base = entityFile.parent_path();
  LoadInterfaces(interfaceFile, base.empty() ? fs::path(".") : base);

  // Made absolute once, so that resolving a require needs no look at the
  // current folder.
  directoryStack.push_back(fs::absolute(base.empty() ? fs::path(".") : base));
  bool allCached = true;
  LoadDefinitionsAndBuildBlueprintsRecursive(entityFile.filename().string(), 0, allCached);

  if (allCached) {
    VANTORQ_LOG_DEBUG("full cache load, skipping validation");
    return;
  }
  LoadCachedDefinitions();
  try {
    ValidateEntityUniqueness();
    ValidateEntityInheritance();
    ValidateComponentPropertyTypes();
  } catch (...) {
    DeleteWrittenCaches();
    throw;
  }
  VANTORQ_LOG_DEBUG("entities validated");
}

void EntityDefinitionProcessor::LoadInterfaces(const fs::path& interfaceFile,
                                               const fs::path& baseDirectory) {
  const fs::path cache = WithExtension(interfaceFile, ".pcb");
  // The cache is read first and its time taken from that read: one look at
  // it whether it is fresh or not.
  if (caching_ && !interfaceRecord_.path.empty()) {
    try {
      definitioncache::CacheStamp stamp;
      std::int64_t cacheTime = 0;
      auto definitions = definitioncache::ReadInterfaceCache(cache, &stamp, &cacheTime);
      if (interfaceRecord_.modified < cacheTime) {
        if (stamp.source != interfaceRecord_) {
          throw definitioncache::CacheError("cache of another source [source: '" +
                                            stamp.source.path + "']");
        }
        componentInterfaceDefinitions = std::move(definitions);
        VANTORQ_LOG_DEBUG("loading cached interface definition");
        return;
      }
    } catch (const definitioncache::CacheError& error) {
      // A fresh cache that cannot be used is rebuilt from its source; a
      // missing or stale one is simply rebuilt.
      if (IsOlder(interfaceRecord_, cache)) {
        VANTORQ_LOG_WARN("unusable interface cache, compiling the source [path: '"
                         << cache.string() << "', error: '" << error.what() << "']");
      }
    }
    componentInterfaceDefinitions.clear();
  }
  interfacesCompiled_ = true;
  VANTORQ_LOG_DEBUG("compiling vscm interface definitions"
                    << (caching_ ? ", clearing all *.pcb and *.pce files in path" : ""));
  const std::string text = file::ReadString(interfaceFile);
  bool whole = false;
  try {
    whole = ParseComponentInterfaces(text.begin(), text.end(), componentInterfaceDefinitions);
  } catch (const valueparsing::ExpectationFailure& failure) {
    VANTORQ_THROW(valueparsing::FormatErrorReport(
                      "unable to parse component interface file, error at line ", failure)
                  << "\n[path: '" << interfaceFile.string() << "']");
  }
  // Text that does not start with a definition would leave every entity
  // without interfaces; only a file of blanks and comments may hold none.
  if (!whole && !IsBlankInterfaceText(text)) {
    VANTORQ_THROW(
        "unable to parse component interface file, it does not begin with a component "
        "definition [path: '"
        << interfaceFile.string() << "']");
  }
  ComponentDefinitionValidator::Validate(componentInterfaceDefinitions);
  if (caching_) {
    DeleteDefinitionCaches(baseDirectory);
    try {
      definitioncache::WriteInterfaceCache(cache, componentInterfaceDefinitions,
                                           {interfaceRecord_, {}, {}});
    } catch (const std::exception& error) {
      // A read-only install: the compiled interfaces serve this run.
      VANTORQ_LOG_WARN(
          "unable to write the interface cache, using the compiled definitions [path: '"
          << cache.string() << "', error: '" << error.what() << "']");
    }
  }
}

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
    resolved = (directoryStack.back() / written).lexically_normal();
  }
  struct PopDirectory {
    std::deque<fs::path>& stack;
    bool pushed;
    ~PopDirectory() {
      if (pushed) stack.pop_back();
    }
  } popDirectory{directoryStack, pushed};

  const std::string key = resolved.string();
  // With caching, the look at the source that finds it also gives the
  // record its caches are checked against.
  definitioncache::SourceRecord source;
  if (caching_) source = key == entryRecord_.path ? entryRecord_ : DescribeOrBlank(resolved);
  if (caching_ ? source.path.empty() : !Exists(resolved)) {
    VANTORQ_LOG_WARN(indent << "unable to load file, skipping [path: '" << key << "']");
    return;
  }
  if (processedFiles.count(key) != 0) return;

  const fs::path blueprintCache = WithExtension(resolved, ".pcb");
  const fs::path definitionCache = WithExtension(resolved, ".pce");
  try {
    BlueprintMap built;
    std::vector<EntityDefinition> definitions;
    std::vector<std::string> requiredFiles;
    definitioncache::CacheStamp stamp;
    bool cached = false;
    if (caching_) {
      stamp.source = source;
      stamp.interfaces = interfaceRecord_;
      if (interfacesCompiled_) {
        // Built against the interfaces before this change: whatever the
        // source is called, its caches go.
        RemoveCache(blueprintCache);
        RemoveCache(definitionCache);
      } else {
        // A cache is used only for the very source and interface file it
        // was built from; the requires come from it, so that the source is
        // not opened. Its time comes from the read itself.
        try {
          definitioncache::CacheStamp recorded;
          std::int64_t cacheTime = 0;
          built = definitioncache::ReadBlueprintCache(blueprintCache, &recorded, &cacheTime);
          if (source.modified < cacheTime) {
            if (recorded.source != stamp.source) {
              throw definitioncache::CacheError("cache of another source [source: '" +
                                                recorded.source.path + "']");
            }
            if (recorded.interfaces != stamp.interfaces) {
              throw definitioncache::CacheError("cache built against another interface file");
            }
            // The definitions are read only when the set is validated; until
            // then their cache must at least be there whole.
            struct stat info {};
            if (::stat(definitionCache.c_str(), &info) != 0 ||
                static_cast<std::uint64_t>(info.st_size) != recorded.definitionCacheSize) {
              throw definitioncache::CacheError(
                  "definition cache missing or of another size [path: '" +
                  definitionCache.string() + "']");
            }
            requiredFiles = recorded.requiredFiles;
            cachedFiles_.push_back({key, resolved, definitionCache, std::move(recorded), depth});
            cached = true;
          } else {
            built.clear();
          }
        } catch (const definitioncache::CacheError& error) {
          if (IsOlder(source, blueprintCache)) {
            VANTORQ_LOG_WARN(indent << "unusable definition cache, compiling the source [path: '"
                                    << key << "', error: '" << error.what() << "']");
          }
          built.clear();
        }
      }
    }
    std::string text;
    if (!cached) {
      allCached = false;
      text = file::ReadString(resolved);
      requiredFiles = ExtractRequires(text);
    }
    processedFiles.insert(key);
    for (const auto& required : requiredFiles) {
      LoadDefinitionsAndBuildBlueprintsRecursive(required, depth + 1, allCached);
    }

    const auto start = std::chrono::steady_clock::now();
    if (!cached) {
      ParseEntities(text.begin(), text.end(), definitions);
      DefinitionsByFile one;
      auto& own = one[key];
      own = std::move(definitions);
      EntityBlueprintBuilder builder(one, componentInterfaceDefinitions);
      built = std::move(builder.GetBlueprints());
      definitions = std::move(own);
      if (caching_) {
        stamp.requiredFiles = requiredFiles;
        WriteEntityCaches(blueprintCache, definitionCache, built, definitions, stamp, indent);
      }
    }
    const std::size_t count = built.size();
    for (auto& [name, blueprint] : built) blueprints.emplace(name, std::move(blueprint));
    if (!cached) definitionsByFile[key] = std::move(definitions);

    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::ostringstream line;
    line << indent << "compiling file '" << file << "' (bps: " << count;
    line.precision(2);
    line << ", time: " << seconds.count() << "s)" << (cached ? " (cached)" : "");
    VANTORQ_LOG_DEBUG(line.str());
  } catch (const std::exception& error) {
    // A file that cannot be read (a folder or a pipe in its place, a disk
    // error) is as broken as one that does not parse.
    VANTORQ_LOG_ERROR(indent << "unable to process entity definition [path: '" << key
                             << "', error: '" << error.what() << "']");
    failedFiles.push_back(resolved);
    // A broken file is never left with an older cache that a later start
    // could take for good.
    if (caching_) {
      RemoveCache(blueprintCache);
      RemoveCache(definitionCache);
    }
  }
}

void EntityDefinitionProcessor::LoadCachedDefinitions() {
  for (auto& file : cachedFiles_) {
    const std::string indent = Indent(file.depth);
    try {
      definitioncache::CacheStamp recorded;
      auto definitions = definitioncache::ReadDefinitionCache(file.definitionCache, &recorded);
      if (recorded.source != file.stamp.source || recorded.interfaces != file.stamp.interfaces ||
          recorded.requiredFiles != file.stamp.requiredFiles) {
        throw definitioncache::CacheError("the definition cache belongs to another source");
      }
      definitionsByFile[file.key] = std::move(definitions);
      continue;
    } catch (const definitioncache::CacheError& error) {
      VANTORQ_LOG_WARN(indent << "unusable definition cache, compiling the source [path: '"
                              << file.key << "', error: '" << error.what() << "']");
    }
    // Its blueprints came from a cache that matched the source, so the
    // source gives the very definitions they were built from.
    try {
      const std::string text = file::ReadString(file.source);
      std::vector<EntityDefinition> definitions;
      ParseEntities(text.begin(), text.end(), definitions);
      try {
        definitioncache::CacheStamp stamp = file.stamp;
        stamp.definitionCacheSize = 0;
        definitioncache::WriteDefinitionCache(file.definitionCache, definitions, stamp);
        writtenCacheFiles.insert(file.definitionCache.string());
      } catch (const std::exception& error) {
        VANTORQ_LOG_WARN(indent << "unable to write definition cache, using the compiled "
                                << "definitions [path: '" << file.definitionCache.string()
                                << "', error: '" << error.what() << "']");
        RemoveCache(file.definitionCache);
      }
      definitionsByFile[file.key] = std::move(definitions);
    } catch (const std::exception& error) {
      VANTORQ_LOG_ERROR(indent << "unable to process entity definition [path: '" << file.key
                               << "', error: '" << error.what() << "']");
      failedFiles.push_back(file.source);
      RemoveCache(WithExtension(file.source, ".pcb"));
      RemoveCache(file.definitionCache);
    }
  }
  cachedFiles_.clear();
}

bool EntityDefinitionProcessor::WriteEntityCaches(const fs::path& blueprintCache,
                                                  const fs::path& definitionCache,
                                                  const BlueprintMap& built,
                                                  const std::vector<EntityDefinition>& definitions,
                                                  const definitioncache::CacheStamp& stamp,
                                                  const std::string& indent) {
  try {
    definitioncache::CacheStamp withSize = stamp;
    withSize.definitionCacheSize =
        definitioncache::WriteDefinitionCache(definitionCache, definitions, stamp);
    writtenCacheFiles.insert(definitionCache.string());
    definitioncache::WriteBlueprintCache(blueprintCache, built, withSize);
    writtenCacheFiles.insert(blueprintCache.string());
    return true;
  } catch (const std::exception& error) {
    // A read-only install or a folder in the cache's place: the compiled
    // definitions serve this run, and no half of a cache pair stays.
    VANTORQ_LOG_WARN(indent << "unable to write definition cache, using the compiled definitions "
                            << "[path: '" << blueprintCache.string() << "', error: '"
                            << error.what() << "']");
    RemoveCache(blueprintCache);
    RemoveCache(definitionCache);
    writtenCacheFiles.erase(blueprintCache.string());
    writtenCacheFiles.erase(definitionCache.string());
    return false;
  }
}

void EntityDefinitionProcessor::ValidateEntityUniqueness() {
  std::unordered_map<std::string, std::string> seen;  // name -> file
  for (const auto& [file, definitions] : definitionsByFile) {
    for (const auto& definition : definitions) {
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
            check->second(value);
          } catch (const RuntimeError& error) {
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
  for (const auto& cache : writtenCacheFiles) RemoveCache(cache);
  writtenCacheFiles.clear();
}

}  // namespace vantorq
