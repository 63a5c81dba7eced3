#pragma once
// An enemy's part of its object's debug text: one line per action of its
// behaviour's action list (name, lanes, blocking lanes, blocked). The drhover's
// list is not shown.

#include <string>

namespace vantorq {
class GameObject;
}

namespace vantorq::enemy {

void AppendActionLists(const GameObject& object, std::string& text);

}  // namespace vantorq::enemy
