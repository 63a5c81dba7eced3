/*
 * Reads and changes the money totals in the global game data; Balance, Covers and Add reach them
 * through Slot_, and the wallet object holds no state.
 */
#include "game/wallet/wallet.h"

#include <algorithm>
#include <limits>

#include "config/gamedata.h"

namespace vantorq {

int AddMoney(int total, std::int32_t amount) {
  // Summing in 64 bits avoids signed overflow: 2147483647 plus 1 is clamped back to 2147483647.
  const std::int64_t sum = static_cast<std::int64_t>(total) + amount;
  return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max()));
}

Wallet& Wallet::Get() {
  static Wallet wallet;
  return wallet;
}

std::optional<Currency> Wallet::FromNumber(std::int32_t number) {
  const auto currency = static_cast<Currency>(number);
  if (IsCurrency(currency)) return currency;
  return std::nullopt;
}

// Any value but Coins selects circuits, so raw numbers must pass FromNumber first.
int& Wallet::Slot_(Currency currency) const {
  return currency == Currency::Coins ? config::globalGamedata.coins
                                     : config::globalGamedata.circuits;
}

int Wallet::Balance(Currency currency) const { return Slot_(currency); }

bool Wallet::Covers(Currency currency, int price) const { return price <= Slot_(currency); }

int Wallet::Add(Currency currency, std::int32_t amount) {
  int& total = Slot_(currency);
  total = AddMoney(total, amount);
  return total;
}

}  // namespace vantorq
