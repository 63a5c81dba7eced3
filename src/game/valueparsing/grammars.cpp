/*
 * Reads the bracketed value notations of entity definitions, such as lists, maps, pairs and
 * vectors, from a shared cursor. A parser returns false when its value does not start at the
 * cursor, which lets a caller try something else. Once an opening bracket has been taken, the text
 * is committed to that form, and a missing separator or closing bracket is a failure instead of a
 * false. Larger parsers are built from smaller ones and the two list helpers. HandleError turns a
 * failure into an exception, while WarnUnparsed only logs the text left over.
 */
#include "game/valueparsing/grammars.h"

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"

namespace vantorq {
namespace valueparsing {
namespace {

constexpr std::string_view kFloatExpected = "real";

// item ("," item)*, where a "," separates only when an item follows it;
// otherwise the list ends before the ",". Nothing when the first item fails.
template <class Item>
void SeparatedList(Cursor& in, const Skipper& skipper, Item&& item) {
  // A failing first item is no error here. It leaves the list empty, so "<>" is accepted by the
  // callers that then expect the closing bracket.
  if (!item()) return;
  for (;;) {
    // Remembered before the "," so that a separator without an item can be given back. In "<a,>"
    // the cursor returns to the ",", and the caller, expecting ">", reports the failure there.
    const auto separator = in.Position();
    if (!Literal(in, skipper, ',') || !item()) {
      in.Reset(separator);
      return;
    }
  }
}

// [item] ("," [item])*: empty items are allowed anywhere.
template <class Item>
void OptionalItemList(Cursor& in, const Skipper& skipper, Item&& item) {
  // The result is ignored because an item may be missing, and the callbacks store only what they
  // have read. "<1,,2,>" therefore gives 1 and 2. Each further round has to consume a ",", so the
  // loop ends.
  item();
  while (Literal(in, skipper, ',')) item();
}

// N comes from the array passed in and fixes the exact count. For three floats, "(1,2)" fails at
// the ")" where a "," is expected; for two, "(1,2,3)" fails at the second ",". Without the "(" the
// array is left unset, so callers must not read it after a false.
template <std::size_t N>
bool ParseFloats(Cursor& in, const Skipper& skipper, float (&out)[N]) {
  if (!Literal(in, skipper, '(')) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) ExpectLiteral(in, skipper, ',');
    if (!ParseFloat(in, skipper, out[i])) FailAfterSkip(in, skipper, kFloatExpected);
  }
  ExpectLiteral(in, skipper, ')');
  return true;
}

}  // namespace

// Quoted text is tried first, and the plain word only if that does not match.
bool TextParser::Parse(Cursor& in, const Skipper& skipper, std::string& out) const {
  return quoted_.Parse(in, skipper, out) || word_.Parse(in, skipper, out);
}

// Uses the strict list, so a trailing "," is a failure here, unlike in the game object and number
// lists.
bool ListParser::Parse(Cursor& in, const Skipper& skipper, std::vector<std::string>& out) const {
  if (!Literal(in, skipper, '<')) return false;
  SeparatedList(in, skipper, [&] {
    std::string item;
    if (!text_.Parse(in, skipper, item)) return false;
    out.push_back(std::move(item));
    return true;
  });
  ExpectLiteral(in, skipper, '>');
  return true;
}

// Skipping happens before the "[" only; from there to the "]" the characters are taken as they
// stand. "[]" counts as a match with an empty name. The name is appended to out, so callers should
// pass an empty string.
bool GameObjectParser::Parse(Cursor& in, const Skipper& skipper, std::string& out) const {
  const auto start = in.Position();
  skipper.Skip(in);
  if (!in.Accept('[')) {
    // Also undoes the skipping, so that another parser can start from the same place.
    in.Reset(start);
    return false;
  }
  const auto name = in.Position();
  while (!in.AtEnd() && IsNameChar(in.Peek())) in.Advance();
  out += in.Since(name);
  if (!in.Accept(']')) in.Fail("']'");
  return true;
}

bool GameObjectListParser::Parse(Cursor& in, const Skipper& skipper,
                                 std::vector<GameObjectName>& out) const {
  if (!Literal(in, skipper, '<')) return false;
  OptionalItemList(in, skipper, [&] {
    // Declared anew for each item because GameObjectParser appends; a shared string would collect
    // all the names. "<[a],,[b]>" stores two names, while "<[a],[],[b]>" stores three, the middle
    // one empty.
    std::string name;
    if (item_.Parse(in, skipper, name)) out.push_back(GameObjectName{std::move(name)});
  });
  ExpectLiteral(in, skipper, '>');
  return true;
}

// One body serves both number types, and the branch is chosen at compile time so that each reader
// gets a variable of its own type.
template <class Number>
bool NumberListParser<Number>::Parse(Cursor& in, const Skipper& skipper,
                                     std::vector<Number>& out) const {
  if (!Literal(in, skipper, '<')) return false;
  OptionalItemList(in, skipper, [&] {
    Number value{};
    bool read = false;
    if constexpr (std::is_same_v<Number, int>) {
      read = ParseInt(in, skipper, value);
    } else {
      read = ParseFloat(in, skipper, value);
    }
    if (read) out.push_back(value);
  });
  ExpectLiteral(in, skipper, '>');
  return true;
}

// The template bodies live in this source file, so other files can link only against the types
// instantiated here. Another number type needs its own line.
template class NumberListParser<int>;
template class NumberListParser<float>;

bool PairParser::Parse(Cursor& in, const Skipper& skipper,
                       std::pair<std::string, std::string>& out) const {
  // Read into locals first, so out keeps its old content when no pair is found.
  std::string first;
  std::string second;
  if (!pair_.Read(in, skipper, false, first, second)) return false;
  out = {std::move(first), std::move(second)};
  return true;
}

bool PairListParser::Parse(Cursor& in, const Skipper& skipper,
                           std::vector<std::pair<std::string, std::string>>& out) const {
  if (!Literal(in, skipper, '<')) return false;
  SeparatedList(in, skipper, [&] {
    std::pair<std::string, std::string> pair;
    if (!pair_.Parse(in, skipper, pair)) return false;
    out.push_back(std::move(pair));
    return true;
  });
  ExpectLiteral(in, skipper, '>');
  return true;
}

template <class Map>
bool MapParser<Map>::Entry(Cursor& in, const Skipper& skipper, std::string& key,
                           std::string& value) const {
  return pair_.Read(in, skipper, true, key, value);
}

template <class Map>
bool MapParser<Map>::Parse(Cursor& in, const Skipper& skipper, Map& out) const {
  if (!Literal(in, skipper, '{')) return false;
  SeparatedList(in, skipper, [&] {
    std::string key;
    std::string value;
    if (!Entry(in, skipper, key, value)) return false;
    // emplace does not overwrite: if a key occurs twice with the values 1 and 2, the 1 stays. The
    // same holds for a key that was in out before the call.
    out.emplace(std::move(key), std::move(value));
    return true;
  });
  ExpectLiteral(in, skipper, '}');
  return true;
}

// Instantiated here for the same reason as the number lists: a further map type would otherwise
// fail to link.
template class MapParser<std::map<std::string, std::string>>;
template class MapParser<std::unordered_map<std::string, std::string>>;

// Fills a local array and assigns it only after the closing ")", so out is never half written. The
// three- and four-part versions work alike.
bool Vec2Parser::Parse(Cursor& in, const Skipper& skipper, glm::vec2& out) const {
  float v[2];
  if (!ParseFloats(in, skipper, v)) return false;
  out = {v[0], v[1]};
  return true;
}

bool Vec3Parser::Parse(Cursor& in, const Skipper& skipper, glm::vec3& out) const {
  float v[3];
  if (!ParseFloats(in, skipper, v)) return false;
  out = {v[0], v[1], v[2]};
  return true;
}

bool Vec4Parser::Parse(Cursor& in, const Skipper& skipper, glm::vec4& out) const {
  float v[4];
  if (!ParseFloats(in, skipper, v)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

// Combines the strict list with whole vectors: "<(1,2),(3,4)>" gives two entries. The commas
// inside the parentheses are consumed by Vec2Parser and so are not taken for list separators.
bool Vec2ListParser::Parse(Cursor& in, const Skipper& skipper, std::vector<glm::vec2>& out) const {
  if (!Literal(in, skipper, '<')) return false;
  SeparatedList(in, skipper, [&] {
    glm::vec2 value{0.0f};
    if (!item_.Parse(in, skipper, value)) return false;
    out.push_back(value);
    return true;
  });
  ExpectLiteral(in, skipper, '>');
  return true;
}

// Nothing checks what follows the word, so text directly after "true" is left at the cursor for
// the caller to deal with. The words are matched in lower case.
bool BoolParser::Parse(Cursor& in, const Skipper& skipper, bool& out) const {
  const auto start = in.Position();
  skipper.Skip(in);
  if (in.Accept("true")) {
    out = true;
  } else if (in.Accept("false")) {
    out = false;
  } else {
    in.Reset(start);
    return false;
  }
  return true;
}

bool StringValueParser::Parse(Cursor& in, const Skipper& skipper, std::string& out) const {
  return text_.Parse(in, skipper, out);
}

}  // namespace valueparsing

namespace tryparse {

// Does not return: the formatted report, with its line, leaves as an exception.
void HandleError(const valueparsing::ExpectationFailure& failure) {
  VANTORQ_THROW(valueparsing::FormatErrorReport("unable to parse string, error at line ", failure));
}

// Leftover text is not treated as an error. Control returns to the caller after the log entry,
// unlike in HandleError.
void WarnUnparsed(std::string_view rest) {
  VANTORQ_LOG_WARN("warning, part of input is unparsed: " << rest);
}

}  // namespace tryparse
}  // namespace vantorq
