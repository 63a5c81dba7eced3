#pragma once
// Turns keys, mouse buttons, the wheel and joystick buttons (real and
// virtual) into game and menu actions, as the "game.controls.*" keys of the
// configuration bind them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "input/mapping/gameactions.h"
#include "input/systemeventqueue.h"

namespace vantorq {

class UserControlsMapping : public MessageTransformerInterface {
 public:
  using ExecuterList = std::vector<std::unique_ptr<ActionExecuterBase>>;
  // code -> InputAction -> executers in binding order
  using InputTable =
      std::unordered_map<std::int32_t, std::unordered_map<std::int32_t, ExecuterList>>;

  explicit UserControlsMapping(SystemEventQueueInterface* queue);

  void Transform(SystemEvent& event) override;
  // Reads the bindings again from the live configuration.
  void Reload() override;

  // Reads every "game.controls." entry of the live configuration.
  void RegisterActions();
  // Binds each comma-separated name of the text to a copy of the executer.
  void RegisterAction(const std::string& text, InputAction action,
                      const ActionExecuterBase& executer);

 private:
  static void Run(const InputTable& table, std::int32_t code, std::int32_t action);

  SystemEventQueueInterface* queue_;  // not owned
  InputTable keys_;
  InputTable mouseButtons_;
  InputTable joystickButtons_;
  std::map<std::string, std::unique_ptr<ActionExecuterBase>> wheel_;
};

}  // namespace vantorq
