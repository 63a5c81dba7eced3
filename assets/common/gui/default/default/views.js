"use strict";
// The full-screen views: which one is up follows "interface.showView"; menu
// keys arrive as "input.menu.navigation" and are ignored while no view is up.
// Items are plain elements without keyboard focus: the game hands every key
// to the page as well, so a focused button would act twice.
var GameViews = (function () {
  var LOGO_FADE_MS = 600, LOGO_HOLD_MS = 1600;
  var DIFFICULTY_NAMES = ["Scrap", "Standard", "Hardened", "Veteran", "Elite", "Overclocked",
                          "Meltdown"];
  var MAX_PIPS = 12;  // as many as the panel's width holds

  var current = "";
  var retrySent = false;  // one restart per death view
  var logos = { timers: [], done: true };
  var difficulty = { selected: 0, available: 0 };
  var menus = {};
  var options = { data: null, device: 0, waiting: null, rows: [] };
  var CURSORS_MENU = ["Menu1", "Menu2", "Menu3", "Menu4", "Menu5", "Default", "Hand"];
  var CURSORS_AIM = ["Aim1", "Aim2", "Aim3", "Aim4", "Default"];
  var SETTINGS = [
    { label: "Master volume", path: ["general", "audio", "volume"], kind: "volume" },
    { label: "Effects volume", path: ["general", "audio", "sfx_volume"], kind: "volume" },
    { label: "Music volume", path: ["general", "audio", "music_volume"], kind: "volume" },
    { label: "Mute", path: ["general", "audio", "mute"], kind: "flag" },
    { label: "Screen shake", path: ["video", "screnshake_intensity"], kind: "choice",
      values: [0, 1, 2], names: ["Low", "Medium", "Strong"] },
    { label: "Gamma", path: ["video", "gamma"], kind: "number", step: 0.1, min: 0.5, max: 3 },
    { label: "Menu cursor", path: ["video", "cursor_menu"], kind: "choice", values: CURSORS_MENU },
    { label: "Aiming cursor", path: ["video", "cursor_ingame"], kind: "choice", values: CURSORS_AIM },
    { label: "Keep the cursor in the window", path: ["general", "main", "lock_cursor"], kind: "flag" },
    { label: "Send telemetry", path: ["general", "main", "allow_telemetry_sends"], kind: "flag" },
    { label: "Keep crash reports", path: ["general", "main", "allow_crashdump_reports"], kind: "flag" }
  ];

  function byId(id) { return document.getElementById(id); }
  function send(messageId, data) { GameState.send(messageId, data); }

  // Only a pointer that moved selects: a list the keys scroll slides other
  // rows under a resting pointer, and those must not take the selection back.
  var pointer = { x: NaN, y: NaN, moved: false };
  document.addEventListener("mousemove", function (event) {
    pointer.moved = event.clientX !== pointer.x || event.clientY !== pointer.y;
    pointer.x = event.clientX;
    pointer.y = event.clientY;
  }, true);
  function onPointerMove(element, select) {
    element.addEventListener("mousemove", function () { if (pointer.moved) select(); });
  }

  // A vertical or horizontal list of items; one is selected at a time.
  function Menu(viewId, actions) {
    var items = Array.prototype.slice.call(byId(viewId).querySelectorAll(".item"));
    var menu = { index: 0, items: items };
    menu.select = function (index) {
      menu.index = (index + items.length) % items.length;
      items.forEach(function (item, i) { item.classList.toggle("selected", i === menu.index); });
      if (items[menu.index] && items[menu.index].scrollIntoView) {
        items[menu.index].scrollIntoView({ block: "nearest" });
      }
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
      onPointerMove(item, function () { if (menu.index !== i) menu.select(i); });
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
    // Wins open levels without end: past a row's worth, the row shows the
    // levels around the chosen one and a line says where it stands.
    var pips = byId("difficulty-pips");
    pips.textContent = "";
    var count = Math.max(DIFFICULTY_NAMES.length, difficulty.available + 1);
    var windowed = count > MAX_PIPS;
    var first = 0;
    if (windowed) {
      first = Math.max(0, Math.min(difficulty.selected - Math.floor(MAX_PIPS / 2),
                                   difficulty.available + 1 - MAX_PIPS));
      count = MAX_PIPS;
    }
    for (var level = first; level < first + count; ++level) {
      var pip = document.createElement("div");
      pip.className = "pip" + (level <= difficulty.available ? " open" : "") +
                      (level === difficulty.selected ? " chosen" : "");
      pips.appendChild(pip);
    }
    var where = byId("difficulty-where");
    where.textContent = windowed ? "level " + difficulty.selected + " of " + difficulty.available : "";
    where.hidden = !windowed;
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

  function makeEl(tag, className, text) {
    var el = document.createElement(tag);
    if (className) el.className = className;
    if (text !== undefined) el.textContent = text;
    return el;
  }
  function numberText(n) {
    var v = Number(n) || 0;
    return String(Math.round(v * 100) / 100);
  }
  function titleCase(name) {
    return String(name).replace(/[._]/g, " ").replace(/\b\w/g, function (c) { return c.toUpperCase(); });
  }

  // Inventory: one card per held effect with its name, stacks, description
  // and parameters.
  function showInventory(effects) {
    var list = byId("inventory-list");
    list.textContent = "";
    var names = Object.keys(effects || {});
    if (names.length === 0) list.appendChild(makeEl("div", "inventory-empty", "Nothing held yet"));
    names.forEach(function (name) {
      var effect = effects[name] || {};
      var card = makeEl("div", "effect");
      var head = makeEl("div", "effect-head");
      head.appendChild(makeEl("span", "effect-name", Texts.name("items", name)));
      head.appendChild(makeEl("span", "effect-count", "x" + (Number(effect.count) || 0)));
      card.appendChild(head);
      var description = Texts.description("items", name);
      if (description) card.appendChild(makeEl("div", "effect-description", description));
      var props = effect.props || {};
      Object.keys(props).sort().forEach(function (param) {
        var row = makeEl("div", "effect-prop");
        row.appendChild(makeEl("span", "", Texts.name("params", param)));
        row.appendChild(makeEl("span", "", numberText(props[param])));
        card.appendChild(row);
      });
      list.appendChild(card);
    });
  }

  // Options: every change is sent whole at once, so the game applies it now.
  function getAt(path) {
    var v = options.data;
    path.forEach(function (name) { v = v ? v[name] : undefined; });
    return v;
  }
  function setAt(path, value) {
    var v = options.data;
    for (var i = 0; i < path.length - 1; ++i) v = v[path[i]];
    v[path[path.length - 1]] = value;
  }
  function saveOptions() { send("game.options.save", options.data); }
  function settingText(setting) {
    var value = getAt(setting.path);
    switch (setting.kind) {
      case "volume": return Math.round((Number(value) || 0) * 100) + " %";
      case "flag": return value ? "On" : "Off";
      case "number": return numberText(value);
      default:
        var at = setting.values.indexOf(value);
        return setting.names && at >= 0 ? setting.names[at] : String(value);
    }
  }
  function changeSetting(setting, step) {
    var value = getAt(setting.path);
    switch (setting.kind) {
      case "volume":
        value = Math.max(0, Math.min(1, Math.round((Number(value) || 0) * 10 + step) / 10));
        break;
      case "number":
        value = Math.max(setting.min, Math.min(setting.max,
                         Math.round(((Number(value) || 0) + step * setting.step) * 10) / 10));
        break;
      case "flag": value = !value; break;
      default:
        var at = setting.values.indexOf(value);
        value = setting.values[(at + step + setting.values.length) % setting.values.length];
    }
    setAt(setting.path, value);
    saveOptions();
    refreshOptions();
  }
  function inputText(name) {
    if (!name) return "-";
    return String(name).replace(/^GLFW_KEY_/, "").replace(/^GLFW_MOUSE_BUTTON_/, "Mouse ")
      .replace(/^MOUSE_SCROLL_/, "Wheel ").replace(/^GAMEPAD_VBTN_/, "Pad ")
      .replace(/^GAMEPAD_/, "Pad ").replace(/_/g, " ");
  }
  function devices() { return (options.data.controls || {}).input_devices || []; }
  function bindingText(action) {
    if (options.waiting === action) return "press a key or button";
    var names = devices()[options.device].bindings[action] || [];
    return names.map(inputText).join(", ");
  }
  function refreshOptions() {
    options.rows.forEach(function (row) { row.value.textContent = row.text(); });
    byId("options-note").textContent = options.waiting !== null ?
        "Press the key, mouse button, wheel or pad button to bind" : "";
  }
  function optionRow(list, label, text, action, changes) {
    var item = makeEl("div", "item option");
    item.setAttribute("data-action", action);
    item.appendChild(makeEl("span", "option-label", label));
    var chooser = makeEl("span", "chooser");
    var value = makeEl("span", "option-value");
    // Rows without arrows keep their place, so the values stand in one column.
    var down = makeEl("span", changes ? "arrow" : "arrow none", "\u25c0");
    var up = makeEl("span", changes ? "arrow" : "arrow none", "\u25b6");
    down.setAttribute("data-step", "-1");
    up.setAttribute("data-step", "1");
    chooser.appendChild(down);
    chooser.appendChild(value);
    chooser.appendChild(up);
    item.appendChild(chooser);
    list.appendChild(item);
    options.rows.push({ value: value, text: text });
    return item;
  }
  function buildOptions() {
    var list = byId("options-list");
    list.textContent = "";
    options.rows = [];
    var actions = {};
    SETTINGS.forEach(function (setting, i) {
      var item = optionRow(list, setting.label, function () { return settingText(setting); },
                           "setting" + i, setting.kind !== "flag");
      actions["setting" + i] = { activate: function () { changeSetting(setting, 1); },
                                 change: function (step) { changeSetting(setting, step); } };
      item.querySelectorAll(".arrow:not(.none)").forEach(function (arrow) {
        arrow.addEventListener("click", function () {
          changeSetting(setting, Number(arrow.getAttribute("data-step")));
        });
      });
    });
    var deviceList = devices();
    var switchDevice = function (step) {
      options.device = (options.device + step + deviceList.length) % deviceList.length;
      options.waiting = null;
      buildOptions();
    };
    var deviceItem = optionRow(list, "Controls of", function () {
      return deviceList[options.device] ? deviceList[options.device].name : "";
    }, "device", true);
    actions.device = { activate: function () { switchDevice(1); }, change: switchDevice };
    deviceItem.querySelectorAll(".arrow").forEach(function (arrow) {
      arrow.addEventListener("click", function () { switchDevice(Number(arrow.getAttribute("data-step"))); });
    });
    var bindings = deviceList[options.device] ? deviceList[options.device].bindings : {};
    Object.keys(bindings).sort().forEach(function (action) {
      optionRow(list, titleCase(action), function () { return bindingText(action); },
                "bind:" + action, false);
      actions["bind:" + action] = { activate: function () {
        options.waiting = action;
        refreshOptions();
        send("game.options.controls.request_key");
      } };
    });
    var back = makeEl("div", "item", "Back");
    back.setAttribute("data-action", "back");
    list.appendChild(back);
    actions.back = message("game.menu.back");
    var index = menus.OPTIONS ? menus.OPTIONS.index : 0;
    menus.OPTIONS = Menu("view-options", actions);
    menus.OPTIONS.vertical = true;
    menus.OPTIONS.select(Math.min(index, menus.OPTIONS.items.length - 1));
    refreshOptions();
  }
  function keyCaught(keyId) {
    if (options.waiting === null || !options.data) return;
    var device = devices()[options.device];
    if (device && keyId) device.bindings[options.waiting] = [String(keyId)];
    options.waiting = null;
    saveOptions();
    refreshOptions();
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
    if (view !== "OPTIONS") options.waiting = null;
    ["INGAME_MENU", "INVENTORY", "WIN", "DEATH"].forEach(function (name) {
      if (view === name) menus[name].select(0);
    });
    retrySent = false;
  }

  function navigate(action) {
    if (current === "LOGOS") {
      if (action === "MENU_SELECT") endLogos();
      return;
    }
    // The key that is being caught is the binding's, not a menu key.
    if (current === "OPTIONS" && options.waiting !== null) return;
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
    // Left and right change the difficulty from any row, as the hint says.
    menus.MAIN_MENU.change = changeDifficulty;
    menus.MAIN_MENU.select(1);
    menus.CREDITS = Menu("view-credits", {
      website: link("early-access"),
      community: link("discord"),
      back: message("game.menu.back")
    });
    menus.CREDITS.vertical = false;
    menus.INGAME_MENU = Menu("view-ingame-menu", {
      resume: message("game.menu.back"),
      inventory: message("game.menu.inventory"),
      options: message("game.menu.options"),
      leave: message("session.leaveSession"),
      exit: message("game.exit")
    });
    menus.INGAME_MENU.vertical = true;
    menus.INVENTORY = Menu("view-inventory", { back: message("game.menu.back") });
    menus.INVENTORY.vertical = true;
    menus.WIN = Menu("view-win", { "continue": message("session.leaveSession") });
    menus.WIN.vertical = false;
    menus.DEATH = Menu("view-death", {
      retry: { activate: function () {
        if (retrySent) return;
        retrySent = true;
        send("session.start");
      } },
      leave: message("session.leaveSession")
    });
    menus.DEATH.vertical = false;
    byId("difficulty-down").addEventListener("click", function () { changeDifficulty(-1); });
    byId("difficulty-up").addEventListener("click", function () { changeDifficulty(1); });
    byId("view-logos").addEventListener("click", endLogos);
    showDifficulty();
  }

  var handlers = {
    "interface.showView": function (p) { showView(String(p.view)); },
    "input.menu.navigation": function (p) { navigate(String(p.action)); },
    "inventory.init": function (p) { showInventory(p); },
    "game.options.init": function (p) {
      if (!p.dataObject || typeof p.dataObject !== "object") return;
      options.data = p.dataObject;
      options.device = 0;
      options.waiting = null;
      buildOptions();
    },
    "game.options.controls.request_key": function (p) { keyCaught(p.keyId); },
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
    currentView: function () { return current; },
    onPointerMove: onPointerMove
  };
})();
