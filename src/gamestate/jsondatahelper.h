#pragma once
// Reading values out of a page message by dotted path: "data.soundId" is the
// member "soundId" of the member "data" of the message's root.

#include <cstdint>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace vantorq::json {

// The value at the path; the root for an empty path (or dots only). Empty
// names between dots are skipped. Throws RuntimeError "invalid json for path
// '<path>'" when a name is not a member of an object on the way.
const rapidjson::Value& GetDataPath(const rapidjson::Value& root, const std::string& path);

// The member of that name when the value is an object that has it, else none.
const rapidjson::Value* FindMemberValue(const rapidjson::Value& value, std::string_view name);

// The string or 32-bit integer at the path; RuntimeError "invalid json for
// path '<path>'" when it is missing, and "invalid json type at path '<path>',
// expected <type>" when the value there is of another kind.
std::string GetDataString(const rapidjson::Value& root, const std::string& path);
std::int32_t GetDataInt(const rapidjson::Value& root, const std::string& path);

// Whether the value nests arrays and objects deeper than `limit` levels (a
// plain value is level 0). Checked without recursion.
bool NestsDeeperThan(const rapidjson::Value& value, int limit);

}  // namespace vantorq::json
