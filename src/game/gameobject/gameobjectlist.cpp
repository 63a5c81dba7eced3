#include "game/gameobject/gameobjectlist.h"

#include <algorithm>

#include "core/coreinterface.h"
#include "game/gameobject/gameobject.h"
#include "input/systemeventqueue.h"

namespace vantorq {

GameObjectList::GameObjectList(CoreInterface* core) : core_(core) {}

GameObjectList::~GameObjectList() { Clear(); }

GameObject* GameObjectList::Add(std::unique_ptr<GameObject> object) {
  GameObject* raw = object.get();
  additions_.push_back(std::move(object));
  return raw;
}

void GameObjectList::Remove(GameObject* object) { removals_.push_back(object); }

void GameObjectList::PostStage_(int stage) {
  SystemEvent event = SystemEvent::MakeFrame(static_cast<FrameStage>(stage));
  core_->GetSystemEventQueue().PostSystemEvent(event);
}

void GameObjectList::Update(float dt) {
  PostStage_(static_cast<int>(FrameStage::BeforeObjectUpdate));
  // Objects added by components during this pass join in the next one.
  std::vector<std::unique_ptr<GameObject>> added;
  added.swap(additions_);
  for (auto& object : added) objects_.push_back(std::move(object));
  for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->Update(dt);
  PostStage_(static_cast<int>(FrameStage::AfterObjectUpdate));
  PostStage_(static_cast<int>(FrameStage::BeforeLateUpdate));
  PostStage_(static_cast<int>(FrameStage::AfterLateUpdate));
  std::vector<GameObject*> removals;
  removals.swap(removals_);
  for (GameObject* object : removals) {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [object](const auto& o) { return o.get() == object; });
    if (it != objects_.end()) objects_.erase(it);
  }
  PostStage_(static_cast<int>(FrameStage::AfterObjectChanges));
}

void GameObjectList::Clear() {
  while (!additions_.empty()) additions_.pop_back();
  while (!objects_.empty()) objects_.pop_back();
  removals_.clear();
}

}  // namespace vantorq
