// Runs in the head before the first paint: defines the document-wide query
// shorthands and applies the stored theme so the page never flashes the
// wrong palette. The stored text is applied as it is; the page's theme
// module normalises and writes it back once the markup is loaded.
(function bootTheme() {
  if (typeof window.querySelector !== "function") {
    window.querySelector = (selector) => document.querySelector(selector);
  }
  if (typeof window.querySelectorAll !== "function") {
    window.querySelectorAll = (selector) => document.querySelectorAll(selector);
  }
  let stored = null;
  try {
    stored = window.localStorage.getItem("quillspan-theme");
  } catch {
    // Storage can be unavailable (private modes); the default theme applies.
  }
  document.documentElement.setAttribute("data-theme", stored ?? "light");
})();
