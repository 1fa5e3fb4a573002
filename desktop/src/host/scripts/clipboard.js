// Quillspan host: the clipboard service's member `clipboardManager`.
(() => {
  "use strict";
  const host = window.__QUILLSPAN_HOST__;
  if (!host || host.clipboardManager) return;
  const { invoke } = host.core;
  const bytesOf = (data) => Array.from(data instanceof ArrayBuffer ? new Uint8Array(data) : data);
  host.clipboardManager = Object.freeze({
    writeText: (text, options = {}) =>
      invoke("plugin:clipboard-manager|write_text", { text: String(text), label: options.label ?? null }),
    readText: () => invoke("plugin:clipboard-manager|read_text"),
    writeHtml: (html, altText) => invoke("plugin:clipboard-manager|write_html", { html, altText: altText ?? null }),
    writeImage: (image) =>
      invoke("plugin:clipboard-manager|write_image", {
        image: typeof image === "object" && "rid" in image ? image.rid : bytesOf(image),
      }),
    readImage: () => invoke("plugin:clipboard-manager|read_image"),
    clear: () => invoke("plugin:clipboard-manager|clear"),
  });
})();
