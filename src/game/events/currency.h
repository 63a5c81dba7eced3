#pragma once
// The player's two kinds of money, as the pickup events and the wallet name
// them.

#include <cstdint>

namespace vantorq {

// Coins are called "scrap" in the game; the numbers are those the page shows.
enum class Currency : std::int32_t { Coins = 0, Circuits = 1 };

// An event built from a stray number may carry a value that names neither.
constexpr bool IsCurrency(Currency currency) {
  return currency == Currency::Coins || currency == Currency::Circuits;
}

}  // namespace vantorq
