// Definition caches lie beside the entity files, where anything may have
// written over them. Arbitrary bytes read as a cache of any kind are either
// read or refused as a CacheError: no other failure, no allocation sized by
// a length the bytes do not hold.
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
  try {
    definitioncache::DeserializeDefinitions(bytes);
  } catch (const definitioncache::CacheError&) {
  }
  try {
    definitioncache::DeserializeInterfaces(bytes);
  } catch (const definitioncache::CacheError&) {
  }
  return 0;
}
