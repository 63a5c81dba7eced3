#pragma once
// Entry point for parsing JSON text into a RapidJSON document.

#include <cstddef>

#include <rapidjson/fwd.h>

namespace vantorq::json {

// Arrays and objects nest at most this deep.
inline constexpr std::size_t kMaxDepth = 256;

// Skips a UTF-8 byte-order mark, then parses standard JSON (no comments, no
// trailing commas, one root value) without recursion. Throws RuntimeError
// "invalid json string" for an empty text, and "invalid json around
// '<context>'" with the parser's message (or "arrays and objects nested more
// than 256 deep") and the line and column of the error otherwise.
void Parse(const char* text, std::size_t length, rapidjson::Document& document);

}  // namespace vantorq::json
