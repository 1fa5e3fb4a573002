// Quillspan host: the dialog service's member `dialog`, and an `alert` that
// shows the host's message dialog without waiting for it.
(() => {
  "use strict";
  const host = window.__QUILLSPAN_HOST__;
  if (!host || host.dialog) return;
  const { invoke } = host.core;
  const withMessage = (message, options) => {
    const opts = typeof options === "string" ? { title: options } : (options ?? {});
    return {
      message: String(message),
      title: opts.title ?? null,
      kind: opts.kind ?? null,
      okLabel: opts.okLabel ?? null,
      cancelLabel: opts.cancelLabel ?? null,
    };
  };
  host.dialog = Object.freeze({
    message: (message, options) => invoke("plugin:dialog|message", withMessage(message, options)),
    ask: (message, options) => invoke("plugin:dialog|ask", withMessage(message, options)),
    confirm: (message, options) => invoke("plugin:dialog|confirm", withMessage(message, options)),
    open: (options = {}) => invoke("plugin:dialog|open", { options }),
    save: (options = {}) => invoke("plugin:dialog|save", { options }),
  });
  window.alert = (message) => {
    host.dialog.message(message === undefined ? "" : message).catch((error) => console.warn(String(error)));
  };
})();
