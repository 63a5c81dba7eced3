/*
 * Looks values up in parsed JSON by dotted path and turns a missing or mistyped value into an
 * exception that names the whole path. The typed getters rely on GetDataPath, which descends one
 * name at a time through FindMemberValue; that lookup reports absence with a null pointer instead
 * of throwing. References and pointers handed out point into the caller's document and must not
 * outlive it.
 */
#include "gamestate/jsondatahelper.h"

#include <utility>
#include <vector>

#include "common/platform/runtimeerror.h"

namespace vantorq::json {

const rapidjson::Value* FindMemberValue(const rapidjson::Value& value, std::string_view name) {
  if (!value.IsObject()) return nullptr;
  // Whole names, byte for byte (a name may hold NUL bytes).
  for (const auto& member : value.GetObject()) {
    const std::string_view memberName(member.name.GetString(), member.name.GetStringLength());
    if (memberName == name) return &member.value;
  }
  return nullptr;
}

const rapidjson::Value& GetDataPath(const rapidjson::Value& root, const std::string& path) {
  const rapidjson::Value* value = &root;
  std::size_t start = 0;
  // For "data.soundId" (12 characters) the first name ends at 4 and the second at 12; start then
  // becomes 13 and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('.', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      value = FindMemberValue(*value, std::string_view(path).substr(start, end - start));
      if (value == nullptr) VANTORQ_THROW("invalid json for path '" << path << "'");
    }
    start = end + 1;
  }
  return *value;
}

std::string GetDataString(const rapidjson::Value& root, const std::string& path) {
  const rapidjson::Value& value = GetDataPath(root, path);
  if (!value.IsString()) {
    VANTORQ_THROW("invalid json type at path '" << path << "', expected string");
  }
  return std::string(value.GetString(), value.GetStringLength());
}

std::int32_t GetDataInt(const rapidjson::Value& root, const std::string& path) {
  const rapidjson::Value& value = GetDataPath(root, path);
  // An integer outside the signed 32-bit range, such as 3000000000, fails this test too, and so
  // does 1.0.
  if (!value.IsInt()) VANTORQ_THROW("invalid json type at path '" << path << "', expected int");
  return value.GetInt();
}

bool NestsDeeperThan(const rapidjson::Value& value, int limit) {
  std::vector<std::pair<const rapidjson::Value*, int>> open{{&value, 0}};
  while (!open.empty()) {
    const auto [current, depth] = open.back();
    open.pop_back();
    const bool container = current->IsArray() || current->IsObject();
    if (!container) continue;
    // With limit 1, [[1]] passes here for the outer array (0 + 1) and returns true at the inner
    // one (1 + 1).
    if (depth + 1 > limit) return true;
    if (current->IsArray()) {
      for (const auto& element : current->GetArray()) open.emplace_back(&element, depth + 1);
    } else {
      for (const auto& member : current->GetObject()) open.emplace_back(&member.value, depth + 1);
    }
  }
  return false;
}

}  // namespace vantorq::json
