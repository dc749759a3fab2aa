// Page-side API of the deep-link handler.
const api = window[name];
if (!api) {
  return;
}
api.deepLink = Object.freeze({
  getCurrent: () => api.invoke("plugin:deep-link|get_current"),
  isRegistered: (protocol) => api.invoke("plugin:deep-link|is_registered", { protocol }),
  register: (protocol) => api.invoke("plugin:deep-link|register", { protocol }),
  unregister: (protocol) => api.invoke("plugin:deep-link|unregister", { protocol }),
});
