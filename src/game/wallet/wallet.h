#pragma once
// The player's money: coins ("scrap", paid at the merchant) and circuits
// (paid for upgrades and at the slot machine). Gameplay reads balances and
// books what is gained or paid here only. The balances are the run's copies
// in the global game data, filled from the configuration at a run's start.

#include <cstdint>
#include <optional>

#include "game/events/currency.h"

namespace vantorq {

// total + amount, held within 32 bits whichever way it overflows.
int AddMoney(int total, std::int32_t amount);

class Wallet {
 public:
  // The game's one wallet.
  static Wallet& Get();
  // The currency an event's number stands for; nullopt for any other number.
  static std::optional<Currency> FromNumber(std::int32_t number);

  int Balance(Currency currency) const;
  // Whether the balance covers the price: what is paid never overdraws it.
  bool Covers(Currency currency, int price) const;
  // Adds the amount (a payment below 0) and returns the new balance; the
  // balance stays within 32 bits whatever arrives.
  int Add(Currency currency, std::int32_t amount);

 private:
  int& Slot_(Currency currency) const;
};

}  // namespace vantorq
