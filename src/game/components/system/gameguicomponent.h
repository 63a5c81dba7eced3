#pragma once
// The bridge between the game and the HTML heads-up display. It holds the
// "gui" start-up blocker from its construction until the interface page has
// loaded.

#include <memory>

#include "core/startupbarrier.h"
#include "game/gameobject/component.h"

namespace vantorq {

class GameGuiComponent : public GameComponent<GameGuiComponent> {
 public:
  static constexpr const char* kPage = "default/default/index.html";

  explicit GameGuiComponent(const ComponentCreationData& data);
  ~GameGuiComponent() override;

  bool IsInterfaceLoaded() const { return loaded_; }

 private:
  void OnInterfaceLoaded_();

  StartupBarrier::BlockerHandle blocker_;
  bool loaded_ = false;
  // The page callback checks this so that it never reaches a destroyed component.
  std::shared_ptr<GameGuiComponent*> self_;
};

}  // namespace vantorq
