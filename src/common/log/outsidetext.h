#pragma once
// Text from outside the game (a page's messages and console lines, addresses,
// settings a page sends) as it may go into a log line: every control
// character and every character that a viewer may take as a line break or a
// change of writing direction is written as an escape, so such text cannot
// start a line of its own or hide what follows; and a long text is cut to an
// excerpt with its size, so no single line grows with the input.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantorq::logging {

// The longest excerpt of outside text in a log line, in bytes before the
// size note.
inline constexpr std::size_t kOutsideTextExcerptBytes = 200;

// The text with its control and line-separator characters escaped: "\n",
// "\r", "\t", "\x1b" for the other C0 controls and DEL, "\u0085" for the C1
// controls, line and paragraph separators and direction marks, "\xff" for
// bytes that are no UTF-8. Stops (before a character) once the result would
// grow beyond maxBytes; `used` becomes the number of input bytes taken.
std::string EscapeOutsideText(std::string_view text, std::size_t maxBytes, std::size_t& used);
std::string EscapeOutsideText(std::string_view text);

// EscapeOutsideText cut to maxBytes; a text that does not fit whole ends in
// "... (<size> bytes)" with the size of the whole text.
std::string OutsideText(std::string_view text, std::size_t maxBytes = kOutsideTextExcerptBytes);
// The same for the head of a longer text of `wholeBytes` bytes: cut or not,
// it ends in the size of the whole (a `wholeBytes` not above the head's size
// is the head's).
std::string OutsideText(std::string_view head, std::size_t maxBytes, std::size_t wholeBytes);

}  // namespace vantorq::logging
