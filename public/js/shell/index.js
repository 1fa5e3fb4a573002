// Entry of the page shell: icons, theme, toolbar, menus, New and the size
// report. `installShell` binds them, provides the shell's hooks and
// publishes on `window` what the other scripts call.

import { renderIcons } from "./icons.js";
import { applyTheme, bindThemeButton, initTheme } from "./theme.js";
import { bindToolbar, createToolbarButtons, toggleToolbar } from "./toolbar.js";
import { bindMenus } from "./menus.js";
import { resetEditor, showEditorControls } from "./editor-chrome.js";
import { bindNewFile } from "./new-file.js";
import { startSizeReport } from "./size-report.js";
import { offerHostUpdate } from "./update-bar.js";
import { provideHooks } from "../wiring/hooks.js";

/** Draws the icons, applies the theme, binds the toolbar, menus and New, and publishes the shell. */
export function installShell() {
  renderIcons();
  initTheme();
  bindThemeButton();

  const toolbarButtons = createToolbarButtons();
  bindToolbar();
  bindMenus();
  bindNewFile();
  startSizeReport();
  scheduleUpdateCheck();

  provideHooks({
    setDocumentToolsEnabled: (enabled) => {
      for (const button of toolbarButtons) button.disabled = !enabled;
    },
    showEditorControls,
    resetEditor,
  });
  Object.assign(window, {
    applyTheme,
    initTheme,
    toggleToolbar,
    showEditorControls,
    resetEditor,
    toolbarButtons,
  });
}

// The update check waits for the page's load and then for idle time, so it
// never delays the first paint of the editor.
function scheduleUpdateCheck() {
  if (!window.__QUILLSPAN_HOST__) return;
  const whenIdle = () => (window.requestIdleCallback ?? setTimeout)(() => offerHostUpdate());
  if (document.readyState === "complete") whenIdle();
  else window.addEventListener("load", whenIdle, { once: true });
}
