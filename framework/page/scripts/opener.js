// Page-side API of the URL opener, and its link interception: links that would open a new
// window go to the default browser instead.
const api = window[name];
if (!api) {
  return;
}
const openUrl = (url, openWith) => api.invoke("plugin:opener|open_url", { url, with: openWith });
api.opener = Object.freeze({
  openUrl,
  openPath: (path, openWith) => api.invoke("plugin:opener|open_path", { path, with: openWith }),
  revealItemInDir: (path) => api.invoke("plugin:opener|reveal_item_in_dir", { path }),
});

const schemes = ["http:", "https:", "mailto:", "tel:"];
window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
    return;
  }
  const link = event.composedPath().find((el) => el instanceof HTMLAnchorElement);
  if (!link || !link.href) {
    return;
  }
  const newWindow = link.target === "_blank" || event.ctrlKey || event.shiftKey;
  if (!newWindow) {
    return;
  }
  if (link.protocol === "file:") {
    // Nothing opens such a link, but on a page that may load files the engine ends the page's
    // web process when asked for a new window on one; so the click only goes no further.
    event.preventDefault();
    return;
  }
  if (!schemes.includes(link.protocol)) {
    return;
  }
  event.preventDefault();
  openUrl(link.href).catch(() => {});
});
