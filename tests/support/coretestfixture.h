#pragma once
// A real Core without a window: a stand-in window (no OpenGL) and main loop,
// a fresh working folder with the core resources, and helpers to run frames
// as the frame loop does.
//
//   class MyTest : public vantorq::test::CoreTest {};
//   TEST_F(MyTest, ...) { StartGame(); Frame(0.016f); ... }

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/core.h"
#include "coreinterface/mainloopinterface.h"
#include "input/systemeventqueue.h"
#include "logcapture.h"
#include "window/cursorlist.h"
#include "window/gamepadpoller.h"
#include "window/windowinterface.h"

namespace vantorq::test {

// A window that only remembers what it is told.
class FakeWindow : public WindowInterface {
 public:
  FakeWindow();
  void Close() override { ++closeCalls; }
  void SwapBuffers() override {}
  void SetVSync(bool on) override { vsync = on; }
  bool GetVSync() const override { return vsync; }
  int GetWidth() const override { return size.x; }
  int GetHeight() const override { return size.y; }
  void SetCursorMode(CursorMode mode) override { cursorMode = mode; }
  void SetWindowMode(WindowMode m) override { mode = m; }
  void SetWindowState(WindowState s) override { state = s; }
  void SetCursorPosition(glm::ivec2) override {}
  void SetTitle(std::string t) override { title = std::move(t); }
  glm::ivec2 GetSize() const override { return size; }
  glm::ivec2 GetPosition() const override { return {0, 0}; }
  CursorMode GetCursorMode() const override { return cursorMode; }
  WindowMode GetWindowMode() const override { return mode; }
  WindowState GetWindowState() const override { return state; }
  std::string GetTitle() const override { return title; }
  CursorList& GetCursorList() override { return cursors; }
  GamePadPoller& GetGamePadPoller() override { return poller; }

  glm::ivec2 size{1280, 720};
  int closeCalls = 0;
  bool vsync = false;
  CursorMode cursorMode = CursorMode::Normal;
  WindowMode mode = WindowMode::Windowed;
  WindowState state = WindowState::Default;
  std::string title;
  CursorList cursors;
  GamePadPoller poller;
  std::vector<SystemEvent> pushed;  // what the poller queued
};

class FakeMainLoop final : public MainLoopInterface {
 public:
  void RequestHalt() override { ++haltRequests; }
  void RequestFailureHalt() override {
    ++failureHalts;
    RequestHalt();
  }
  WindowInterface* GetWindow() override { return &window; }

  FakeWindow window;
  int haltRequests = 0;
  int failureHalts = 0;  // the halt requests that end the process with a failure status
};

// Records the codes of the frame-stage events that reach the core's queue.
class FrameStageRecorder : public SystemEventHandler {
 public:
  explicit FrameStageRecorder(SystemEventQueue& queue, std::int32_t priority = 0)
      : SystemEventHandler(queue, priority) {}
  void OnSystemEvent(SystemEvent& event) override {
    if (event.Is(SystemEventType::Frame)) {
      stages.push_back(event.code);
      if (onStage) onStage(event.code);
    }
  }
  std::vector<std::int32_t> stages;
  std::function<void(std::int32_t)> onStage;
};

// Copies the files the core loads at start (and the entity definition files,
// the worlds with their maps and what those show) from the repository into
// the current folder.
void CopyCoreAssets();

class CoreTest : public ::testing::Test {
 protected:
  // A fresh folder with the core resources, default configuration and
  // command line, and no core yet.
  void SetUp() override;
  void TearDown() override;

  // Builds the core.
  void CreateCore();
  // Builds the core and runs frames of dt 0 until the core resources have
  // loaded and the core has started (the "gui" blocker is then held).
  void StartCore();
  // StartCore, then frames of dt 0 until the interface page has loaded and
  // the game states have started.
  void StartGame();
  // One frame as the frame loop runs it, with the given (already limited)
  // frame time: frame begin, global events, input processed, update, render,
  // frame end.
  void Frame(float dt);
  // Frames of dt 0 until the condition holds; fails the test after a
  // generous limit.
  bool RunUntil(const std::function<bool()>& condition);

  Core& GetCore() { return *core_; }

  std::unique_ptr<TempWorkdir> workdir_;
  std::unique_ptr<FakeMainLoop> mainLoop_;
  std::unique_ptr<Core> core_;
};

}  // namespace vantorq::test
