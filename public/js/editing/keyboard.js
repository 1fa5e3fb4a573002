// The keyboard shortcuts of the element editor: gathers what the shortcut
// table needs from the page and carries out the action it names. Each
// handled shortcut prevents the webview's default action; anything else
// (typing in a text box above all) is left alone.

import { getSelectedElement } from "../elements/editor-state.js";
import { copySelectedElement, duplicateSelectedElement, getElementClipboard, pasteElement } from "./clipboard.js";
import { closeContextMenu, isContextMenuOpen } from "./context-menu-state.js";
import { deleteSelectedElement, deleteSelectedElements, multipleSelection } from "./delete.js";
import { shortcutAction } from "./shortcuts.js";
import { hasUserTextSelection, isFieldFocused, isTextEditingContext } from "./text-context.js";

function keyContext(event) {
  const selected = getSelectedElement();
  return {
    textEditing: isTextEditingContext(event.target),
    fieldFocused: isFieldFocused(event.target),
    hasSelection: Boolean(selected),
    selectionEditing: selected?.classList.contains("editing") === true,
    clipboardFull: getElementClipboard() !== null,
    pageTextSelected: hasUserTextSelection(),
    contextMenuOpen: isContextMenuOpen(),
  };
}

function reportFailure(promise) {
  Promise.resolve(promise).catch((error) => console.error("Undo or redo failed:", error));
}

// The thumbnail pane has the keyboard while its last click was there and a
// thumbnail is clicked or selected.
function previewPaneHasFocus() {
  if (window.lastFocusArea !== "preview") return false;
  return Boolean(window.lastClickedPreviewItem) ||
    document.querySelector("#preview-pane .preview-item.selected") !== null;
}

// Answers whether the key deleted something (pages or elements).
function deleteFromKeyboard() {
  if (previewPaneHasFocus() && typeof window.deleteSelectedPreviewPages === "function") {
    window.deleteSelectedPreviewPages();
    window.setPreviewPanePinned?.(true);
    return true;
  }
  if (multipleSelection().length > 0) return deleteSelectedElements();
  if (getSelectedElement()) return deleteSelectedElement();
  return false;
}

const ACTIONS = {
  undo: () => (typeof window.undo === "function" ? (reportFailure(window.undo()), true) : false),
  redo: () => (typeof window.redo === "function" ? (reportFailure(window.redo()), true) : false),
  "select-all": () => (typeof window.selectAllElementsOnPage === "function"
    ? (window.selectAllElementsOnPage(), true) : false),
  copy: () => (copySelectedElement(), true),
  paste: () => (pasteElement(), true),
  duplicate: () => (duplicateSelectedElement(), true),
  delete: deleteFromKeyboard,
  "close-context-menu": () => (closeContextMenu(), true),
};

/** The element editor's keydown handler (see the shortcut table). */
export function handleEditorShortcut(event) {
  const action = shortcutAction(event, keyContext(event));
  if (action && ACTIONS[action]()) event.preventDefault();
}

export function bindEditorShortcuts() {
  document.addEventListener("keydown", handleEditorShortcut);
}
