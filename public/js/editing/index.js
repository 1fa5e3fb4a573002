// Entry of the element clipboard, the context menu, deletion and the
// keyboard shortcuts: `installEditing` publishes them on window for the
// page's other scripts, provides the hooks of the element framework and
// binds the menu and the keys.

import { copySelectedElement, getElementClipboard, getMostVisiblePage, pasteElement } from "./clipboard.js";
import { bindContextMenu, showElementContextMenu } from "./context-menu.js";

import { attachDeleteButtonListener, createDeleteButton, deleteSelectedElement } from "./delete.js";
import { bindEditorShortcuts } from "./keyboard.js";

import { provideHooks } from "../wiring/hooks.js";
import { publishForTests, publishLiveForTests } from "../wiring/test-object.js";

/** Publishes the editing functions, provides their hooks and binds the context menu and the keys. */
export function installEditing() {
  Object.assign(window, { createDeleteButton, attachDeleteButtonListener });
  publishForTests({ copySelectedElement, pasteElement, getMostVisiblePage, deleteSelectedElement });
  publishLiveForTests("elementClipboard", getElementClipboard);
  provideHooks({ attachDeleteButtonListener, showElementContextMenu });
  bindContextMenu();
  bindEditorShortcuts();
}
