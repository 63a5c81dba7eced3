// JSON documents come from files the player can edit and from network answers.
#include <cstdint>

#include <rapidjson/document.h>

#include "common/platform/runtimeerror.h"
#include "util/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rapidjson::Document document;
  try {
    vantorq::json::Parse(reinterpret_cast<const char*>(data), size, document);
  } catch (const vantorq::RuntimeError&) {
    // The reader documents RuntimeError alone; anything else is a finding.
  }
  return 0;
}
