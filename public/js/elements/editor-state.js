// Editor state held with the element maps: whether anything changed since
// the editor was last reset, and the selected element node. Both are
// re-bound often, so the window sees them through live properties.

let hasUnsavedChanges = false;
let selectedElement = null;

// The desktop host hears of every change of the unsaved-changes state, so
// that a close request while the page is too busy to ask never drops the
// work unasked.
const UNSAVED_CHANGES_EVENT = "quillspan://unsaved-changes";
let toldHost = false;

function tellHost() {
  if (hasUnsavedChanges === toldHost) return;
  const emit = globalThis.window?.__QUILLSPAN_HOST__?.event?.emit;
  if (typeof emit !== "function") return;
  toldHost = hasUnsavedChanges;
  try {
    Promise.resolve(emit(UNSAVED_CHANGES_EVENT, { unsaved: hasUnsavedChanges })).catch(() => {});
  } catch {
    // A host without the event bridge keeps the plain close path.
  }
}

/** True when a record, setting or page changed since the editor was last reset. */
export function getHasUnsavedChanges() {
  return hasUnsavedChanges;
}

export function setHasUnsavedChanges(value) {
  hasUnsavedChanges = value === true;
  tellHost();
}

/** Marks the document changed; every edit calls this. */
export function markDocumentChanged() {
  hasUnsavedChanges = true;
  tellHost();
}

/** The selected element node, or null. */
export function getSelectedElement() {
  return selectedElement;
}

export function setSelectedElement(node) {
  selectedElement = node ?? null;
}
