#pragma once
// Entry point for parsing JSON text into a RapidJSON document.

#include <cstddef>

#include <rapidjson/fwd.h>

namespace vantorq::json {

// Skips a UTF-8 byte-order mark, then parses standard JSON (no comments, no
// trailing commas, one root value). Throws RuntimeError "invalid json string"
// for an empty text, and "invalid json around '<context>'" with the parser's
// message and the line and column of the error otherwise.
void Parse(const char* text, std::size_t length, rapidjson::Document& document);

}  // namespace vantorq::json
