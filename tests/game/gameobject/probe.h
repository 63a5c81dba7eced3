#pragma once
// A component for tests: records its hooks as "<frame> <object> <hook>" into
// a shared log, gives its object settable bounds through an AABBNode, runs
// optional actions from its hooks, and can take part in the shutdown
// handshake.

#include <functional>
#include <string>
#include <vector>

#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/scenegraph.h"

namespace vantorq::test {

struct ProbeLog {
  int frame = 0;
  std::vector<std::string> lines;
};

class Probe : public GameComponent<Probe> {
 public:
  Probe(const ComponentCreationData& data, ProbeLog* log, AABB bounds = AABB{})
      : GameComponent<Probe>(data), log(log), objectName(data.gameObject->GetName()) {
    node = data.objectNode->AddChild<rendering::AABBNode>(data.transform, bounds);
    connections.push_back(
        data.gameObject->GetEventQueue().Connect(this, &Probe::OnShutdownComponent));
  }
  ~Probe() override { Record("~"); }

  void Update(float) override {
    Record("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate(float) override { Record("LateUpdate"); }
  void OnActivate() override { Record("OnActivate"); }
  void OnDeactivate() override { Record("OnDeactivate"); }
  void OnRelease() override {
    Record("OnRelease");
    if (onRelease) onRelease(*this);
  }
  void OnWorldBuildComplete() override {
    Record("OnWorldBuildComplete");
    if (onWorldBuild) onWorldBuild(*this);
  }

  void OnShutdownComponent(const ShutdownComponentEvent&) {
    Record("ShutdownComponentEvent");
    if (waitOnShutdown) Wait();
    if (completeInShutdown) Complete();
  }
  void Wait() { gameObject->PostEvent(WaitForComponentShutdown(this)); }
  void Complete() { gameObject->PostEvent(ComponentShutdownComplete(this)); }
  void SetBounds(AABB box) { node->box = box; }
  void Record(const std::string& hook) const {
    log->lines.push_back(std::to_string(log->frame) + " " + objectName + " " + hook);
  }

  ProbeLog* log;
  std::string objectName;  // the object's name is gone when a queued component dies
  rendering::AABBNode* node;
  bool waitOnShutdown = false;
  bool completeInShutdown = false;
  std::function<void(Probe&)> onUpdate;
  std::function<void(Probe&)> onRelease;
  std::function<void(Probe&)> onWorldBuild;
};

// An object with one probe; its bounds are the box (the object sits at the origin).
inline std::unique_ptr<GameObject> MakeProbeObject(CoreInterface* core, const std::string& name,
                                                   GameObjectUpdateGroup group, AABB box,
                                                   ProbeLog* log, Probe** probe = nullptr,
                                                   std::int32_t persistent = 0) {
  GameObjectCreationInfo info;
  info.core = core;
  info.drawLayer = rendering::DrawLayer::Actor;
  info.updateGroup = group;
  auto object = std::make_unique<GameObject>(name, "probe", info, persistent);
  auto component = std::make_unique<Probe>(object->MakeComponentCreationData(), log, box);
  if (probe != nullptr) *probe = component.get();
  object->AddComponent(std::move(component));
  return object;
}

}  // namespace vantorq::test
