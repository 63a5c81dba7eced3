/*
 * Defines the virtual destructor of the actions' common root out of line.
 */
#include "common/actionlist/actionlist.h"

namespace vantorq::actionlist {

ActionInterfaceInternal::~ActionInterfaceInternal() = default;

}  // namespace vantorq::actionlist
