#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

#include <sstream>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "util/text/conversion.h"

namespace vantorq::toml {

std::string GetValueAsString(const std::shared_ptr<cpptoml::base>& value) {
  if (value) {
    if (auto integer = value->as<std::int64_t>()) return ToString<std::int64_t>(integer->get());
    if (auto number = value->as<double>()) return ToString<double>(number->get());
    if (auto boolean = value->as<bool>()) return ToString<bool>(boolean->get());
    if (auto text = value->as<std::string>()) return text->get();
  }
  VANTORQ_THROW("invalid property type");
}

namespace {
template <class T>
T ForceExist(const cpptoml::table& table, const std::string& key) {
  if (table.contains(key)) {
    if (auto value = table.get(key)->as<T>()) return value->get();
  }
  VANTORQ_THROW("invalid toml key '" << key << "'");
}
}  // namespace

template <>
std::string GetValueForceExist<std::string>(const cpptoml::table& table, const std::string& key) {
  return ForceExist<std::string>(table, key);
}

template <>
double GetValueForceExist<double>(const cpptoml::table& table, const std::string& key) {
  // Integers count as numbers too.
  return ForceExist<double>(table, key);
}

template <>
std::int64_t GetValueForceExist<std::int64_t>(const cpptoml::table& table, const std::string& key) {
  return ForceExist<std::int64_t>(table, key);
}

std::string GetValueOrDefault(const cpptoml::table& table, const std::string& key,
                              const std::string& defaultValue) {
  return table.get_as<std::string>(key).value_or(defaultValue);
}

int GetIntOrDefault(const cpptoml::table& table, const std::string& key, int defaultValue) {
  return table.get_as<int>(key).value_or(defaultValue);
}

double GetNumberOrDefault(const cpptoml::table& table, const std::string& key,
                          double defaultValue) {
  return table.get_as<double>(key).value_or(defaultValue);
}

bool GetBoolOrDefault(const cpptoml::table& table, const std::string& key, bool defaultValue) {
  return table.get_as<bool>(key).value_or(defaultValue);
}

StringMap GetStringMap(const cpptoml::table& table, const std::string& key) {
  StringMap result;
  auto sub = table.get_table(key);
  if (!sub) return result;
  for (const auto& [name, value] : *sub) result[name] = GetValueAsString(value);
  return result;
}

std::vector<std::string> GetStringArray(const cpptoml::table& table, const std::string& key) {
  auto texts = table.get_array_of<std::string>(key);
  if (!texts) return {};
  return *texts;
}

namespace {

// Whether a quote at `at` opens a string for the parser: only where a key
// part or a value begins (at a line's start, or after "[", ".", "=", "," or
// "{" and blanks). Elsewhere, as inside a bare key, it is an ordinary
// character, and the brackets after it still count.
bool StartsToken(std::string_view text, std::size_t at) {
  while (at > 0) {
    const char before = text[--at];
    if (before == ' ' || before == '\t' || before == '\r') continue;
    return before == '\n' || before == '[' || before == '.' || before == '=' || before == ',' ||
           before == '{';
  }
  return true;
}

// Where the text first nests deeper than kMaxNesting: the line (from 1), or 0.
// Counts the parts of table headers and dotted keys (each a table) and the
// arrays and inline tables of values. Comments and strings are skipped.
std::size_t FindTooDeep(std::string_view text) {
  enum class Mode { kKey, kHeader, kValue };
  struct Open {
    char bracket;
    std::size_t depth;  // of the value that holds it
    std::size_t base;   // of the keys of the table that holds it
  };
  std::vector<Open> open;
  Mode mode = Mode::kKey;
  std::size_t line = 1;
  std::size_t base = 0;      // depth of the table the current key belongs to
  std::size_t header = 0;    // parts of the last table header
  std::size_t keyParts = 1;  // parts of the current key
  std::size_t depth = 0;     // depth of the current value
  auto startKey = [&](std::size_t tableDepth) {
    mode = Mode::kKey;
    base = tableDepth;
    keyParts = 1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      if (open.empty() && mode != Mode::kHeader) startKey(header);
      continue;
    }
    if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      continue;
    }
    if ((c == '"' || c == '\'') && StartsToken(text, i)) {
      const bool basic = c == '"';
      const bool multiLine = text.compare(i, 3, std::string(3, c)) == 0;
      i += multiLine ? 3 : 1;
      for (; i < text.size(); ++i) {
        if (text[i] == '\n') {
          // A line ends a one-line string (the parser stops there): the
          // newline is the outer loop's to take.
          if (!multiLine) {
            --i;
            break;
          }
          ++line;
        } else if (basic && text[i] == '\\') {
          // The escaped character is skipped; an escaped newline is taken
          // as a newline.
          if (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (text[i] == c && (!multiLine || text.compare(i, 3, std::string(3, c)) == 0)) {
          if (multiLine) i += 2;
          break;
        }
      }
      continue;
    }
    switch (mode) {
      case Mode::kKey:
        if (c == '[' && open.empty()) {
          mode = Mode::kHeader;
          header = 1;
        } else if (c == '.') {
          if (base + ++keyParts > kMaxNesting) return line;
        } else if (c == '=') {
          mode = Mode::kValue;
          depth = base + keyParts;
          if (depth > kMaxNesting) return line;
        } else if (c == '}' && !open.empty() && open.back().bracket == '{') {
          // An empty inline table, or a comma before its end.
          depth = open.back().depth;
          base = open.back().base;
          open.pop_back();
          mode = Mode::kValue;
        }
        break;
      case Mode::kHeader:
        if (c == '.') {
          if (++header > kMaxNesting) return line;
        } else if (c == ']') {
          // "[[name]]" closes with two brackets; the second changes nothing.
          startKey(header);
        }
        break;
      case Mode::kValue:
        if (c == '[') {
          // The array's elements lie one deeper than the array.
          open.push_back({c, depth, base});
          if (++depth > kMaxNesting) return line;
        } else if (c == '{') {
          // An inline table's keys lie below it as a table's do.
          open.push_back({c, depth, base});
          startKey(depth);
        } else if ((c == ']' || c == '}') && !open.empty()) {
          depth = open.back().depth;
          base = open.back().base;
          open.pop_back();
        } else if (c == ',' && !open.empty() && open.back().bracket == '{') {
          startKey(open.back().depth);
        }
        break;
    }
  }
  return 0;
}

}  // namespace

std::shared_ptr<cpptoml::table> ParseText(std::string_view text) {
  // The parser recurses into nested arrays and inline tables, and the tables
  // it builds free each other recursively: refuse what would overflow the
  // stack before it starts.
  if (const std::size_t line = FindTooDeep(text); line != 0) {
    throw cpptoml::parse_exception(
        "tables, arrays and keys nested more than " + std::to_string(kMaxNesting) + " deep", line);
  }
  std::istringstream stream{std::string(text)};
  cpptoml::parser parser(stream);
  return parser.parse();
}

std::shared_ptr<cpptoml::table> ParseDataFile(std::string_view text, const std::string& kind) {
  try {
    return ParseText(text);
  } catch (const std::runtime_error& error) {
    VANTORQ_THROW_NESTED("unable to parse " << kind << " file, invalid toml. error '"
                                            << error.what() << "'");
  }
}

}  // namespace vantorq::toml
