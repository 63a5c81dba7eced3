/*
 * Keeps two maps filled from one table: key to creator, and class id to bare name. The table's
 * source is a function pointer held outside the registry, so it can be set before the registry
 * exists; the first Get() calls it and builds both maps from the result.
 */
#include "game/gameobject/componentfactory.h"

#include <atomic>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"

namespace vantorq {

ComponentFactory::ComponentFactory(const std::vector<ComponentRegistration>& table) {
  for (const auto& line : table) {
    // The first line for a key wins; a skipped line leaves its class id out of the names too.
    if (!CheckBindPossible(line.key)) continue;
    creators_.emplace(line.key, line.creator);
    // Assignment, so a class listed under two keys keeps both creators but is named by the later
    // one. "@Door" is stored as "Door".
    names_[line.classId] = line.key.empty() || line.key[0] != '@' ? line.key : line.key.substr(1);
  }
}

namespace {

std::atomic<ComponentFactory::TableSource> tableSource{nullptr};

std::vector<ComponentRegistration> ReadTable() {
  const ComponentFactory::TableSource source = tableSource.load();
  if (source == nullptr) VANTORQ_THROW("no component table was handed to the component factory");
  return source();
}

}  // namespace

void ComponentFactory::SetTable(TableSource source) { tableSource.store(source); }

ComponentFactory& ComponentFactory::Get() {
  // Concurrent first calls wait here until one of them has built the registry.
  static ComponentFactory factory(ReadTable());
  return factory;
}

bool ComponentFactory::CheckBindPossible(const std::string& key) const {
  if (creators_.count(key) == 0) return true;
  VANTORQ_LOG_WARN("component name already in use, ignoring [name: '" << key << "']");
  return false;
}

std::unique_ptr<ComponentBase> ComponentFactory::Create(ComponentCreationData& data) const {
  const std::string name = data.componentName != nullptr ? *data.componentName : std::string();
  auto it = creators_.find(name);
  if (it == creators_.end()) VANTORQ_THROW("unknown component [name: '" << name << "']");
  return it->second(data);
}

std::string ComponentFactory::NameOf(ClassId classId) const {
  auto it = names_.find(classId);
  return it != names_.end() ? it->second : std::string("unknown");
}

std::unique_ptr<ComponentBase> ComponentFactory::CreateComponent_(ComponentCreationData& data) {
  return Get().Create(data);
}

std::string ComponentFactory::GetComponentName(ClassId classId) {
  if (tableSource.load() == nullptr) return "unknown";
  return Get().NameOf(classId);
}

}  // namespace vantorq
