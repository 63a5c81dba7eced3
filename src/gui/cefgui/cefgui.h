#pragma once
// The HTML interface: one windowless browser whose pages are drawn as
// textures. The browser itself is not part of this build; the interface keeps
// the input state it would hand to the browser and reports a requested page
// as loaded on the main thread at the next dispatch of the global event
// queue, as the browser's threads would.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "eventsystem/eventqueue.h"
#include "input/mapping/inputstate.h"
#include "input/systemevent.h"

namespace vantorq {

class CoreInterface;

// Never deleted through this interface.
class CefGuiInterface {
 public:
  virtual void Resize(unsigned width, unsigned height) = 0;
  // The size of the interface's view in pixels.
  virtual glm::ivec2 GetSize() const = 0;
  // Forwards keyboard, mouse and scroll input to the browser.
  virtual void HandleSystemEvent(SystemEvent& event) = 0;
  // Loads a page of the interface; `loaded` runs on the main thread once it
  // has loaded (never after the interface is gone).
  virtual void LoadPage(const std::string& url, std::function<void()> loaded) = 0;

 protected:
  ~CefGuiInterface() = default;
};

// Answers the queries of the pages. The game states take the messages over.
class DefaultMessageRouter {
 public:
  virtual ~DefaultMessageRouter() = default;
  // True when the query was handled.
  virtual bool OnQuery(const std::string& request);
};

struct CefPageLoadedEvent : eventsystem::Event<CefPageLoadedEvent> {
  std::uint64_t loadId = 0;
};

class CefGui : public CefGuiInterface {
 public:
  CefGui(CoreInterface* core, std::unique_ptr<DefaultMessageRouter> router);
  ~CefGui();
  CefGui(const CefGui&) = delete;
  CefGui& operator=(const CefGui&) = delete;

  void Resize(unsigned width, unsigned height) override;
  glm::ivec2 GetSize() const override {
    return {static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)};
  }
  void HandleSystemEvent(SystemEvent& event) override;
  void LoadPage(const std::string& url, std::function<void()> loaded) override;

  unsigned GetWidth() const { return width_; }
  unsigned GetHeight() const { return height_; }
  const std::string& GetUrl() const { return url_; }
  const KeyboardInputState& GetKeyboardState() const { return keyboard_; }
  const MouseInputState& GetMouseState() const { return mouse_; }

 private:
  void OnPageLoaded(const CefPageLoadedEvent& event);

  CoreInterface* core_;  // not owned
  std::unique_ptr<DefaultMessageRouter> router_;
  unsigned width_ = 0;
  unsigned height_ = 0;
  std::string url_;
  KeyboardInputState keyboard_;
  MouseInputState mouse_;
  std::map<std::uint64_t, std::function<void()>> pendingLoads_;
  eventsystem::ScopedConnection pageLoaded_;
};

}  // namespace vantorq
