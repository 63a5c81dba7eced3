#pragma once
// Every component class an entity definition can name. The program hands it
// to the component factory at start (ComponentFactory::SetTable).

#include <vector>

#include "game/gameobject/componentfactory.h"

namespace vantorq {

std::vector<ComponentRegistration> ComponentRegistrationTable();

}  // namespace vantorq
