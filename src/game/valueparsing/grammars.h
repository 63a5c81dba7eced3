#pragma once
// The value grammars: which texts each property value type accepts, and the
// driver that runs one of them over a whole value text.

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "game/valueparsing/lexer.h"

namespace vantorq {

// A reference to a game object type: the name without its square brackets.
struct GameObjectName {
  std::string name;
  bool operator==(const GameObjectName&) const = default;
};

namespace valueparsing {

// A quoted string, else a naked word that stops at the split set.
class TextParser {
 public:
  explicit TextParser(std::string_view split) : word_(split) {}
  bool Parse(Cursor& in, const Skipper& skipper, std::string& out) const;

 private:
  QuotedStringParser quoted_;
  StringParser word_;
};

// "<" [text ("," text)*] ">"; naked items stop at '"', ',' and '>' and keep
// the blanks in front of them.
class ListParser {
 public:
  static constexpr std::string_view kName = QuotedStringParser::kName;
  bool Parse(Cursor& in, const Skipper& skipper, std::vector<std::string>& out) const;

 private:
  TextParser text_{"\",>"};
};

// "[" name characters "]" read as one token; yields the name.
class GameObjectParser {
 public:
  static constexpr std::string_view kName = "parse a gameobject '[GOName]' as string 'GOName'";
  bool Parse(Cursor& in, const Skipper& skipper, std::string& out) const;
};

// "<" items separated by "," ">", where an item may be empty.
class GameObjectListParser {
 public:
  static constexpr std::string_view kName = "parse lists of stuff";
  bool Parse(Cursor& in, const Skipper& skipper, std::vector<GameObjectName>& out) const;

 private:
  GameObjectParser item_;
};

// "<" numbers separated by "," ">", where an item may be empty. Number is
// int (32-bit) or float.
template <class Number>
class NumberListParser {
 public:
  static constexpr std::string_view kName = "parse lists of stuff";
  bool Parse(Cursor& in, const Skipper& skipper, std::vector<Number>& out) const;
};

// "{" text "," text "}" (a PairReader's pair that does not nest).
class PairParser {
 public:
  static constexpr std::string_view kName = "parse std::pair<std::string, std::string>";
  bool Parse(Cursor& in, const Skipper& skipper, std::pair<std::string, std::string>& out) const;

 private:
  PairReader pair_;
};

// "<" [pair ("," pair)*] ">".
class PairListParser {
 public:
  static constexpr std::string_view kName =
      "parse std::vector<std::pair<std::string, std::string>> as std::vector";
  bool Parse(Cursor& in, const Skipper& skipper,
             std::vector<std::pair<std::string, std::string>>& out) const;

 private:
  PairParser pair_;
};

// "{" [entry ("," entry)*] "}" with entries "{" key "," value "}". A value may
// be a nested pair, which reads as its key followed by its value. Of entries
// with equal keys the first one stays.
template <class Map>
class MapParser {
 public:
  static constexpr std::string_view kName = "parse a map std::map<std::string, std::string>";
  bool Parse(Cursor& in, const Skipper& skipper, Map& out) const;

 private:
  bool Entry(Cursor& in, const Skipper& skipper, std::string& key, std::string& value) const;

  PairReader pair_;
};

// "(" float "," float ")", and the same with three and four floats.
class Vec2Parser {
 public:
  static constexpr std::string_view kName = "unnamed-grammar";
  bool Parse(Cursor& in, const Skipper& skipper, glm::vec2& out) const;
};
class Vec3Parser {
 public:
  static constexpr std::string_view kName = "unnamed-grammar";
  bool Parse(Cursor& in, const Skipper& skipper, glm::vec3& out) const;
};
class Vec4Parser {
 public:
  static constexpr std::string_view kName = "unnamed-grammar";
  bool Parse(Cursor& in, const Skipper& skipper, glm::vec4& out) const;
};

// "<" [vec2 ("," vec2)*] ">": paths and polygons.
class Vec2ListParser {
 public:
  bool Parse(Cursor& in, const Skipper& skipper, std::vector<glm::vec2>& out) const;

 private:
  Vec2Parser item_;
};

// The lower-case words "true" and "false".
class BoolParser {
 public:
  static constexpr std::string_view kExpected = "bool";
  bool Parse(Cursor& in, const Skipper& skipper, bool& out) const;
};

// A quoted string, else every character up to the end of the text.
class StringValueParser {
 public:
  bool Parse(Cursor& in, const Skipper& skipper, std::string& out) const;

 private:
  TextParser text_{""};
};

}  // namespace valueparsing

namespace tryparse {

// Throws RuntimeError with the three-line report of the syntax error.
[[noreturn]] void HandleError(const valueparsing::ExpectationFailure& failure);
void WarnUnparsed(std::string_view rest);

// Reads the text with the grammar, which is required from the first
// character on. True when the whole text was read; text left over after a
// complete value is logged as a warning and gives false, with the value kept.
// A syntax error throws RuntimeError with the report.
template <class Grammar, class Attribute>
bool Parse(const std::string& text, const Grammar& grammar, const valueparsing::Skipper& skipper,
           Attribute& attribute) {
  valueparsing::Cursor in(text);
  try {
    if (!grammar.Parse(in, skipper, attribute)) {
      skipper.Skip(in);
      if constexpr (requires { Grammar::kExpected; }) {
        in.Fail(Grammar::kExpected);
      } else {
        in.Fail(valueparsing::kUnnamedRule);
      }
    }
    skipper.Skip(in);
  } catch (const valueparsing::ExpectationFailure& failure) {
    HandleError(failure);
  }
  if (in.AtEnd()) return true;
  WarnUnparsed(in.Rest());
  return false;
}

}  // namespace tryparse
}  // namespace vantorq
