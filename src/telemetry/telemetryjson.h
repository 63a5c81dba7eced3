#pragma once
// JSON documents of the telemetry records, as the server reads them.
// Include only where documents are built: it pulls in RapidJSON.

#include <rapidjson/document.h>

#include <string>

#include "telemetry/telemetrydata.h"

namespace vantorq::telemetry::data {

// Each builds its object with the document's allocator and copies every
// string, so the value outlives the record. A float that is not finite is
// written as null: JSON has no form for it.
rapidjson::Value ToJson(const EventInfo& info, rapidjson::Document& document);
rapidjson::Value ToJson(const HardwareInfo& record, rapidjson::Document& document);
rapidjson::Value ToJson(const GameSession& record, rapidjson::Document& document);
rapidjson::Value ToJson(const GameInfoEvent& record, rapidjson::Document& document);

}  // namespace vantorq::telemetry::data

namespace vantorq::telemetry {

// The body of one insert request: a compact array holding the record's object.
// Throws RuntimeError when the document cannot be written whole.
std::string ToInsertDocument(const TelemetryRecord& record);

}  // namespace vantorq::telemetry
