// The framework's page-side API: `invoke` and the core modules, on one global object.
// Runs as a function body; `name` is the global object's name.
if (Object.prototype.hasOwnProperty.call(window, name)) {
  return;
}

const ipcBase = "keel-ipc://localhost/";
// Kept from before the page's own scripts run, so a page cannot reroute calls by replacing fetch.
const fetchNative = window.fetch.bind(window);
const stringify = JSON.stringify;

async function invoke(command, args = {}) {
  if (typeof command !== "string") {
    throw new TypeError("invoke: the command must be a string");
  }
  const response = await fetchNative(ipcBase + encodeURIComponent(command), {
    method: "POST",
    headers: { "Content-Type": "application/json", "Keel-Invoke": "1" },
    body: stringify(args === undefined ? {} : args),
    cache: "no-store",
  });
  const value = await response.json();
  if (response.ok) {
    return value;
  }
  throw value;
}

function module(plugin, commands) {
  const api = {};
  for (const [method, command] of Object.entries(commands)) {
    api[method] = (args) => invoke(`plugin:${plugin}|${command}`, args);
  }
  return Object.freeze(api);
}

const api = {
  invoke,
  app: module("app", {
    getName: "name",
    getVersion: "version",
    getIdentifier: "identifier",
    getFrameworkVersion: "keel_version",
  }),
  event: module("event", { emit: "emit", emitTo: "emit_to", listen: "listen", unlisten: "unlisten" }),
  window: module("window", {
    title: "title",
    isFocused: "is_focused",
    isMinimized: "is_minimized",
    isMaximized: "is_maximized",
    innerSize: "inner_size",
    outerSize: "outer_size",
    scaleFactor: "scale_factor",
    setBadgeCount: "set_badge_count",
  }),
  path: module("path", { join: "join", basename: "basename", dirname: "dirname", extname: "extname" }),
};

Object.defineProperty(window, name, { value: api, enumerable: false, configurable: false, writable: false });
