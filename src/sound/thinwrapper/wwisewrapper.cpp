/*
 * Passes start and stop on to WWisePlatform; the version is logged only after Init returns without
 * throwing.
 */
#include "sound/thinwrapper/wwisewrapper.h"

#include "common/log/log.h"
#include "sound/wwiseplatform.h"

namespace vantorq::wwise {

namespace {
constexpr const char* kEngineVersion = "v2016.2.2";
}

void InitWWise() {
  WWisePlatform::Init();
  VANTORQ_LOG_INFO("[wwise] Initialized (" << kEngineVersion << ")");
}

void TermWWise() { WWisePlatform::Term(); }

}  // namespace vantorq::wwise
