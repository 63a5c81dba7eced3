#include "telemetry/telemetrycollector.h"

#include <concurrentqueue/blockingconcurrentqueue.h>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/math/special_functions/nonfinite_num_facets.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include <algorithm>
#include <atomic>
#include <locale>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/filesystem/file.h"
#include "common/log/log.h"
#include "common/log/logthrottle.h"
#include "common/platform/commandline.h"
#include "common/platform/platform.h"
#include "common/platform/runtimeerror.h"
#include "telemetry/telemetrysender.h"

// Archive forms of the record types. Lists are read element by element as
// the text supplies them, so a damaged count cannot reserve memory the file
// does not back.
namespace vantorq::telemetry::detail {
// Bytes the lists being read may still take, set for one read: what a file
// costs in memory stays in proportion to its size (an empty text takes two
// bytes of text but a whole string object).
thread_local std::size_t listBudget = static_cast<std::size_t>(-1);
}  // namespace vantorq::telemetry::detail

namespace boost::serialization {

template <class Archive>
void serialize(Archive& ar, vantorq::telemetry::data::EventInfo& info, const unsigned int) {
  std::int32_t type = static_cast<std::int32_t>(info.eventType);
  ar& type;
  info.eventType = static_cast<vantorq::telemetry::data::EventType>(type);
  ar& info.timestamp;
  ar& info.platform;
  ar& info.build;
  ar& info.userUuid;
  ar& info.eventId;
}

template <class Archive>
void serialize(Archive& ar, glm::ivec2& v, const unsigned int) {
  ar& v.x;
  ar& v.y;
}

template <class Archive>
void serialize(Archive& ar, vantorq::telemetry::data::WorldPos& p, const unsigned int) {
  ar& p.x;
  ar& p.y;
  ar& p.t;
}

template <class Archive, class T>
void serialize(Archive& ar, vantorq::telemetry::data::WorldEvent<T>& e, const unsigned int) {
  ar& e.x;
  ar& e.y;
  ar& e.t;
  ar& e.v;
}

template <class Archive>
void serialize(Archive& ar, vantorq::telemetry::data::HardwareInfo& r, const unsigned int) {
  ar& r.eventInfo;
  ar& r.openglVersion;
  ar& r.openglVendor;
  ar& r.openglRenderer;
  ar& r.openglGlslVersion;
  ar& r.openglExtensions;
  ar& r.cpuName;
  ar& r.ramSize;
  ar& r.resolutions;
}

template <class Archive>
void serialize(Archive& ar, vantorq::telemetry::data::GameSession& r, const unsigned int) {
  ar& r.eventInfo;
  ar& r.enemysKilled;
  ar& r.pickups;
  ar& r.progressBought;
  ar& r.moneyCollected;
  ar& r.moneySpend;
  ar& r.circuitsCollected;
  ar& r.circuitsSpend;
  ar& r.positions;
  ar& r.health;
  ar& r.dps;
  ar& r.fps;
  ar& r.runDuration;
  ar& r.runCompleted;
  ar& r.levelLength;
  ar& r.runNumber;
  // Read through a type of its own: sizes and counts are held to the file's
  // size while reading, and a seed may be any 64-bit value.
  unsigned long long seed = r.seed;
  ar& seed;
  r.seed = seed;
}

template <class Archive>
void serialize(Archive& ar, vantorq::telemetry::data::GameInfoEvent& r, const unsigned int) {
  ar& r.eventInfo;
  ar& r.data;
}

template <class Archive, class T>
void save(Archive& ar, const std::vector<T>& list, const unsigned int) {
  const collection_size_type count(list.size());
  ar << make_nvp("count", count);
  const item_version_type itemVersion(version<T>::value);
  ar << make_nvp("item_version", itemVersion);
  for (const T& element : list) ar << make_nvp("item", element);
}

template <class Archive, class T>
void load(Archive& ar, std::vector<T>& list, const unsigned int) {
  collection_size_type count;
  ar >> make_nvp("count", count);
  if (library_version_type(3) < ar.get_library_version()) {
    item_version_type itemVersion(0);
    ar >> make_nvp("item_version", itemVersion);
  }
  list.clear();
  auto& budget = vantorq::telemetry::detail::listBudget;
  // The records themselves are bounded by their count (no writer saves more
  // than kMaxUnsentRecords); the lists inside them by the text's size.
  constexpr bool kRecords = std::is_same_v<T, vantorq::telemetry::TelemetryRecord>;
  if (kRecords && count > 4 * vantorq::telemetry::kMaxUnsentRecords) {
    VANTORQ_THROW("too many records [count: " << count << "]");
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!kRecords) {
      if (budget < sizeof(T)) {
        VANTORQ_THROW("the records need more memory than their file's size allows");
      }
      budget -= sizeof(T);
    }
    T element{};
    ar >> make_nvp("item", element);
    list.push_back(std::move(element));
  }
}

template <class Archive, class T>
void serialize(Archive& ar, std::vector<T>& list, const unsigned int version) {
  split_free(ar, list, version);
}

template <class Archive, class... Ts>
void save(Archive& ar, const std::variant<Ts...>& value, const unsigned int) {
  std::uint64_t index = value.index();
  ar << make_nvp("which", index);
  std::visit([&ar](const auto& held) { ar << make_nvp("value", held); }, value);
}

template <std::size_t I, class Archive, class... Ts>
void LoadVariantAlternative(Archive& ar, std::size_t index, std::variant<Ts...>& value) {
  if constexpr (I < sizeof...(Ts)) {
    if (index != I) return LoadVariantAlternative<I + 1>(ar, index, value);
    using Held = std::variant_alternative_t<I, std::variant<Ts...>>;
    Held loaded{};
    ar >> make_nvp("value", loaded);
    if (value.index() == I) {
      std::get<I>(value) = loaded;
    } else {
      value.template emplace<I>(std::move(loaded));
    }
  }
}

template <class Archive, class... Ts>
void load(Archive& ar, std::variant<Ts...>& value, const unsigned int) {
  unsigned long long index = 0;
  ar >> make_nvp("which", index);
  if (index >= sizeof...(Ts)) {
    VANTORQ_THROW("Invalid 'index' selector when deserializing std::variant");
  }
  LoadVariantAlternative<0>(ar, static_cast<std::size_t>(index), value);
}

template <class Archive, class... Ts>
void serialize(Archive& ar, std::variant<Ts...>& value, const unsigned int version) {
  split_free(ar, value, version);
}

}  // namespace boost::serialization

namespace vantorq::telemetry {

namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kWeekSeconds = 604800;
// Lists may take this many times their text's size in memory.
constexpr std::size_t kMemoryPerFileByte = 8;

// Reads numbers as the archive needs them: non-finite floats are accepted
// (they are written as "nan" and "inf"), and a size or count larger than the
// whole text fails the read before anything is allocated for it.
class BoundedNumGet : public boost::math::nonfinite_num_get<char> {
 public:
  explicit BoundedNumGet(unsigned long limit) : limit_(limit) {}

 protected:
  iter_type do_get(iter_type in, iter_type end, std::ios_base& stream,
                   std::ios_base::iostate& error, unsigned long& value) const override {
    unsigned long read = 0;
    in = std::num_get<char>::do_get(in, end, stream, error, read);
    if (!(error & std::ios_base::failbit)) {
      if (read > limit_) {
        error |= std::ios_base::failbit;
      } else {
        value = read;
      }
    }
    return in;
  }
  using boost::math::nonfinite_num_get<char>::do_get;

 private:
  unsigned long limit_;
};
}  // namespace

fs::path UnsentFilePath() { return fs::path("tmp") / "unsend_telemetry.txt"; }

void SaveRecords(std::ostream& out, const std::vector<TelemetryRecord>& records) {
  out.imbue(std::locale(std::locale::classic(), new boost::math::nonfinite_num_put<char>));
  boost::archive::text_oarchive archive(out);
  archive << records;
}

std::vector<TelemetryRecord> LoadRecords(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale(std::locale::classic(), new BoundedNumGet(text.size())));
  struct Budget {
    explicit Budget(std::size_t bytes) { detail::listBudget = bytes; }
    ~Budget() { detail::listBudget = static_cast<std::size_t>(-1); }
  } budget(text.size() * kMemoryPerFileByte + 65536);
  boost::archive::text_iarchive archive(in);
  std::vector<TelemetryRecord> records;
  archive >> records;
  return records;
}

std::size_t BoundUnsentRecords(std::vector<TelemetryRecord>& records) {
  if (records.size() <= kMaxUnsentRecords) return 0;
  // The first in order go; the others keep their order.
  const std::size_t dropped = records.size() - kMaxUnsentRecords;
  records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(dropped));
  return dropped;
}

void WriteRecordsFile(const fs::path& file, const std::vector<TelemetryRecord>& records) {
  std::ostringstream text;
  SaveRecords(text, records);
  if (!text) VANTORQ_THROW("unable to write records [path: '" << file.string() << "']");
  // The reader refuses a larger file; it is never written.
  if (text.str().size() > kMaxUnsentFileSize) {
    VANTORQ_THROW("records too large for the file [path: '"
                  << file.string() << "', size: " << text.str().size() << "]");
  }
  // Replaced whole: a failed write leaves the old file as it was.
  file::WriteReplacing(file, text.str());
}

std::vector<TelemetryRecord> ReadRecordsFile(const fs::path& file) {
  // One byte more than allowed tells a file that is too large.
  std::string text = file::ReadPrefix(file, kMaxUnsentFileSize + 1);
  if (text.size() > kMaxUnsentFileSize) {
    std::error_code ignored;
    VANTORQ_THROW("file too large [path: '" << file.string()
                                            << "', size: " << fs::file_size(file, ignored) << "]");
  }
  try {
    return LoadRecords(text);
  } catch (const std::exception& e) {
    VANTORQ_THROW("unable to read telemetry records [path: '" << file.string() << "', error: '"
                                                              << e.what() << "']");
  }
}

struct TelemetryCollector::State {
  moodycamel::BlockingConcurrentQueue<TelemetryRecord> queue;
  std::vector<TelemetryRecord> unsent;  // send thread while it runs, else main thread
  // Records not yet offered to a server in this run that are in the file:
  // loaded at start or saved by a stop. The next start takes them back.
  std::vector<TelemetryRecord> held;  // main thread
  fs::path unsentFile;
  // False while the player does not allow telemetry: nothing is gathered.
  std::atomic<bool> gathering{true};
  std::atomic<bool> running{false};
  std::atomic<bool> saved{true};
  std::atomic<bool> disabled{false};
  // Aborts a request in progress when the thread is asked to stop.
  std::atomic<bool> cancel{false};
  std::thread thread;
  // Every save of the options starts or stops telemetry, and the page can
  // save again and again: the lines of the starts and stops are held to a
  // throttle. One for the thread that starts and stops (the main thread),
  // one for the send threads, which run one after another.
  ThrottledLog switchLines{logging::kDebug, "[telemetry] ", "lines of its starts and stops"};
  ThrottledLog sendThreadLines{logging::kDebug, "[telemetry] ",
                               "lines of its send threads' starts and ends"};

  std::mutex sourceMutex;
  std::function<TelemetrySettings()> settingsSource = [] {
    return TelemetrySettings::FromEnvironment();
  };
};

TelemetryCollector& TelemetryCollector::Get() {
  static TelemetryCollector collector(UnsentFilePath());
  return collector;
}

TelemetryCollector::TelemetryCollector(fs::path unsentFile) : state_(std::make_unique<State>()) {
  state_->unsentFile = std::move(unsentFile);
  std::error_code error;
  auto status = fs::status(state_->unsentFile, error);
  if (error || status.type() == fs::file_type::not_found) return;

  try {
    auto records = ReadRecordsFile(state_->unsentFile);
    std::size_t dropped = BoundUnsentRecords(records);
    VANTORQ_LOG_DEBUG("[telemetry] loaded " << records.size() << " unsend items");
    // Past the bound the first in the file give way: the file no longer
    // matches what is held.
    if (dropped > 0) state_->saved = false;
    state_->held = std::move(records);
  } catch (const std::exception&) {
    VANTORQ_LOG_WARN("[telemetry] unable to load unsend telemetry data");
    std::error_code ignored;
    fs::remove(state_->unsentFile, ignored);
  }
}

// Only stops a thread still running: saving and logging need other statics,
// which may be gone when a static collector is destroyed. Shutdown_ saves.
TelemetryCollector::~TelemetryCollector() {
  state_->cancel = true;
  state_->running = false;
  if (state_->thread.joinable()) state_->thread.join();
}

void TelemetryCollector::SetSettingsSource(std::function<TelemetrySettings()> source) {
  std::lock_guard lock(state_->sourceMutex);
  state_->settingsSource = std::move(source);
}

void TelemetryCollector::Push(TelemetryRecord record) {
  if (state_->disabled || !state_->gathering) return;
  state_->queue.enqueue(std::move(record));
  state_->saved = false;
}

void TelemetryCollector::Start_() {
  TelemetrySettings settings;
  {
    std::lock_guard lock(state_->sourceMutex);
    settings = state_->settingsSource();
  }
  Start_(settings);
}

void TelemetryCollector::Start_(const TelemetrySettings& settings) {
  state_->disabled = config::GetCommandLineSwitch(config::option::kDisableTelemetry);
  if (state_->disabled) {
    VANTORQ_LOG_THROTTLED(state_->switchLines, "[telemetry] disabled");
    return;
  }
  // Not allowed: no thread, and what this run gathered so far is dropped;
  // records of earlier runs stay in the file.
  state_->gathering = settings.allowTelemetry;
  if (!settings.allowTelemetry) {
    TelemetryRecord dropped;
    while (state_->queue.try_dequeue(dropped)) {
    }
    return;
  }

  if (!state_->running.exchange(true)) {
    if (state_->thread.joinable()) state_->thread.join();
    // Held records go first, then what was pushed before the start.
    if (!state_->held.empty()) {
      std::vector<TelemetryRecord> pushed;
      TelemetryRecord record;
      while (state_->queue.try_dequeue(record)) pushed.push_back(std::move(record));
      for (auto& held : state_->held) state_->queue.enqueue(std::move(held));
      for (auto& later : pushed) state_->queue.enqueue(std::move(later));
      state_->held.clear();
    }
    state_->cancel = false;
    state_->thread = std::thread(&TelemetryCollector::Run, this, settings);
    SetThreadName(state_->thread, "telemetry");
  }
}

void TelemetryCollector::Run(TelemetrySettings settings) {
  ThrottledLog& lines = state_->sendThreadLines;
  VANTORQ_LOG_THROTTLED(lines, "[telemetry] send thread started");
  if (!settings.HasServer()) {
    VANTORQ_LOG_THROTTLED(
        lines,
        "[telemetry] no telemetry server set (VANTORQ_TELEMETRY_URL, VANTORQ_TELEMETRY_KEY), "
        "stopping send thread");
    return;
  }
  TelemetrySender sender(settings, &state_->cancel, &lines);
  sender.SendInitEvent();
  if (!sender.IsEnabled()) {
    VANTORQ_LOG_THROTTLED(lines, "[telemetry] unable to initialize sender, stopping send thread");
    return;
  }

  while (state_->running) {
    TelemetryRecord record;
    if (!state_->queue.wait_dequeue_timed(record, std::int64_t{10000})) continue;
    // The record has left the queue: the file no longer matches what is held.
    state_->saved = false;
    if (!state_->running) {
      state_->unsent.push_back(std::move(record));
      break;
    }
    std::int64_t timestamp = GetEventInfo(record).timestamp;
    int status = sender.SendTelemetryEvent(record);
    if (status != 200 && status != 400 && data::SecondsSinceEpoch() - timestamp < kWeekSeconds) {
      state_->unsent.push_back(std::move(record));
    }
  }
  VANTORQ_LOG_THROTTLED(lines, "[telemetry] send thread ended");
}

void TelemetryCollector::Shutdown_() {
  if (state_->running) {
    VANTORQ_LOG_THROTTLED(state_->switchLines, "[telemetry] stopping telemetry");
    state_->cancel = true;
    state_->running = false;
  }
  if (state_->thread.joinable()) state_->thread.join();
  Write_();
}

void TelemetryCollector::ReportHeldBackLines() {
  state_->sendThreadLines.ReportHeldBack();
  state_->switchLines.ReportHeldBack();
}

void TelemetryCollector::Write_() {
  if (state_->disabled) return;
  // Cleared before draining, so a record pushed meanwhile marks the next save.
  if (state_->saved.exchange(true)) return;

  // Records leave the queue for the held list: a later start takes them back.
  TelemetryRecord record;
  while (state_->queue.try_dequeue(record)) state_->held.push_back(std::move(record));
  BoundUnsentRecords(state_->held);
  BoundUnsentRecords(state_->unsent);
  std::vector<TelemetryRecord> records = state_->held;
  records.insert(records.end(), state_->unsent.begin(), state_->unsent.end());
  if (BoundUnsentRecords(records) > 0) {
    // Only the newest fit; the others are given up here as well.
    state_->held.clear();
    state_->unsent = records;
  }

  try {
    if (!records.empty()) {
      std::error_code ignored;
      fs::create_directories(state_->unsentFile.parent_path(), ignored);
      // Past the size bound the oldest records give way.
      for (;;) {
        std::ostringstream text;
        SaveRecords(text, records);
        const std::size_t size = text.str().size();
        if (size <= kMaxUnsentFileSize || records.size() <= 1) break;
        // About the share of records that makes the excess, at least one.
        std::size_t drop = records.size() * (size - kMaxUnsentFileSize) / size + 1;
        drop = std::min(drop, records.size() - 1);
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(drop));
        state_->held.clear();
        state_->unsent = records;
      }
      WriteRecordsFile(state_->unsentFile, records);
      VANTORQ_LOG_DEBUG("[telemetry] saving " << records.size() << " unsend items");
    } else {
      std::error_code ignored;
      fs::remove(state_->unsentFile, ignored);
    }
  } catch (const std::exception&) {
    VANTORQ_LOG_DEBUG("[telemetry] unable to save unsend telemetry data");
    // The records stay held for a later save in this run.
    state_->saved = false;
  }
}

}  // namespace vantorq::telemetry
