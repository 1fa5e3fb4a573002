// Entry of the page shell: icons, theme, toolbar, menus, New and the size
// report. Publishes on `window` what the other scripts call.

import { renderIcons } from "./shell/icons.js";
import { applyTheme, bindThemeButton, initTheme } from "./shell/theme.js";
import { bindToolbar, createToolbarButtons, toggleToolbar } from "./shell/toolbar.js";
import { bindMenus } from "./shell/menus.js";
import { resetEditor, showEditorControls } from "./shell/editor-chrome.js";
import { bindNewFile } from "./shell/new-file.js";
import { startSizeReport } from "./shell/size-report.js";

if (!("hasUnsavedChanges" in window)) window.hasUnsavedChanges = false;

renderIcons();
initTheme();
bindThemeButton();

const toolbarButtons = createToolbarButtons();
bindToolbar();
bindMenus();
bindNewFile();
startSizeReport();

Object.assign(window, {
  applyTheme,
  initTheme,
  toggleToolbar,
  showEditorControls,
  resetEditor,
  toolbarButtons,
});
