#include "game/components/system/gameguicomponent.h"

#include "common/log/log.h"
#include "core/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "gui/cefgui/cefgui.h"

namespace vantorq {

GameGuiComponent::GameGuiComponent(const ComponentCreationData& data)
    : ComponentBase(data), self_(std::make_shared<GameGuiComponent*>(this)) {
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

namespace {
// A system component whose behaviour belongs to a later part of the game;
// it lets the system object exist with its full component list.
class SystemComponent : public ComponentBase {
 public:
  using ComponentBase::ComponentBase;
};
}  // namespace

void RegisterSystemComponents() {
  auto& registry = ComponentRegistry::Get();
  registry.Register("@GameGuiComponent", [](const ComponentCreationData& data) {
    return std::make_unique<GameGuiComponent>(data);
  });
  for (const char* name :
       {"@ScreenOverlayEffectHandlerComponent", "@ScreenShakeHandlerComponent",
        "@CameraZoomHandlerComponent", "@DebugGuiComponent", "@DamageNumbersRenderComponent",
        "@AmbientLightHandlerComponent", "@GlobalSoundHandlerComponent",
        "@GlobalHealthbarHandlerComponent", "@Box2DDebugComponent",
        "@DebugGameObjectRendererComponent", "@UserInputComponent", "@InputIndicatorComponent",
        "@GameDebugControlsComponent", "@DebugRenderComponent"}) {
    if (registry.Contains(name)) continue;  // a real component was registered already
    registry.Register(name, [](const ComponentCreationData& data) {
      return std::make_unique<SystemComponent>(data);
    });
  }
}

}  // namespace vantorq
