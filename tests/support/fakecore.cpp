#include "fakecore.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "config/gamedata.h"
#include "eventsystem/eventqueue.h"
#include "game/world/areaindex.h"
#include "resources/core/resourcelist.h"

namespace vantorq::test {

namespace {
[[noreturn]] void Missing(const std::string& part) {
  ADD_FAILURE() << "the fake core has no " << part;
  throw std::logic_error("the fake core has no " + part);
}

void ReadRunDifficulty() {
  // The game reads the run's difficulty before it builds anything. This core
  // loads no configuration: each test starts from the built-in difficulty
  // keys, whatever an earlier test of the program left in the store.
  DataStore defaults;
  config::detail::ResetToDefaults(defaults);
  for (auto [it, end] = defaults.PrefixRange("game.cvar.difficulty."); it != end; ++it) {
    config::LiveConfig[it->first] = it->second;
  }
  config::detail::UpdateDifficulty(config::globalGamedata);
}
}  // namespace

FakeCore::FakeCore(glm::ivec2 windowSize)
    : windowSize_(windowSize),
      systemEventQueue_(std::make_unique<SystemEventQueue>()),
      camera_(std::make_unique<rendering::Camera>(std::make_unique<rendering::DefaultCameraView>(
          glm::vec2(0.0f, 0.0f), glm::vec2(windowSize), 1.0f))),
      entityFactory_(std::make_unique<EntityFactory>()),
      gameObjectList_(std::make_unique<GameObjectList>(this)),
      areaIndex_(std::make_unique<AreaIndex>()) {
  ReadRunDifficulty();
}

FakeCore::~FakeCore() {
  // Objects go while everything they may reach still exists.
  gameObjectList_->Clear();
  gameObjectList_.reset();
}

ResourceLists& FakeCore::GetResourceLists() {
  if (!resourceLists_) resourceLists_ = std::make_unique<ResourceLists>();
  return *resourceLists_;
}
CefGuiInterface& FakeCore::GetGui() { Missing("gui"); }
physics::PhysicsWorld& FakeCore::GetPhysicsWorld() { Missing("physics world"); }
CursorList& FakeCore::GetCursorList() { Missing("cursor list"); }
WWiseSound& FakeCore::GetSound() { Missing("sound"); }
rendering::RenderPipeline& FakeCore::GetRenderPipeline() { Missing("render pipeline"); }
StartupBarrier& FakeCore::GetStartupBarrier() { Missing("startup barrier"); }
GameStateInterface& FakeCore::GetGlobalGameState() { Missing("global game state"); }
tasksystem::TaskScheduler& FakeCore::GetTaskScheduler() { Missing("task scheduler"); }
eventsystem::GlobalEventQueue& FakeCore::GetEventQueue() {
  return eventsystem::GlobalEventQueue::Get();
}

}  // namespace vantorq::test
