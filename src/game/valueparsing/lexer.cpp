/*
 * Turns raw text into tokens for the grammars built on top. The mutable state is the position
 * inside a Cursor: a skipper moves it past blanks and comments, and the readers consume characters
 * through Advance, which keeps line and column in step with the offset. A reader saves the
 * position before it skips and resets to it on a soft failure, so a caller can try another
 * alternative from the same place. Once an opening character has been consumed, a missing part
 * goes through Cursor::Fail, which throws with the position and the text of its line.
 */
#include "game/valueparsing/lexer.h"

#include <locale.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vantorq::valueparsing {

// The base class is built before the members, so the message is put together while expected still
// holds its text; the move into expected_ comes later.
ExpectationFailure::ExpectationFailure(const SourcePosition& where, std::size_t inputLength,
                                       std::string lineText, std::string expected)
    : std::runtime_error("expected " + expected + " at line " + std::to_string(where.line) +
                         " column " + std::to_string(where.column)),
      where_(where),
      inputLength_(inputLength),
      lineText_(std::move(lineText)),
      expected_(std::move(expected)) {}

std::string FormatErrorReport(std::string_view lead, const ExpectationFailure& failure) {
  const auto& where = failure.Where();
  std::string report(lead);
  report += std::to_string(where.line) + " column " + std::to_string(where.column) + ":\n";
  report += '"' + failure.LineText() + "\"\n";
  // The quoted line puts column 1 one place to the right of the quote, so as many tildes as the
  // column number bring the caret under the character: column 3 gives "~~~^" below the third
  // character.
  report.append(static_cast<std::size_t>(where.column), '~');
  report += "^- here";
  return report;
}

void Cursor::Advance() {
  if (AtEnd()) return;
  const char c = Peek();
  // The offset moves first, so the CR branch looks at the character after the CR, and lineStart
  // becomes the offset just past the line end. LineText cuts the line out from there.
  ++pos_.offset;
  if (c == '\n') {
    ++pos_.line;
    pos_.column = 1;
    pos_.lineStart = pos_.offset;
  } else if (c == '\r') {
    // The LF of a CR LF pair ends the line; the CR alone does not move.
    if (!PeekIs('\n')) {
      ++pos_.line;
      pos_.column = 1;
      pos_.lineStart = pos_.offset;
    }
  } else if (c == '\t') {
    // Columns 1 to 4 all lead to column 5: from column 3 the step is 4 - 2 % 4 = 2.
    pos_.column += kTabWidth - (pos_.column - 1) % kTabWidth;
  } else {
    ++pos_.column;
  }
}

bool Cursor::AcceptEol() {
  if (Accept('\r')) {
    Accept('\n');
    return true;
  }
  return Accept('\n');
}

std::string Cursor::LineText() const {
  const auto line = text_.substr(pos_.lineStart);
  // On the last line find_first_of gives npos, and substr then takes everything to the end of the
  // text.
  return std::string(line.substr(0, line.find_first_of("\r\n")));
}

void Cursor::Fail(std::string_view expected) const {
  throw ExpectationFailure(pos_, text_.size(), LineText(), std::string(expected));
}

CharSet::CharSet(std::string_view definition) {
  const auto set = [this](char c) { bits_.set(static_cast<unsigned char>(c)); };
  for (std::size_t i = 0; i < definition.size(); ++i) {
    // A "-" counts as a range sign only as the second of three characters, so a leading "-" stands
    // for itself unless another "-" follows it.
    if (i + 1 < definition.size() && definition[i + 1] == '-') {
      if (i + 2 == definition.size()) {
        // A trailing "-" stands for itself.
        set(definition[i]);
        set('-');
        break;
      }
      const auto first = static_cast<unsigned char>(definition[i]);
      const auto last = static_cast<unsigned char>(definition[i + 2]);
      // The counter is wider than a byte so that a range ending at 255 terminates. A range written
      // backwards, such as "z-a", adds nothing.
      for (unsigned c = first; c <= last; ++c) bits_.set(c);
      i += 2;
    } else {
      set(definition[i]);
    }
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

void BlankSkipper::Skip(Cursor& in) const {
  while (!in.AtEnd() && IsBlank(in.Peek())) in.Advance();
}

void BlankAndCommentSkipper::Skip(Cursor& in) const {
  while (!in.AtEnd()) {
    if (IsBlank(in.Peek())) {
      in.Advance();
    } else if (in.Accept("//") || (hashComments_ && in.Accept('#'))) {
      while (!in.AtEnd() && !in.AtEol()) in.Advance();
    } else if (in.Accept("/*")) {
      while (!in.AtEnd() && !in.PeekIs("*/")) in.Advance();
      // The loop has run to the end of the text when this fails, so the error names the end and
      // not the place where the comment opened.
      if (!in.Accept("*/")) in.Fail("\"*/\"");
    } else {
      return;
    }
  }
}

bool Literal(Cursor& in, const Skipper& skipper, char c) {
  const auto start = in.Position();
  skipper.Skip(in);
  if (in.Accept(c)) return true;
  // Gives back the skipped blanks and comments too, so that the next alternative may read them
  // with a different skipper.
  in.Reset(start);
  return false;
}

void ExpectLiteral(Cursor& in, const Skipper& skipper, char c) {
  skipper.Skip(in);
  if (!in.Accept(c)) in.Fail(std::string{'\'', c, '\''});
}

bool Literal(Cursor& in, const Skipper& skipper, std::string_view text) {
  const auto start = in.Position();
  skipper.Skip(in);
  if (in.Accept(text)) return true;
  in.Reset(start);
  return false;
}

void ExpectLiteral(Cursor& in, const Skipper& skipper, std::string_view text) {
  skipper.Skip(in);
  if (!in.Accept(text)) in.Fail("\"" + std::string(text) + "\"");
}

void FailAfterSkip(Cursor& in, const Skipper& skipper, std::string_view expected) {
  skipper.Skip(in);
  in.Fail(expected);
}

bool Eol(Cursor& in, const Skipper& skipper) {
  const auto start = in.Position();
  skipper.Skip(in);
  if (in.AcceptEol()) return true;
  in.Reset(start);
  return false;
}

std::string_view TextOf(std::string::const_iterator first, std::string::const_iterator last) {
  // An empty range may stand at the end of the string, where there is no character to dereference.
  return first == last ? std::string_view()
                       : std::string_view(&*first, static_cast<std::size_t>(last - first));
}

void SkipEols(Cursor& in, const Skipper& skipper) {
  // Each successful Eol consumes at least one character, so the loop ends. Blanks after the last
  // line end stay unread, since the failing Eol resets to before its skip.
  while (Eol(in, skipper)) {
  }
}

bool EolSeparator(Cursor& in, const Skipper& skipper) {
  if (!Eol(in, skipper)) return false;
  SkipEols(in, skipper);
  return true;
}

// On success the cursor stays at the end of the text, past what was skipped; otherwise nothing is
// consumed.
bool Eoi(Cursor& in, const Skipper& skipper) {
  const auto start = in.Position();
  skipper.Skip(in);
  if (in.AtEnd()) return true;
  in.Reset(start);
  return false;
}

namespace {

// The decoded character of an escape, or 0 when the escape is unknown.
char Unescape(char c) {
  switch (c) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    case '\\':
      return '\\';
    case '\'':
      return '\'';
    case '"':
      return '"';
    default:
      return 0;
  }
}

// Reads a quoted string after the skip; appends the decoded content when
// given. The cursor ends after the closing quote.
bool ReadQuoted(Cursor& in, const Skipper& skipper, std::string* decoded) {
  const auto start = in.Position();
  skipper.Skip(in);
  if (!in.Accept('"')) {
    in.Reset(start);
    return false;
  }
  // Collected apart from the output, so a string that lacks its closing quote throws without
  // having changed decoded.
  std::string content;
  while (!in.AtEnd() && in.Peek() != '"') {
    const char c = in.Peek();
    in.Advance();
    if (c == '\\' && !in.AtEnd()) {
      // A known escape is consumed as a pair, so an escaped quote does not end the string and the
      // second backslash of "\\" cannot escape what follows. For an unknown one such as "\q" the
      // backslash is kept and the next round reads the "q".
      if (const char escaped = Unescape(in.Peek()); escaped != 0) {
        content += escaped;
        in.Advance();
        continue;
      }
    }
    content += c;
  }
  if (!in.Accept('"')) in.Fail("'\"'");
  if (decoded) *decoded += content;
  return true;
}

const locale_t& CLocale() {
  // Created on first use and kept for the life of the process, as both number conversions share
  // it.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

bool IsDigit(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Expects a character that IsDigit has accepted; anything else gives a meaningless number.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

template <class I>
bool ReadInteger(Cursor& in, const Skipper& skipper, I& out, int base) {
  const auto start = in.Position();
  skipper.Skip(in);
  bool negative = false;
  if (!in.Accept('+')) negative = in.Accept('-');
  // A sign without a digit after it is no number, and the reset gives the sign back as well.
  if (in.AtEnd() || !IsDigit(in.Peek(), base)) {
    in.Reset(start);
    return false;
  }
  // Accumulate towards the sign so that the smallest value fits as well.
  I value = 0;
  while (!in.AtEnd() && IsDigit(in.Peek(), base)) {
    const int digit = DigitValue(in.Peek());
    if (negative) {
      // Tests before multiplying, because signed overflow is undefined. For a 32-bit type in base
      // 10 and digit 8 the limit is -214748364, so "-2147483648" passes; with digit 9 the limit is
      // -214748363 and the number is refused. Division towards zero makes this bound exact.
      if (value < (std::numeric_limits<I>::min() + digit) / base) {
        in.Reset(start);
        return false;
      }
      value = value * base - digit;
    } else {
      // The same test at the upper end: after 214748364 the digit 7 still fits, while 8 lowers the
      // limit to 214748363 and fails. A number that is too large is a soft failure, not an error.
      if (value > (std::numeric_limits<I>::max() - digit) / base) {
        in.Reset(start);
        return false;
      }
      value = value * base + digit;
    }
    in.Advance();
  }
  out = value;
  return true;
}

std::size_t CountDigits(std::string_view text, std::size_t from) {
  std::size_t n = 0;
  while (from + n < text.size() && IsDigit(text[from + n], 10)) ++n;
  return n;
}

}  // namespace

// The content is appended to out, so a caller that wants this string alone must pass an empty one.
bool QuotedStringParser::Parse(Cursor& in, const Skipper& skipper, std::string& out) const {
  return ReadQuoted(in, skipper, &out);
}

bool QuotedStringAsStringParser::Parse(Cursor& in, const Skipper& skipper, std::string& out) const {
  const auto start = in.Position();
  skipper.Skip(in);
  const auto open = in.Position();
  // The skip is done beforehand so that open marks the quote itself; NoSkipper keeps the second
  // read from moving past it. ReadQuoted only checks the syntax here, and the raw text is taken
  // from the cursor.
  if (!ReadQuoted(in, NoSkipper{}, nullptr)) {
    in.Reset(start);
    return false;
  }
  out += in.Since(open);
  return true;
}

bool StringParser::Parse(Cursor& in, const Skipper& skipper, std::string& out) const {
  const auto start = in.Position();
  skipper.Skip(in);
  std::string word;
  bool any = false;
  while (!in.AtEnd()) {
    const char c = in.Peek();
    const auto rest = in.Rest();
    // With "," in the split set, "a\,b,c" yields "a,b" and stops at the second comma. A backslash
    // before any other character is ordinary text.
    if (c == '\\' && rest.size() > 1 && split_.Contains(rest[1])) {
      word += rest[1];
      in.Advance(2);
    } else if (!split_.Contains(c)) {
      word += c;
      in.Advance();
    } else {
      break;
    }
    any = true;
  }
  // An empty word is a soft failure, which lets callers tell a missing text from a present one.
  if (!any) {
    in.Reset(start);
    return false;
  }
  out += word;
  return true;
}

bool ListAsStringParser::Parse(Cursor& in, const Skipper& skipper, std::string& out) const {
  if (!Literal(in, skipper, '<')) return false;
  std::string list = "<";
  for (;;) {
    // Running the skipper before each character is what drops blanks inside the list: "<a, b>"
    // becomes "<a,b>".
    skipper.Skip(in);
    if (in.AtEnd()) break;
    if (in.PeekIs('>')) {
      // Only a ">" that ends its line closes the list.
      const auto close = in.Position();
      in.Advance();
      skipper.Skip(in);
      // Looks past the ">" and then returns to it. In "<a>b>" the first ">" is followed by "b" and
      // is kept as content; the second ends the line and closes the list.
      const bool closes = in.AtEnd() || in.AtEol();
      in.Reset(close);
      if (closes) break;
    }
    list += in.Peek();
    in.Advance();
  }
  ExpectLiteral(in, skipper, '>');
  out += list + ">";
  return true;
}

void PairReader::ExpectText(Cursor& in, const Skipper& skipper, std::string& out) const {
  // The quoted form is tried first, as a naked word cannot start with a quote. If neither matches,
  // as for the value in "{a,}", the pair has already begun and the error is thrown at the
  // character found.
  if (quoted_.Parse(in, skipper, out) || word_.Parse(in, skipper, out)) return;
  skipper.Skip(in);
  in.Fail(kUnnamedRule);
}

bool PairReader::Read(Cursor& in, const Skipper& skipper, bool allowNested, std::string& key,
                      std::string& value, int depth) const {
  const auto start = in.Position();
  if (!Literal(in, skipper, '{')) return false;
  // Checked only after a "{" was found, so a plain text at the depth limit is still read. The
  // outermost pair has depth 1, and the 65th nested brace fails.
  if (depth > kMaxPairNesting) {
    // Reported at the brace that nests too deep.
    in.Reset(start);
    skipper.Skip(in);
    in.Fail(kUnnamedRule);
  }
  ExpectText(in, skipper, key);
  ExpectLiteral(in, skipper, ',');
  std::string nestedKey;
  std::string nestedValue;
  if (allowNested && Read(in, skipper, true, nestedKey, nestedValue, depth + 1)) {
    // The nesting is flattened: "{a,{b,c}}" gives the key "a" and the value "bc".
    value = nestedKey + nestedValue;
  } else {
    ExpectText(in, skipper, value);
  }
  ExpectLiteral(in, skipper, '}');
  return true;
}

// The key and value are thrown away; the call serves to check the syntax and move the cursor past
// the pair.
bool MapAsStringParser::Pair(Cursor& in, const Skipper& skipper) const {
  std::string key;
  std::string value;
  return pair_.Read(in, skipper, true, key, value);
}

bool MapAsStringParser::Parse(Cursor& in, const Skipper& skipper, std::string& out) const {
  if (!Literal(in, skipper, '{')) return false;
  auto beforePairs = in.Position();
  skipper.Skip(in);
  const auto first = in.Position();
  std::string_view pairs;
  if (Pair(in, skipper)) {
    for (;;) {
      // Extended after each complete pair, so blanks and comments between pairs are kept while
      // those around the whole run are not: "{ {a,b} , {c,d} }" becomes "{{a,b} , {c,d}}".
      pairs = in.Text().substr(first.offset, in.Position().offset - first.offset);
      const auto separator = in.Position();
      if (!Literal(in, skipper, ',') || !Pair(in, skipper)) {
        // Gives back a comma that no pair follows, so the check for "}" below reports the error at
        // that comma.
        in.Reset(separator);
        break;
      }
    }
  } else {
    in.Reset(beforePairs);
  }
  ExpectLiteral(in, skipper, '}');
  out += "{";
  out += pairs;
  out += "}";
  return true;
}

bool GameObjectAsStringParser::Parse(Cursor& in, const Skipper& skipper, std::string& out) const {
  const auto start = in.Position();
  skipper.Skip(in);
  const auto open = in.Position();
  if (!in.Accept('[')) {
    in.Reset(start);
    return false;
  }
  while (!in.AtEnd() && IsNameChar(in.Peek())) in.Advance();
  // No skipper runs between the brackets, so "[a b]" fails at the blank. "[]" is accepted, as the
  // name may be empty.
  if (!in.Accept(']')) in.Fail("']'");
  out += in.Since(open);
  return true;
}

bool ParseInt(Cursor& in, const Skipper& skipper, int& out) {
  return ReadInteger(in, skipper, out, 10);
}

bool ParseInt64(Cursor& in, const Skipper& skipper, long long& out, int base) {
  return ReadInteger(in, skipper, out, base);
}

std::size_t FloatTextLength(std::string_view text) {
  std::size_t n = 0;
  if (n < text.size() && (text[n] == '+' || text[n] == '-')) ++n;
  const auto word = [&text, n](std::string_view w) {
    if (text.size() - n < w.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(text[n + i])) != w[i]) return false;
    }
    return true;
  };
  // The longer word must be tested first, or "infinity" would match as "inf" and leave "inity"
  // unread.
  if (word("infinity")) return n + 8;
  if (word("inf") || word("nan")) return n + 3;
  const std::size_t whole = CountDigits(text, n);
  n += whole;
  std::size_t fraction = 0;
  if (n < text.size() && text[n] == '.') {
    fraction = CountDigits(text, n + 1);
    // The point belongs to the number if digits stand on either side: "5." has length 2 and ".5"
    // has length 2, but "." alone gives 0.
    if (whole > 0 || fraction > 0) n += 1 + fraction;
  }
  if (whole == 0 && fraction == 0) return 0;
  if (n < text.size() && (text[n] == 'e' || text[n] == 'E')) {
    // An exponent without digits is not part of the number.
    std::size_t e = n + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    // In "1e+" no digit follows, so n stays in front of the "e" and the length is 1.
    if (const std::size_t digits = CountDigits(text, e); digits > 0) n = e + digits;
  }
  return n;
}

bool ParseFloat(Cursor& in, const Skipper& skipper, float& out) {
  const auto start = in.Position();
  skipper.Skip(in);
  const auto text = in.Rest();
  const std::size_t n = FloatTextLength(text);
  if (n == 0) {
    in.Reset(start);
    return false;
  }
  // The copy ends where FloatTextLength stopped, which gives strtof its terminator and keeps it
  // from reading forms this grammar does not have: of "0x10" only the "0" is read.
  const std::string number(text.substr(0, n));
  const float value = StrToFloatC(number.c_str(), nullptr);
  // A number written in digits that a float cannot hold is no float; the
  // words nan, inf and infinity are.
  if (!std::isfinite(value) && IsDigit(number.back(), 10)) {
    in.Reset(start);
    return false;
  }
  out = value;
  in.Advance(n);
  return true;
}

float StrToFloatC(const char* text, char** end) { return strtof_l(text, end, CLocale()); }

long StrToLongC(const char* text, char** end) { return strtol_l(text, end, 10, CLocale()); }

}  // namespace vantorq::valueparsing
