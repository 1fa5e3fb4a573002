// Entry of the page shell: icons, theme, toolbar, menus, New and the size
// report. `installShell` binds them, provides the shell's hooks and
// publishes for the tests what they call.

import { renderIcons } from "./icons.js";
import { applyTheme, bindThemeButton, initTheme } from "./theme.js";
import { bindToolbar, createToolbarButtons, toggleToolbar } from "./toolbar.js";
import { bindMenus } from "./menus.js";
import { resetEditor, showEditorControls } from "./editor-chrome.js";
import { bindNewFile } from "./new-file.js";
import { startSizeReport } from "./size-report.js";
import { offerHostUpdate } from "./update-bar.js";
import { provideHooks } from "../wiring/hooks.js";

/** Download and the OCR entry, which the toolbar registry does not hold. */
const DOCUMENT_ENTRY_IDS = ["save-btn", "ocr-btn"];

/** Draws the icons, applies the theme, binds the toolbar, menus and New. */
export function installShell() {
  renderIcons();
  initTheme();
  bindThemeButton();

  const toolbarButtons = createToolbarButtons();
  // Entries outside the registry that act on the open document follow it:
  // disabled until a document is open, also after a failed open.
  const documentEntries = DOCUMENT_ENTRY_IDS.map((id) => document.getElementById(id)).filter(
    (entry) => entry instanceof HTMLButtonElement,
  );
  for (const entry of documentEntries) entry.disabled = true;
  bindToolbar();
  bindMenus();
  bindNewFile();
  startSizeReport();
  scheduleUpdateCheck();

  provideHooks({
    setDocumentToolsEnabled: (enabled) => {
      for (const button of [...toolbarButtons, ...documentEntries]) button.disabled = !enabled;
    },
    showEditorControls,
    resetEditor,
  });
  shellButtons = toolbarButtons;
}

/** The toolbar's document buttons, once the shell is installed. */
let shellButtons = [];

/**
 * The theme, the toolbar and the chrome's changes for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    testValues: { applyTheme, toggleToolbar, showEditorControls, resetEditor, toolbarButtons: shellButtons },
  };
}

// The update check runs a few seconds after the page's load, at idle time,
// so that it never competes with opening the editor or a first document.
const UPDATE_CHECK_DELAY_MS = 3000;
const IDLE_WAIT_LIMIT_MS = 2000;

function scheduleUpdateCheck() {
  if (!window.__QUILLSPAN_HOST__) return;
  // A page that never idles still asks, at most two seconds later.
  const whenIdle = (run) =>
    window.requestIdleCallback ? window.requestIdleCallback(run, { timeout: IDLE_WAIT_LIMIT_MS }) : setTimeout(run);
  const later = () => setTimeout(() => whenIdle(() => offerHostUpdate()), UPDATE_CHECK_DELAY_MS);
  if (document.readyState === "complete") later();
  else window.addEventListener("load", later, { once: true });
}
