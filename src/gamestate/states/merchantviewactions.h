#pragma once
// The two shop screens over a running game: the merchant's ("MERCHANT",
// offers bought for coins by their index) and the upgrade merchant's
// ("UPGRADE_MERCHANT", upgrade levels bought for circuits by the upgrade's
// id). The play screen pushes one when a merchant in the world asks for it;
// the merchant then hands the screen its offers on the game-state
// dispatcher, and the screen hands the page's purchases back to the
// merchant object. While a shop is open the world runs at 0.005 of real
// time, the menu cursor shows, gameplay input stops and the menu keys go to
// the page; Back (the page's or the key), Resume and the in-game menu close
// it, and the player's death closes it and goes on to the play screen.

#include <cstdint>
#include <string>
#include <vector>

#include "eventsystem/eventqueue.h"
#include "game/events/merchantevents.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "gamestate/gamestateinterface.h"
#include "input/systemeventqueue.h"

namespace vantorq {

// The offers as the page reads them, compact JSON arrays:
// [{"displayid":"<id>","price":<int>,"bought":<bool>}, ...]
std::string FormatMerchantOffers(const std::vector<merchant::MerchantEntry>& offers);
// [{"id":"<id>","price":<int>,"level":<int>,"tier":<int>,"maxLevel":<int>,
//   "buyable":<bool>,"progress":<number>}, ...]
std::string FormatUpgradeOffers(const std::vector<UpgradeMerchantEntry>& offers);

// What both shops share: the slowed world, the keys, the closing ids, and
// the sounds at the merchant when the shop opens and closes.
template <typename T>
class MerchantScreen : public DefaultGameStateAction<T>, public SystemEventHandler {
 public:
  static constexpr std::uint32_t kOpenSound = 0xB3ACB1EE;
  static constexpr std::uint32_t kCloseSound = 0x0EEF5714;
  static constexpr float kTimeScale = 0.005f;

  MerchantScreen(GameStateList* owner, const char* name, GameStateData* data);
  ~MerchantScreen() override;

  void OnActivated() override;
  bool HandleGameAction(int id) override;
  void OnSystemEvent(SystemEvent& event) override;

  GameObject* GetMerchant() const { return merchant_.Get(); }

 protected:
  // Watches the merchant and plays the opening sound at it.
  void Open(const SafeGameObjectPtr& merchant);
  // Hands the event to the interface component.
  template <typename E>
  void SendToGui(const E& event);

  std::vector<eventsystem::ScopedConnection> connections_;

 private:
  SafeGameObjectPtr merchant_;
  statsystem::TimeScaleOverride timeScale_{kTimeScale};
};

class MerchantViewAction : public MerchantScreen<MerchantViewAction> {
 public:
  MerchantViewAction(GameStateList* owner, GameStateData* data);

  void OnInitialize(const GamestateInitializeMerchant& event);
  bool HandleBrowserMessage(const std::string& id, const rapidjson::Document& doc) override;

 private:
  std::vector<merchant::MerchantGoods> items_;  // of the latest offers
};

class UpgradeMerchantViewAction : public MerchantScreen<UpgradeMerchantViewAction> {
 public:
  UpgradeMerchantViewAction(GameStateList* owner, GameStateData* data);

  void OnInitialize(const GamestateInitializeUpgradeMerchant& event);
  void OnUpdateItems(const GamestateUpgradeMerchantUpdateItems& event);
  bool HandleBrowserMessage(const std::string& id, const rapidjson::Document& doc) override;
};

}  // namespace vantorq
