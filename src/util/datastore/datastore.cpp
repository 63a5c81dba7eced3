/*
 * Holds string keys and values in a sorted map and moves them to and from a JSON file, an array of
 * objects whose members are all strings. Load adds to the entries already present, with the file's
 * value winning, while Save writes one object per entry. Merge, Add and CollectMissing differ in
 * how they treat a key that both sides have.
 */
#include "util/datastore/datastore.h"

#include <rapidjson/document.h>

#include <cstdio>

#include "common/filesystem/file.h"
#include "common/platform/runtimeerror.h"
#include "util/json/json.h"

namespace vantorq {

namespace {

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof(escape), "\\u00%02X", byte);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// One object may hold several members, and a repeated key keeps its last value. Entries go in as
// they are read, so those before a faulty element remain when this throws.
void LoadDocument(const std::string& text, DataStore::Map& entries) {
  rapidjson::Document document;
  json::Parse(text.data(), text.size(), document);
  if (!document.IsArray()) VANTORQ_THROW("invalid config file, root is not an array");
  for (const auto& element : document.GetArray()) {
    if (!element.IsObject()) VANTORQ_THROW("invalid config file, array element is not an object");
    if (element.MemberCount() == 0) VANTORQ_THROW("invalid config file, array object is empty");
    for (const auto& member : element.GetObject()) {
      if (!member.name.IsString() || !member.value.IsString()) {
        VANTORQ_THROW("invalid config line, name or value is not a string");
      }
      entries[std::string(member.name.GetString(), member.name.GetStringLength())] =
          DataValue(std::string(member.value.GetString(), member.value.GetStringLength()));
    }
  }
}

}  // namespace

void DataStore::Load(const std::filesystem::path& path) {
  try {
    // Only a regular file (or a link to one): opening a named pipe or a
    // device would wait for a writer that never comes.
    std::error_code ec;
    // With an error code this does not throw: a missing file passes the check and is left to the
    // read below.
    auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      VANTORQ_THROW("not a regular file, skipped [path: '" << path.string() << "']");
    }
    LoadDocument(file::ReadString(path, std::ios::in | std::ios::binary), entries_);
  } catch (const std::exception&) {
    // File-system errors too (a folder in the file's place): the caller sees
    // one kind of failure that names the file.
    VANTORQ_THROW_NESTED("unable to parse config file '" << path.string() << "'");
  }
}

std::string DataStore::ToFileText() const {
  std::string text = "[\n";
  std::size_t left = entries_.size();
  for (const auto& [key, value] : entries_) {
    text += "  {";
    AppendJsonString(text, key);
    text += ": ";
    AppendJsonString(text, value.GetText());
    // Only the last entry goes without a comma: with two entries left becomes 1, then 0. An empty
    // store gives just the brackets.
    text += --left > 0 ? "},\n" : "}\n";
  }
  text += "]";
  return text;
}

void DataStore::Save(const std::filesystem::path& path) const {
  file::WriteReplacing(path, ToFileText());
}

// The other store wins for keys in both; keys found only here stay.
void DataStore::Merge(const DataStore& other) {
  for (const auto& [key, value] : other.entries_) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      entries_.emplace(key, value);
    } else if (!(it->second == value)) {
      it->second = value;
    }
  }
}

// Unlike Merge, keeps an existing value and returns false.
bool DataStore::Add(const std::string& key, DataValue value) {
  return entries_.emplace(key, std::move(value)).second;
}

bool DataStore::Contains(std::string_view key) const {
  return entries_.find(key) != entries_.end();
}

DataStore DataStore::CollectMissing(const DataStore& other) const {
  DataStore missing;
  for (const auto& [key, value] : other.entries_) {
    if (!Contains(key)) missing.entries_.emplace(key, value);
  }
  return missing;
}

const DataValue* DataStore::Find(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

// Relies on the sort order, which puts keys with a common prefix side by side: for "a.x", "a.y"
// and "b", the prefix "a." yields the first two.
std::pair<DataStore::iterator, DataStore::iterator> DataStore::PrefixRange(
    std::string_view prefix) {
  auto first = entries_.lower_bound(prefix);
  auto last = first;
  while (last != entries_.end() && std::string_view(last->first).starts_with(prefix)) ++last;
  // No match becomes a pair of end iterators, so a caller may compare the first with end().
  if (first == last) return {entries_.end(), entries_.end()};
  return {first, last};
}

}  // namespace vantorq
