/*
 * Turns one telemetry record into the compact JSON text of an insert request. ToInsertDocument
 * lets the variant choose the ToJson overload, which builds an object member by member; lists go
 * through Array, which calls the ToJsonValue overload for the element type. All values come from
 * the memory pool of one document, so none may be used after that document is gone. Member names
 * are literals that RapidJSON refers to without copying, so a name built at run time would need
 * the allocator.
 */
#include "telemetry/telemetryjson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "common/platform/runtimeerror.h"

namespace vantorq::telemetry::data {

namespace {
using rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// Passing the allocator selects the constructor that copies; without it the value would merely
// point into the record's text. The explicit length keeps zero bytes inside the text.
Value String(const std::string& text, Allocator& allocator) {
  return Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

// RapidJSON's writer refuses NaN and infinity by default, and one refused number would fail the
// whole document. Widening to double is exact, so 0.1f appears as 0.10000000149011612.
Value Number(float number) {
  if (!std::isfinite(number)) return Value(rapidjson::kNullType);
  return Value(static_cast<double>(number));
}

// As text the seed keeps all 64 bits even in a JSON reader that stores numbers as doubles, which
// are exact only up to 2^53. Digits come out lowest first and go in front: 305 grows as 5, 05,
// 305. The loop tests at its end so that seed 0 gives "0" and not an empty text.
std::string SeedText(std::uint64_t seed) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + seed % 10));
    seed /= 10;
  } while (seed != 0);
  return digits;
}

void AddPosition(Value& object, float x, float y, float t, Allocator& allocator) {
  object.AddMember("x", Number(x), allocator);
  object.AddMember("y", Number(y), allocator);
  object.AddMember("t", Number(t), allocator);
}

Value ToJsonValue(const WorldEvent<std::string>& event, Allocator& allocator) {
  Value object(rapidjson::kObjectType);
  AddPosition(object, event.x, event.y, event.t, allocator);
  object.AddMember("v", String(event.v, allocator), allocator);
  return object;
}

Value ToJsonValue(const WorldEvent<int>& event, Allocator& allocator) {
  Value object(rapidjson::kObjectType);
  AddPosition(object, event.x, event.y, event.t, allocator);
  object.AddMember("v", Value(event.v), allocator);
  return object;
}

Value ToJsonValue(const WorldPos& position, Allocator& allocator) {
  Value object(rapidjson::kObjectType);
  AddPosition(object, position.x, position.y, position.t, allocator);
  return object;
}

Value ToJsonValue(const std::pair<std::string, std::int32_t>& upgrade, Allocator& allocator) {
  Value object(rapidjson::kObjectType);
  object.AddMember("id", String(upgrade.first, allocator), allocator);
  object.AddMember("level", Value(upgrade.second), allocator);
  return object;
}

Value ToJsonValue(const glm::ivec2& resolution, Allocator& allocator) {
  Value object(rapidjson::kObjectType);
  object.AddMember("x", Value(resolution.x), allocator);
  object.AddMember("y", Value(resolution.y), allocator);
  return object;
}

// These three let Array handle lists of plain values just as it handles lists of structs.
Value ToJsonValue(const std::string& text, Allocator& allocator) { return String(text, allocator); }
// Goes through Number, so an infinite entry in health or dps becomes null and the entries after it
// keep their positions.
Value ToJsonValue(float number, Allocator&) { return Number(number); }
Value ToJsonValue(std::int32_t number, Allocator&) { return Value(number); }

// Keeps the list's order; an empty list gives an empty array, not null. Reserving matters because
// the pool does not free single blocks: an array that outgrew its space would leave the old block
// behind until the document goes.
template <typename T>
Value Array(const std::vector<T>& list, Allocator& allocator) {
  Value array(rapidjson::kArrayType);
  array.Reserve(static_cast<rapidjson::SizeType>(list.size()), allocator);
  for (const auto& element : list) array.PushBack(ToJsonValue(element, allocator), allocator);
  return array;
}
}  // namespace

// Uses the same document as the record around it, so the finished object can be moved into its
// parent without a copy.
Value ToJson(const EventInfo& info, rapidjson::Document& document) {
  auto& allocator = document.GetAllocator();
  Value object(rapidjson::kObjectType);
  object.AddMember("timestamp", Value(static_cast<std::int64_t>(info.timestamp)), allocator);
  object.AddMember("platform", String(info.platform, allocator), allocator);
  object.AddMember("build", String(info.build, allocator), allocator);
  object.AddMember("userUuid", String(info.userUuid, allocator), allocator);
  object.AddMember("eventId", String(info.eventId, allocator), allocator);
  // Sends the name and not the number; a type outside the enumeration goes out as an empty string.
  object.AddMember("eventType", String(EventTypeToString(info.eventType), allocator), allocator);
  return object;
}

Value ToJson(const HardwareInfo& record, rapidjson::Document& document) {
  auto& allocator = document.GetAllocator();
  Value object(rapidjson::kObjectType);
  object.AddMember("eventInfo", ToJson(record.eventInfo, document), allocator);
  object.AddMember("openglVersion", String(record.openglVersion, allocator), allocator);
  object.AddMember("openglVendor", String(record.openglVendor, allocator), allocator);
  object.AddMember("openglRenderer", String(record.openglRenderer, allocator), allocator);
  object.AddMember("openglGlslVersion", String(record.openglGlslVersion, allocator), allocator);
  object.AddMember("openglExtensions", Array(record.openglExtensions, allocator), allocator);
  object.AddMember("cpuName", String(record.cpuName, allocator), allocator);
  object.AddMember("ramSize", Value(static_cast<std::int64_t>(record.ramSize)), allocator);
  object.AddMember("resolutions", Array(record.resolutions, allocator), allocator);
  return object;
}

// RapidJSON keeps members in the order they are added, so the order of these lines is the order in
// the text.
Value ToJson(const GameSession& record, rapidjson::Document& document) {
  auto& allocator = document.GetAllocator();
  Value object(rapidjson::kObjectType);
  object.AddMember("eventInfo", ToJson(record.eventInfo, document), allocator);
  object.AddMember("enemysKilled", Array(record.enemysKilled, allocator), allocator);
  object.AddMember("pickups", Array(record.pickups, allocator), allocator);
  object.AddMember("progressBought", Array(record.progressBought, allocator), allocator);
  object.AddMember("moneyCollected", Array(record.moneyCollected, allocator), allocator);
  object.AddMember("moneySpend", Array(record.moneySpend, allocator), allocator);
  object.AddMember("circuitsCollected", Array(record.circuitsCollected, allocator), allocator);
  object.AddMember("circuitsSpend", Array(record.circuitsSpend, allocator), allocator);
  object.AddMember("positions", Array(record.positions, allocator), allocator);
  object.AddMember("health", Array(record.health, allocator), allocator);
  object.AddMember("dps", Array(record.dps, allocator), allocator);
  object.AddMember("fps", Array(record.fps, allocator), allocator);
  object.AddMember("runDuration", Number(record.runDuration), allocator);
  object.AddMember("runCompleted", Value(record.runCompleted), allocator);
  object.AddMember("levelLength", Value(record.levelLength), allocator);
  object.AddMember("runNumber", Value(record.runNumber), allocator);
  object.AddMember("seed", String(SeedText(record.seed), allocator), allocator);
  return object;
}

Value ToJson(const GameInfoEvent& record, rapidjson::Document& document) {
  auto& allocator = document.GetAllocator();
  Value object(rapidjson::kObjectType);
  object.AddMember("eventInfo", ToJson(record.eventInfo, document), allocator);
  // The data stays one JSON string: the writer escapes quotes inside it, so JSON text held there
  // is not merged into the document.
  object.AddMember("data", String(record.data, allocator), allocator);
  return object;
}

}  // namespace vantorq::telemetry::data

namespace vantorq::telemetry {

std::string ToInsertDocument(const TelemetryRecord& record) {
  rapidjson::Document document;
  // The root is an array even for a single record, giving text of the form
  // [{"eventInfo":{...},...}].
  document.SetArray();
  // Selected by the union's index: 0 hardware, 1 run, 2 game information.
  rapidjson::Value object = std::visit(
      [&](const auto& alternative) { return data::ToJson(alternative, document); }, record);
  // PushBack moves the object and leaves the local value null, so it cannot be read after this.
  document.PushBack(object, document.GetAllocator());

  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  // A refused value would leave the text cut short; never hand that on.
  if (!document.Accept(writer) || !writer.IsComplete()) {
    // Gives the type as a number because its name would be empty for an unknown type.
    // SendTelemetryEvent catches this, logs it and returns -1.
    VANTORQ_THROW("unable to write telemetry record as JSON [eventType: "
                  << static_cast<int>(GetEventInfo(record).eventType) << "]");
  }
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace vantorq::telemetry
