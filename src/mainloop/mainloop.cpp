/*
 * Drives the core frame by frame and decides which events reach it. A step either clears the
 * framebuffer, updates and renders, or, once a halt was requested, closes the window and tells the
 * core. Requesting a halt just sets a flag, so it takes effect at the start of the next step.
 */
#include "mainloop/mainloop.h"

#include <glad/gl.h>

#include "common/log/log.h"
#include "common/profiler/profiler.h"
#include "config/configloader.h"
#include "core/core.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "graphics/systems/particle/magicparticlesstore.h"
#include "window/windowinterface.h"

namespace vantorq {

namespace {
constexpr float kFocusPauseTimeScale = 0.005f;
}  // namespace

MainLoop::MainLoop(WindowInterface* window)
    : window_(window),
      focusPause_(std::make_unique<statsystem::TimeScaleOverride>(kFocusPauseTimeScale)) {
  gamepadDisabled_ = config::GetValue("game.cvar.disable_gamepad").as<bool>();
  // Made in the body, after the initializer list: window_ is already set if the core asks for it
  // through the pointer it gets here.
  core_ = std::make_unique<Core>(this);
  // Before the first frame: the first world load would otherwise make it.
  rendering::PrepareParticleAtlasPage();
}

MainLoop::~MainLoop() {
  focusPause_.reset();
  core_.reset();
}

std::unique_ptr<WindowMainLoop> MainLoop::Create(WindowInterface* window) {
  return std::make_unique<MainLoop>(window);
}

void MainLoop::OnFrameBegin() { core_->OnFrameBegin(); }

void MainLoop::OnInputProcessed() { core_->OnInputProcessed(); }

void MainLoop::OnFrameEnd() { core_->OnFrameEnd(); }

void MainLoop::Step(float dt) {
  VANTORQ_PROFILE_BLOCK("vantorq::MainLoop::Step", 0xFF3F51B5);
  // Nothing clears the flag, so a further step would end here again instead of updating.
  if (haltRequested_) {
    VANTORQ_LOG_INFO("MainLoop requested halted, shutting down.");
    window_->Close();
    core_->OnHalt();
    return;
  }
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  core_->Update(dt);
  core_->Render();
}

void MainLoop::FilterSystemEvent(SystemEvent& event) {
  if (gamepadDisabled_ &&
      (event.Is(SystemEventType::JoystickConnection) || event.Is(SystemEventType::JoystickAxis) ||
       event.Is(SystemEventType::JoystickButton))) {
    return;
  }
  core_->OnSystemEvent(event);
  // The core has seen the close event before the halt is requested.
  if (event.Is(SystemEventType::Close)) RequestHalt();
  // Read at each focus event, unlike the gamepad setting, which is read once in the constructor.
  if (event.Is(SystemEventType::Focus) &&
      config::GetValue("debug.pause_on_focus_loss").as<bool>()) {
    focusPause_->SetEnabled(!event.flag);
  }
}

}  // namespace vantorq
