#pragma once
// The base of every component. Components find each other by class id: the
// address of a byte that exists once per component class. A component answers
// "exactly this class" for its own id only, and "is a" also for the extra ids
// it carries (the base class of a class registered with ClassIdOverwriteBase).

#include <cstdint>
#include <vector>

#include "common/math/geometry.h"
#include "eventsystem/eventqueue.h"
#include "game/gameobject/componentcreationdata.h"

namespace vantorq {

class GameObjectList;

using ClassId = const void*;

template <typename T>
ClassId ClassIdOf() {
  static const char id = 0;
  return &id;
}

class ComponentBase {
 public:
  virtual ~ComponentBase() = default;
  virtual std::int32_t GetUpdateOrder() const = 0;
  virtual std::int32_t GetDestroyOrder() const = 0;
  virtual ClassId GetClassId() const = 0;
  virtual bool IsExactClass(ClassId id) const = 0;
  virtual bool IsA(ClassId id) const = 0;
  virtual void Update(float /*dt*/) {}
  virtual void LateUpdate(float /*dt*/) {}
  // Once all components of a new object exist.
  virtual void OnComponentsCreated() {}
  // Once the level is built.
  virtual void OnWorldBuildComplete() {}
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  // When the object leaves the world, before it is destroyed.
  virtual void OnRelease() {}

 protected:
  ComponentBase() = default;
  ComponentBase(const ComponentBase&) = delete;
  ComponentBase& operator=(const ComponentBase&) = delete;
};

template <typename X, typename Base>
class ClassIdOverwriteBase;

// The base of every concrete component class T (T names itself).
template <typename T>
class GameComponent : public ComponentBase {
 public:
  explicit GameComponent(const ComponentCreationData& data);
  // The subscriptions end first to last, then the extra ids go.
  ~GameComponent() override {
    for (auto& connection : connections) connection.Reset();
  }

  std::int32_t GetUpdateOrder() const override { return updateOrder; }
  std::int32_t GetDestroyOrder() const override { return destroyOrder; }
  ClassId GetClassId() const override { return classId; }
  bool IsExactClass(ClassId id) const override { return id == classId; }
  bool IsA(ClassId id) const override {
    if (IsExactClass(id)) return true;
    for (ClassId extra : extraClassIds) {
      if (extra == id) return true;
    }
    return false;
  }
  // No component draws bounds of its own here: the empty box.
  virtual AABB GetBounds() const { return AABB{}; }

  CoreInterface* GetCore() const { return core; }
  GameObject* GetGameObject() const { return gameObject; }
  GameObjectList* GetGameObjectList() const { return gameObjectList; }

 protected:
  template <typename X, typename Base>
  friend class ClassIdOverwriteBase;

  ClassId classId;
  std::vector<ClassId> extraClassIds;
  CoreInterface* core;
  GameObject* gameObject;
  GameObjectList* gameObjectList;
  std::int32_t updateOrder = 0;
  std::int32_t destroyOrder = 0;
  std::vector<eventsystem::ScopedConnection> connections;
};

// Looks the list up through the core; defined apart so that this header needs
// no core header.
GameObjectList* GameObjectListOf(CoreInterface* core);

template <typename T>
GameComponent<T>::GameComponent(const ComponentCreationData& data)
    : classId(ClassIdOf<T>()),
      core(data.core),
      gameObject(data.gameObject),
      gameObjectList(GameObjectListOf(data.core)) {}

// For a component class X derived from the component class Base: list it as
//   class X : public Base, private ClassIdOverwriteBase<X, Base>
// and construct it with ClassIdOverwriteBase<X, Base>(this) after Base. X then
// is exactly X, and also "is a" Base.
template <typename X, typename Base>
class ClassIdOverwriteBase {
 public:
  explicit ClassIdOverwriteBase(GameComponent<Base>* self) {
    self->extraClassIds.push_back(self->classId);
    self->classId = ClassIdOf<X>();
  }
};

}  // namespace vantorq
