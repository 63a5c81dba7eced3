/*
 * Collects what a crash report should contain and writes it in two ways. Install, AddFile,
 * AddProperty and the Set functions fill one State guarded by its mutex, then call
 * RefreshFaultReport with that mutex released, which flattens the data into fixed-size snapshots.
 * GenerateReport works from State and needs Install first, while WriteFaultReport, meant for a
 * signal handler, reads only the last published snapshot. AdoptReportFolder can point
 * GenerateReport at an existing folder, whose copies and text it then replaces. Both ways put
 * their folders under one private root directory.
 */
#include "exception/crashreporter.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "common/log/log.h"
#include "common/platform/platform.h"
#include "exception/signalsafetext.h"
#include "telemetry/telemetrycollector.h"
#include "telemetry/telemetrydata.h"

namespace vantorq::crashreport {

namespace {
struct AttachedFile {
  std::filesystem::path path;
  std::string description;
};

// The mutex is not recursive, so nothing that locks it may be called while it is held; that
// includes RefreshFaultReport, CrashDumpsAllowed and GetHardwareProperties.
struct State {
  std::mutex mutex;
  bool installed = false;
  InstallOptions options;
  std::string lastError;
  std::vector<AttachedFile> files;
  std::vector<std::pair<std::string, std::string>> properties;
  std::function<bool()> allowCrashDumps;
  // Empty until PrepareReportFolder or AdoptReportFolder sets it; from then on GenerateReport
  // keeps using this folder.
  std::filesystem::path reportFolder;
  HardwareProperties hardware;
  bool hardwareSet = false;
  // Kept apart from `files` and `properties`: these go only into the fault report, and neither
  // Install nor Uninstall clears them.
  std::vector<AttachedFile> faultFiles;
  std::vector<std::pair<std::string, std::string>> faultProperties;
  bool faultAttachmentsSet = false;
};

State& GetState() {
  static State* state = new State();  // outlives every static destructor
  return *state;
}

// Copies one attached file into the report folder; false when it is missing.
bool CopyInto(const std::filesystem::path& source, const std::filesystem::path& target) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // A copy made when the fault happened is replaced by the current file.
  ::unlink(target.c_str());
  // CreatePrivateFile refuses a name that exists, so the unlink above has to come first.
  int out = CreatePrivateFile(target);
  if (out < 0) {
    ::close(in);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof(buffer));
    // A signal interrupted the read before any byte arrived; this is no error, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!platform::WriteAll(out, std::string(buffer, static_cast<std::size_t>(n)))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  // Data that may not have reached the disk counts as a failed copy. What was written stays in the
  // folder, but GenerateReport lists the file as missing.
  if (::fsync(out) != 0) ok = false;
  ::close(out);
  return ok;
}
}  // namespace

InstallOptions MakeInstallOptions(bool forceSend) {
  InstallOptions options;
  if (forceSend) options.flags |= kForceSendFlag;
  options.languageFile =
      std::filesystem::path("assets") / "common" / "crashrpt" / "crashrpt_lang.ini";
  return options;
}

namespace {
// Returns 1 when already installed, 2 when the report folder cannot be used, and 0 on success.
// Both failures leave the options and attachments as they were and only set lastError.
int InstallUnprepared(const InstallOptions& options) {
  State& state = GetState();
  {
    std::lock_guard lock(state.mutex);
    if (state.installed) {
      state.lastError = "the crash reporter is already installed";
      return 1;
    }
  }
  // The report folder must be ours before a crash needs it.
  try {
    GetReportRootDirectory();
  } catch (const std::exception& e) {
    std::lock_guard lock(state.mutex);
    state.lastError = e.what();
    return 2;
  }
  std::lock_guard lock(state.mutex);
  state.installed = true;
  state.options = options;
  // Attachments belong to one installation, so AddFile and AddProperty must come after Install.
  state.files.clear();
  state.properties.clear();
  // Options without a query keep the one set earlier through SetCrashDumpsAllowed.
  if (options.allowCrashDumps) state.allowCrashDumps = options.allowCrashDumps;
  state.lastError.clear();
  return 0;
}
}  // namespace

// The locked part sits in a helper so that the mutex is free again here; RefreshFaultReport locks
// it itself and would deadlock otherwise. The other setters are split the same way.
int Install(const InstallOptions& options) {
  int result = InstallUnprepared(options);
  if (result == 0) PruneReportFolders();
  if (result == 0) RefreshFaultReport();
  return result;
}

namespace {
int UninstallUnprepared() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (!state.installed) {
    state.lastError = "the crash reporter is not installed";
    return 1;
  }
  // The consent query, the report folder and the fault attachments survive this; only what Install
  // and the Add functions brought is dropped.
  state.installed = false;
  state.files.clear();
  state.properties.clear();
  return 0;
}
}  // namespace

int Uninstall() {
  int result = UninstallUnprepared();
  if (result == 0) RefreshFaultReport();
  return result;
}

bool IsInstalled() {
  std::lock_guard lock(GetState().mutex);
  return GetState().installed;
}

// Only a successful Install clears the text, so it is meaningful right after a call that returned
// nonzero.
std::string GetLastErrorText() {
  std::lock_guard lock(GetState().mutex);
  return GetState().lastError;
}

InstallOptions GetInstallOptions() {
  std::lock_guard lock(GetState().mutex);
  return GetState().options;
}

namespace {
int AddFileUnprepared(const std::filesystem::path& path, const std::string& description) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (!state.installed) {
    state.lastError = "the crash reporter is not installed";
    return 1;
  }
  // Only the path is recorded. The file is opened when a report is written, so it may still change
  // or not exist yet.
  state.files.push_back({path, description});
  return 0;
}
}  // namespace

int AddFile(const std::filesystem::path& path, const std::string& description) {
  int result = AddFileUnprepared(path, description);
  if (result == 0) RefreshFaultReport();
  return result;
}

namespace {
int AddPropertyUnprepared(const std::string& name, const std::string& value) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (!state.installed) {
    state.lastError = "the crash reporter is not installed";
    return 1;
  }
  // A name appears once: adding "level" as "1" and then as "2" leaves a single entry with "2" at
  // its first position.
  for (auto& property : state.properties) {
    if (property.first == name) {
      property.second = value;
      return 0;
    }
  }
  state.properties.emplace_back(name, value);
  return 0;
}
}  // namespace

int AddProperty(const std::string& name, const std::string& value) {
  int result = AddPropertyUnprepared(name, value);
  if (result == 0) RefreshFaultReport();
  return result;
}

// The fault path never runs the query itself. It uses the answer taken at the last
// RefreshFaultReport, so a setting that changes later reaches it only with the next refresh.
void SetCrashDumpsAllowed(std::function<bool()> query) {
  {
    std::lock_guard lock(GetState().mutex);
    GetState().allowCrashDumps = std::move(query);
  }
  RefreshFaultReport();
}

bool CrashDumpsAllowed() {
  std::function<bool()> query;
  {
    std::lock_guard lock(GetState().mutex);
    // The query is copied and called with the mutex released, so it may call functions of this
    // module that lock it.
    query = GetState().allowCrashDumps;
  }
  // Without a query, dumps are allowed.
  if (!query) return true;
  try {
    return query();
  } catch (...) {
    // A setting that cannot be read is no consent.
    return false;
  }
}

std::filesystem::path GetReportRootDirectory() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  auto dir = base / ("vantorq-crash-" + std::to_string(::getuid()));
  // An existing entry is accepted at this point because the lstat check below decides whether it
  // can be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error(
        fmt::format("unable to create the crash report folder [path: '{}', reason: '{}']",
                    dir.string(), std::strerror(errno)));
  }
  // Only a real folder that we own and nobody else can enter is ours to use.
  struct stat st {};
  // lstat does not follow a link, so a symbolic link fails the directory test. The mask rejects
  // any group or other permission: mode 0755 leaves 0055 and is refused, 0700 leaves 0.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 0077) != 0) {
    throw std::runtime_error(fmt::format(
        "the crash report folder is not private to this user [path: '{}']", dir.string()));
  }
  return dir;
}

std::filesystem::path PrepareReportFolder() {
  auto root = GetReportRootDirectory();
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d-%H-%M-%S", &local);
  // mkdir both tests and claims the name, so two callers cannot get the same folder. The first try
  // has no suffix; later ones in the same second add -1, -2 and so on up to -999.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = fmt::format("crash-{}-{}", stamp, ::getpid());
    if (attempt > 0) name += fmt::format("-{}", attempt);
    auto folder = root / name;
    if (::mkdir(folder.c_str(), 0700) == 0) {
      std::lock_guard lock(GetState().mutex);
      GetState().reportFolder = folder;
      return folder;
    }
    // Only a taken name is worth another try; any other error would repeat.
    if (errno != EEXIST) break;
  }
  throw std::runtime_error(
      fmt::format("unable to create a crash report folder [path: '{}', reason: '{}']",
                  root.string(), std::strerror(errno)));
}

std::filesystem::path GetReportFolder() {
  std::lock_guard lock(GetState().mutex);
  return GetState().reportFolder;
}

// Returns a descriptor that the caller must close, or -1 with errno set. O_EXCL makes an existing
// entry, even a dangling link, an error, so the function never writes through something already
// there.
int CreatePrivateFile(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Returns 1 when not installed, 2 when writing failed, and 0 on success. State is copied under the
// lock and the slow file work runs without it, also because PrepareReportFolder locks the same
// mutex.
int GenerateReport(const ExceptionRecord& record) {
  State& state = GetState();
  InstallOptions options;
  std::vector<AttachedFile> files;
  std::vector<std::pair<std::string, std::string>> properties;
  std::filesystem::path folder;
  {
    std::lock_guard lock(state.mutex);
    if (!state.installed) {
      state.lastError = "the crash reporter is not installed";
      return 1;
    }
    options = state.options;
    files = state.files;
    properties = state.properties;
    folder = state.reportFolder;
  }
  try {
    if (folder.empty()) folder = PrepareReportFolder();
    std::string text;
    text += "application: " + options.applicationName + "\n";
    text += "subject: " + options.emailSubject + "\n";
    text += fmt::format("flags: {:#x}\n", options.flags);
    text += "language file: " + options.languageFile.string() + "\n";
    text += fmt::format("exception code: {}\n", record.code);
    for (const auto& file : files) {
      std::string stored;
      // A file that already lies in the report folder is listed under its own name instead of
      // being copied onto itself. Paths are compared as text, so another spelling of the same
      // folder does not match.
      if (file.path.parent_path() == folder) {
        stored = file.path.filename().string();
      } else {
        auto target = folder / file.path.filename();
        // A file that cannot be copied does not fail the report; it only shows as missing.
        stored = CopyInto(file.path, target) ? target.filename().string() : "<missing>";
      }
      text += "file: " + file.description + ": " + file.path.string() + " -> " + stored + "\n";
    }
    for (const auto& [name, value] : properties) text += "property: " + name + ": " + value + "\n";

    ::unlink((folder / "crashreport.txt").c_str());
    int fd = CreatePrivateFile(folder / "crashreport.txt");
    if (fd < 0) throw std::runtime_error(std::strerror(errno));
    // The result is kept until the descriptor is closed, so the throw below does not leak it.
    bool written = platform::WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) throw std::runtime_error("unable to write the report");
    PruneReportFolders();
    return 0;
  } catch (const std::exception& e) {
    std::lock_guard lock(state.mutex);
    state.lastError = fmt::format("unable to write the crash report [folder: '{}', reason: '{}']",
                                  folder.string(), e.what());
    return 2;
  }
}

// Keeps the `keep` newest report folders and removes the rest as far as possible: a folder that
// cannot be removed is logged and the loop goes on.
void PruneReportFolders(std::size_t keep) {
  std::error_code ec;
  std::filesystem::path root;
  try {
    root = GetReportRootDirectory();
  } catch (const std::exception&) {
    return;
  }
  struct Folder {
    std::filesystem::file_time_type time;
    std::filesystem::path path;
  };
  std::vector<Folder> folders;
  // increment(ec) reports an error through ec where ++ would throw. The walk then stops and
  // pruning continues with the folders found so far.
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    // Only our own report folders; never follows a link.
    if (name.rfind("crash-", 0) != 0 || !it->is_directory(ec) || it->is_symlink(ec)) continue;
    folders.push_back({it->last_write_time(ec), it->path()});
  }
  if (folders.size() <= keep) return;
  // Newest first, with equal times ordered by descending name so that the result does not depend
  // on directory order. With five folders and keep = 3, indices 3 and 4 are removed.
  std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
    return a.time != b.time ? a.time > b.time : a.path.filename() > b.path.filename();
  });
  for (std::size_t i = keep; i < folders.size(); ++i) {
    std::filesystem::remove_all(folders[i].path, ec);
    if (ec) {
      VANTORQ_LOG_WARN("[crash] unable to remove an old crash report [path: '"
                       << folders[i].path.string() << "', reason: '" << ec.message() << "']");
    }
  }
}

// ---- The report of a fatal signal ----

namespace {
constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kMaxFaultFiles = 32;

// Plain arrays, so the handler can read them without allocating. CopyText cuts longer text and
// always ends it with a zero byte.
struct FaultFile {
  char path[kPathSize];
  char name[256];  // the copy's name in the report folder
  char description[256];
};

// Everything the signal handler writes, prepared while the game runs.
struct FaultSnapshot {
  // Also false when there is no usable root folder or its path is too long, so the handler needs
  // just this one test.
  bool dumpsAllowed = false;
  bool installed = false;
  long utcOffset = 0;  // seconds east of UTC, for the folder's local time stamp
  char root[kPathSize] = {};
  char header[4096] = {};
  FaultFile files[kMaxFaultFiles] = {};
  std::size_t fileCount = 0;
  char properties[16384] = {};
};

// Two slots: the handler reads the published one while the next is filled.
FaultSnapshot faultSnapshots[2];
// Index of the slot the handler may read, or -1 before the first refresh.
std::atomic<int> publishedSnapshot{-1};
// Serializes the threads that fill a slot. The handler does not take it, since the interrupted
// thread might hold it.
std::mutex snapshotMutex;

// Buffers of the handler; only one fault is ever handled.
char faultFolder[kPathSize];
char faultPath[kPathSize];
// The longest line needs 4618 bytes: a path of up to 4095, a description and a name of up to 255
// each, and 13 of fixed text.
char faultLine[kPathSize * 2 + 512];
// Static because a signal handler may run on a small stack.
char copyBuffer[65536];

// `size` must be at least 1, or size - 1 wraps around. With size 4, "hello" becomes "hel" and a
// zero byte; the cut counts bytes and may split a UTF-8 character.
void CopyText(char* target, std::size_t size, const std::string& text) {
  std::size_t n = std::min(size - 1, text.size());
  std::memcpy(target, text.data(), n);
  target[n] = '\0';
}

void WriteText(int fd, const char* text) { platform::WriteAll(fd, std::string_view(text)); }

// A copy inside the fault handler never takes more than this from a file.
constexpr std::size_t kMostCopiedBytes = std::size_t{256} << 20;

// Appends what is readable from `source` to `out`, up to kMostCopiedBytes;
// false when it cannot be opened or is no regular file (a pipe in a file's
// place would keep the handler waiting).
bool AppendFileTo(const char* source, int out) {
  // O_NONBLOCK lets the open of a pipe return at once instead of waiting for a writer, so that the
  // fstat check below can reject it.
  int in = ::open(source, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat status {};
  if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(in);
    return false;
  }
  std::size_t copied = 0;
  while (copied < kMostCopiedBytes) {
    ssize_t n = ::read(in, copyBuffer, sizeof(copyBuffer) - 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    copyBuffer[n] = '\0';
    ssize_t done = 0;
    while (done < n) {
      // write may take fewer bytes than offered: if it takes 40000 of 65535, the next round sends
      // the remaining 25535 from offset 40000.
      ssize_t w = ::write(out, copyBuffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += w;
    }
    if (done < n) break;
    copied += static_cast<std::size_t>(n);
  }
  ::close(in);
  // A read or write error partway still gives true, so the caller keeps the part that was copied.
  return true;
}

// Returns the end offset so that the caller can append more, such as the attempt number of a
// folder.
std::size_t JoinPath(char* buffer, std::size_t size, const char* folder, const char* name) {
  std::size_t at = signalsafe::AppendText(buffer, 0, size, folder);
  at = signalsafe::AppendText(buffer, at, size, "/");
  return signalsafe::AppendText(buffer, at, size, name);
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long days, long& year, long& month, long& day) {
  // Moves day 0 to 1 March of year 0. With years starting in March, the leap day is the last day
  // of its year and needs no special case.
  days += 719468;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so negative counts are
  // shifted first to round down.
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Counts months from March = 0. For days = 0 the values are era 4, doe 135080, yoe 369, doy 306
  // and mp 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
  const long mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  // January and February still belong to the March-based year before, so they add one.
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}
}  // namespace

void SetFaultAttachments(std::vector<std::pair<std::filesystem::path, std::string>> files,
                         std::vector<std::pair<std::string, std::string>> properties) {
  {
    std::lock_guard lock(GetState().mutex);
    // Each call replaces the earlier fault attachments instead of adding to them.
    GetState().faultFiles.clear();
    for (auto& [path, description] : files) GetState().faultFiles.push_back({path, description});
    GetState().faultProperties = std::move(properties);
    // From now on RefreshFaultReport publishes a snapshot even without Install.
    GetState().faultAttachmentsSet = true;
  }
  RefreshFaultReport();
}

// Does everything the handler must not do, such as allocating, locking, formatting and asking for
// consent, and publishes the result. Call it without holding the State mutex. Later changes reach
// a fault report only through another call.
void RefreshFaultReport() {
  State& state = GetState();
  InstallOptions options;
  std::vector<AttachedFile> files;
  std::vector<std::pair<std::string, std::string>> properties;
  bool installed = false;
  {
    std::lock_guard lock(state.mutex);
    if (!state.installed && !state.faultAttachmentsSet) return;
    installed = state.installed;
    options = state.options;
    files = state.faultFiles;
    // Fault attachments go first, so when there are more than kMaxFaultFiles, those from AddFile
    // are the first to be dropped.
    files.insert(files.end(), state.files.begin(), state.files.end());
    properties = state.faultProperties;
  }
  const auto hardware = GetHardwareProperties();
  for (auto& property : std::vector<std::pair<std::string, std::string>>{
           {"cpu", hardware.cpuName},
           {"glsl_version", hardware.openglGlslVersion},
           {"gpu", hardware.openglRenderer},
           {"vendor", hardware.openglVendor},
           {"opengl_version", hardware.openglVersion},
           {"ram", std::to_string(hardware.ramSize)}}) {
    properties.push_back(std::move(property));
  }
  {
    std::lock_guard lock(state.mutex);
    for (const auto& property : state.properties) {
      // A property from AddProperty wins over a gathered one of the same name and takes its place:
      // adding "gpu" overwrites the renderer entry filled in above.
      auto same = std::find_if(properties.begin(), properties.end(),
                               [&](const auto& p) { return p.first == property.first; });
      if (same != properties.end()) {
        same->second = property.second;
      } else {
        properties.push_back(property);
      }
    }
  }
  const bool allowed = CrashDumpsAllowed();
  std::string root;
  try {
    root = GetReportRootDirectory().string();
  } catch (const std::exception&) {
    // No folder, no report; the handler then only writes its note.
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r may not be called in a signal handler, so the offset is taken here. A clock change
  // such as summer time shows in folder names after the next refresh.
  localtime_r(&now, &local);

  std::string header;
  header += "application: " + options.applicationName + "\n";
  header += "subject: " + options.emailSubject + "\n";
  header += fmt::format("flags: {:#x}\n", options.flags);
  header += "language file: " + options.languageFile.string() + "\n";
  header += fmt::format("exception code: {}\n", kGeneratedReportCode);
  std::string propertyText;
  for (const auto& [name, value] : properties)
    propertyText += "property: " + name + ": " + value + "\n";

  std::lock_guard lock(snapshotMutex);
  // Picks the slot that is not published: 0 at first (-1), then 1, then 0 again.
  const int slot = publishedSnapshot.load() == 0 ? 1 : 0;
  FaultSnapshot& snapshot = faultSnapshots[slot];
  // The 64 bytes leave room for the folder name; "/crash-2024-01-31-12-00-00-1234567-999" takes
  // 38.
  snapshot.dumpsAllowed = allowed && !root.empty() && root.size() < kPathSize - 64;
  snapshot.installed = installed;
  snapshot.utcOffset = local.tm_gmtoff;
  CopyText(snapshot.root, sizeof(snapshot.root), root);
  CopyText(snapshot.header, sizeof(snapshot.header), header);
  CopyText(snapshot.properties, sizeof(snapshot.properties), propertyText);
  snapshot.fileCount = 0;
  for (const auto& file : files) {
    if (snapshot.fileCount == kMaxFaultFiles) break;
    FaultFile& target = snapshot.files[snapshot.fileCount++];
    CopyText(target.path, sizeof(target.path), file.path.string());
    CopyText(target.name, sizeof(target.name), file.path.filename().string());
    CopyText(target.description, sizeof(target.description), file.description);
  }
  // Must stay the last step: the handler may run at any moment and reads whichever slot this
  // names.
  publishedSnapshot = slot;
}

// Uses the published snapshot and static buffers and takes none of the locks here, since the
// interrupted thread may hold one. Returns null without a snapshot or consent, or when the folder
// or dump file cannot be created. Otherwise the result points to a static buffer that the caller
// must not free.
const char* WriteFaultReport(DumpBodyWriter writeBody, void* context) {
  using signalsafe::AppendDecimal;
  using signalsafe::AppendText;
  const int slot = publishedSnapshot.load();
  if (slot < 0) return nullptr;
  const FaultSnapshot& snapshot = faultSnapshots[slot];
  if (!snapshot.dumpsAllowed) return nullptr;

  // crash-<local time>-<pid>[-n], as PrepareReportFolder names them.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long local = static_cast<long>(now.tv_sec) + snapshot.utcOffset;
  long days = local / 86400, seconds = local % 86400;
  // The remainder is negative for times before 1970: local = -1 gives days 0 and seconds -1,
  // corrected to day -1 and second 86399.
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  long year, month, day;
  CivilFromDays(days, year, month, day);
  char name[128];
  std::size_t at = AppendText(name, 0, sizeof(name), "crash-");
  at = AppendDecimal(name, at, sizeof(name), year, 4);
  // For seconds = 3725 the last three parts are 01, 02 and 05.
  for (long part : {month, day, seconds / 3600, seconds / 60 % 60, seconds % 60}) {
    at = AppendText(name, at, sizeof(name), "-");
    at = AppendDecimal(name, at, sizeof(name), part, 2);
  }
  at = AppendText(name, at, sizeof(name), "-");
  at = AppendDecimal(name, at, sizeof(name), static_cast<long>(::getpid()));
  bool created = false;
  for (int attempt = 0; attempt < 1000 && !created; ++attempt) {
    // The path is rebuilt on each attempt so that suffixes do not pile up.
    std::size_t end = JoinPath(faultFolder, sizeof(faultFolder), snapshot.root, name);
    if (attempt > 0) {
      end = AppendText(faultFolder, end, sizeof(faultFolder), "-");
      AppendDecimal(faultFolder, end, sizeof(faultFolder), attempt);
    }
    if (::mkdir(faultFolder, 0700) == 0) {
      created = true;
    } else if (errno != EEXIST) {
      return nullptr;
    }
  }
  if (!created) return nullptr;

  JoinPath(faultPath, sizeof(faultPath), faultFolder, "crashdump.dmp");
  int fd = ::open(faultPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // The dump comes first and is synced and closed before anything else, so trouble with the
  // attachments cannot cost it.
  if (writeBody) writeBody(fd, context);
  WriteText(fd, "memory map:\n");
  // Files under /proc report size 0, which does no harm because AppendFileTo reads until the end
  // instead of trusting the size.
  AppendFileTo("/proc/self/maps", fd);
  ::fsync(fd);
  ::close(fd);
  if (!snapshot.installed) return faultFolder;

  int report = -1;
  JoinPath(faultPath, sizeof(faultPath), faultFolder, "crashreport.txt");
  report = ::open(faultPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // If the text file cannot be created, the attachments are still copied; only their lines are
  // left out.
  if (report >= 0) WriteText(report, snapshot.header);
  for (std::size_t i = 0; i < snapshot.fileCount; ++i) {
    const FaultFile& file = snapshot.files[i];
    JoinPath(faultPath, sizeof(faultPath), faultFolder, file.name);
    bool copied = false;
    // O_EXCL means that of two attachments with the same file name the first keeps its copy and
    // the second is listed as missing.
    int out = ::open(faultPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out >= 0) {
      copied = AppendFileTo(file.path, out);
      ::fsync(out);
      ::close(out);
      // Removes the empty file left behind when the source could not be opened or is no regular
      // file.
      if (!copied) ::unlink(faultPath);
    }
    std::size_t n = AppendText(faultLine, 0, sizeof(faultLine), "file: ");
    n = AppendText(faultLine, n, sizeof(faultLine), file.description);
    n = AppendText(faultLine, n, sizeof(faultLine), ": ");
    n = AppendText(faultLine, n, sizeof(faultLine), file.path);
    n = AppendText(faultLine, n, sizeof(faultLine), " -> ");
    n = AppendText(faultLine, n, sizeof(faultLine), copied ? file.name : "<missing>");
    AppendText(faultLine, n, sizeof(faultLine), "\n");
    if (report >= 0) WriteText(report, faultLine);
  }
  if (report >= 0) {
    WriteText(report, "file: Minidump: ");
    JoinPath(faultPath, sizeof(faultPath), faultFolder, "crashdump.dmp");
    WriteText(report, faultPath);
    WriteText(report, " -> crashdump.dmp\n");
    WriteText(report, snapshot.properties);
    ::fsync(report);
    ::close(report);
  }
  return faultFolder;
}

// The next GenerateReport writes into this folder, replacing its crashreport.txt and the
// attachments of the same name with current ones.
void AdoptReportFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(GetState().mutex);
  GetState().reportFolder = folder;
}

void PushCrashTelemetryRecord(const std::string& text) {
  telemetry::data::GameInfoEvent record(telemetry::data::kNewRecord);
  record.data = text;
  telemetry::TelemetryCollector::Get().Push(std::move(record));
}

void SetHardwareProperties(const HardwareProperties& properties) {
  {
    std::lock_guard lock(GetState().mutex);
    GetState().hardware = properties;
    GetState().hardwareSet = true;
  }
  RefreshFaultReport();
}

HardwareProperties GetHardwareProperties() {
  {
    std::lock_guard lock(GetState().mutex);
    // Once set, the values are used as they are, with no fallback for fields left empty.
    if (GetState().hardwareSet) return GetState().hardware;
  }
  HardwareProperties fallback;
  fallback.cpuName = platform::CpuBrand;
  fallback.ramSize = static_cast<std::int64_t>(platform::InstalledMemoryMiB());
  return fallback;
}

}  // namespace vantorq::crashreport

namespace vantorq {

int AddCrashReportFile(const std::filesystem::path& path, const std::string& description) {
  std::u16string wide;
  // The conversion throws on malformed UTF-8, so such a description leaves this function with an
  // exception and nothing is attached.
  utf8::utf8to16(description.begin(), description.end(), std::back_inserter(wide));
  return crashreport::AddFile(path, description);
}

int AddCrashReportProperty(const std::string& name, const std::string& value) {
  std::u16string wide;
  // Name and value are both checked this way before the property is stored.
  utf8::utf8to16(name.begin(), name.end(), std::back_inserter(wide));
  utf8::utf8to16(value.begin(), value.end(), std::back_inserter(wide));
  return crashreport::AddProperty(name, value);
}

}  // namespace vantorq
