/*
 * Runs the per-frame life of game objects. Update queries the spatial hash around the camera,
 * joins the result with the always-update list, activates and deactivates objects by comparing
 * this frame's set with the last, then runs the update and late update passes. UpdateObject
 * re-reads an object's bounds after its update and moves it between hash and list, while
 * objectInfo_ remembers which of the two holds it. Calls to AddGameObject and RemoveGameObject
 * only fill queues, which HandleObjectChanges drains at the end, so the passes can walk raw
 * pointers.
 */
#include "game/gameobject/gameobjectlist.h"

#include <algorithm>
#include <iterator>

#include "common/log/log.h"
#include "common/platform/assert.h"
#include "common/platform/runtimeerror.h"
#include "common/profiler/framesteps.h"
#include "common/profiler/profiler.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/camera.h"
#include "input/systemeventqueue.h"

namespace vantorq {

namespace {

void InsertSortedByAddress(std::vector<GameObject*>& list, GameObject* object) {
  // std::less gives a total order over unrelated pointers, which a plain < does not promise;
  // Update sorts and compares with the same order, so the list stays valid input for its set
  // difference.
  list.insert(std::upper_bound(list.begin(), list.end(), object, std::less<GameObject*>()), object);
}
}  // namespace

GameObjectList::GameObjectList(CoreInterface* core) : core_(core) {}

GameObjectList::~GameObjectList() { Clear(); }

void GameObjectList::AddGameObject(std::unique_ptr<GameObject> object) {
  if (object == nullptr) return;
  if (clearing_) {
    VANTORQ_LOG_WARN("unable to add objects while clearing list, ignoring object: '"
                     << object->GetName() << "'");
  }
  // An object handed over during a clear lands in the queue as well, and DestroyQueued_ destroys
  // it there before the clear ends.
  pendingAdds_.push_back(std::move(object));
}

void GameObjectList::RemoveGameObject(GameObject* object) {
  if (object == nullptr) return;
  if (std::find(pendingRemoves_.begin(), pendingRemoves_.end(), object) != pendingRemoves_.end()) {
    VANTORQ_LOG_ERROR("double remove in same frame for '" << object->GetName() << "', type: '"
                                                          << object->GetType() << "'");
  }
  pendingRemoves_.push_back(object);
}

void GameObjectList::PostStage_(int stage) {
  SystemEvent event = SystemEvent::MakeFrame(static_cast<FrameStage>(stage));
  core_->GetSystemEventQueue().PostSystemEvent(event);
}

AABB GameObjectList::GetVisibleRect() const {
  const glm::vec4 rect = core_->GetCamera().GetViewRect();
  AABB box;
  box.min = {rect.x, rect.y};
  // The view rectangle holds a corner in x and y and a size in z and w, so the size is added to
  // get the far corner.
  box.max = box.min + glm::vec2(rect.z, rect.w);
  return box;
}

AABB GameObjectList::GetUpdateQueryBox() const {
  if (!config::globalGamedata.updateVisibleArea) {
    // The size is halved to reach both ways from the centre: with the default 6144 by 8192 around
    // (0, 0) the box runs from (-3072, -4096) to (3072, 4096).
    const glm::vec2 half = fixedQuerySize_ * 0.5f;
    return AABB{fixedQueryCenter_ - half, fixedQueryCenter_ + half};
  }
  const AABB visible = GetVisibleRect();
  if (visible.IsEmpty()) return visible;
  const glm::vec2 center = (visible.min + visible.max) * 0.5f;
  // Scales the visible box by three about its centre. A view from (0, 0) to (100, 50) has its
  // centre at (50, 25) and gives (-100, -50) to (200, 100).
  return AABB{center + 3.0f * (visible.min - center), center + 3.0f * (visible.max - center)};
}

bool GameObjectList::BelongsToAlwaysList_(GameObject* object, const AABB& bounds) const {
  return bounds.IsEmpty() || object->GetUpdateGroup() == GameObjectUpdateGroup::Always ||
         !spatialHash_.CanHash(bounds);
}

// Bounds the grid cannot take are most likely wrong: such an object is updated
// always instead of filling the grid with cells.
void GameObjectList::WarnUnhashable_(GameObject* object, const AABB& bounds) const {
  // Empty bounds are the normal case of an object that draws nothing, so they stay silent; objects
  // of type "<system>" may be of any size without a warning.
  if (bounds.IsEmpty() || spatialHash_.CanHash(bounds) || object->GetType() == "<system>") return;
  VANTORQ_LOG_WARN("very large object, check bounding box. name: '"
                   << object->GetName() << "', type: '" << object->GetType() << "', aabb: [{"
                   << bounds.min.x << ", " << bounds.min.y << "}, {" << bounds.max.x << ", "
                   << bounds.max.y << "}]");
}

void GameObjectList::Activate_(GameObject* object) {
  // Update calls this for the whole active set each frame; the state check limits the hooks to
  // real transitions. The state is set first, so a hook that reads it already sees Active.
  if (object->GetState() == GameObjectState::Active) return;
  object->SetState(GameObjectState::Active);
  object->CallComponents_(&ComponentBase::OnActivate);
}

void GameObjectList::Deactivate_(GameObject* object) {
  // An object that was never active passes this check too: one inserted out of range gets
  // OnDeactivate as its first activation hook.
  if (object->GetState() == GameObjectState::Inactive) return;
  object->SetState(GameObjectState::Inactive);
  object->CallComponents_(&ComponentBase::OnDeactivate);
}

void GameObjectList::Update(float dt) {
  VANTORQ_PROFILE_BLOCK("vantorq::GameObjectList::Update", 0xFF2196F3);
  profiler::ScopedFrameStep step(profiler::FrameStep::ObjectList);
  queryResult_.clear();
  // One query serves both the update and the late update pass. The pointers stay valid in between
  // because queued removals are applied only after both.
  spatialHash_.QueryAABB(GetUpdateQueryBox(), queryResult_);

  const AABB visible = GetVisibleRect();
  {
    VANTORQ_PROFILE_BLOCK("build object update list", 0xFF2196F3);
    // Last frame's set, still sorted by address, becomes the previous one. The older contents
    // swapped in are overwritten by the assign below without being read, which is why
    // HandleObjectChanges has to purge removed objects from activeObjects_ alone.
    std::swap(activeObjects_, previousActiveObjects_);
    activeObjects_.assign(alwaysUpdateList_.begin(), alwaysUpdateList_.end());
    for (GameObject* object : queryResult_) {
      switch (object->GetUpdateGroup()) {
        case GameObjectUpdateGroup::InUpdateRange:
          activeObjects_.push_back(object);
          break;
        case GameObjectUpdateGroup::Visible:
          // The query box is wider than the view, so this group needs a second test against the
          // visible rectangle, with the object's current bounds.
          if (object->GetAABB().Overlaps(visible)) activeObjects_.push_back(object);
          break;
        default:
          break;
      }
    }
  }
  {
    VANTORQ_PROFILE_BLOCK("activate objects", 0xFF2196F3);
    for (GameObject* object : activeObjects_) Activate_(object);
  }
  {
    VANTORQ_PROFILE_BLOCK("sort active objects", 0xFF2196F3);
    // set_difference below needs both ranges sorted by the same order; activeObjects_ must also
    // stay sorted until the next frame, when it serves as the previous set.
    std::sort(activeObjects_.begin(), activeObjects_.end(), std::less<GameObject*>());
  }
  {
    VANTORQ_PROFILE_BLOCK("disable objects", 0xFF2196F3);
    objectsToDisable_.clear();
    // Leaves the objects that were in last frame's set but are not in this one: previous {A, B, C}
    // against active {B, D} yields A and C.
    std::set_difference(previousActiveObjects_.begin(), previousActiveObjects_.end(),
                        activeObjects_.begin(), activeObjects_.end(),
                        std::back_inserter(objectsToDisable_), std::less<GameObject*>());
    for (GameObject* object : objectsToDisable_) Deactivate_(object);
  }
  {
    VANTORQ_PROFILE_BLOCK("update objects", 0xFF2196F3);
    PostStage_(static_cast<int>(FrameStage::BeforeObjectUpdate));
    for (std::size_t i = 0; i < activeObjects_.size(); ++i)
      UpdateObject(activeObjects_[i], &GameObject::Update, dt);
    PostStage_(static_cast<int>(FrameStage::AfterObjectUpdate));
    alwaysUpdatedCount_ = alwaysUpdateList_.size();
    // The always-update list may have grown during the pass above, so the subtrahend is capped to
    // keep the unsigned result from wrapping: 10 active and 4 always give 6, while 3 active and 5
    // always give 0.
    rangeUpdatedCount_ =
        activeObjects_.size() - std::min(activeObjects_.size(), alwaysUpdateList_.size());
  }
  {
    VANTORQ_PROFILE_BLOCK("late update objects", 0xFF2196F3);
    PostStage_(static_cast<int>(FrameStage::BeforeLateUpdate));
    // UpdateObject may add to or erase from alwaysUpdateList_, which would invalidate iterators
    // into the deque, so the pass walks a copy.
    const std::vector<GameObject*> always(alwaysUpdateList_.begin(), alwaysUpdateList_.end());
    for (GameObject* object : always) UpdateObject(object, &GameObject::LateUpdate, dt);
    for (GameObject* object : queryResult_) {
      switch (object->GetUpdateGroup()) {
        case GameObjectUpdateGroup::InUpdateRange:
          UpdateObject(object, &GameObject::LateUpdate, dt);
          break;
        case GameObjectUpdateGroup::Visible:
          if (object->GetAABB().Overlaps(visible))
            UpdateObject(object, &GameObject::LateUpdate, dt);
          break;
        default:
          break;
      }
    }
    PostStage_(static_cast<int>(FrameStage::AfterLateUpdate));
  }
  {
    VANTORQ_PROFILE_BLOCK("handle object changes", 0xFF2196F3);
    HandleObjectChanges();
    PostStage_(static_cast<int>(FrameStage::AfterObjectChanges));
  }
}

// Runs one update step and then files the object by its new bounds. Both passes go through here,
// so a move made in either reaches the hash. The Behaviours step is closed before the bookkeeping
// starts, which keeps that out of its timing.
void GameObjectList::UpdateObject(GameObject* object, void (GameObject::*update)(float), float dt) {
  {
    profiler::ScopedFrameStep step(profiler::FrameStep::Behaviours);
    (object->*update)(dt);
  }
  const AABB bounds = object->GetAABB();
  // The reference stays valid while other entries are added, since unordered_map does not move its
  // elements on a rehash.
  ObjectListEntry& entry = objectInfo_[object];
  if (BelongsToAlwaysList_(object, bounds)) {
    // Only the change into the list does any work, so an object that stays there is neither added
    // twice nor warned about each frame.
    if (!entry.inAlwaysUpdateList) {
      WarnUnhashable_(object, bounds);
      spatialHash_.Remove(object);
      alwaysUpdateList_.push_back(object);
    }
    entry.inAlwaysUpdateList = true;
  } else {
    if (entry.inAlwaysUpdateList) {
      alwaysUpdateList_.erase(
          std::find(alwaysUpdateList_.begin(), alwaysUpdateList_.end(), object));
      spatialHash_.Add(object);
    } else if (bounds.min != entry.bounds.min || bounds.max != entry.bounds.max) {
      // Reached only when the object was in the hash already and its bounds differ from those
      // stored after its last step; an object at rest costs no hash update.
      spatialHash_.ObjectChanged(object, bounds);
    }
    entry.inAlwaysUpdateList = false;
  }
  entry.bounds = bounds;
}

void GameObjectList::HandleObjectChanges() {
  // Counted before the queues are drained: objects that hooks add during the pass may still be
  // applied below, but are missing from these numbers.
  addedCount_ = pendingAdds_.size();
  removedCount_ = pendingRemoves_.size();
  // Additions go first, so an object added and removed in the same frame is inserted and then
  // released. Each entry leaves the queue before it is processed, since hooks may append to it;
  // additions made during the removals wait for the next pass.
  while (!pendingAdds_.empty()) {
    std::unique_ptr<GameObject> object = std::move(pendingAdds_.front());
    pendingAdds_.pop_front();
    InsertGameObject(object);
  }
  while (!pendingRemoves_.empty()) {
    GameObject* object = pendingRemoves_.front();
    pendingRemoves_.pop_front();
    std::unique_ptr<GameObject> released = ReleaseGameObject(object);
    released.reset();
    // The object may be destroyed by now; the pointer serves only as an address to compare. Left
    // in the list, it would be dereferenced by the next Update.
    auto it = std::find(activeObjects_.begin(), activeObjects_.end(), object);
    if (it != activeObjects_.end()) activeObjects_.erase(it);
  }
}

// Files the object in the always-update list or the hash, sets its first activation state and
// takes ownership, leaving the argument null. The activation hooks run before the object joins
// objects_ and the indexes, so lookups made from them do not find it yet.
void GameObjectList::InsertGameObject(std::unique_ptr<GameObject>& object) {
  GameObject* raw = object.get();
  const AABB bounds = raw->GetAABB();
  const bool always = BelongsToAlwaysList_(raw, bounds);
  if (always) {
    WarnUnhashable_(raw, bounds);
    alwaysUpdateList_.push_back(raw);
  } else {
    spatialHash_.Add(raw);
  }
  if (always || bounds.Overlaps(GetUpdateQueryBox())) {
    Activate_(raw);
    InsertSortedByAddress(activeObjects_, raw);
  } else {
    Deactivate_(raw);
  }
  objectInfo_[raw] = ObjectListEntry{bounds, always};
  objects_.push_back(std::move(object));
  Index_(raw);
}

void GameObjectList::Index_(GameObject* object) {
  // Join numbers only grow and are given in the order of objects_, so the maps keyed by them
  // iterate in list order.
  const std::uint64_t join = nextJoin_++;
  joined_[object] = join;
  byName_[object->GetName()].emplace(join, object);
  byType_[object->GetType()].emplace(join, object);
}

// Reads the name and type from the object, so it must run before the object is destroyed. A second
// call finds no join number and does nothing.
void GameObjectList::Unindex_(GameObject* object) {
  const auto join = joined_.find(object);
  if (join == joined_.end()) return;
  const std::pair<std::unordered_map<std::string, Ordered>*, const std::string*> indexes[] = {
      {&byName_, &object->GetName()}, {&byType_, &object->GetType()}};
  for (const auto& [index, key] : indexes) {
    const auto entry = index->find(*key);
    if (entry == index->end()) continue;
    entry->second.erase(join->second);
    // Dropping the emptied map keeps names and types that no longer occur from piling up in the
    // index.
    if (entry->second.empty()) index->erase(entry);
  }
  joined_.erase(join);
}

void GameObjectList::CollectByNameOrType(const std::string& name, const std::string& type,
                                         std::vector<GameObject*>& result) const {
  static const Ordered kNone;
  auto of = [](const std::unordered_map<std::string, Ordered>& index, const std::string& key) {
    if (key.empty()) return &kNone;
    const auto found = index.find(key);
    return found == index.end() ? &kNone : &found->second;
  };
  const Ordered* named = of(byName_, name);
  const Ordered* typed = of(byType_, type);
  // Both are in the list's order: merged, an object in both comes once.
  auto a = named->begin(), b = typed->begin();
  // Merges by join number: names {1: A, 4: B} and types {2: C, 4: B} append A, C, B. Equal numbers
  // mean the same object, so both sides advance together.
  while (a != named->end() || b != typed->end()) {
    if (b == typed->end() || (a != named->end() && a->first < b->first)) {
      result.push_back((a++)->second);
    } else if (a == named->end() || b->first < a->first) {
      result.push_back((b++)->second);
    } else {
      result.push_back(a->second);
      ++a;
      ++b;
    }
  }
}

void GameObjectList::EraseAlwaysUpdate_(GameObject* object, const char* message) {
  // Named as the assertion reports it.
  auto& alwaysUpdateList = alwaysUpdateList_;
  const auto it = std::find(alwaysUpdateList.begin(), alwaysUpdateList.end(), object);
  VANTORQ_ASSERT(it != alwaysUpdateList.end(), message);
  // Checked again so that end() is not erased where the assertion lets execution continue.
  if (it != alwaysUpdateList.end()) alwaysUpdateList.erase(it);
}

// Takes the object out of the list's storage and hands ownership to the caller, or returns null if
// it is not held; an unknown pointer is only compared, not dereferenced. activeObjects_ is left
// alone, so the caller must clear the object from it, as HandleObjectChanges does.
std::unique_ptr<GameObject> GameObjectList::ReleaseGameObject(GameObject* object) {
  auto it = std::find_if(objects_.begin(), objects_.end(),
                         [object](const auto& o) { return o.get() == object; });
  if (it == objects_.end()) {
    VANTORQ_LOG_WARN("unable to release unknown gameobject");
    return nullptr;
  }
  auto info = objectInfo_.find(object);
  if (info != objectInfo_.end() && info->second.inAlwaysUpdateList) {
    EraseAlwaysUpdate_(object, "object not in always update list");
  } else if (spatialHash_.Contains(object)) {
    spatialHash_.Remove(object);
  }
  if (info != objectInfo_.end()) objectInfo_.erase(info);
  object->SetState(GameObjectState::Released);
  object->CallComponents_(&ComponentBase::OnRelease);
  // The hooks may have added or removed objects: find it again.
  it = std::find_if(objects_.begin(), objects_.end(),
                    [object](const auto& o) { return o.get() == object; });
  std::unique_ptr<GameObject> released = std::move(*it);
  objects_.erase(it);
  Unindex_(object);
  return released;
}

void GameObjectList::CollectInView(const AABB& view, std::vector<GameObject*>& objects) {
  objects.clear();
  spatialHash_.QueryAABB(view, objects);
  objects.insert(objects.end(), alwaysUpdateList_.begin(), alwaysUpdateList_.end());
}

void GameObjectList::CollectDrawNodes(const AABB& view, std::vector<rendering::BaseNode*>& nodes) {
  CollectInView(view, drawQuery_);
  VANTORQ_PROFILE_BLOCK("sort objects", 0xFFFFC107);
  // Neither the hash query nor the always-update list is in id order, so the draw order is set
  // here. Objects with equal ids come in no fixed order, as std::sort is not stable.
  std::sort(drawQuery_.begin(), drawQuery_.end(), [](const GameObject* a, const GameObject* b) {
    return a->GetObjectId() < b->GetObjectId();
  });
  for (GameObject* object : drawQuery_) nodes.push_back(object->GetObjectNode());
}

void GameObjectList::DestroyQueued_() {
  activeObjects_.clear();
  previousActiveObjects_.clear();
  // Runs until the queue is empty, so objects added by a destructor are destroyed too. The removal
  // queue is cleared last because destructors may still append to it.
  while (!pendingAdds_.empty()) {
    std::unique_ptr<GameObject> object = std::move(pendingAdds_.front());
    pendingAdds_.pop_front();
    object.reset();
  }
  pendingRemoves_.clear();
}

// Walks the list by index and advances only past persistent objects, since an erase moves the next
// object into the current place. Objects still queued for insertion are destroyed at the end even
// if they are persistent.
void GameObjectList::ReleaseNonPersistentGameObjects() {
  clearing_ = true;
  for (std::size_t i = 0; i < objects_.size();) {
    GameObject* object = objects_[i].get();
    if (object->GetPersistent() != 0) {
      ++i;
      continue;
    }
    auto info = objectInfo_.find(object);
    // Copied out before the erase, which invalidates the iterator.
    const bool inAlways = info != objectInfo_.end() && info->second.inAlwaysUpdateList;
    if (info != objectInfo_.end()) objectInfo_.erase(info);
    if (inAlways) {
      EraseAlwaysUpdate_(object, "object not in force update list");
    } else if (spatialHash_.Contains(object)) {
      spatialHash_.Remove(object);
    }
    object->SetState(GameObjectState::Released);
    object->CallComponents_(&ComponentBase::OnRelease);
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [object](const auto& o) { return o.get() == object; });
    // The hooks may have shifted the list, so the index is taken anew from the object's present
    // place.
    i = static_cast<std::size_t>(it - objects_.begin());
    std::unique_ptr<GameObject> released = std::move(*it);
    objects_.erase(it);
    Unindex_(object);
    released.reset();
  }
  DestroyQueued_();
  clearing_ = false;
}

void GameObjectList::Clear() {
  clearing_ = true;
  while (!objects_.empty()) {
    // The object leaves the list and the indexes before its destructor runs, so code called from
    // there cannot find it by a lookup.
    std::unique_ptr<GameObject> last = std::move(objects_.back());
    objects_.pop_back();
    Unindex_(last.get());
    last.reset();
  }
  DestroyQueued_();
  // Nothing may point at the destroyed objects any more.
  alwaysUpdateList_.clear();
  objectInfo_.clear();
  spatialHash_.Clear();
  queryResult_.clear();
  objectsToDisable_.clear();
  clearing_ = false;
}

// Only RuntimeError is handled here; any other exception ends the walk and reaches the caller.
void GameObjectList::NotifyWorldBuild() {
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject* object = objects_[i].get();
    try {
      object->OnWorldBuildComplete();
    } catch (const RuntimeError&) {
      VANTORQ_LOG_ERROR("unable to finish entity creation (OnWorldBuild) [name: '"
                        << object->GetName() << "', type: '" << object->GetType() << "']");
      VANTORQ_LOG_ERROR("<because> " << ExceptionToString(std::current_exception()));
      object->Remove();
    }
  }
}

// Returns the earliest inserted match, or null; objects still waiting in the queue are not seen.
GameObject* GameObjectList::FindGameObjectByName(const std::string& name) const {
  for (const auto& object : objects_) {
    if (object->GetName() == name) return object.get();
  }
  return nullptr;
}

void GameObjectList::ForEachGameObjectWithName(const std::string& name,
                                               std::function<void(GameObject*)> function) const {
  // Walks by index and reads the size anew each time, because the callback may change the list and
  // that would invalidate iterators.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i]->GetName() == name) function(objects_[i].get());
  }
}

bool GameObjectList::IsInAlwaysUpdateList(GameObject* object) const {
  return std::find(alwaysUpdateList_.begin(), alwaysUpdateList_.end(), object) !=
         alwaysUpdateList_.end();
}

}  // namespace vantorq
