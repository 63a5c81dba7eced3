/*
 * Builds the errors PropertyGet::as raises when a property is absent or its text does not convert.
 * Object and component names come from the creation record, and either may be missing without
 * hiding the real error.
 */
#include "game/entityfactory/propertyget.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "common/log/log.h"
#include "game/gameobject/gameobject.h"
#include "util/text/stringhelper.h"

namespace vantorq::detail {
namespace {

std::string ObjectName(const ComponentCreationData& cd) {
  return cd.gameObject ? cd.gameObject->GetName() : std::string();
}

std::string ComponentName(const ComponentCreationData& cd) {
  return cd.componentName ? *cd.componentName : std::string();
}

std::string ReadableTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter. With GCC's ABI, int
  // arrives as "i" and comes back as "int"; on failure the raw name is used.
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

void ThrowMissingProperty(const ComponentCreationData& cd, const std::string& name) {
  VANTORQ_THROW("missing property for component [gameObject: '"
                << ObjectName(cd) << "', component: '" << ComponentName(cd) << "', property: '"
                << name << "']");
}

void ThrowInvalidProperty(const ComponentCreationData& cd, const std::string& name,
                          const std::string& value, const std::type_info& type,
                          const RuntimeError& cause) {
  VANTORQ_LOG_WARN("cannot convert property to desired type\n[gameObject: '"
                   << ObjectName(cd) << "', component: '" << ComponentName(cd) << "', property: '"
                   << name << "', value: '" << value << "', dstType: '" << ReadableTypeName(type)
                   << "']\n => inner exception:\n"
                   << IndentLines(cause.GetMessage()) << "\n]");
  // The cause is not nested, so its text appears only in the warning above. During blueprint
  // creation, BuildGameObject wraps this short error and adds entity and component.
  VANTORQ_THROW("invalid property convertion [property: '" << name << "', value: '" << value
                                                           << "']");
}

}  // namespace vantorq::detail
