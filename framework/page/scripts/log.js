// Page-side API of a logging plugin: forwards messages to the native side.
const api = window[name];
if (!api) {
  return;
}
const levels = { trace: 1, debug: 2, info: 3, warn: 4, error: 5 };
const log = {};
for (const [level, value] of Object.entries(levels)) {
  log[level] = (message) => api.invoke("plugin:log|log", { level: value, message: String(message) });
}
api.log = Object.freeze(log);
