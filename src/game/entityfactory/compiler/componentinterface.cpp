/*
 * Reads component interface definitions from text by recursive descent and checks their defaults.
 * The readers share one cursor and skipper: a reader returns false when its construct does not
 * begin there, so the caller can try something else, and fails hard once it has read too much to
 * be anything else. Control runs from ParseComponentInterfaces through Definition to the header
 * and its properties, where a keyword table supplies the value readers for TypeForm. Values stay
 * strings throughout. ComponentDefinitionValidator is a separate step that the parser does not
 * run.
 */
#include "game/entityfactory/compiler/componentinterface.h"

#include <cctype>
#include <map>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/valueparsing/lexer.h"

namespace vantorq {

namespace {

using valueparsing::Cursor;
using valueparsing::SkipEols;
using valueparsing::Skipper;

// One or more characters of the class, the skipper running before each, so
// that blanks and comments between them are dropped.
template <class Predicate>
bool InterfaceWord(Cursor& in, const Skipper& skipper, Predicate accept, std::string& out) {
  // Collected apart from the result, so a failed match leaves `out` untouched.
  std::string word;
  if (!valueparsing::CharIf(in, skipper, accept, word)) return false;
  while (valueparsing::CharIf(in, skipper, accept, word)) {
  }
  // Appends instead of assigning, so callers pass an empty string.
  out += word;
  return true;
}

// The cast matters: std::isxdigit is undefined for a negative char other than EOF.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A real written as text, read as one token: sign, digits with an optional
// fraction (a bare leading or trailing dot allowed), optional exponent; or the
// words nan, inf and infinity in any case. Yields the text as written.
bool RealText(Cursor& in, const Skipper& skipper, std::string& out) {
  // Skipping ahead of the start mark keeps leading blanks out of the yielded text.
  skipper.Skip(in);
  const auto begin = in.Position();
  // The number is parsed only to find where it ends; its value is dropped.
  float ignored = 0;
  if (!valueparsing::ParseFloat(in, valueparsing::NoSkipper{}, ignored)) return false;
  out = std::string(in.Since(begin));
  return true;
}

// "0x" and (required) hexadecimal digits, or a decimal integer; either must
// fit a signed 64-bit integer. Yields the text as written.
bool IntegerText(Cursor& in, const Skipper& skipper, std::string& out) {
  // Two marks: `start` lies before the blanks and is restored when no integer follows, `begin`
  // lies after them and opens the yielded text.
  const auto start = in.Position();
  skipper.Skip(in);
  const auto begin = in.Position();
  long long value = 0;
  if (in.Accept("0x")) {
    // After "0x" there is no way back to a decimal 0, so missing digits are an error. The look at
    // the next character also rejects a sign, as in "0x-5", before the number parser sees it.
    if (in.AtEnd() || !IsHexDigit(in.Peek()) ||
        !valueparsing::ParseInt64(in, valueparsing::NoSkipper{}, value, 16)) {
      in.Fail("hex");
    }
  } else if (!valueparsing::ParseInt64(in, valueparsing::NoSkipper{}, value, 10)) {
    in.Reset(start);
    return false;
  }
  out = std::string(in.Since(begin));
  return true;
}

bool BoolText(Cursor& in, const Skipper& skipper, std::string& out) {
  for (const char* word : {"true", "false"}) {
    if (valueparsing::Literal(in, skipper, word)) {
      out = word;
      return true;
    }
  }
  return false;
}

// Gives the string parser the ValueReader signature so that kTypes can point at it; the list, map
// and game object readers below do the same.
bool QuotedText(Cursor& in, const Skipper& skipper, std::string& out) {
  return valueparsing::QuotedStringAsStringParser{}.Parse(in, skipper, out);
}

// The first character has its own test, stricter in purpose than the one for the rest, and the
// result replaces `out`.
bool IdentifierText(Cursor& in, const Skipper& skipper, std::string& out) {
  std::string word;
  if (!valueparsing::CharIf(in, skipper, valueparsing::IsIdentifierStart, word)) return false;
  while (valueparsing::CharIf(in, skipper, valueparsing::IsNameChar, word)) {
  }
  out = word;
  return true;
}

bool NameText(Cursor& in, const Skipper& skipper, std::string& out) {
  return InterfaceWord(in, skipper, valueparsing::IsNameChar, out);
}

// "(" x, then "," and x any number of times... ")" with x the vector's numbers.
bool VectorText(Cursor& in, const Skipper& skipper, std::string& out) {
  // Accepts two to four numbers, whichever vector keyword led here.
  if (!valueparsing::Literal(in, skipper, '(')) return false;
  std::string number;
  // Blanks after the parenthesis are passed before the offset is taken, while spacing between the
  // numbers is kept: "( 1, 2)" yields "(1, 2)".
  skipper.Skip(in);
  const auto first = in.Position().offset;
  if (!RealText(in, skipper, number)) valueparsing::FailAfterSkip(in, skipper, "real");
  // `count` is the number of values read so far. The first comma is required and later ones are
  // optional: "(1, 2, 3)" reads 2 at count 1 and 3 at count 2, then finds no comma at count 3 and
  // leaves. After a fourth value only ")" is accepted.
  for (int count = 1; count < 4; ++count) {
    if (count == 1) {
      valueparsing::ExpectLiteral(in, skipper, ',');
    } else if (!valueparsing::Literal(in, skipper, ',')) {
      break;
    }
    if (!RealText(in, skipper, number)) valueparsing::FailAfterSkip(in, skipper, "real");
  }
  const auto last = in.Position().offset;
  valueparsing::ExpectLiteral(in, skipper, ')');
  out.assign(1, '(').append(in.Text().substr(first, last - first)).append(1, ')');
  return true;
}

using ValueReader = bool (*)(Cursor&, const Skipper&, std::string&);

// An optional "(" value ("," value)* ")" list, then an optional "," default.
void TypeForm(Cursor& in, const Skipper& skipper, ValueReader listItem, ValueReader defaultValue,
              ComponentInterfaceAccess& access) {
  // For "int(1, 2), 2" the valid values become "1" and "2" and the default "2". An opened list
  // needs at least one value and another after each comma, so "()" fails.
  if (listItem != nullptr && valueparsing::Literal(in, skipper, '(')) {
    do {
      std::string item;
      if (!listItem(in, skipper, item))
        valueparsing::FailAfterSkip(in, skipper, valueparsing::kUnnamedRule);
      access.validValues.push_back(std::move(item));
    } while (valueparsing::Literal(in, skipper, ','));
    valueparsing::ExpectLiteral(in, skipper, ')');
  }
  // Without this comma the default stays unset, which Validate tells apart from a default that was
  // given.
  if (valueparsing::Literal(in, skipper, ',')) {
    std::string value;
    if (!defaultValue(in, skipper, value))
      valueparsing::FailAfterSkip(in, skipper, valueparsing::kUnnamedRule);
    access.defaultValue = std::move(value);
  }
}

bool ListText(Cursor& in, const Skipper& skipper, std::string& out) {
  return valueparsing::ListAsStringParser{}.Parse(in, skipper, out);
}
bool MapText(Cursor& in, const Skipper& skipper, std::string& out) {
  return valueparsing::MapAsStringParser{}.Parse(in, skipper, out);
}
bool GameObjectText(Cursor& in, const Skipper& skipper, std::string& out) {
  return valueparsing::GameObjectAsStringParser{}.Parse(in, skipper, out);
}

struct TypeKeyword {
  const char* keyword;
  // Null for types that take no list of valid values; TypeForm then leaves a "(" unread.
  ValueReader listItem;
  ValueReader defaultValue;
};

// No keyword is a prefix of another, so the order does not decide a match.
constexpr TypeKeyword kTypes[] = {
    {"float", RealText, RealText},      {"bool", BoolText, BoolText},
    {"string", QuotedText, QuotedText}, {"enum", IdentifierText, NameText},
    {"vec4", VectorText, VectorText},   {"vec3", VectorText, VectorText},
    {"vec2", VectorText, VectorText},   {"list", nullptr, ListText},
    {"map", nullptr, MapText},          {"gameObject", nullptr, GameObjectText},
    {"int", IntegerText, IntegerText},
};

// False only when the "@" is absent; after it a name is required. The "@" stays part of the
// yielded name.
bool AtName(Cursor& in, const Skipper& skipper, std::string& out) {
  if (!valueparsing::Literal(in, skipper, '@')) return false;
  std::string name;
  if (!NameText(in, skipper, name)) valueparsing::FailAfterSkip(in, skipper, "name");
  out.assign(1, '@').append(name);
  return true;
}

void ExpectAtName(Cursor& in, const Skipper& skipper, std::string& out) {
  if (!AtName(in, skipper, out)) valueparsing::FailAfterSkip(in, skipper, "'@'");
}

// "[@a -> @b, @c]" gives the name "@a" and the linked components "@b" and "@c".
bool InterfaceHeader(Cursor& in, const Skipper& skipper, ComponentInterfaceDefinition& definition) {
  if (!valueparsing::Literal(in, skipper, '[')) return false;
  ExpectAtName(in, skipper, definition.name);
  if (valueparsing::Literal(in, skipper, "->")) {
    std::string linked;
    ExpectAtName(in, skipper, linked);
    definition.linkedComponents.push_back(std::move(linked));
    // A comma not followed by a name ends the list before the comma, so a
    // trailing comma is reported where it stands.
    for (;;) {
      const auto beforeComma = in.Position();
      if (!valueparsing::Literal(in, skipper, ',')) break;
      // `linked` was moved from, which is fine because AtName assigns the whole string on success.
      if (!AtName(in, skipper, linked)) {
        in.Reset(beforeComma);
        break;
      }
      definition.linkedComponents.push_back(std::move(linked));
    }
  }
  valueparsing::ExpectLiteral(in, skipper, ']');
  return true;
}

bool InterfaceProperty(Cursor& in, const Skipper& skipper,
                       std::map<std::string, ComponentInterfaceAccess>& properties) {
  std::string name;
  if (!NameText(in, skipper, name)) return false;
  valueparsing::ExpectLiteral(in, skipper, '=');
  skipper.Skip(in);
  ComponentInterfaceAccess access;
  for (const auto& type : kTypes) {
    if (!in.Accept(type.keyword)) continue;
    access.type = type.keyword;
    TypeForm(in, skipper, type.listItem, type.defaultValue, access);
    // emplace keeps the first entry, so a repeated property name within one definition is read in
    // full but changes nothing.
    properties.emplace(std::move(name), std::move(access));
    return true;
  }
  // Reached when no keyword matched. Fail does not return, hence no return value here.
  in.Fail("type");
}

bool Definition(Cursor& in, const Skipper& skipper, ComponentInterfaceDefinition& definition) {
  if (!InterfaceHeader(in, skipper, definition)) return false;
  std::map<std::string, ComponentInterfaceAccess> properties;
  const auto beforeBlock = in.Position();
  SkipEols(in, skipper);
  if (InterfaceProperty(in, skipper, properties)) {
    valueparsing::MoreItemsOnLines(in, skipper,
                                   [&] { return InterfaceProperty(in, skipper, properties); });
  } else {
    // A header without properties is valid. The line ends skipped while looking for one are given
    // back, so the caller finds them before the next definition.
    in.Reset(beforeBlock);
  }
  for (auto& [name, access] : properties) definition.properties.emplace(name, std::move(access));
  return true;
}

}  // namespace

bool ParseComponentInterfaces(std::string::const_iterator first, std::string::const_iterator last,
                              std::vector<ComponentInterfaceDefinition>& definitions) {
  Cursor in(valueparsing::TextOf(first, last));
  const valueparsing::BlankAndCommentSkipper skipper;
  // Gathered here first, so `definitions` gains nothing unless the whole input was read.
  std::vector<ComponentInterfaceDefinition> parsed;
  bool matched = false;
  SkipEols(in, skipper);
  ComponentInterfaceDefinition definition;
  if (Definition(in, skipper, definition)) {
    parsed.push_back(std::move(definition));
    valueparsing::MoreItemsOnLines(in, skipper, [&] {
      ComponentInterfaceDefinition next;
      if (!Definition(in, skipper, next)) return false;
      parsed.push_back(std::move(next));
      return true;
    });
    SkipEols(in, skipper);
    skipper.Skip(in);
    // Once one definition has been read, leftover text is an error; the warning below is for input
    // that does not begin with a definition.
    if (!in.AtEnd()) in.Fail("eoi");
    matched = true;
  } else {
    // Back to the very start, so that the warning shows the whole input.
    in.Reset(valueparsing::SourcePosition{});
  }
  // Empty text also gets here: nothing is appended and the result is false, without a warning.
  if (in.AtEnd()) {
    for (auto& d : parsed) definitions.push_back(std::move(d));
    return matched;
  }
  VANTORQ_LOG_WARN("warning, part of input is unparsed: \n" << in.Rest());
  return false;
}

// Throws at the first default missing from its property's valid values; properties lacking either
// one pass.
void ComponentDefinitionValidator::Validate(std::vector<ComponentInterfaceDefinition> definitions) {
  for (const auto& definition : definitions) {
    for (const auto& [property, access] : definition.properties) {
      if (access.validValues.empty() || !access.defaultValue) continue;
      bool found = false;
      // Compares text, not numbers: with the valid values "1.0" and "2.0", a default of "1" is
      // rejected.
      for (const auto& value : access.validValues) found = found || value == *access.defaultValue;
      if (found) continue;
      VANTORQ_THROW("default value is not in list of valid values "
                    << "[component: '" << definition.name << "', property: '" << property
                    << "', value: '" << *access.defaultValue << "', "
                    << "valid values: '" << ListToString(access.validValues, ",", "[]") << "']");
    }
  }
}

}  // namespace vantorq
