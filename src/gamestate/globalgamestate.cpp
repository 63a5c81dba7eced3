#include "gamestate/globalgamestate.h"

#include "common/log/log.h"

namespace vantorq {

GlobalGameState::GlobalGameState(CoreInterface& core) : core_(core) {}

GlobalGameState::~GlobalGameState() = default;

void GlobalGameState::Start() {
  ++startCount_;
  VANTORQ_LOG_INFO("[gamestate] game states started");
}

}  // namespace vantorq
