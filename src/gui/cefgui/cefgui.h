#pragma once
// The HTML interface: one off-screen browser whose page image reaches a
// paint listener (the interface component turns it into a texture). The
// only way the rest of the game reaches the browser.
//
// Without a started browser library (tests of the core that run no browser)
// there is no browser: a page file that exists counts as loaded at the next
// dispatch of the global event queue, and nothing is painted.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "eventsystem/eventqueue.h"
#include "gui/cefgui/browserinstance.h"
#include "gui/cefgui/guiinput.h"
#include "input/mapping/inputstate.h"
#include "input/systemevent.h"

namespace vantorq {

class CoreInterface;

class CefGuiTranslatorInterface {
 public:
  // (x, y) with y counted from the bottom; false outside the image.
  virtual bool IsOpaqueAt(std::uint32_t x, std::uint32_t y) const = 0;
  virtual BrowserInstance& GetBrowserInstance() = 0;
  // None without a browser or after the close.
  virtual browser::View* GetBrowser() = 0;

 protected:
  ~CefGuiTranslatorInterface() = default;
};

// Never deleted through this interface.
class CefGuiInterface {
 public:
  virtual CefGuiTranslatorInterface& GetCefGui() = 0;
  // Runs in the page's main frame, in call order; an empty text does nothing.
  virtual void ExecuteJavaScript(const std::string& script) = 0;
  virtual void Resize(unsigned width, unsigned height) = 0;
  // Only while no load is in progress; the load callback runs again.
  virtual void Reload(bool ignoreCache) = 0;
  // The path must name a regular file inside the interface folder (no
  // network address: the page and all it loads come from that folder).
  // `loaded` runs at every main-frame load end of the page (on the main
  // thread, inside the browser's message-loop pass). Does nothing while a
  // load runs or after the close. False (after a warning) only when the path
  // names no readable regular file inside the folder.
  virtual bool Load(const std::string& path, std::function<void()> loaded) = 0;
  virtual bool IsLoading() const = 0;
  virtual void SetPaintListener(GuiTextureUpdateHandler* listener) = 0;
  // The size of the interface's view in pixels.
  virtual glm::ivec2 GetSize() const = 0;
  virtual void SetShowUpdateRects(bool on) = 0;
  virtual bool GetShowUpdateRects() const = 0;
  // Forwards keyboard, mouse and scroll input to the browser.
  virtual void HandleSystemEvent(SystemEvent& event) = 0;

 protected:
  ~CefGuiInterface() = default;
};

struct CefPageLoadedEvent : eventsystem::Event<CefPageLoadedEvent> {
  std::uint64_t loadId = 0;
};

class CefGui final : public CefGuiInterface, public CefGuiTranslatorInterface {
 public:
  // The view takes the window's framebuffer size.
  CefGui(CoreInterface* core, std::unique_ptr<PageMessageHandler> router);
  CefGui(glm::ivec2 viewSize, std::unique_ptr<PageMessageHandler> router);
  ~CefGui();
  CefGui(const CefGui&) = delete;
  CefGui& operator=(const CefGui&) = delete;

  CefGuiTranslatorInterface& GetCefGui() override { return *this; }
  void ExecuteJavaScript(const std::string& script) override;
  void Resize(unsigned width, unsigned height) override;
  void Reload(bool ignoreCache) override;
  bool Load(const std::string& path, std::function<void()> loaded) override;
  bool IsLoading() const override { return loading_; }
  void SetPaintListener(GuiTextureUpdateHandler* listener) override;
  glm::ivec2 GetSize() const override { return {width_, height_}; }
  void SetShowUpdateRects(bool on) override;
  bool GetShowUpdateRects() const override { return showUpdateRects_; }
  void HandleSystemEvent(SystemEvent& event) override;

  bool IsOpaqueAt(std::uint32_t x, std::uint32_t y) const override;
  BrowserInstance& GetBrowserInstance() override { return *instance_; }
  browser::View* GetBrowser() override { return view_.get(); }

  // The folder whose files the page may show and load; "assets/common/gui"
  // unless set. Takes effect at the next Load.
  void SetInterfaceFolder(std::filesystem::path folder) { interfaceFolder_ = std::move(folder); }
  const std::filesystem::path& GetInterfaceFolder() const { return interfaceFolder_; }

  // Closes the browser (its web process ends) and waits (a bounded number
  // of passes) for the close.
  void Halt();
  bool IsClosed() const { return closed_; }

  unsigned GetWidth() const { return static_cast<unsigned>(width_); }
  unsigned GetHeight() const { return static_cast<unsigned>(height_); }
  const std::string& GetUrl() const { return url_; }
  const KeyboardInputState& GetKeyboardState() const { return keyboard_; }
  const MouseInputState& GetMouseState() const { return mouse_; }

 private:
  void BrowserShutdownComplete();
  void OnPageLoaded(const CefPageLoadedEvent& event);
  void Dispatch(const GuiInputEvent& event);

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t framebufferHeight_ = 0;
  std::int32_t cursorX_ = 0;
  std::int32_t cursorY_ = 0;
  bool capsLock_ = false;
  bool numLock_ = false;
  KeyboardInputState keyboard_;
  MouseInputState mouse_;
  std::unique_ptr<BrowserInstance> instance_;
  std::unique_ptr<browser::View> view_;
  std::function<void()> loadCallback_;
  bool loading_ = false;
  bool closed_ = false;
  bool showUpdateRects_ = false;
  std::filesystem::path interfaceFolder_;
  std::string url_;
  std::uint64_t pendingLoadId_ = 0;
  eventsystem::ScopedConnection pageLoaded_;
};

}  // namespace vantorq
