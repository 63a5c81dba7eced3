#include "game/components/system/gameguicomponent.h"

#include "common/log/log.h"
#include "core/coreinterface.h"
#include "gui/cefgui/cefgui.h"

namespace vantorq {

GameGuiComponent::GameGuiComponent(const ComponentCreationData& data)
    : GameComponent<GameGuiComponent>(data), self_(std::make_shared<GameGuiComponent*>(this)) {
  blocker_ = GetCore()->GetStartupBarrier().AddBlocker("gui");
  std::weak_ptr<GameGuiComponent*> self = self_;
  GetCore()->GetGui().LoadPage(kPage, [self] {
    if (auto alive = self.lock()) (*alive)->OnInterfaceLoaded_();
  });
}

GameGuiComponent::~GameGuiComponent() = default;

void GameGuiComponent::OnInterfaceLoaded_() {
  VANTORQ_LOG_INFO("[cef] interface loaded");
  VANTORQ_LOG_INFO("[cef] app initialized");
  loaded_ = true;
  blocker_.Release();
}

}  // namespace vantorq
