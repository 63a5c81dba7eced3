/*
 * Turns events of the global queue into eased state that each component's Update carries to the
 * screen. A handler stores the request as a new ease, a tween or an entry in the list of shakes;
 * Update then advances it by dt and writes the result to an overlay quad, the camera or the global
 * ambient colour. The shake and the zoom work on the same camera and rebuild its matrices after
 * their change. Stopping the shake, and light or zoom requests too short for a single tween tick,
 * take effect inside the handler.
 */
#include "game/components/graphics/screenhandlers.h"

#include <algorithm>
#include <cmath>

#include "config/configloader.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/util/textureatlas/textureatlas.h"
#include "graphics/util/vertice/quadgenerator.h"
#include "graphics/util/vertice/verticegenerator.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

namespace {

// The quad gets no transform because its corners are already in device coordinates, so neither the
// object's place nor the camera moves it. It starts hidden until an event handler shows it. A
// sampler is looked up only when there is a texture to sample.
rendering::DefaultVerticeRenderer* AddScreenQuad(GameObject& object, const vertice::Quad& quad,
                                                 const glow::Texture* texture,
                                                 rendering::DrawLayer layer) {
  const glow::Sampler* sampler =
      texture != nullptr ? rendering::GetSampler(rendering::kLinearFilter) : nullptr;
  auto* node = object.GetObjectNode()->AddChild<rendering::DefaultVerticeRenderer>(
      nullptr, texture, sampler, VerticeView(quad.data(), quad.data() + quad.size()), layer);
  node->renderSpace = rendering::VerticeSpace::NDC;
  node->visible = false;
  return node;
}

template <class T>
TimedEase<T> LinearEase(T from, T to, float duration) {
  return TimedEase<T>{GetEasingFunction<T>(TweenEquation::linear), from, to, duration, 0.0f};
}

}  // namespace

// --- screen overlays -------------------------------------------------------

ScreenOverlayEffectHandlerComponent::ScreenOverlayEffectHandlerComponent(
    const ComponentCreationData& data)
    : GameComponent<ScreenOverlayEffectHandlerComponent>(data) {
  const TextureAtlas& atlas = data.core->GetResourceLists().atlases.GetId("texture.atlas.common");
  rendering::TextureAtlasFrame frame;
  const glow::Texture* texture = nullptr;
  if (const auto page = atlas.frameIndex.find("dmg_overlay.png"); page != atlas.frameIndex.end()) {
    frame = TextureAtlas::GetFrame(*page->second, "dmg_overlay.png");
    texture = page->second->texture;
  } else if (!atlas.pages.empty()) {
    texture = atlas.pages.front().texture;  // a zeroed frame: the image never shows
  }
  damageQuad = AddScreenQuad(*gameObject, vertice::GenerateUnitQuadWithUVs(frame, vertice::kWhite),
                             texture, rendering::DrawLayer::ScreenOverlay);
  flashQuad = AddScreenQuad(*gameObject, vertice::GenerateFullscreenQuad(vertice::kWhite), nullptr,
                            rendering::DrawLayer::ScreenOverlay);
  // Additive: a flash only brightens.
  flashQuad->blendState = {true, 0x8006 /* GL_FUNC_ADD */, 0x0302 /* GL_SRC_ALPHA */,
                           1 /* GL_ONE */};
  fadeQuad = AddScreenQuad(*gameObject, vertice::GenerateFullscreenQuad(vertice::kWhite), nullptr,
                           rendering::DrawLayer::FadeInOverlay);

  // All three eases rest at zero until the first event. For the fade this matters: a first request
  // without a start colour begins at this value, transparent black.
  flash = LinearEase(glm::vec4(0.0f), glm::vec4(0.0f), 1.0f);
  damage = LinearEase(0.0f, 0.0f, 1.0f);
  fade = LinearEase(glm::vec4(0.0f), glm::vec4(0.0f), 1.0f);
  connections.push_back(eventsystem::GlobalEventQueue::Connect(
      this, &ScreenOverlayEffectHandlerComponent::HandleScreenFlashEvent));
  connections.push_back(eventsystem::GlobalEventQueue::Connect(
      this, &ScreenOverlayEffectHandlerComponent::HandleShowDamageTakenOverlay));
  connections.push_back(eventsystem::GlobalEventQueue::Connect(
      this, &ScreenOverlayEffectHandlerComponent::HandleScreenFadeEvent));
}

void ScreenOverlayEffectHandlerComponent::HandleScreenFlashEvent(const ScreenFlashEvent& event) {
  // The new ease replaces a running flash, so flashes don't add up. Colour and alpha fall
  // together: an alpha of 0.8 over 0.4 s is at 0.6 after 0.1 s.
  flash = LinearEase(event.color, glm::vec4(0.0f), event.duration);
  flashQuad->visible = true;
}

void ScreenOverlayEffectHandlerComponent::HandleShowDamageTakenOverlay(
    const ShowDamageTakenOverlay&) {
  damage = LinearEase(1.0f, 0.0f, 0.5f);
  damageQuad->visible = true;
}

void ScreenOverlayEffectHandlerComponent::HandleScreenFadeEvent(const ScreenFadeEvent& event) {
  // Without a start colour the fade goes on from where the previous one is, so the value must be
  // read before the ease is replaced. A linear fade from alpha 0 to 1 over 2 s that is interrupted
  // after 0.5 s hands over 0.25.
  const glm::vec4 start = event.from ? *event.from : fade.Value();
  fade = TimedEase<glm::vec4>{GetEasingFunction<glm::vec4>(event.tween), start, event.color,
                              event.duration, 0.0f};
  fadeQuad->visible = true;
}

void ScreenOverlayEffectHandlerComponent::Update(float dt) {
  flash.elapsed += dt;
  flashQuad->color = flash.Value();
  if (flash.elapsed >= flash.duration) flashQuad->visible = false;

  damage.elapsed += dt;
  damageQuad->alpha = damage.Value();
  if (damage.elapsed >= damage.duration) damageQuad->visible = false;

  fade.elapsed += dt;
  const glm::vec4 c = fade.Value();
  fadeQuad->overlayColor = {c.r, c.g, c.b, 1.0f};
  fadeQuad->alpha = c.a;
  if (fade.elapsed >= fade.duration) fadeQuad->visible = false;
}

// --- screen shake ----------------------------------------------------------

ScreenShakeHandlerComponent::ScreenShakeHandlerComponent(const ComponentCreationData& data)
    : GameComponent<ScreenShakeHandlerComponent>(data) {
  // Read once here: a later change of the setting reaches the shake only through SetIntensity.
  SetIntensity(config::GetValue("game.cvar.screenshake_intensity").as<int>());
  offset_ = LinearEase(glm::vec2(0.0f), glm::vec2(0.0f), 1.0f);
  connections.push_back(eventsystem::GlobalEventQueue::Connect(
      this, &ScreenShakeHandlerComponent::HandleScreenShakeEvent));
  connections.push_back(eventsystem::GlobalEventQueue::Connect(
      this, &ScreenShakeHandlerComponent::HandleStopScreenShakeEvent));
}

void ScreenShakeHandlerComponent::SetIntensity(int level) {
  intensity_ = level < 1 ? 5.0f : (level == 1 ? 10.0f : 30.0f);
}

void ScreenShakeHandlerComponent::HandleScreenShakeEvent(const ScreenShakeEvent& event) {
  shakes_.push_back({clock_, event.duration, event.strength, event.position});
}

void ScreenShakeHandlerComponent::HandleStopScreenShakeEvent(const StopScreenShakeEvent&) {
  // The camera is put back here and not left to the next Update. Resetting lastTarget_ along with
  // the ease makes the next shake start from rest instead of from the old offset.
  shakes_.clear();
  offset_ = LinearEase(glm::vec2(0.0f), glm::vec2(0.0f), 1.0f);
  lastTarget_ = {0.0f, 0.0f};
  rendering::Camera& camera = core->GetCamera();
  camera.SetOffset({0.0f, 0.0f});
  camera.UpdateViewMatrix();
}

float ScreenShakeHandlerComponent::Draw() {
  // One 32-bit draw scaled by 2^-32 onto [-1, 1].
  const float unit = static_cast<float>(random_()) * 2.3283064e-10f;
  return -1.0f + 2.0f * unit;
}

void ScreenShakeHandlerComponent::Update(float dt) {
  clock_ += dt;
  rendering::Camera& camera = core->GetCamera();
  // Without a player the last known position stays the reference. A dirty transform is brought up
  // to date first, as its world position could otherwise be an old one.
  if (GameObject* player = GlobalObjectRegistry::Get().player.Get()) {
    rendering::Transform* transform = player->GetTransform();
    if (transform->IsDirty()) transform->UpdateWorldTransform();
    reference_ = transform->GetWorldPosition();
  }

  const rendering::CameraView& view = camera.GetView();
  const glm::vec2 a = view.ScreenToViewOffset(reference_);
  float sum = 0.0f;
  for (auto it = shakes_.begin(); it != shakes_.end();) {
    if (clock_ > it->start + it->duration) {
      it = shakes_.erase(it);
      continue;
    }
    const glm::vec2 b = view.ScreenToViewOffset(it->position);
    // Strength falls in a straight line with the distance from the player and with time. A shake
    // of strength 20 at distance 600, halfway through its duration, has r = 0.5 and remaining =
    // 0.5, so it adds 0.5 * 20 * 0.5 = 5. From 1200 on it adds nothing.
    const float r = std::clamp(glm::length(b - a) / falloffDistance_, 0.0f, 1.0f);
    const float remaining = it->duration > 0.0f ? 1.0f - (clock_ - it->start) / it->duration : 0.0f;
    sum += (1.0f - r) * it->strength * remaining;
    ++it;
  }
  summedStrength_ = sum;

  const bool stepDone = offset_.elapsed >= offset_.duration;
  // A new step begins when the last one has run out. The second condition lets a first shake start
  // at once instead of waiting for the one-second resting ease to end. With no shake left the sum
  // is 0, so the next target is 0 and the camera eases back to rest.
  if (stepDone || (offset_.Value() == glm::vec2(0.0f) && sum > 0.0f)) {
    const float u1 = Draw();
    const float u2 = Draw();
    // Each axis is limited by itself, however many shakes add up: a sum of 40 and a draw of 0.5
    // give 20, held at 5 when the intensity is 5.
    const glm::vec2 target{std::clamp(u2 * sum, -intensity_, intensity_),
                           std::clamp(u1 * sum, -intensity_, intensity_)};
    offset_ = LinearEase(lastTarget_, target, stepDuration_);
    lastTarget_ = target;
  }
  offset_.elapsed += dt;
  const glm::vec2 v = offset_.Value();
  // Whole pixels, cut towards zero: 2.7 becomes 2 and -2.7 becomes -2. The offset is written in
  // every update, with or without a shake, so one set elsewhere doesn't last.
  camera.SetOffset({std::trunc(v.x), std::trunc(v.y)});
  camera.UpdateViewMatrix();
}

// --- ambient light and camera zoom -----------------------------------------

AmbientLightHandlerComponent::AmbientLightHandlerComponent(const ComponentCreationData& data)
    : GameComponent<AmbientLightHandlerComponent>(data) {
  const glm::vec3 current = config::globalGamedata.ambientLight;
  tween_ = Tween<glm::vec3>::Create(current, current, 1.0f / TweenTicksPerSecond,
                                    GetEasingFunction<glm::vec3>(TweenEquation::linear));
  connections.push_back(eventsystem::GlobalEventQueue::Connect(
      this, &AmbientLightHandlerComponent::HandleSetAmbientLightEvent));
}

void AmbientLightHandlerComponent::HandleSetAmbientLightEvent(const SetAmbientLightEvent& event) {
  // Starts at the colour in use, so a request in the middle of an ease goes on without a jump.
  tween_ = Tween<glm::vec3>::Create(config::globalGamedata.ambientLight, event.color,
                                    event.duration, GetEasingFunction<glm::vec3>(event.tween));
  if (tween_.GetTotalTicks() == 0) {
    // No time to ease over: the colour is there at once.
    config::globalGamedata.ambientLight = event.color;
    tween_.Seek(1.0f);
  }
}

void AmbientLightHandlerComponent::Update(float dt) {
  // Once the tween is over the global colour is left alone, and a value set elsewhere stays.
  if (tween_.IsFinished()) return;
  tween_.Advance(dt);
  config::globalGamedata.ambientLight = tween_.GetValue();
}

CameraZoomHandlerComponent::CameraZoomHandlerComponent(const ComponentCreationData& data)
    : GameComponent<CameraZoomHandlerComponent>(data) {
  tween_ = Tween<float>::Create(0.0f, 1.0f, 100.0f / TweenTicksPerSecond,
                                GetEasingFunction<float>(TweenEquation::linear));
  // Placed at its end so that Update leaves the camera's zoom alone until an event asks for one;
  // otherwise it would run the zoom from 0 to 1.
  tween_.Seek(1.0f);
  connections.push_back(eventsystem::GlobalEventQueue::Connect(
      this, &CameraZoomHandlerComponent::HandleSetCameraZoomEvent));
}

void CameraZoomHandlerComponent::HandleSetCameraZoomEvent(const SetCameraZoomEvent& event) {
  rendering::Camera& camera = core->GetCamera();
  tween_ = Tween<float>::Create(camera.GetView().GetZoom(), event.zoom, event.duration,
                                GetEasingFunction<float>(event.tween));
  if (tween_.GetTotalTicks() == 0) {
    // No time to ease over: the zoom is there at once.
    camera.GetView().SetZoom(event.zoom);
    camera.UpdateViewMatrix();
    camera.UpdateProjection();
    tween_.Seek(1.0f);
  }
}

void CameraZoomHandlerComponent::Update(float dt) {
  if (tween_.IsFinished()) return;
  tween_.Advance(dt);
  rendering::Camera& camera = core->GetCamera();
  camera.GetView().SetZoom(tween_.GetValue());
  // Both matrices are rebuilt after each change of the zoom, since those computed before it still
  // hold the old value.
  camera.UpdateViewMatrix();
  camera.UpdateProjection();
}

}  // namespace vantorq
