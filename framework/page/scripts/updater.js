// Page-side API of the update plugin.
const api = window[name];
if (!api) {
  return;
}
api.updater = Object.freeze({
  check: (options = {}) => api.invoke("plugin:updater|check", options),
  download: (rid) => api.invoke("plugin:updater|download", { rid }),
  install: (rid) => api.invoke("plugin:updater|install", { rid }),
  downloadAndInstall: (rid) => api.invoke("plugin:updater|download_and_install", { rid }),
});
