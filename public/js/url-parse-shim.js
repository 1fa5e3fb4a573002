// Supplies URL.parse(url, base) where the webview lacks it: the rendering
// library calls it and expects a URL for valid input and null otherwise.
(function installUrlParse() {
  if (typeof URL.parse === "function") return;
  URL.parse = function parse(url, base) {
    try {
      return new URL(url, base);
    } catch {
      return null;
    }
  };
})();
