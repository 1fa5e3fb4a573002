// Entry of the element clipboard, the context menu, deletion and the
// keyboard shortcuts: `installEditing` publishes them on window for the
// page's other scripts, provides the hooks of the element framework and
// binds the menu and the keys.

import { copySelectedElement, getElementClipboard, getMostVisiblePage, pasteElement } from "./clipboard.js";
import { bindContextMenu, showElementContextMenu } from "./context-menu.js";

import { attachDeleteButtonListener, createDeleteButton, deleteSelectedElement } from "./delete.js";
import { bindEditorShortcuts } from "./keyboard.js";

import { provideHooks } from "../wiring/hooks.js";

/**
 * The delete button's functions on the window; the clipboard for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: { createDeleteButton, attachDeleteButtonListener },
    testValues: { copySelectedElement, pasteElement, getMostVisiblePage, deleteSelectedElement },
    testLive: { elementClipboard: { get: getElementClipboard } },
  };
}

/** Provides their hooks and binds the context menu and the keys. */
export function installEditing() {
  provideHooks({ attachDeleteButtonListener, showElementContextMenu });
  bindContextMenu();
  bindEditorShortcuts();
}
