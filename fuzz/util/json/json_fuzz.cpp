// JSON documents come from files the player can edit and from network answers.
#include <cstdint>
#include <exception>

#include <rapidjson/document.h>

#include "util/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rapidjson::Document document;
  try {
    vantorq::json::Parse(reinterpret_cast<const char*>(data), size, document);
  } catch (const std::exception&) {
    // A broken document is reported by an exception; that is the expected outcome.
  }
  return 0;
}
