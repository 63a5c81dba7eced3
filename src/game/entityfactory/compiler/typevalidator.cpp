/*
 * Checks that the raw text of a property value has the form its type asks for; the parsed values
 * themselves are thrown away. Each check supplies a small expression over a Cursor, and TryParse
 * turns its outcome into true for a full match, false for text left over, or a RuntimeError for a
 * mismatch. Checks hands the functions out under their type names. The game object check also
 * searches the loaded definitions, so these must be complete before it runs.
 */
#include "game/entityfactory/compiler/typevalidator.h"

#include "common/platform/runtimeerror.h"
#include "game/valueparsing/grammars.h"
#include "game/valueparsing/lexer.h"

namespace vantorq {

namespace {

using valueparsing::Cursor;
using valueparsing::Skipper;

// Changes the parser's own exception into the RuntimeError that callers of the checks catch, with
// the position report as its message.
[[noreturn]] void HandleError(const valueparsing::ExpectationFailure& failure) {
  throw RuntimeError(
      valueparsing::FormatErrorReport("unable to parse property, error at line ", failure),
      __FILE__, __LINE__, VANTORQ_FUNCTION_NAME);
}

// Runs the expression, which is required from the first character, with
// blanks and comments skipped around it.
template <class Expression>
bool TryParse(const std::string& text, Expression expression) {
  Cursor in(text);
  const valueparsing::BlankAndCommentSkipper skipper;
  try {
    // Inside the try, so that a plain mismatch is reported in the same way as a failure deeper in
    // the expression.
    if (!expression(in, skipper))
      valueparsing::FailAfterSkip(in, skipper, valueparsing::kUnnamedRule);
    skipper.Skip(in);
  } catch (const valueparsing::ExpectationFailure& failure) {
    HandleError(failure);
  }
  // As an example, IsBool gives true for "true", false for "true x" because "x" is left, and an
  // error for "yes".
  if (in.AtEnd()) return true;
  tryparse::WarnUnparsed(in.Rest());
  return false;
}

bool ExpectFloat(Cursor& in, const Skipper& skipper) {
  float ignored = 0;
  if (!valueparsing::ParseFloat(in, skipper, ignored))
    valueparsing::FailAfterSkip(in, skipper, "float");
  return true;
}

// A missing "(" only returns false and leaves the report to TryParse; after it every part is
// required. With a count of 3, "(1, 2)" fails at the ")", where a comma is expected, and with a
// count of 2, "(1, 2, 3)" fails at the second comma.
bool Vector(Cursor& in, const Skipper& skipper, int count) {
  if (!valueparsing::Literal(in, skipper, '(')) return false;
  ExpectFloat(in, skipper);
  for (int i = 1; i < count; ++i) {
    valueparsing::ExpectLiteral(in, skipper, ',');
    ExpectFloat(in, skipper);
  }
  valueparsing::ExpectLiteral(in, skipper, ')');
  return true;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool TypeValidator::IsString(const std::string& text) {
  return TryParse(text, [](Cursor& in, const Skipper& skipper) {
    std::string ignored;
    return valueparsing::QuotedStringParser{}.Parse(in, skipper, ignored);
  });
}

bool TypeValidator::IsBool(const std::string& text) {
  return TryParse(text, [](Cursor& in, const Skipper& skipper) {
    return valueparsing::Literal(in, skipper, "true") ||
           valueparsing::Literal(in, skipper, "false");
  });
}

// Needs a letter and at least one name character after it, so the single letter "A" is an error.
bool TypeValidator::IsEnum(const std::string& text) {
  return TryParse(text, [](Cursor& in, const Skipper& skipper) {
    std::string name;
    if (!valueparsing::CharIf(in, skipper, IsLetter, name)) return false;
    if (!valueparsing::CharIf(in, skipper, valueparsing::IsNameChar, name)) {
      valueparsing::FailAfterSkip(in, skipper, "name character");
    }
    while (valueparsing::CharIf(in, skipper, valueparsing::IsNameChar, name)) {
    }
    return true;
  });
}

bool TypeValidator::IsFloat(const std::string& text) {
  return TryParse(text, [](Cursor& in, const Skipper& skipper) {
    float ignored = 0;
    return valueparsing::ParseFloat(in, skipper, ignored);
  });
}

bool TypeValidator::IsInt(const std::string& text) {
  return TryParse(text, [](Cursor& in, const Skipper& skipper) {
    long long ignored = 0;
    const auto start = in.Position();
    // Hexadecimal goes first, because a decimal read of "0x1F" would stop after the 0 and leave
    // "x1F" over.
    if (valueparsing::Literal(in, skipper, "0x") &&
        valueparsing::ParseInt64(in, skipper, ignored, 16)) {
      return true;
    }
    // Goes back to before the "0x", which may have been consumed without digits behind it.
    in.Reset(start);
    return valueparsing::ParseInt64(in, skipper, ignored, 10);
  });
}

bool TypeValidator::IsVec2(const std::string& text) {
  return TryParse(text, [](Cursor& in, const Skipper& skipper) { return Vector(in, skipper, 2); });
}

bool TypeValidator::IsVec3(const std::string& text) {
  return TryParse(text, [](Cursor& in, const Skipper& skipper) { return Vector(in, skipper, 3); });
}

bool TypeValidator::IsVec4(const std::string& text) {
  return TryParse(text, [](Cursor& in, const Skipper& skipper) { return Vector(in, skipper, 4); });
}

bool TypeValidator::IsList(const std::string& text) {
  return TryParse(text, [](Cursor& in, const Skipper& skipper) {
    std::string ignored;
    return valueparsing::ListAsStringParser{}.Parse(in, skipper, ignored);
  });
}

bool TypeValidator::IsMap(const std::string& text) {
  return TryParse(text, [](Cursor& in, const Skipper& skipper) {
    std::string ignored;
    return valueparsing::MapAsStringParser{}.Parse(in, skipper, ignored);
  });
}

// Checks the form "[name]" first and then that an entity of that name exists in one of the loaded
// files. Unlike an enum, a name of one character is enough.
bool TypeValidator::IsGameObject(const std::string& text) const {
  std::string name;
  const bool whole = TryParse(text, [&name](Cursor& in, const Skipper& skipper) {
    if (!valueparsing::Literal(in, skipper, '[')) return false;
    if (!valueparsing::CharIf(
            in, skipper, [](char c) { return IsLetter(c) || c == '_'; }, name)) {
      valueparsing::FailAfterSkip(in, skipper, "name");
    }
    while (valueparsing::CharIf(in, skipper, valueparsing::IsNameChar, name)) {
    }
    valueparsing::ExpectLiteral(in, skipper, ']');
    return true;
  });
  // With text left over the name is not looked up, so the result is false even if no such entity
  // exists.
  if (!whole) return false;
  for (const auto& [file, definitions] : definitionsByFile_) {
    for (const auto& definition : definitions) {
      if (definition.header.name == name) return true;
    }
  }
  VANTORQ_THROW("gameObject not found [name: '" << name << "']");
}

// The keys are compared with the type names of the interface definitions, and a type without an
// entry here ends the validation with an error. The gameObject entry holds this pointer, so the
// map must not be used after the validator is gone.
std::unordered_map<std::string, PropertyTypeCheck> TypeValidator::Checks() const {
  return {
      {"string", &TypeValidator::IsString},
      {"bool", &TypeValidator::IsBool},
      {"enum", &TypeValidator::IsEnum},
      {"float", &TypeValidator::IsFloat},
      {"int", &TypeValidator::IsInt},
      {"vec2", &TypeValidator::IsVec2},
      {"vec3", &TypeValidator::IsVec3},
      {"vec4", &TypeValidator::IsVec4},
      {"list", &TypeValidator::IsList},
      {"map", &TypeValidator::IsMap},
      {"gameObject", [this](const std::string& text) { return IsGameObject(text); }},
  };
}

}  // namespace vantorq
