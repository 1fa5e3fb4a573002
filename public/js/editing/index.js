// Entry of the element clipboard, the context menu, deletion and the
// keyboard shortcuts: `installEditing` publishes them on window for the
// page's other scripts, provides the hooks of the element framework and
// binds the menu and the keys.

import { registerAutomationPaste } from "./automation-links.js";
import {
  copySelectedElement,
  duplicateSelectedElement,
  getElementClipboard,
  getMostVisiblePage,
  pasteElement,
} from "./clipboard.js";
import { bindContextMenu, showElementContextMenu } from "./context-menu.js";
import { closeContextMenu } from "./context-menu-state.js";
import {
  attachDeleteButtonListener,
  createDeleteButton,
  deleteSelectedElement,
  deleteSelectedElements,
} from "./delete.js";
import { bindEditorShortcuts, handleEditorShortcut } from "./keyboard.js";
import { hasUserTextSelection, isTextEditingContext } from "./text-context.js";
import { provideHooks } from "../wiring/hooks.js";

/** Publishes the editing functions, provides their hooks and binds the context menu and the keys. */
export function installEditing() {
  Object.assign(window, {
    copySelectedElement,
    pasteElement,
    duplicateSelectedElement,
    getMostVisiblePage,
    registerAutomationPaste,
    showElementContextMenu,
    closeContextMenu,
    createDeleteButton,
    attachDeleteButtonListener,
    deleteSelectedElement,
    deleteSelectedElements,
    handleEditorShortcut,
    isTextEditingContext,
    hasUserTextSelection,
  });
  Object.defineProperty(window, "elementClipboard", { get: getElementClipboard, enumerable: true, configurable: true });
  provideHooks({ attachDeleteButtonListener, showElementContextMenu });
  bindContextMenu();
  bindEditorShortcuts();
}
