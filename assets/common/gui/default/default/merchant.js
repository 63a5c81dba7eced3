"use strict";
// The two shops: the merchant's offers (bought for coins by their index) and
// the upgrade merchant's levels (bought for circuits by the upgrade's id).
// The game sends the offers right after the view; it never sends the
// merchant's list again, so the page marks a bought offer itself and follows
// the coins through "money.changed". The game may close a shop at any time.
var MerchantViews = (function () {
  var money = [0, 0];
  var shop = { view: "", offers: [], index: 0 };

  function byId(id) { return document.getElementById(id); }
  function send(messageId, data) { GameState.send(messageId, data); }

  // An offer's text: an item, a pickup ("ammo.small") or a weapon's level
  // ("pistol.1" is the pistol's second level).
  function offerText(displayId) {
    var match = /^(.*)\.(\d+)$/.exec(displayId);
    if (match && Texts.has("weapons", match[1])) {
      return { name: Texts.name("weapons", match[1]) + " \u00b7 level " + (Number(match[2]) + 1),
               description: Texts.description("weapons", match[1]) };
    }
    var group = Texts.has("offers", displayId) ? "offers" : "items";
    return { name: Texts.name(group, displayId), description: Texts.description(group, displayId) };
  }
  function upgradeText(id) {
    return { name: Texts.name("upgrades", id), description: Texts.description("upgrades", id) };
  }

  function build() {
    ["MERCHANT", "UPGRADE_MERCHANT"].forEach(function (view) {
      var root = document.createElement("div");
      root.id = view === "MERCHANT" ? "view-merchant" : "view-upgrade-merchant";
      root.className = "view shop";
      root.innerHTML =
          "<div class='shop-panel'><div class='shop-title'></div><div class='shop-money'></div>" +
          "<div class='shop-offers'></div><div class='shop-description'></div>" +
          "<div class='shop-leave item'>Leave</div></div>" +
          "<div class='hint'>&#8593;&#8595; choose &middot; select to buy</div>";
      root.querySelector(".shop-title").textContent =
          view === "MERCHANT" ? "MERCHANT" : "UPGRADES";
      root.querySelector(".shop-leave").addEventListener("click", function () {
        send("game.menu.back");
      });
      document.body.appendChild(root);
    });
  }

  function root() {
    return byId(shop.view === "MERCHANT" ? "view-merchant" : "view-upgrade-merchant");
  }
  function currency() { return shop.view === "MERCHANT" ? 0 : 1; }
  function affordable(offer) {
    if (shop.view === "MERCHANT") return !offer.bought && offer.price <= money[0];
    return offer.level < offer.maxLevel && offer.price <= money[1];
  }

  function render() {
    if (!shop.view) return;
    var el = root();
    el.classList.toggle("upgrades", shop.view === "UPGRADE_MERCHANT");
    el.querySelector(".shop-money").textContent = Texts.currency(currency()) + " " + money[currency()];
    var list = el.querySelector(".shop-offers");
    list.textContent = "";
    shop.offers.forEach(function (offer, i) {
      var row = document.createElement("div");
      row.className = "item offer" + (affordable(offer) ? "" : " off") +
                      (offer.bought ? " bought" : "");
      var name = document.createElement("span");
      name.className = "offer-name";
      var price = document.createElement("span");
      price.className = "offer-price";
      if (shop.view === "MERCHANT") {
        offer.text = offerText(String(offer.displayid));
        name.textContent = offer.text.name;
        price.textContent = offer.bought ? "sold" : String(offer.price);
      } else {
        offer.text = upgradeText(String(offer.id));
        name.textContent = offer.text.name + "  " + offer.level + " / " + offer.maxLevel;
        price.textContent = offer.level >= offer.maxLevel ? "max" : String(offer.price);
      }
      row.appendChild(name);
      row.appendChild(price);
      GameViews.onPointerMove(row, function () { if (shop.index !== i) select(i); });
      row.addEventListener("click", function () { select(i); buy(); });
      list.appendChild(row);
    });
    select(shop.index);
  }

  // The offers and, last, Leave.
  function select(index) {
    var count = shop.offers.length + 1;
    shop.index = ((index % count) + count) % count;
    var rows = root().querySelectorAll(".item");
    Array.prototype.forEach.call(rows, function (row, i) {
      row.classList.toggle("selected", i === shop.index);
      if (i === shop.index) row.scrollIntoView({ block: "nearest" });
    });
    var offer = shop.offers[shop.index];
    root().querySelector(".shop-description").textContent =
        offer && offer.text ? offer.text.description : "";
  }

  function buy() {
    if (shop.index >= shop.offers.length) {
      send("game.menu.back");
      return;
    }
    var offer = shop.offers[shop.index];
    if (!affordable(offer)) return;
    if (shop.view === "MERCHANT") {
      send("merchant.item.buy", { idx: shop.index });
      offer.bought = true;
      render();
    } else {
      send("merchant.item.buy", { id: String(offer.id) });
    }
  }

  function open(view, offers) {
    shop.view = view;
    shop.offers = Array.isArray(offers) ? offers : [];
    shop.index = 0;
    render();
  }

  var handlers = {
    "interface.showView": function (p) {
      var view = String(p.view);
      if (view !== "MERCHANT" && view !== "UPGRADE_MERCHANT") shop.view = "";
    },
    "merchant.init": function (p) {
      var view = window.GameViews ? GameViews.currentView() : "";
      if (view === "MERCHANT" || view === "UPGRADE_MERCHANT") open(view, p);
    },
    "merchant.item.update": function (p) {
      if (shop.view !== "UPGRADE_MERCHANT" || !Array.isArray(p)) return;
      p.forEach(function (entry) {
        shop.offers.forEach(function (offer, i) {
          if (offer.id === entry.id) shop.offers[i] = entry;
        });
      });
      render();
    },
    "money.changed": function (p) {
      money[Number(p.type) === 1 ? 1 : 0] = Math.max(0, Number(p.amount) || 0);
      render();
    },
    "input.menu.navigation": function (p) {
      if (!shop.view) return;
      switch (String(p.action)) {
        case "MENU_UP": case "MENU_LEFT": select(shop.index - 1); break;
        case "MENU_DOWN": case "MENU_RIGHT": select(shop.index + 1); break;
        case "MENU_SELECT": buy(); break;
      }
    }
  };

  build();
  // After the page's own handling of each message.
  var inject = GameState.injectMessage;
  GameState.injectMessage = function (id, payload) {
    inject(id, payload);
    var handler = handlers[id];
    if (handler) handler(payload || {});
  };
  return { state: shop };
})();
