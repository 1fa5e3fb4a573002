// Quillspan host: the shell service's member `shell`, and the hand-off of
// links that open in a new window to the system.
(() => {
  "use strict";
  const host = window.__QUILLSPAN_HOST__;
  if (!host || host.shell) return;
  const { invoke } = host.core;
  const EXTERNAL = ["http://", "https://", "mailto:", "tel:"];
  host.shell = Object.freeze({
    open: (path, openWith) => invoke("plugin:shell|open", { path, with: openWith ?? null }),
  });

  function onClick(event) {
    const link = event.target instanceof Element ? event.target.closest("a") : null;
    if (!link) return;
    const address = link.href;
    if (!address || link.target !== "_blank" || !EXTERNAL.some((prefix) => address.startsWith(prefix))) return;
    event.preventDefault();
    host.shell.open(address).catch((error) => console.warn(String(error)));
  }
  const watch = () => document.body && document.body.addEventListener("click", onClick);
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", watch, { once: true });
  else watch();
})();
