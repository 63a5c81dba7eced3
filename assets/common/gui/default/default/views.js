"use strict";
// The full-screen views: which one is up follows "interface.showView"; menu
// keys arrive as "input.menu.navigation" and are ignored while no view is up.
// Items are plain elements without keyboard focus: the game hands every key
// to the page as well, so a focused button would act twice.
var GameViews = (function () {
  var LOGO_FADE_MS = 600, LOGO_HOLD_MS = 1600;
  var DIFFICULTY_NAMES = ["Scrap", "Standard", "Hardened", "Veteran", "Elite", "Overclocked",
                          "Meltdown"];

  var current = "";
  var logos = { timers: [], done: true };
  var difficulty = { selected: 0, available: 0 };
  var menus = {};

  function byId(id) { return document.getElementById(id); }
  function send(messageId, data) { GameState.send(messageId, data); }

  // A vertical or horizontal list of items; one is selected at a time.
  function Menu(viewId, actions) {
    var items = Array.prototype.slice.call(byId(viewId).querySelectorAll(".item"));
    var menu = { index: 0, items: items };
    menu.select = function (index) {
      menu.index = (index + items.length) % items.length;
      items.forEach(function (item, i) { item.classList.toggle("selected", i === menu.index); });
    };
    menu.activate = function () {
      var action = actions[items[menu.index].getAttribute("data-action")];
      if (action) action.activate();
    };
    menu.change = function (step) {
      var action = actions[items[menu.index].getAttribute("data-action")];
      if (action && action.change) action.change(step);
    };
    items.forEach(function (item, i) {
      item.addEventListener("mouseenter", function () { menu.select(i); });
      item.addEventListener("click", function (event) {
        if (event.target.classList.contains("arrow")) return;
        menu.select(i);
        menu.activate();
      });
    });
    menu.select(0);
    return menu;
  }

  function message(id) { return { activate: function () { send(id); } }; }
  function link(urlid) {
    return { activate: function () { send("game.system.openUrl", { urlid: urlid }); } };
  }

  function showDifficulty() {
    var name = DIFFICULTY_NAMES[difficulty.selected] || ("Level " + difficulty.selected);
    byId("difficulty-name").textContent = name;
    byId("difficulty-down").classList.toggle("off", difficulty.selected <= 0);
    byId("difficulty-up").classList.toggle("off", difficulty.selected >= difficulty.available);
    var pips = byId("difficulty-pips");
    pips.textContent = "";
    var count = Math.max(DIFFICULTY_NAMES.length, difficulty.available + 1);
    for (var level = 0; level < count; ++level) {
      var pip = document.createElement("div");
      pip.className = "pip" + (level <= difficulty.available ? " open" : "") +
                      (level === difficulty.selected ? " chosen" : "");
      pips.appendChild(pip);
    }
  }

  function changeDifficulty(step) {
    var level = Math.max(0, Math.min(difficulty.available, difficulty.selected + step));
    if (level === difficulty.selected) return;
    difficulty.selected = level;
    showDifficulty();
    send("mainMenu.difficultyChanged", { level: level });
  }

  // Logos: each card fades in, stays and fades out; at the end, or on a
  // click or the select key, the page lets the game go on.
  function stopLogos() {
    logos.timers.forEach(clearTimeout);
    logos.timers = [];
  }
  function endLogos() {
    if (logos.done) return;
    logos.done = true;
    stopLogos();
    send("game.menu.back");
  }
  function startLogos() {
    stopLogos();
    logos.done = false;
    var cards = Array.prototype.slice.call(document.querySelectorAll("#view-logos .logo-card"));
    cards.forEach(function (card) { card.classList.remove("shown"); });
    var at = 100;
    cards.forEach(function (card) {
      logos.timers.push(setTimeout(function () { card.classList.add("shown"); }, at));
      at += LOGO_FADE_MS + LOGO_HOLD_MS;
      logos.timers.push(setTimeout(function () { card.classList.remove("shown"); }, at));
      at += LOGO_FADE_MS;
    });
    logos.timers.push(setTimeout(endLogos, at));
  }

  function showView(view) {
    if (view === current) return;
    if (current === "LOGOS") stopLogos();
    current = view;
    document.body.setAttribute("data-view", view);
    console.info("view " + view);
    if (view === "LOGOS") startLogos();
    if (view === "MAIN_MENU") menus.MAIN_MENU.select(menus.MAIN_MENU.index);
    if (view === "CREDITS") menus.CREDITS.select(menus.CREDITS.items.length - 1);
  }

  function navigate(action) {
    if (current === "LOGOS") {
      if (action === "MENU_SELECT") endLogos();
      return;
    }
    var menu = menus[current];
    if (!menu) return;  // "NONE" and views without items
    // The back key is the game's: it closes what it closes by itself.
    var vertical = menu.vertical;
    switch (action) {
      case "MENU_UP": if (vertical) menu.select(menu.index - 1); break;
      case "MENU_DOWN": if (vertical) menu.select(menu.index + 1); break;
      case "MENU_LEFT": if (vertical) menu.change(-1); else menu.select(menu.index - 1); break;
      case "MENU_RIGHT": if (vertical) menu.change(1); else menu.select(menu.index + 1); break;
      case "MENU_VALUE_DOWN": menu.change(-1); break;
      case "MENU_VALUE_UP": menu.change(1); break;
      case "MENU_SELECT": menu.activate(); break;
    }
  }

  function init() {
    var difficultyAction = { activate: function () { changeDifficulty(1); },
                             change: changeDifficulty };
    menus.MAIN_MENU = Menu("view-main-menu", {
      difficulty: difficultyAction,
      play: message("session.start"),
      options: message("game.menu.options"),
      credits: message("game.menu.credits"),
      exit: message("game.exit")
    });
    menus.MAIN_MENU.vertical = true;
    menus.MAIN_MENU.select(1);
    menus.CREDITS = Menu("view-credits", {
      website: link("early-access"),
      community: link("discord"),
      back: message("game.menu.back")
    });
    menus.CREDITS.vertical = false;
    byId("difficulty-down").addEventListener("click", function () { changeDifficulty(-1); });
    byId("difficulty-up").addEventListener("click", function () { changeDifficulty(1); });
    byId("view-logos").addEventListener("click", endLogos);
    showDifficulty();
  }

  var handlers = {
    "interface.showView": function (p) { showView(String(p.view)); },
    "input.menu.navigation": function (p) { navigate(String(p.action)); },
    "mainMenu.init": function (p) {
      difficulty.available = Math.max(0, Math.floor(Number(p.availableDifficulty) || 0));
      var selected = Math.floor(Number(p.selectedDifficulty) || 0);
      difficulty.selected = Math.max(0, Math.min(difficulty.available, selected));
      showDifficulty();
    }
  };

  init();
  return {
    // True when the message was one of the views'.
    handle: function (id, payload) {
      var handler = handlers[id];
      if (!handler) return false;
      handler(payload);
      return true;
    },
    currentView: function () { return current; }
  };
})();
