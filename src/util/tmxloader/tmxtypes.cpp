/*
 * Finds level objects by type through one shared walk over the map's groups; the public lookups
 * differ only in the type test or callback they hand to it.
 */
#include "util/tmxloader/tmxtypes.h"

namespace vantorq {

namespace {
template <class Match>
void ForEachVisibleObject(const TMXMap& map, Match&& matches,
                          const TMXMap::ObjectCallback& callback) {
  for (const TMXObjectGroup& group : map.objectGroups) {
    if (!group.visible) continue;
    for (const TMXObject& object : group.objects) {
      if (!object.visible || !matches(object.type)) continue;
      // Leaves both loops; a break would go on with the next group.
      if (callback(&object, &group)) return;
    }
  }
}
}  // namespace

void TMXMap::ForEachObjectOfType(const std::string& type, const ObjectCallback& callback) const {
  ForEachVisibleObject(
      *this, [&type](const std::string& candidate) { return candidate == type; }, callback);
}

void TMXMap::ForEachObjectOfTypes(const std::set<std::string>& types,
                                  const ObjectCallback& callback) const {
  ForEachVisibleObject(
      *this, [&types](const std::string& candidate) { return types.count(candidate) != 0; },
      callback);
}

std::pair<const TMXObject*, const TMXObjectGroup*> TMXMap::FindFirstObjectOfType(
    const std::string& type) const {
  // These pointers lead into the map's own vectors, so they dangle once the map is destroyed or
  // those vectors reallocate.
  std::pair<const TMXObject*, const TMXObjectGroup*> found{nullptr, nullptr};
  ForEachObjectOfType(type, [&found](const TMXObject* object, const TMXObjectGroup* group) {
    found = {object, group};
    // Returning false here would leave the last match in found, not the first.
    return true;
  });
  return found;
}

}  // namespace vantorq
