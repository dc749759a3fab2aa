// Page-side API of process control.
const api = window[name];
if (!api) {
  return;
}
api.process = Object.freeze({
  exit: (code = 0) => api.invoke("plugin:process|exit", { code }),
  relaunch: () => api.invoke("plugin:process|restart"),
});
