// The page's side of the font registry: the two font menus and running the
// face registration once the page is idle.

import { FONT_MENU_OPTIONS, TABLE_FONT_MENU_LENGTH } from "./manifest.js";

// Longest wait for an idle moment, and the delay used where the webview has
// no idle callbacks.
export const IDLE_TIMEOUT_MS = 1200;
export const NO_IDLE_DELAY_MS = 200;

function fillSelect(select, options) {
  if (!select) return;
  const nodes = options.map(([value, label]) => {
    const option = select.ownerDocument.createElement("option");
    option.value = value;
    option.textContent = label;
    return option;
  });
  select.replaceChildren(...nodes);
  select.value = options[0][0];
}

/**
 * Fills `#font-family-select` with every menu font and `#table-font-family`
 * with the first ten; Helvetica is selected in both. Missing selects are skipped.
 */
export function fillFontMenus(doc) {
  fillSelect(doc.getElementById("font-family-select"), FONT_MENU_OPTIONS);
  fillSelect(doc.getElementById("table-font-family"), FONT_MENU_OPTIONS.slice(0, TABLE_FONT_MENU_LENGTH));
}

/**
 * Runs `task` once after the page's markup has loaded, when the webview is
 * idle (at the latest after 1200 ms; after 200 ms without idle callbacks).
 * `win` is the page's window.
 */
export function runWhenIdle(win, task) {
  const schedule = () => {
    if (typeof win.requestIdleCallback === "function")
      win.requestIdleCallback(() => task(), { timeout: IDLE_TIMEOUT_MS });
    else win.setTimeout(() => task(), NO_IDLE_DELAY_MS);
  };
  if (win.document.readyState === "loading")
    win.document.addEventListener("DOMContentLoaded", schedule, { once: true });
  else schedule();
}

/**
 * Declares every face when the page is idle (`registerAllFontFaces`), then
 * runs `afterRegistration` (the page recomputes its scale factors, since new
 * faces can change the metrics of a text layer already shown). A failure of
 * `afterRegistration` is logged.
 */
export function scheduleFaceRegistration(
  win,
  registerAllFontFaces,
  { afterRegistration = () => {}, log = console } = {},
) {
  runWhenIdle(win, () => {
    registerAllFontFaces();
    Promise.resolve()
      .then(() => afterRegistration())
      .catch((error) => log.warn("Failed to update scale factors", error));
  });
}
