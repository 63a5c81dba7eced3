/*
 * Parses entity definition text by recursive descent: a header such as "[Orc : Monster] (i)", then
 * components marked '@' or '!', each with "name = value" properties. ParseEntities drives Entity,
 * which calls DefinitionHeader and Component, which in turn calls DefinitionProperty. The
 * functions returning bool answer false when their element does not start here, so the caller can
 * go on to something else; once an element has begun, a missing part is a failure. ParseEntities
 * turns that failure into a RuntimeError with a formatted report.
 */
#include "game/entityfactory/compiler/entitydefinitionparser.h"

#include "common/platform/runtimeerror.h"
#include "game/valueparsing/lexer.h"

namespace vantorq {

namespace {

using valueparsing::Cursor;
using valueparsing::SkipEols;
using valueparsing::Skipper;

// Tags may hold '-' and '=' on top of the name characters, so "tier=2" can be a tag but not an
// entity name.
bool IsTagChar(char c) { return valueparsing::IsNameChar(c) || c == '-' || c == '='; }

// One or more characters of the class with the skipper before each one.
template <class Predicate>
bool DefinitionWord(Cursor& in, const Skipper& skipper, Predicate accept, std::string& out) {
  // Collected apart so that out keeps its old content when no character matches. Blanks between
  // characters are skipped, so "Big Orc" reads as "BigOrc".
  std::string word;
  if (!valueparsing::CharIf(in, skipper, accept, word)) return false;
  while (valueparsing::CharIf(in, skipper, accept, word)) {
  }
  out = std::move(word);
  return true;
}

// A name, list of names or list of tags that must follow is reported right
// after the element before it, not after the skipped blanks.
template <class Predicate>
void ExpectWord(Cursor& in, const Skipper& skipper, Predicate accept, std::string& out,
                std::string_view expected) {
  const auto here = in.Position();
  if (!DefinitionWord(in, skipper, accept, out)) {
    in.Reset(here);
    in.Fail(expected);
  }
}

template <class Predicate, class Add>
void ExpectWordList(Cursor& in, const Skipper& skipper, Predicate accept, Add add,
                    std::string_view expected) {
  std::string word;
  ExpectWord(in, skipper, accept, word, expected);
  add(std::move(word));
  for (;;) {
    const auto separator = in.Position();
    if (!valueparsing::Literal(in, skipper, ',') || !DefinitionWord(in, skipper, accept, word)) {
      // A comma without a word after it is handed back, so in "[Orc : A, ]" the list ends after A
      // and the caller's check for ']' fails at the comma.
      in.Reset(separator);
      return;
    }
    add(std::move(word));
  }
}

// Raw text after one skip up to the line end, or up to a "/" without the
// blanks in front of it.
void ExpectValue(Cursor& in, const Skipper& skipper, std::string& out) {
  skipper.Skip(in);
  const auto begin = in.Position();
  const auto rest = in.Rest();
  // Any '/' ends the value, so a value cannot contain one: "4.5  // fast" gives "4.5". Without a
  // '/', blanks before the line end stay part of the value. A '#' within the value does not end
  // it.
  std::size_t n = 0;
  while (n < rest.size() && rest[n] != '\r' && rest[n] != '\n' && rest[n] != '/') ++n;
  std::size_t length = n;
  if (n < rest.size() && rest[n] == '/') {
    while (length > 0 && valueparsing::IsBlank(rest[length - 1])) --length;
  }
  // Reached when the line ends or a '/' follows straight after the skipped blanks.
  if (length == 0) in.Fail("value");
  in.Advance(length);
  out = std::string(in.Since(begin));
}

bool DefinitionProperty(Cursor& in, const Skipper& skipper, ComponentDefinition& component) {
  std::string name;
  // No name means no property here; after a name, both '=' and a value are required.
  if (!DefinitionWord(in, skipper, valueparsing::IsNameChar, name)) return false;
  valueparsing::ExpectLiteral(in, skipper, '=');
  std::string value;
  ExpectValue(in, skipper, value);
  component.properties.emplace(std::move(name), std::move(value));
  return true;
}

bool Component(Cursor& in, const Skipper& skipper, EntityDefinition& entity) {
  const auto start = in.Position();
  skipper.Skip(in);
  if (in.AtEnd() || (in.Peek() != '@' && in.Peek() != '!')) {
    in.Reset(start);
    return false;
  }
  ComponentDefinition component;
  // The marker stays in the name, because the blueprint builder tells a definition from an
  // overwrite by it.
  component.name = in.Peek();
  in.Advance();
  std::string name;
  ExpectWord(in, skipper, valueparsing::IsNameChar, name, "name");
  component.name += name;
  const auto beforeProperties = in.Position();
  SkipEols(in, skipper);
  if (DefinitionProperty(in, skipper, component)) {
    valueparsing::MoreItemsOnLines(in, skipper,
                                   [&] { return DefinitionProperty(in, skipper, component); });
  } else {
    // A component without properties is valid; the cursor goes back to just after its name, so the
    // skipped line ends are left for the caller.
    in.Reset(beforeProperties);
  }
  entity.components.push_back(std::move(component));
  return true;
}

bool DefinitionHeader(Cursor& in, const Skipper& skipper, EntityHeader& header) {
  if (!valueparsing::Literal(in, skipper, '[')) return false;
  ExpectWord(in, skipper, valueparsing::IsNameChar, header.name, "name");
  // Parents and tags are optional, but ':' and '(' each demand at least one word, so "[Orc:]" and
  // "[Orc]()" fail.
  if (valueparsing::Literal(in, skipper, ':')) {
    ExpectWordList(
        in, skipper, valueparsing::IsNameChar,
        [&](std::string parent) { header.parents.push_back(std::move(parent)); }, "names");
  }
  valueparsing::ExpectLiteral(in, skipper, ']');
  if (valueparsing::Literal(in, skipper, '(')) {
    ExpectWordList(
        in, skipper, IsTagChar, [&](std::string tag) { header.tags.insert(std::move(tag)); },
        "tags");
    valueparsing::ExpectLiteral(in, skipper, ')');
  }
  return true;
}

bool Entity(Cursor& in, const Skipper& skipper, std::vector<EntityDefinition>& out) {
  EntityDefinition entity;
  if (!DefinitionHeader(in, skipper, entity.header)) return false;
  const auto beforeComponents = in.Position();
  SkipEols(in, skipper);
  if (Component(in, skipper, entity)) {
    valueparsing::MoreItemsOnLines(in, skipper, [&] { return Component(in, skipper, entity); });
  } else {
    in.Reset(beforeComponents);
  }
  // Added only once its header and components are read, so a failure part way leaves no half-built
  // entity in the list.
  out.push_back(std::move(entity));
  return true;
}

}  // namespace

bool ParseEntities(std::string::const_iterator first, std::string::const_iterator last,
                   std::vector<EntityDefinition>& definitions) {
  Cursor in(valueparsing::TextOf(first, last));
  const valueparsing::BlankAndCommentSkipper skipper(/*hashComments=*/true);
  // Results gather here first, so the caller's vector is unchanged when parsing throws.
  std::vector<EntityDefinition> parsed;
  try {
    SkipEols(in, skipper);
    if (Entity(in, skipper, parsed)) {
      valueparsing::MoreItemsOnLines(in, skipper, [&] { return Entity(in, skipper, parsed); });
    }
    SkipEols(in, skipper);
    skipper.Skip(in);
    // Text left over, such as a first line that does not open with '[', is an error. Empty text
    // passes and adds nothing, so the function either returns true or throws.
    if (!in.AtEnd()) in.Fail("eoi");
  } catch (const valueparsing::ExpectationFailure& failure) {
    throw RuntimeError(
        valueparsing::FormatErrorReport("unable to parse entity file, error at line ", failure),
        __FILE__, __LINE__, VANTORQ_FUNCTION_NAME);
  }
  for (auto& definition : parsed) definitions.push_back(std::move(definition));
  return true;
}

}  // namespace vantorq
