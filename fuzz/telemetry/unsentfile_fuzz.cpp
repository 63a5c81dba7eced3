// The file of unsent telemetry records lies in the game's folder, where
// anything may change it; reading it must fail cleanly and cost memory in
// proportion to its size.
#include <cstdint>
#include <string>

#include <boost/archive/archive_exception.hpp>

#include "common/platform/runtimeerror.h"
#include "telemetry/telemetrycollector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto records =
        vantorq::telemetry::LoadRecords(std::string(reinterpret_cast<const char*>(data), size));
    vantorq::telemetry::BoundUnsentRecords(records);
  } catch (const vantorq::RuntimeError&) {
    // The two errors the reader documents; anything else is a finding.
  } catch (const boost::archive::archive_exception&) {
  }
  return 0;
}
