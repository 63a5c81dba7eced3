#pragma once
// The bridge between the game and the HTML interface: it opens the interface
// page and holds the "gui" start-up blocker until the page has loaded, keeps
// the interface texture up to date from the rectangles the browser paints,
// turns each Gui* event into its GameState.injectMessage call and reports
// the player's progress through the level once a second. After every load of
// the page (a reload, a restart of its web process) the page gets the HUD's
// current state again.

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "coreinterface/startupbarrier.h"
#include "game/events/guievents.h"
#include "game/gameobject/component.h"
#include "gui/cefgui/browserinstance.h"
#include "input/systemeventqueue.h"

namespace vantorq {

namespace rendering {
class CefGuiDrawNode;
}

class GameGuiComponent : public GameComponent<GameGuiComponent>,
                         public GuiTextureUpdateHandler,
                         public SystemEventHandler {
 public:
  explicit GameGuiComponent(const ComponentCreationData& data);
  ~GameGuiComponent() override;

  void Update(float dt) override;
  void AddDirtyRect(const BufferRect& rect, const std::vector<std::uint32_t>& pixels) override;
  void Resize(std::int32_t width, std::int32_t height) override;
  void OnSystemEvent(SystemEvent& event) override;

  bool IsInterfaceLoaded() const { return loaded_; }
  // How long the start waits for the page before it says so in the log (a
  // page that never loads leaves a blank window otherwise). Tests shorten it.
  inline static std::chrono::milliseconds loadWarningDelay{20000};
  // How long the start waits for the page at most: then the run ends as a
  // failed start, as without a page, instead of a black window for ever. The
  // shipped page loads in 2 to 3 s in the sanitized build on a busy machine,
  // and in 13 s at most with four sanitized games sharing two of its cores,
  // so only a page that hangs gets here; with the start before it (under 20 s
  // in that case) the game still ends within two minutes. Tests shorten it.
  inline static std::chrono::milliseconds loadFailureDelay{90000};
  const std::deque<BufferRect>& GetDirtyRects() const { return dirtyRects_; }
  // The scripts that set what the HUD shows now, oldest first, by what each
  // one sets (the hit points, a money kind, a weapon slot, ...). What only a
  // run sets (items, the kill streak, boss bars, a hidden HUD) goes when the
  // next world loads.
  const std::vector<std::pair<std::string, std::string>>& GetHudState() const { return hudState_; }
  // None without a GL context (runs of the core without a window).
  rendering::CefGuiDrawNode* GetDrawNode() const { return drawNode_; }

 private:
  template <typename E>
  void OnGuiEvent(const E& event);
  void OnInterfaceLoaded();
  void UploadDirtyRects();
  void Send(const std::string& script);
  // The page cannot be loaded, or never finishes loading: the run ends as a
  // failed start, saying why.
  void FailStart(const std::string& why);

  std::deque<BufferRect> dirtyRects_;
  std::vector<std::pair<std::string, std::string>> hudState_;
  StartupBarrier::BlockerHandle blocker_{"invalid", static_cast<std::uint64_t>(-1), {}};
  rendering::CefGuiDrawNode* drawNode_ = nullptr;
  float secondsAccumulated_ = 0.0f;
  bool loaded_ = false;
  std::string page_;
  std::chrono::steady_clock::time_point loadStart_;
  bool loadDelayReported_ = false;
  bool loadFailed_ = false;
  // The page callback outlives us in the browser GUI; it checks this first.
  std::shared_ptr<GameGuiComponent*> self_;
};

// Uploads the queued rectangles of the interface image (imageSize pixels,
// B, G, R, A) into the node's texture at the same place, oldest first, each
// clipped to both the image and the texture; empties the queue.
void UploadGuiRects(std::deque<BufferRect>& rects, const std::vector<std::uint32_t>& pixels,
                    glm::ivec2 imageSize, rendering::CefGuiDrawNode& node);

}  // namespace vantorq
