#pragma once
// Telemetry record types: the common header, the hardware, run and
// game-information records, and the union in which they travel.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

namespace vantorq::telemetry {
namespace data {

// The number is also the record's index in TelemetryRecord.
enum class EventType : std::int32_t {
  HardwareInfo = 0,
  GameSession = 1,
  GameInfo = 2,
};

// "HardwareInfo", "GameSession", "GameInfo"; empty for any other number.
std::string EventTypeToString(EventType type);

struct EventInfo {
  // Empty form, filled by loading.
  EventInfo() = default;
  // A header of this kind stamped now, with a new event id.
  explicit EventInfo(EventType kind);

  EventType eventType = static_cast<EventType>(0);
  std::int64_t timestamp = 0;  // seconds since 1970-01-01 UTC
  std::string platform;
  std::string build;
  std::string userUuid;
  std::string eventId;
};

struct WorldPos {
  float x = 0.0f;
  float y = 0.0f;
  float t = 0.0f;
};

template <typename T>
struct WorldEvent {
  float x = 0.0f;
  float y = 0.0f;
  float t = 0.0f;
  T v{};
};

// Tags for the "made new" constructors: a header of the record's own kind.
struct NewRecord {};
inline constexpr NewRecord kNewRecord{};

struct HardwareInfo {
  HardwareInfo() = default;
  explicit HardwareInfo(NewRecord) : eventInfo(EventType::HardwareInfo) {}

  EventInfo eventInfo;
  std::string openglVersion;
  std::string openglVendor;
  std::string openglRenderer;
  std::string openglGlslVersion;
  std::vector<std::string> openglExtensions;
  std::string cpuName;
  std::int64_t ramSize = 0;  // MiB
  std::vector<glm::ivec2> resolutions;
};

struct GameSession {
  GameSession() = default;
  explicit GameSession(NewRecord) : eventInfo(EventType::GameSession) {}

  EventInfo eventInfo;
  std::vector<WorldEvent<std::string>> enemysKilled;
  std::vector<WorldEvent<std::string>> pickups;
  std::vector<std::pair<std::string, std::int32_t>> progressBought;
  std::vector<WorldEvent<int>> moneyCollected;
  std::vector<WorldEvent<int>> moneySpend;
  std::vector<WorldEvent<int>> circuitsCollected;
  std::vector<WorldEvent<int>> circuitsSpend;
  std::vector<WorldPos> positions;
  std::vector<float> health;
  std::vector<float> dps;
  std::vector<std::int32_t> fps;
  float runDuration = 0.0f;
  bool runCompleted = false;
  std::int32_t levelLength = 0;
  std::int32_t runNumber = 0;
  std::uint64_t seed = 0;
};

struct GameInfoEvent {
  GameInfoEvent() = default;
  explicit GameInfoEvent(NewRecord) : eventInfo(EventType::GameInfo) {}

  EventInfo eventInfo;
  std::string data;
};

// The run in progress; main thread only.
extern GameSession CurrentGameSession;

// Where headers keep the user's id (`telemetry.user.id` of the configuration).
// read gives the stored text; write stores a new one. Until set, the id lives
// in this process only.
void SetUserIdAccess(std::function<std::string()> read,
                     std::function<void(const std::string&)> write);

// Whole seconds since 1970-01-01 UTC.
std::int64_t SecondsSinceEpoch();

}  // namespace data

using TelemetryRecord = std::variant<data::HardwareInfo, data::GameSession, data::GameInfoEvent>;

// The header of whichever record the union holds.
const data::EventInfo& GetEventInfo(const TelemetryRecord& record);

}  // namespace vantorq::telemetry
