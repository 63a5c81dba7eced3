/*
 * Checks that event numbers map to the right currency, that a price is covered only up to the
 * balance, and that additions stop at the 32-bit limits. The tests set balances through
 * config::globalGamedata and ask the wallet, or add through the wallet and read the results back.
 * Both are global, so the fixture puts in a fresh GlobalGamedata before and after a test;
 * otherwise the sums expected here would depend on which test ran earlier.
 */
#include "game/wallet/wallet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "config/configloader.h"
#include "config/gamedata.h"
#include "logcapture.h"

namespace vantorq {
namespace {

class WalletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("assets/config");
    config::LoadGameConfig();
    config::globalGamedata = config::GlobalGamedata{};
  }
  void TearDown() override { config::globalGamedata = config::GlobalGamedata{}; }

  test::TempWorkdir dir;
  test::LogCapture log;  // the missing configuration file's warning
  Wallet& wallet = Wallet::Get();
};

TEST_F(WalletTest, NumbersOfEventsNameTheTwoCurrencies) {
  EXPECT_EQ(Wallet::FromNumber(0), Currency::Coins);
  EXPECT_EQ(Wallet::FromNumber(1), Currency::Circuits);
  EXPECT_EQ(Wallet::FromNumber(2), std::nullopt);
  EXPECT_EQ(Wallet::FromNumber(-1), std::nullopt);
}

// A price is covered up to the whole balance, never beyond it; each currency
// answers from its own balance.
TEST_F(WalletTest, CoversNoPriceAboveTheBalance) {
  config::globalGamedata.coins = 10;
  config::globalGamedata.circuits = 3;
  const struct {
    Currency currency;
    int price;
    bool covered;
  } cases[] = {
      {Currency::Coins, 0, true},      {Currency::Coins, 9, true},
      {Currency::Coins, 10, true},     {Currency::Coins, 11, false},
      {Currency::Circuits, 3, true},   {Currency::Circuits, 4, false},
      {Currency::Circuits, 10, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wallet.Covers(c.currency, c.price), c.covered)
        << static_cast<int>(c.currency) << " " << c.price;
  }
  config::globalGamedata.circuits = -5;  // a debt covers nothing
  EXPECT_FALSE(wallet.Covers(Currency::Circuits, 0));
  EXPECT_FALSE(wallet.Covers(Currency::Circuits, 1));
}

TEST_F(WalletTest, AddsWithinThirtyTwoBits) {
  constexpr int kMost = std::numeric_limits<std::int32_t>::max();
  constexpr int kLeast = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(wallet.Add(Currency::Coins, 7), 7);
  EXPECT_EQ(wallet.Add(Currency::Coins, -2), 5);
  EXPECT_EQ(wallet.Balance(Currency::Coins), 5);
  EXPECT_EQ(wallet.Balance(Currency::Circuits), 0);
  // Circuits start at 0, so this lands exactly on the minimum; the -1 that follows would overflow
  // and leaves the balance where it is.
  EXPECT_EQ(wallet.Add(Currency::Circuits, kLeast), kLeast);
  EXPECT_EQ(wallet.Add(Currency::Circuits, -1), kLeast);
  // Coins hold 5 by now, so the true sum would lie 5 above the limit and is held at kMost.
  EXPECT_EQ(wallet.Add(Currency::Coins, kMost), kMost);
  EXPECT_EQ(AddMoney(kMost, kMost), kMost);
  EXPECT_EQ(AddMoney(kLeast, -1), kLeast);
  EXPECT_EQ(AddMoney(-3, 5), 2);
}

}  // namespace
}  // namespace vantorq
