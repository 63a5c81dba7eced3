#include "exception/crashreporter.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "common/log/log.h"
#include "common/platform/platform.h"
#include "common/telemetry/telemetrycollector.h"
#include "common/telemetry/telemetrydata.h"

namespace vantorq::crashreport {

namespace {
struct AttachedFile {
  std::filesystem::path path;
  std::string description;
};

struct State {
  std::mutex mutex;
  bool installed = false;
  InstallOptions options;
  std::string lastError;
  std::vector<AttachedFile> files;
  std::vector<std::pair<std::string, std::string>> properties;
  std::function<bool()> allowCrashDumps;
  std::filesystem::path reportFolder;
  HardwareProperties hardware;
  bool hardwareSet = false;
};

State& GetState() {
  static State* state = new State();  // outlives every static destructor
  return *state;
}

// Copies one attached file into the report folder; false when it is missing.
bool CopyInto(const std::filesystem::path& source, const std::filesystem::path& target) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = CreatePrivateFile(target);
  if (out < 0) {
    ::close(in);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!platform::WriteAll(out, std::string(buffer, static_cast<std::size_t>(n)))) {
      ok = false;
      break;
    }
  }
  ::close(in);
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

int Install(const InstallOptions& options) {
  State& state = GetState();
  {
    std::lock_guard lock(state.mutex);
    if (state.installed) {
      state.lastError = "the crash reporter is already installed";
      return 1;
    }
  }
  // The report folder must be ours before a crash needs it.
  std::filesystem::path root;
  try {
    root = GetReportRootDirectory();
  } catch (const std::exception& e) {
    std::lock_guard lock(state.mutex);
    state.lastError = e.what();
    return 2;
  }
  std::lock_guard lock(state.mutex);
  state.installed = true;
  state.options = options;
  state.files.clear();
  state.properties.clear();
  if (options.allowCrashDumps) state.allowCrashDumps = options.allowCrashDumps;
  state.lastError.clear();
  VANTORQ_LOG_DEBUG("[crash] crash reporter installed, reports go to '" << root.string() << "'");
  return 0;
}

int Uninstall() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (!state.installed) {
    state.lastError = "the crash reporter is not installed";
    return 1;
  }
  state.installed = false;
  state.files.clear();
  state.properties.clear();
  return 0;
}

bool IsInstalled() {
  std::lock_guard lock(GetState().mutex);
  return GetState().installed;
}

std::string GetLastErrorText() {
  std::lock_guard lock(GetState().mutex);
  return GetState().lastError;
}

InstallOptions GetInstallOptions() {
  std::lock_guard lock(GetState().mutex);
  return GetState().options;
}

int AddFile(const std::filesystem::path& path, const std::string& description) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (!state.installed) {
    state.lastError = "the crash reporter is not installed";
    return 1;
  }
  state.files.push_back({path, description});
  return 0;
}

int AddProperty(const std::string& name, const std::string& value) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  if (!state.installed) {
    state.lastError = "the crash reporter is not installed";
    return 1;
  }
  for (auto& property : state.properties) {
    if (property.first == name) {
      property.second = value;
      return 0;
    }
  }
  state.properties.emplace_back(name, value);
  return 0;
}

void SetCrashDumpsAllowed(std::function<bool()> query) {
  std::lock_guard lock(GetState().mutex);
  GetState().allowCrashDumps = std::move(query);
}

bool CrashDumpsAllowed() {
  std::function<bool()> query;
  {
    std::lock_guard lock(GetState().mutex);
    query = GetState().allowCrashDumps;
  }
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
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error(
        fmt::format("unable to create the crash report folder [path: '{}', reason: '{}']",
                    dir.string(), std::strerror(errno)));
  }
  // Only a real folder that we own and nobody else can enter is ours to use.
  struct stat st {};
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
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = fmt::format("crash-{}-{}", stamp, ::getpid());
    if (attempt > 0) name += fmt::format("-{}", attempt);
    auto folder = root / name;
    if (::mkdir(folder.c_str(), 0700) == 0) {
      std::lock_guard lock(GetState().mutex);
      GetState().reportFolder = folder;
      return folder;
    }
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

int CreatePrivateFile(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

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
      if (file.path.parent_path() == folder) {
        stored = file.path.filename().string();
      } else {
        auto target = folder / file.path.filename();
        stored = CopyInto(file.path, target) ? target.filename().string() : "<missing>";
      }
      text += "file: " + file.description + ": " + file.path.string() + " -> " + stored + "\n";
    }
    for (const auto& [name, value] : properties) text += "property: " + name + ": " + value + "\n";

    int fd = CreatePrivateFile(folder / "crashreport.txt");
    if (fd < 0) throw std::runtime_error(std::strerror(errno));
    bool written = platform::WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) throw std::runtime_error("unable to write the report");
    VANTORQ_LOG_DEBUG("[crash] crash report written to '" << folder.string() << "'");
    return 0;
  } catch (const std::exception& e) {
    std::lock_guard lock(state.mutex);
    state.lastError = fmt::format("unable to write the crash report [folder: '{}', reason: '{}']",
                                  folder.string(), e.what());
    return 2;
  }
}

void PushCrashTelemetryRecord(const std::string& text) {
  telemetry::data::GameInfoEvent record(telemetry::data::kNewRecord);
  record.data = text;
  telemetry::TelemetryCollector::Get().Push(std::move(record));
}

void SetHardwareProperties(const HardwareProperties& properties) {
  std::lock_guard lock(GetState().mutex);
  GetState().hardware = properties;
  GetState().hardwareSet = true;
}

HardwareProperties GetHardwareProperties() {
  {
    std::lock_guard lock(GetState().mutex);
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
  utf8::utf8to16(description.begin(), description.end(), std::back_inserter(wide));
  return crashreport::AddFile(path, description);
}

int AddCrashReportProperty(const std::string& name, const std::string& value) {
  std::u16string wide;
  utf8::utf8to16(name.begin(), name.end(), std::back_inserter(wide));
  utf8::utf8to16(value.begin(), value.end(), std::back_inserter(wide));
  return crashreport::AddProperty(name, value);
}

}  // namespace vantorq
