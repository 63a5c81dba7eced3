/*
 * Works in two steps: OnWorldBuildComplete turns the configured placeholder names into records,
 * and ActivateGroup turns one group's records into live objects. The records must be filled before
 * a group is activated, because a group without records creates nothing and still becomes the
 * active one. Events from both queues and the initial group end in ActivateGroup, which swaps the
 * groups by way of activeGroup and created.
 */
#include "game/components/graphics/parallaxbuildercomponent.h"

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

ParallaxBuilderComponent::ParallaxBuilderComponent(const ComponentCreationData& data)
    : GameComponent<ParallaxBuilderComponent>(data) {
  using GroupLists = std::map<std::string, std::vector<std::string>>;
  names = PropertyGet::as<GroupLists>(data, "parallaxTargetObjectNames");
  types = PropertyGet::as<GroupLists>(data, "parallaxTargetObjectTypes");
  initGroup = PropertyGet::as<std::string>(data, "initGroup");
  if (names.size() != types.size()) {
    VANTORQ_THROW("parallax group count must match between names and types");
  }
  // Indexing types adds an empty list for a group it lacks, so a group with names but no types of
  // its own fails the size check even though the group counts agree.
  for (const auto& [group, list] : names) {
    if (list.size() != types[group].size()) {
      VANTORQ_THROW(
          "size of parallax object list must match between names and types. mismatch for group '"
          << group << "'");
    }
  }
  global_ =
      eventsystem::GlobalEventQueue::Connect(this, &ParallaxBuilderComponent::OnActivateGroup);
  connections.push_back(
      gameObject->GetEventQueue().Connect(this, &ParallaxBuilderComponent::OnActivateGroup));
}

ParallaxBuilderComponent::~ParallaxBuilderComponent() { global_.Reset(); }

void ParallaxBuilderComponent::OnWorldBuildComplete() {
  for (const auto& [group, list] : names) {
    const std::vector<std::string>& groupTypes = types[group];
    for (std::size_t k = 0; k < list.size(); ++k) {
      GameObject* placeholder = gameObjectList->FindGameObjectByName(list[k]);
      if (placeholder == nullptr) {
        VANTORQ_LOG_WARN("invalid parallax object: '" << list[k] << "'. object not found.");
        continue;
      }
      // The type is stored with the place because skipped placeholders make the record list
      // shorter than the name list, so an index into records would no longer fit types.
      records[group].push_back(Record{placeholder->GetTransform()->GetWorldPosition(),
                                      placeholder->GetDrawLayer(), groupTypes[k]});
    }
  }
  // This has to follow the loop, since activation reads the records it fills.
  if (!initGroup.empty()) ActivateGroup(initGroup);
}

void ParallaxBuilderComponent::OnActivateGroup(const ActivateParallaxLayerGroupEvent& event) {
  ActivateGroup(event.groupName);
}

void ParallaxBuilderComponent::ActivateGroup(const std::string& name) {
  if (name == activeGroup) return;
  // A name without records makes nothing, yet the previous group is still removed below, which
  // leaves no group scenery standing.
  const auto groupRecords = records.find(name);
  if (groupRecords != records.end()) {
    for (const Record& record : groupRecords->second) {
      EntityCreationData creation(core, record.type, record.drawLayer, 0, record.position, 0.0f,
                                  {1.0f, 1.0f}, "", nullptr, {}, {});
      // An entity the factory cannot make is left out of the group.
      if (GameObject* object = core->GetEntityFactory().CreateAndAddGameObject(creation)) {
        created[name].emplace_back(object);
      }
    }
  }
  // activeGroup still holds the old name here, so it may only be overwritten after this removal.
  const auto previous = created.find(activeGroup);
  if (previous != created.end()) {
    for (SafeGameObjectPtr& object : previous->second) {
      GameObject* alive = object.Get();
      // An object may have gone by other means since it was created, so both the handle and the
      // state are checked before removing it.
      if (alive != nullptr && alive->GetState() != GameObjectState::Released) alive->Remove();
    }
    // Dropping the entry lets a later activation of that group begin with an empty list.
    created.erase(previous);
  }
  activeGroup = name;
}

}  // namespace vantorq
