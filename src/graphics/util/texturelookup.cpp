#include "graphics/util/texturelookup.h"

#include "common/platform/runtimeerror.h"

namespace vantorq::rendering {

void ThrowInvalidResourceId(const std::string& id) {
  VANTORQ_THROW("requesting invalid ressource [id: '" << id << "']");
}

}  // namespace vantorq::rendering
