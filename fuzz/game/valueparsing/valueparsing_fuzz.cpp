// Property values and interface defaults come from entity files that level
// designers and players edit. Every lexeme, grammar and converter runs over
// the input; none may crash, hang or read outside it.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "game/valueparsing/enumtables.h"
#include "game/valueparsing/grammars.h"
#include "game/valueparsing/lexer.h"
#include "game/valueparsing/valueconverter.h"

namespace {

using namespace vantorq;
using namespace vantorq::valueparsing;

// Runs one lexeme from the start of the text and checks where it stops. There are three outcomes:
// a match, a soft failure (false, nothing consumed) or an ExpectationFailure, whose position must
// be usable for a report. The parsed string is not checked.
template <class Parser>
void RunLexeme(const Parser& parser, const std::string& text, const Skipper& skipper) {
  Cursor in(text);
  std::string out;
  try {
    const bool matched = parser.Parse(in, skipper, out);
    // A soft failure leaves the position where it was.
    if (!matched && in.Position().offset != 0) std::abort();
    // An offset equal to the size is allowed, as it is the end of the text: with 5 bytes, 5 passes
    // and 6 aborts.
    if (in.Position().offset > text.size()) std::abort();
  } catch (const ExpectationFailure& failure) {
    // Columns count from 1, so a column of 0 aborts even where the offset is in range.
    if (failure.Where().offset > text.size() || failure.Where().column < 1) std::abort();
    // The report is built only to exercise the formatter on this position; its result is dropped.
    FormatErrorReport("at line ", failure);
  }
}

// Runs one conversion and drops its result. Only RuntimeError is absorbed: another exception type,
// such as one from the standard library, passes through and ends the process as a finding.
template <class F>
void Convert(F&& convert) {
  try {
    convert();
  } catch (const RuntimeError&) {
    // A bad value is reported by RuntimeError; that is the expected outcome.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const BlankAndCommentSkipper comments;
  const NoSkipper none;
  // Each lexeme runs with both skippers, since what is skipped changes where it starts and ends.
  // The casts give both pointers one type, which the braced list needs.
  for (const Skipper* skipper :
       {static_cast<const Skipper*>(&comments), static_cast<const Skipper*>(&none)}) {
    RunLexeme(QuotedStringParser{}, text, *skipper);
    RunLexeme(QuotedStringAsStringParser{}, text, *skipper);
    RunLexeme(StringParser("\",>{}"), text, *skipper);
    RunLexeme(ListAsStringParser{}, text, *skipper);
    RunLexeme(MapAsStringParser{}, text, *skipper);
    RunLexeme(GameObjectAsStringParser{}, text, *skipper);
  }

  // Each conversion has its own Convert call, so a refusal by one type does not keep the text from
  // the next.
  Convert([&] { ValueConverter<std::string>::Convert(text); });
  Convert([&] { ValueConverter<GameObjectName>::Convert(text); });
  Convert([&] { ValueConverter<std::vector<std::string>>::Convert(text); });
  Convert([&] { ValueConverter<std::vector<GameObjectName>>::Convert(text); });
  Convert([&] { ValueConverter<std::vector<float>>::Convert(text); });
  Convert([&] { ValueConverter<std::map<std::string, std::string>>::Convert(text); });
  Convert([&] { ValueConverter<std::unordered_map<std::string, std::string>>::Convert(text); });
  Convert([&] { ValueConverter<std::pair<std::string, std::string>>::Convert(text); });
  Convert([&] { ValueConverter<std::vector<std::pair<std::string, std::string>>>::Convert(text); });
  Convert([&] { ValueConverter<std::vector<std::pair<float, std::string>>>::Convert(text); });
  Convert([&] { ValueConverter<std::map<std::string, std::vector<std::string>>>::Convert(text); });
  Convert([&] {
    ValueConverter<std::map<std::string, std::pair<std::string, bool>>>::Convert(text);
  });
  Convert([&] { ValueConverter<std::vector<FixtureID>>::Convert(text); });
  Convert([&] { ValueConverter<glm::vec2>::Convert(text); });
  // The numeric types differ in range: -1 fits int but not unsigned int, and 3000000000 the
  // reverse.
  Convert([&] { stdNumericConversionWrapper<int>(text); });
  Convert([&] { stdNumericConversionWrapper<unsigned int>(text); });
  Convert([&] { stdNumericConversionWrapper<float>(text); });
  // From here the grammars run through tryparse::Parse directly, each with its own skipper and a
  // fresh target.
  Convert([&] {
    std::vector<int> ints;
    tryparse::Parse(text, NumberListParser<int>{}, comments, ints);
  });
  Convert([&] {
    bool flag = false;
    tryparse::Parse(text, BoolParser{}, BlankSkipper{}, flag);
  });
  Convert([&] {
    glm::vec4 color{0.0f};
    tryparse::Parse(text, Vec4Parser{}, comments, color);
  });
  Convert([&] {
    std::vector<glm::vec2> path;
    tryparse::Parse(text, Vec2ListParser{}, comments, path);
  });
  return 0;
}
