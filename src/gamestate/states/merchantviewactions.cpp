/*
 * Turns a merchant's offers into JSON for the page, and the page's purchase messages into events
 * for the merchant object. The constructors show the view and connect to the dispatcher; an
 * initialize event then runs Open, which sets the watched merchant, and SendToGui, which passes
 * the formatted offers on. A "merchant.item.buy" message comes back through HandleBrowserMessage,
 * which checks it and posts to that same merchant. The shared template holds the merchant pointer,
 * the connections and the time scale, and its destructor undoes all three.
 */
#include "gamestate/states/merchantviewactions.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/events/guievents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gamestate/jsondatahelper.h"
#include "gamestate/menuinput.h"
#include "window/cursorlist.h"

namespace vantorq {

namespace {

using Id = GameStateActionId;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr std::uint32_t kGuiObject = 4;
constexpr const char* kBuyMessage = "merchant.item.buy";

// The length is passed along, so a text with a null character inside is written whole.
void String(Writer& writer, const char* key, const std::string& value) {
  writer.Key(key);
  writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

void Int(Writer& writer, const char* key, std::int32_t value) {
  writer.Key(key);
  writer.Int(value);
}

void Bool(Writer& writer, const char* key, bool value) {
  writer.Key(key);
  writer.Bool(value);
}

// The writer cannot write a value that is not finite: that one is 0.
void Float(Writer& writer, const char* key, float value) {
  writer.Key(key);
  writer.Double(std::isfinite(value) ? static_cast<double>(value) : 0.0);
}

// Writes one JSON object per entry and lets the callback fill in its members, so a new offer type
// needs just a callback of its own. No entries give "[]", not an empty text.
template <typename Entry, typename WriteEntry>
std::string FormatArray(const std::vector<Entry>& entries, WriteEntry write) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartArray();
  for (const Entry& entry : entries) {
    writer.StartObject();
    write(writer, entry);
    writer.EndObject();
  }
  writer.EndArray();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

// The array keeps the order of the offers: the page names a purchase by its position here, and
// OnInitialize fills items_ in the same order.
std::string FormatMerchantOffers(const std::vector<merchant::MerchantEntry>& offers) {
  return FormatArray(offers, [](Writer& writer, const merchant::MerchantEntry& offer) {
    String(writer, "displayid", offer.displayId);
    Int(writer, "price", offer.price);
    Bool(writer, "bought", offer.bought);
  });
}

std::string FormatUpgradeOffers(const std::vector<UpgradeMerchantEntry>& offers) {
  return FormatArray(offers, [](Writer& writer, const UpgradeMerchantEntry& offer) {
    String(writer, "id", offer.id);
    Int(writer, "price", offer.price);
    Int(writer, "level", offer.level);
    Int(writer, "tier", offer.tier);
    Int(writer, "maxLevel", offer.maxLevel);
    Bool(writer, "buyable", offer.buyable);
    Float(writer, "progress", offer.progress);
  });
}

template <typename T>
MerchantScreen<T>::MerchantScreen(GameStateList* owner, const char* name, GameStateData* data)
    : DefaultGameStateAction<T>(owner, name, data),
      SystemEventHandler(data->core->GetSystemEventQueue(), 0) {}

template <typename T>
MerchantScreen<T>::~MerchantScreen() {
  // The closing sound goes first because it needs the watched merchant; after the Reset there is
  // none to post to. A merchant that is already gone gives no sound.
  if (GameObject* merchant = merchant_.Get()) merchant->PostEvent(WWisePlayEvent(kCloseSound));
  timeScale_.SetEnabled(false);
  merchant_.Reset();
  connections_.clear();
}

template <typename T>
void MerchantScreen<T>::OnActivated() {
  timeScale_.SetEnabled(true);
  this->GetCore().GetCursorList().SetCursor(this->GetSharedData()->menuCursor);
}

template <typename T>
bool MerchantScreen<T>::HandleGameAction(int id) {
  switch (static_cast<Id>(id)) {
    case Id::PlayerDied:
      // The play screen below shows the death.
      this->SetFinished();
      return false;
    case Id::Resume:
    case Id::OpenIngameMenu:
    case Id::Back:
      this->SetFinished();
      return true;
    // Other actions are taken without effect, so they do not reach the game below.
    default:
      return true;
  }
}

template <typename T>
void MerchantScreen<T>::OnSystemEvent(SystemEvent& event) {
  MenuScreenSystemEventFilter(event, this->GetCore(), *this);
}

template <typename T>
void MerchantScreen<T>::Open(const SafeGameObjectPtr& merchant) {
  GameObject* object = merchant.Get();
  merchant_.Watch(object);
  // An empty pointer keeps no merchant of an earlier opening: the offers
  // shown are the new ones.
  if (object == nullptr) merchant_.Reset();
  if (object != nullptr) object->PostEvent(WWisePlayEvent(kOpenSound));
}

template <typename T>
template <typename E>
void MerchantScreen<T>::SendToGui(const E& event) {
  // Without a registered interface object the event is dropped.
  if (GameObject* gui = GlobalObjectRegistry::GetSystemObject(kGuiObject)) gui->PostEvent(event);
}

// The template's members are defined in this file, so a shop class needs its line here to link.
// SendToGui is a template of its own and is not covered: it is instantiated by the calls below.
template class MerchantScreen<MerchantViewAction>;
template class MerchantScreen<UpgradeMerchantViewAction>;

MerchantViewAction::MerchantViewAction(GameStateList* owner, GameStateData* data)
    : MerchantScreen(owner, "MerchantViewAction", data) {
  // Shown and listening at once: the merchant's offers follow right away,
  // before the list first runs this screen.
  GetGameState().ShowView("MERCHANT");
  connections_.push_back(data->dispatcher->Connect(this, &MerchantViewAction::OnInitialize));
}

void MerchantViewAction::OnInitialize(const GamestateInitializeMerchant& event) {
  if (IsBlocked()) return;
  Open(event.merchant);
  // The new list replaces the old one, so the slot check in HandleBrowserMessage goes by the
  // offers sent last.
  items_.clear();
  for (const merchant::MerchantEntry& offer : event.offers) items_.push_back(offer.goods);
  GuiInitializeMerchant init;
  init.data = FormatMerchantOffers(event.offers);
  SendToGui(init);
}

bool MerchantViewAction::HandleBrowserMessage(const std::string& id,
                                              const rapidjson::Document& doc) {
  if (IsBlocked() || id != kBuyMessage) return false;
  // Anything but a 32-bit integer throws and ends the message with a warning.
  const std::int32_t index = json::GetDataInt(doc, "data.idx");
  // The sign is tested before the cast, which would turn -1 into a huge slot number. With three
  // offers 0 to 2 pass; 3 brings a warning and still counts as handled.
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
    GetGameState().WarnOfPage("invalid buy slot: " + std::to_string(index));
    return true;
  }
  if (GameObject* merchant = GetMerchant()) {
    merchant->PostEvent(GamestateMerchantBoughtItem(static_cast<std::uint64_t>(index)));
  }
  return true;
}

UpgradeMerchantViewAction::UpgradeMerchantViewAction(GameStateList* owner, GameStateData* data)
    : MerchantScreen(owner, "UpgradeMerchantViewAction", data) {
  GetGameState().ShowView("UPGRADE_MERCHANT");
  connections_.push_back(data->dispatcher->Connect(this, &UpgradeMerchantViewAction::OnInitialize));
  connections_.push_back(
      data->dispatcher->Connect(this, &UpgradeMerchantViewAction::OnUpdateItems));
}

void UpgradeMerchantViewAction::OnInitialize(const GamestateInitializeUpgradeMerchant& event) {
  if (IsBlocked()) return;
  Open(event.merchant);
  GuiInitializeMerchant init;
  init.data = FormatUpgradeOffers(event.offers);
  SendToGui(init);
}

// Sends the fresh offers as an update, not as a new opening: the watched merchant stays and no
// opening sound plays.
void UpgradeMerchantViewAction::OnUpdateItems(const GamestateUpgradeMerchantUpdateItems& event) {
  GuiUpdateMerchant update;
  update.data = FormatUpgradeOffers(event.offers);
  SendToGui(update);
}

bool UpgradeMerchantViewAction::HandleBrowserMessage(const std::string& id,
                                                     const rapidjson::Document& doc) {
  if (IsBlocked() || id != kBuyMessage) return false;
  if (GlobalObjectRegistry::Get().player.Get() == nullptr) {
    GetGameState().WarnOfPage("no actor to buy item");
    return false;
  }
  // Anything but a string throws and ends the message with a warning.
  std::string upgrade = json::GetDataString(doc, "data.id");
  GameObject* merchant = GetMerchant();
  // With the merchant gone the message still counts as handled, but no purchase is passed on.
  if (merchant == nullptr) return true;
  merchant->PostEvent(GamestateUpgradeMerchantBuyItem(std::move(upgrade)));
  return true;
}

}  // namespace vantorq
