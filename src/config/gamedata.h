#pragma once
namespace vantorq::config {
// Copies the values the game reads every frame out of the configuration.
void UpdateGlobalGamedata();
}  // namespace vantorq::config
