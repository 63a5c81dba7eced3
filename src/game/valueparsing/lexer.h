#pragma once
// The lexical layer shared by the definition-file grammars and the value
// grammars: a cursor that tracks line and column, skippers, the expectation
// failure that every syntax error becomes, and the string lexemes.
//
// Every parser here follows one contract:
//   bool Parse(Cursor& in, const Skipper& skipper, Attribute& out) const;
// It returns false ("soft failure") with the cursor where it was, so that an
// enclosing choice can try its next alternative; once a construct has begun,
// a missing element throws ExpectationFailure instead. Parsers that read one
// token run the skipper once before it and never inside it.

#include <bitset>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantorq::valueparsing {

// Description of a missing rule in an expectation failure.
inline constexpr std::string_view kUnnamedRule = "unnamed-rule";
// Pairs nest to this depth at most; deeper text is a syntax error rather
// than a stack overflow.
inline constexpr int kMaxPairNesting = 64;

struct SourcePosition {
  std::size_t offset = 0;
  int line = 1;
  int column = 1;
  // Offset of the first character of the line that holds the position.
  std::size_t lineStart = 0;
};

// A required element was missing. Carries where it was expected, the length
// of the whole input and what was expected ("unnamed-rule", "'>'", "eol", ...).
class ExpectationFailure : public std::runtime_error {
 public:
  ExpectationFailure(const SourcePosition& where, std::size_t inputLength, std::string lineText,
                     std::string expected);

  const SourcePosition& Where() const { return where_; }
  std::size_t InputLength() const { return inputLength_; }
  // The line holding the position, without its line end.
  const std::string& LineText() const { return lineText_; }
  const std::string& Expected() const { return expected_; }

 private:
  SourcePosition where_;
  std::size_t inputLength_;
  std::string lineText_;
  std::string expected_;
};

// The three-line report of a syntax error:
//   <lead><line> column <column>:
//   "<line text>"
//   <column tildes>^- here
std::string FormatErrorReport(std::string_view lead, const ExpectationFailure& failure);

// The characters from first up to last (none for an empty range), for a
// Cursor over a part of a string.
std::string_view TextOf(std::string::const_iterator first, std::string::const_iterator last);

// A position-tracking reader over a text that it does not own. Lines and
// columns count from 1; a tab moves to the next stop of 4 columns; CR LF, a
// lone CR and a lone LF each end one line. Bytes are plain characters.
class Cursor {
 public:
  static constexpr int kTabWidth = 4;

  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_.offset >= text_.size(); }
  // The current character; only valid when not at the end.
  char Peek() const { return text_[pos_.offset]; }
  bool PeekIs(char c) const { return !AtEnd() && Peek() == c; }
  bool PeekIs(std::string_view s) const { return Rest().substr(0, s.size()) == s; }
  bool AtEol() const { return PeekIs('\r') || PeekIs('\n'); }

  void Advance();
  void Advance(std::size_t count) {
    for (std::size_t i = 0; i < count && !AtEnd(); ++i) Advance();
  }
  // Consumes the character when it is next.
  bool Accept(char c) {
    if (!PeekIs(c)) return false;
    Advance();
    return true;
  }
  bool Accept(std::string_view s) {
    if (!PeekIs(s)) return false;
    Advance(s.size());
    return true;
  }
  // Consumes one line end (CR LF, CR or LF).
  bool AcceptEol();

  const SourcePosition& Position() const { return pos_; }
  void Reset(const SourcePosition& pos) { pos_ = pos; }

  std::string_view Text() const { return text_; }
  std::string_view Rest() const { return text_.substr(pos_.offset); }
  // The text from an earlier position up to the current one.
  std::string_view Since(const SourcePosition& from) const {
    return text_.substr(from.offset, pos_.offset - from.offset);
  }
  std::string LineText() const;

  // Throws the expectation failure for an element expected here.
  [[noreturn]] void Fail(std::string_view expected) const;

 private:
  std::string_view text_;
  SourcePosition pos_;
};

// A set of bytes written as a character-set text: single characters and
// ranges of two characters joined by "-" ("a-zA-Z0-9_").
class CharSet {
 public:
  CharSet() = default;
  explicit CharSet(std::string_view definition);
  bool Contains(char c) const { return bits_[static_cast<unsigned char>(c)]; }

 private:
  std::bitset<256> bits_;
};

bool IsBlank(char c);
// "a-zA-Z0-9_"
bool IsNameChar(char c);
// "a-zA-Z_"
bool IsIdentifierStart(char c);

// Decides what lies between tokens. A skipper may throw ExpectationFailure
// (an unterminated block comment).
class Skipper {
 public:
  virtual ~Skipper() = default;
  virtual void Skip(Cursor& in) const = 0;
};

// Skips nothing: the parsers then read the text as it stands.
class NoSkipper final : public Skipper {
 public:
  void Skip(Cursor&) const override {}
};

// Spaces and tabs only.
class BlankSkipper final : public Skipper {
 public:
  void Skip(Cursor& in) const override;
};

// Blanks, "//" comments up to the line end, and "/* */" comments, which may
// span lines. Line ends outside a block comment are tokens and stay. Entity
// files also take "#" as a line comment, so "#require" lines pass as comments.
class BlankAndCommentSkipper final : public Skipper {
 public:
  static constexpr std::string_view kName = "vantorq 'scheme' whitespace and comment skipper";
  explicit BlankAndCommentSkipper(bool hashComments = false) : hashComments_(hashComments) {}
  void Skip(Cursor& in) const override;

 private:
  bool hashComments_;
};

// Skips, then consumes the character or text; a soft failure restores the
// cursor.
bool Literal(Cursor& in, const Skipper& skipper, char c);
bool Literal(Cursor& in, const Skipper& skipper, std::string_view text);
// Skips, then requires the character or text.
void ExpectLiteral(Cursor& in, const Skipper& skipper, char c);
void ExpectLiteral(Cursor& in, const Skipper& skipper, std::string_view text);
// Skips, then throws the expectation failure: it then names the place of what
// stands there, not of the blanks before it.
[[noreturn]] void FailAfterSkip(Cursor& in, const Skipper& skipper, std::string_view expected);
// Skips, then consumes one line end ("eol") or checks for the end ("eoi").
bool Eol(Cursor& in, const Skipper& skipper);
bool Eoi(Cursor& in, const Skipper& skipper);
// Consumes every line end (with what the skipper skips between them).
void SkipEols(Cursor& in, const Skipper& skipper);
// One or more line ends, or nothing consumed.
bool EolSeparator(Cursor& in, const Skipper& skipper);
// Runs item after each run of line ends as long as it matches; leaves the
// last line ends unread for the enclosing rule.
template <class Item>
void MoreItemsOnLines(Cursor& in, const Skipper& skipper, Item&& item) {
  for (;;) {
    const auto separator = in.Position();
    if (!EolSeparator(in, skipper) || !item()) {
      in.Reset(separator);
      return;
    }
  }
}

// Skips, then appends one character that the predicate accepts. Rules that
// read names character by character this way drop blanks and comments
// between the characters.
template <class Predicate>
bool CharIf(Cursor& in, const Skipper& skipper, Predicate&& accept, std::string& out) {
  const auto start = in.Position();
  skipper.Skip(in);
  if (!in.AtEnd() && accept(in.Peek())) {
    out += in.Peek();
    in.Advance();
    return true;
  }
  in.Reset(start);
  return false;
}

// A double-quoted string with C escapes; yields the decoded content.
class QuotedStringParser {
 public:
  static constexpr std::string_view kName =
      "parse c++ style strings with \" escaping and REMOVE all quotation marks and escapes";
  bool Parse(Cursor& in, const Skipper& skipper, std::string& out) const;
};

// A double-quoted string kept exactly as written, quotes and escapes
// included, so that reading it again gives the same content.
class QuotedStringAsStringParser {
 public:
  static constexpr std::string_view kName =
      "parse c++ style strings with \" escaping and KEEP all quotation marks and escapes";
  bool Parse(Cursor& in, const Skipper& skipper, std::string& out) const;
};

// A naked word up to the first unescaped character of the split set; a
// backslash before a split character yields that character. Blanks are kept.
class StringParser {
 public:
  static constexpr std::string_view kName =
      "parses 'naked' (without quotations) strings that are split by 'split'.these 'splits' can "
      "be escaped.";
  explicit StringParser(std::string_view split) : split_(split) {}
  bool Parse(Cursor& in, const Skipper& skipper, std::string& out) const;

 private:
  CharSet split_;
};

// "<" ... ">" where the closing ">" ends its line; blanks and comments inside
// are dropped, line ends kept.
class ListAsStringParser {
 public:
  static constexpr std::string_view kName = "parse lists with ";
  bool Parse(Cursor& in, const Skipper& skipper, std::string& out) const;
};

// The `{key, value}` pair, the one reading of it that every pair, pair list
// and map value shares: "{" text "," (pair | text) "}", where a text is a
// quoted string or a naked word that stops at '"', ',', '>', '{' and '}'. A
// nested pair (where allowed) yields its key followed by its value; pairs
// nest kMaxPairNesting deep at most. False, nothing read, without the "{";
// after it, a syntax error throws.
class PairReader {
 public:
  bool Read(Cursor& in, const Skipper& skipper, bool allowNested, std::string& key,
            std::string& value, int depth = 1) const;

 private:
  void ExpectText(Cursor& in, const Skipper& skipper, std::string& out) const;

  QuotedStringParser quoted_;
  StringParser word_{"\",>{}"};
};

// "{" pairs "}" kept as the raw text from the first pair to the last.
class MapAsStringParser {
 public:
  static constexpr std::string_view kName =
      "parse a std::map<std::string, std::string> as std::string";
  bool Parse(Cursor& in, const Skipper& skipper, std::string& out) const;

 private:
  bool Pair(Cursor& in, const Skipper& skipper) const;

  PairReader pair_;
};

// "[" name characters "]", brackets kept.
class GameObjectAsStringParser {
 public:
  static constexpr std::string_view kName = "parse a gameobject '[GOName]' as string '[GOName]'";
  bool Parse(Cursor& in, const Skipper& skipper, std::string& out) const;
};

// Numbers as single tokens (skipper once before them). An optional sign and
// decimal digits that fit the type; a float also takes a fraction and an
// exponent, and the words nan, inf and infinity in any case are floats too.
// A number in digits too large for a float is not a float.
bool ParseInt(Cursor& in, const Skipper& skipper, int& out);
// Base 10 or 16 (hex digits after the sign, no prefix).
bool ParseInt64(Cursor& in, const Skipper& skipper, long long& out, int base = 10);
bool ParseFloat(Cursor& in, const Skipper& skipper, float& out);
// The length of the float text at the start of the text (sign, digits,
// fraction, exponent, or one of the words), 0 when there is none. The value
// is not looked at.
std::size_t FloatTextLength(std::string_view text);

// strtof and strtol in the "C" locale whatever the process locale is, so that
// value texts read the same on every machine.
float StrToFloatC(const char* text, char** end);
long StrToLongC(const char* text, char** end);

}  // namespace vantorq::valueparsing
