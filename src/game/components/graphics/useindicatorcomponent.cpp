/*
 * Shows a prompt entity and a progress outline at an object that can be used. Contact and
 * usable-state events decide when the prompt is created or asked to shut down, sharing the usable
 * and touching flags; progress events store a value that Update turns into outline vertices each
 * frame. The prompt is held through a watching reference, which is tested before another one is
 * created.
 */
#include "game/components/graphics/useindicatorcomponent.h"

#include "coreinterface/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/util/vertice/verticegenerator.h"

namespace vantorq {

namespace {
constexpr vertice::Color kOutlineColor{237, 174, 81, 255};
}

UseIndicatorComponent::UseIndicatorComponent(const ComponentCreationData& data)
    : GameComponent<UseIndicatorComponent>(data) {
  animationObject = PropertyGet::as<GameObjectName>(data, "animationObject").name;
  animationObjectOffset = PropertyGet::as<glm::vec2>(data, "animationObjectOffset");
  size = PropertyGet::as<int>(data, "size");
  rendering::DrawLayer layer = PropertyGet::as<rendering::DrawLayer>(data, "indicatorLayer");
  const float lightInfluence = PropertyGet::as<float>(data, "lightInfluence");
  if (layer == rendering::DrawLayer::INVALID) layer = gameObject->GetDrawLayer();
  // Drawn with the object's transform, so the outline's vertices are relative to the object.
  node = gameObject->GetObjectNode()->AddChild<rendering::DefaultVerticeRenderer>(
      gameObject->GetTransform(), nullptr, nullptr, VerticeView(), layer);
  node->lightInfluence = lightInfluence;
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &UseIndicatorComponent::OnUseProgress));
  connections.push_back(queue.Connect(this, &UseIndicatorComponent::OnSetUsableState));
  connections.push_back(queue.Connect(this, &UseIndicatorComponent::OnBeginContact));
  connections.push_back(queue.Connect(this, &UseIndicatorComponent::OnEndContact));
}

UseIndicatorComponent::~UseIndicatorComponent() {
  if (node != nullptr) gameObject->GetObjectNode()->RemoveChild(node);
  node = nullptr;
  if (GameObject* standing = prompt.Get()) {
    standing->DetachFromParent();
    ShutDownPrompt_();
  }
  prompt.Reset();
}

void UseIndicatorComponent::Update(float) {
  if (node == nullptr) return;
  node->vertices.clear();
  vertice::GenerateRadialProgressQuad(node->vertices, animationObjectOffset, progress,
                                      kOutlineColor);
  node->UpdateBounds();
}

void UseIndicatorComponent::CreatePrompt_() {
  // The offset is relative to the object's transform, which is passed along, so the prompt moves
  // with the object.
  const EntityCreationData creation(core, animationObject, gameObject->GetDrawLayer(), 1,
                                    animationObjectOffset, 0.0f, {1.0f, 1.0f}, animationObject,
                                    gameObject->GetTransform(), {}, {});
  prompt.Reset();
  // A prompt that cannot be made leaves the reference empty (it says so).
  prompt.Watch(core->GetEntityFactory().CreateAndAddGameObject(creation));
}

void UseIndicatorComponent::ShutDownPrompt_() {
  // Posts the request and leaves the reference alone, so a test of prompt right afterwards may
  // still find the old object.
  if (GameObject* standing = prompt.Get()) standing->PostEvent(StartGameObjectShutdown());
}

void UseIndicatorComponent::OnUseProgress(const UseProgressEvent& event) {
  // Progress reported while unusable is dropped, so a zero set when use was switched off stays
  // until the object is usable again.
  if (usable) progress = event.progress;
}

void UseIndicatorComponent::OnSetUsableState(const SetObjectUsableState& event) {
  usable = event.usable;
  // touching is left as it is, so a later switch to usable can bring a prompt back without a new
  // contact, provided the old one is gone by then.
  if (!usable && prompt) {
    progress = 0.0f;
    ShutDownPrompt_();
  } else if (usable && !prompt && touching) {
    CreatePrompt_();
  }
}

void UseIndicatorComponent::OnBeginContact(const BeginContactEvent& event) {
  if (!usable || event.otherFixture != FixtureID::ACTOR) return;
  if (!prompt) CreatePrompt_();
  touching = true;
}

void UseIndicatorComponent::OnEndContact(const EndContactEvent& event) {
  // usable is not tested here: an actor leaving an unusable object must still clear touching, or a
  // later switch to usable would raise a prompt with nobody there.
  if (event.otherFixture != FixtureID::ACTOR) return;
  ShutDownPrompt_();
  touching = false;
}

}  // namespace vantorq
