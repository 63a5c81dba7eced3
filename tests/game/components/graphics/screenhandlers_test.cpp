// The core's screen handlers (overlays, shake, zoom, ambient light) on a
// started core, driven by the events they hear and frames of fixed length.

#include "game/components/graphics/screenhandlers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "config/configloader.h"
#include "config/gamedata.h"
#include "coretestfixture.h"
#include "eventsystem/eventqueue.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"

namespace vantorq {
namespace {

constexpr float kEps = 1e-4f;

template <class E>
void Send(const E& event) {
  eventsystem::QueueGlobalEvent(event);
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
}

void ExpectNear(glm::vec4 actual, glm::vec4 expected) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], kEps) << "component " << i;
}

class ScreenHandlers : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    StartCore();
    // The system objects join the list at its next change pass.
    GetCore().GetGameObjectList().HandleObjectChanges();
  }
  template <class T>
  T& SystemComponent(const char* name) {
    T* found = nullptr;
    for (const auto& object : GetCore().GetGameObjectList().GetObjects()) {
      if (found == nullptr && object->GetName() == name) found = object->GetComponent<T>();
    }
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  ScreenOverlayEffectHandlerComponent& Overlay() {
    return SystemComponent<ScreenOverlayEffectHandlerComponent>("<screenflash_handler>");
  }
  ScreenShakeHandlerComponent& Shake() {
    return SystemComponent<ScreenShakeHandlerComponent>("<screenshake_handler>");
  }
  rendering::Camera& Camera() { return GetCore().GetCamera(); }
};

TEST_F(ScreenHandlers, TheCoreMakesEveryHandlerAndTheShakeIsSystemObjectSix) {
  EXPECT_EQ(GlobalObjectRegistry::GetSystemObject(6)->GetComponent<ScreenShakeHandlerComponent>(),
            &Shake());
  SystemComponent<CameraZoomHandlerComponent>("<camerazoom_handler>");
  SystemComponent<AmbientLightHandlerComponent>("<ambient_handler>");
  ScreenOverlayEffectHandlerComponent& overlay = Overlay();
  // Hidden until asked; the damage image shows the atlas's own frame.
  EXPECT_FALSE(overlay.flashQuad->visible);
  EXPECT_FALSE(overlay.damageQuad->visible);
  EXPECT_FALSE(overlay.fadeQuad->visible);
  ASSERT_FALSE(overlay.damageQuad->vertices.empty());
  EXPECT_NE(overlay.damageQuad->vertices[0].uv, overlay.damageQuad->vertices[2].uv);
  EXPECT_EQ(overlay.fadeQuad->drawLayer, rendering::DrawLayer::FadeInOverlay);
}

TEST_F(ScreenHandlers, AFlashFadesOutAndHidesAtItsEnd) {
  ScreenOverlayEffectHandlerComponent& overlay = Overlay();
  ScreenFlashEvent flash;
  flash.duration = 0.2f;
  flash.color = {1.0f, 1.0f, 1.0f, 1.0f};
  Send(flash);
  EXPECT_TRUE(overlay.flashQuad->visible);
  overlay.Update(0.1f);
  ExpectNear(overlay.flashQuad->color, {0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_TRUE(overlay.flashQuad->visible);
  overlay.Update(0.1f);
  EXPECT_FALSE(overlay.flashQuad->visible);
}

TEST_F(ScreenHandlers, EveryHitRestartsTheDamageImage) {
  ScreenOverlayEffectHandlerComponent& overlay = Overlay();
  Send(ShowDamageTakenOverlay{});
  overlay.Update(0.3f);
  EXPECT_NEAR(overlay.damageQuad->alpha, 0.4f, kEps);
  Send(ShowDamageTakenOverlay{});
  overlay.Update(0.0f);
  EXPECT_NEAR(overlay.damageQuad->alpha, 1.0f, kEps);
  overlay.Update(0.49f);
  EXPECT_TRUE(overlay.damageQuad->visible);
  overlay.Update(0.01f);
  EXPECT_FALSE(overlay.damageQuad->visible);
}

TEST_F(ScreenHandlers, FadesRunFromTheirStartOrFromWhereTheRunningFadeStands) {
  ScreenOverlayEffectHandlerComponent& overlay = Overlay();
  // The fade that starts play: in from opaque black, quadratic.
  ScreenFadeEvent in;
  in.color = {0.0f, 0.0f, 0.0f, 0.0f};
  in.duration = 1.5f;
  in.tween = TweenEquation::quadraticIn;
  in.from = glm::vec4{0.0f, 0.0f, 0.0f, 1.0f};
  Send(in);
  overlay.Update(0.75f);
  ExpectNear(overlay.fadeQuad->overlayColor, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_NEAR(overlay.fadeQuad->alpha, 0.75f, kEps);  // 1 - (1/2)^2
  // Without a start colour the next fade goes on from there.
  ScreenFadeEvent red;
  red.color = {1.0f, 0.0f, 0.0f, 1.0f};
  red.duration = 1.0f;
  Send(red);
  overlay.Update(0.5f);
  ExpectNear(overlay.fadeQuad->overlayColor, {0.5f, 0.0f, 0.0f, 1.0f});
  EXPECT_NEAR(overlay.fadeQuad->alpha, 0.875f, kEps);
  // A fade to opaque colour is hidden once its time is up: nothing stays covered.
  overlay.Update(0.5f);
  EXPECT_FALSE(overlay.fadeQuad->visible);
  // A fade of no time is hidden by the first update.
  ScreenFadeEvent instant;
  instant.color = {0.0f, 0.0f, 0.0f, 1.0f};
  Send(instant);
  EXPECT_TRUE(overlay.fadeQuad->visible);
  overlay.Update(1.0f / 60.0f);
  EXPECT_FALSE(overlay.fadeQuad->visible);
}

TEST_F(ScreenHandlers, ShakeIntensityLevels) {
  const struct {
    int level;
    float intensity;
  } cases[] = {{-3, 5.0f}, {0, 5.0f}, {1, 10.0f}, {2, 30.0f}, {7, 30.0f}};
  for (const auto& c : cases) {
    Shake().SetIntensity(c.level);
    EXPECT_EQ(Shake().GetIntensity(), c.intensity) << c.level;
  }
}

TEST_F(ScreenHandlers, ShakesFallOffWithDistanceAndTimeAndAddUp) {
  const struct {
    const char* what;
    float zoom;
    std::vector<glm::vec2> positions;
    float elapsed;  // of the shakes' 1 s
    float summed;   // of strength 100 each
  } cases[] = {
      {"at the player", 1.0f, {{0.0f, 0.0f}}, 0.0f, 100.0f},
      {"600 px away", 1.0f, {{600.0f, 0.0f}}, 0.0f, 50.0f},
      {"1200 px away", 1.0f, {{0.0f, 1200.0f}}, 0.0f, 0.0f},
      {"600 px away at zoom 2", 2.0f, {{600.0f, 0.0f}}, 0.0f, 75.0f},
      {"half its time gone", 1.0f, {{0.0f, 0.0f}}, 0.5f, 50.0f},
      {"two at the player", 1.0f, {{0.0f, 0.0f}, {0.0f, 0.0f}}, 0.0f, 200.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Send(StopScreenShakeEvent{});
    Camera().GetView().SetZoom(c.zoom);
    for (glm::vec2 position : c.positions) {
      ScreenShakeEvent shake;
      shake.position = position;
      shake.strength = 100.0f;
      shake.duration = 1.0f;
      Send(shake);
    }
    Shake().Update(c.elapsed);
    EXPECT_NEAR(Shake().GetSummedStrength(), c.summed, 1e-3f);
  }
  // Over, the shakes go.
  Shake().Update(1.01f);
  EXPECT_TRUE(Shake().GetShakes().empty());
  EXPECT_EQ(Shake().GetSummedStrength(), 0.0f);

  // A shake without a duration adds nothing, and the view stays a view.
  Camera().GetView().SetZoom(1.0f);
  ScreenShakeEvent instant;
  instant.strength = 100.0f;
  instant.duration = 0.0f;
  Send(instant);
  for (int i = 0; i < 3; ++i) {
    Shake().Update(0.0f);
    EXPECT_EQ(Shake().GetSummedStrength(), 0.0f);
    EXPECT_TRUE(std::isfinite(Camera().GetOffset().x) && std::isfinite(Camera().GetOffset().y));
  }
}

TEST_F(ScreenHandlers, TheShakeMovesTheViewByWholePixelsWithinTheIntensityAndStopsAtOnce) {
  Shake().SetIntensity(0);
  ScreenShakeEvent shake;
  shake.strength = 100.0f;
  shake.duration = 10.0f;
  Send(shake);
  bool moved = false;
  for (int i = 0; i < 120; ++i) {
    Shake().Update(1.0f / 120.0f);
    const glm::vec2 offset = Camera().GetOffset();
    EXPECT_LE(std::abs(offset.x), 5.0f);
    EXPECT_LE(std::abs(offset.y), 5.0f);
    EXPECT_EQ(offset.x, std::trunc(offset.x));
    EXPECT_EQ(offset.y, std::trunc(offset.y));
    moved = moved || offset != glm::vec2(0.0f);
  }
  EXPECT_TRUE(moved);
  // With no time passing, the view stands where it is.
  const glm::vec2 frozen = Camera().GetOffset();
  for (int i = 0; i < 10; ++i) Shake().Update(0.0f);
  EXPECT_EQ(Camera().GetOffset(), frozen);
  Send(StopScreenShakeEvent{});
  EXPECT_EQ(Camera().GetOffset(), glm::vec2(0.0f));
  for (int i = 0; i < 10; ++i) Shake().Update(1.0f / 60.0f);
  EXPECT_EQ(Camera().GetOffset(), glm::vec2(0.0f));
}

TEST_F(ScreenHandlers, ZoomEasesFromWhereItStandsAndLeavesLaterChangesAlone) {
  auto& zoom = SystemComponent<CameraZoomHandlerComponent>("<camerazoom_handler>");
  rendering::CameraView& view = Camera().GetView();
  view.SetZoom(1.0f);
  SetCameraZoomEvent to2;
  to2.zoom = 2.0f;
  to2.duration = 2.0f;
  to2.tween = TweenEquation::none;
  Send(to2);
  zoom.Update(1.0f);
  EXPECT_NEAR(view.GetZoom(), 1.5f, kEps);
  // A scaled frame shorter than a tick moves nothing (the in-game menu).
  zoom.Update(1.0f / 60.0f * 0.005f);
  EXPECT_NEAR(view.GetZoom(), 1.5f, kEps);
  SetCameraZoomEvent back;
  back.zoom = 1.0f;
  back.duration = 1.0f;
  Send(back);
  zoom.Update(0.5f);
  EXPECT_NEAR(view.GetZoom(), 1.25f, kEps);
  zoom.Update(0.5f);
  EXPECT_NEAR(view.GetZoom(), 1.0f, kEps);
  view.SetZoom(3.0f);
  zoom.Update(1.0f);
  EXPECT_EQ(view.GetZoom(), 3.0f);
  // A request of no time is there at once.
  SetCameraZoomEvent now;
  now.zoom = 0.5f;
  Send(now);
  EXPECT_EQ(view.GetZoom(), 0.5f);
}

TEST_F(ScreenHandlers, AmbientLightReachesTheRequestedColourExactly) {
  auto& ambient = SystemComponent<AmbientLightHandlerComponent>("<ambient_handler>");
  ambient.Update(1.0f);  // the start's own tween is over
  // Dark from here, whatever light the handler started in.
  glm::vec3& light = config::globalGamedata.ambientLight;
  light = {0.0f, 0.0f, 0.0f};
  SetAmbientLightEvent change;
  change.color = {1.0f, 0.5f, 0.25f};
  change.duration = 2.0f;
  change.tween = TweenEquation::none;
  Send(change);
  EXPECT_EQ(light, glm::vec3(0.0f));  // untouched until the next update
  ambient.Update(1.0f);
  EXPECT_NEAR(light.x, 0.5f, kEps);
  SetAmbientLightEvent dark;
  dark.color = {0.0f, 0.0f, 0.0f};
  dark.duration = 1.0f;
  Send(dark);
  ambient.Update(0.5f);
  EXPECT_NEAR(light.x, 0.25f, kEps);  // from the half-way colour
  ambient.Update(0.5f);
  EXPECT_EQ(light, glm::vec3(0.0f));
  Send(change);
  for (int i = 0; i < 4; ++i) ambient.Update(0.5f);
  EXPECT_EQ(light, change.color);
  // Finished, it leaves other writers alone.
  light = {0.2f, 0.2f, 0.2f};
  ambient.Update(1.0f);
  EXPECT_EQ(light, glm::vec3(0.2f));
}

}  // namespace
}  // namespace vantorq
