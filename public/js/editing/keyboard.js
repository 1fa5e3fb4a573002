// The keyboard shortcuts of the element editor: gathers what the shortcut
// table needs from the page and carries out the action it names. Each
// handled shortcut prevents the webview's default action; anything else
// (typing in a text box above all) is left alone.

import { getSelectedElement } from "../elements/editor-state.js";
import { hooks } from "../wiring/hooks.js";
import { redo, undo } from "../history/undo-redo.js";
import { selectAllElementsOnPage } from "../interaction/selection.js";
import { deleteSelectedPreviewPages } from "../pages/delete-pages.js";
import { pane } from "../pages/pane-state.js";
import { setPreviewPanePinned } from "../pages/pane-visibility.js";
import { copySelectedElement, duplicateSelectedElement, getElementClipboard, pasteElement } from "./clipboard.js";
import { closeContextMenu, isContextMenuOpen } from "./context-menu-state.js";
import { deleteSelectedElement, deleteSelectedElements, multipleSelection } from "./delete.js";
import { shortcutAction } from "./shortcuts.js";
import { hasUserTextSelection, isFieldFocused, isTextEditingContext } from "./text-context.js";
import {
  getAutomationCommentStepId,
  getAutomationMarkupStepId,
  getAutomationMode,
  getPlacementMode,
} from "../state/automation-state.js";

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
    automationOpen: getAutomationMode() === true,
  };
}

// Escape in the automation sidebar: a pending placement, markup capture or
// comment placement is cancelled first; with none, the sidebar closes.
function closeAutomation() {
  const pending = [getPlacementMode(), getAutomationMarkupStepId(), getAutomationCommentStepId()].some(
    (value) => value !== null && value !== undefined,
  );
  if (pending) hooks.cancelPendingAction();
  else hooks.toggleAutomationMode();
  return true;
}

function reportFailure(promise) {
  Promise.resolve(promise).catch((error) => console.error("Undo or redo failed:", error));
}

// The thumbnail pane has the keyboard while its last click was there and a
// thumbnail is clicked or selected.
function previewPaneHasFocus() {
  if (pane.lastFocusArea !== "preview") return false;
  return (
    Boolean(pane.lastClickedPreviewItem) || document.querySelector("#preview-pane .preview-item.selected") !== null
  );
}

// Answers whether the key deleted something (pages or elements).
function deleteFromKeyboard() {
  if (previewPaneHasFocus()) {
    deleteSelectedPreviewPages();
    setPreviewPanePinned(true);
    return true;
  }
  if (multipleSelection().length > 0) return deleteSelectedElements();
  if (getSelectedElement()) return deleteSelectedElement();
  return false;
}

const ACTIONS = {
  undo: () => (reportFailure(undo()), true),
  redo: () => (reportFailure(redo()), true),
  "select-all": () => (selectAllElementsOnPage(), true),
  copy: () => (copySelectedElement(), true),
  paste: () => (pasteElement(), true),
  duplicate: () => (duplicateSelectedElement(), true),
  delete: deleteFromKeyboard,
  "close-context-menu": () => (closeContextMenu(), true),
  "close-automation": closeAutomation,
};

/** The element editor's keydown handler (see the shortcut table). */
export function handleEditorShortcut(event) {
  const action = shortcutAction(event, keyContext(event));
  if (action && ACTIONS[action]()) event.preventDefault();
}

export function bindEditorShortcuts() {
  document.addEventListener("keydown", handleEditorShortcut);
}
