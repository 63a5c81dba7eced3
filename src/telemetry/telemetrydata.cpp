/*
 * Fills the header of each new record with the time, platform, build, user id and a fresh event
 * id, and holds the run in progress. The user id goes through two replaceable callbacks.
 * SetUserIdAccess has to run before the first header is made: an id created earlier stays in this
 * process and is not handed to write afterwards.
 */
#include "telemetry/telemetrydata.h"

#include <chrono>
#include <mutex>

#include "common/platform/paths.h"
#include "util/random/uuid.h"

namespace vantorq::telemetry {
namespace data {

GameSession CurrentGameSession;

namespace {
struct UserIdAccess {
  std::mutex mutex;
  std::function<std::string()> read;
  std::function<void(const std::string&)> write;
  std::string localId;  // used until the configuration is wired in
};

UserIdAccess& GetUserIdAccess() {
  static UserIdAccess access;
  return access;
}

// The lock covers both the read and the write, so two threads making their first header cannot
// each create an id. The callbacks run under this mutex, which is not recursive: they must not
// build a header or call SetUserIdAccess themselves.
std::string ReadOrCreateUserId() {
  auto& access = GetUserIdAccess();
  std::lock_guard lock(access.mutex);
  std::string id = access.read ? access.read() : access.localId;
  if (id.empty()) {
    id = GenerateUuid();
    if (access.write) {
      access.write(id);
    } else {
      access.localId = id;
    }
  }
  return id;
}
}  // namespace

std::string EventTypeToString(EventType type) {
  static const std::vector<std::string> kNames = {"HardwareInfo", "GameSession", "GameInfo"};
  auto index = static_cast<std::int64_t>(type);
  if (index < 0 || index >= static_cast<std::int64_t>(kNames.size())) return {};
  return kNames[static_cast<std::size_t>(index)];
}

std::int64_t SecondsSinceEpoch() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

EventInfo::EventInfo(EventType kind)
    : timestamp(SecondsSinceEpoch()),
      platform(config::GetPlatformInfo().windowsVersion),
      build(config::GetVersionString()),
      userUuid(ReadOrCreateUserId()),
      eventId(GenerateUuid()) {
  eventType = kind;
}

void SetUserIdAccess(std::function<std::string()> read,
                     std::function<void(const std::string&)> write) {
  auto& access = GetUserIdAccess();
  std::lock_guard lock(access.mutex);
  access.read = std::move(read);
  access.write = std::move(write);
}

}  // namespace data

const data::EventInfo& GetEventInfo(const TelemetryRecord& record) {
  return std::visit([](const auto& r) -> const data::EventInfo& { return r.eventInfo; }, record);
}

}  // namespace vantorq::telemetry
