// Definition caches lie beside the entity files, where anything may have
// written over them. Arbitrary bytes read as a cache of any kind are either
// read or refused as a CacheError: no other failure, no allocation sized by
// a length the bytes do not hold. The check of a definition cache agrees
// with its reading on every input.
#include <cstdint>
#include <string>

#include "game/entityfactory/compiler/definitioncache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorq;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    definitioncache::DeserializeBlueprints(bytes);
  } catch (const definitioncache::CacheError&) {
  }
  // The check that stands in for the definitions' reading in a start from
  // the caches fails exactly where the reading fails, with the same text.
  std::string read = "<read>";
  std::string checked = "<read>";
  try {
    definitioncache::DeserializeDefinitions(bytes);
  } catch (const definitioncache::CacheError& error) {
    read = error.what();
  }
  try {
    definitioncache::CheckDefinitions(bytes);
  } catch (const definitioncache::CacheError& error) {
    checked = error.what();
  }
  if (read != checked) __builtin_trap();
  try {
    definitioncache::DeserializeInterfaces(bytes);
  } catch (const definitioncache::CacheError&) {
  }
  return 0;
}
