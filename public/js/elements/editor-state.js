// Editor state held with the element maps: whether anything changed since
// the editor was last reset, and the selected element node. Both are
// re-bound often, so the window sees them through live properties.

let hasUnsavedChanges = false;
let selectedElement = null;

/** True when a record, setting or page changed since the editor was last reset. */
export function getHasUnsavedChanges() {
  return hasUnsavedChanges;
}

export function setHasUnsavedChanges(value) {
  hasUnsavedChanges = value === true;
}

/** Marks the document changed; every edit calls this. */
export function markDocumentChanged() {
  hasUnsavedChanges = true;
}

/** The selected element node, or null. */
export function getSelectedElement() {
  return selectedElement;
}

export function setSelectedElement(node) {
  selectedElement = node ?? null;
}
