// A press on an element node clears any selection of page text (capture
// phase), so that copying then copies the element, not the text.

import { COPYABLE_NODE_CLASSES } from "../elements/kinds.js";

const ELEMENT_NODES = COPYABLE_NODE_CLASSES.map((name) => `.${name}`).join(", ");
const EDITABLE = "input, textarea, select, [contenteditable='true'], [contenteditable='']";

function onPressCapture(event) {
  if (!(event.target instanceof Element) || !event.target.closest(ELEMENT_NODES)) return;
  if (event.target.closest(EDITABLE)) {
    // A text box is itself editable: only its own selection may stay.
    const selection = window.getSelection();
    if (selection && selection.rangeCount > 0 && !event.target.contains(selection.anchorNode))
      selection.removeAllRanges();
    return;
  }
  window.getSelection()?.removeAllRanges();
}

/** Installs the clearing on the document, in the capture phase. */
export function installTextSelectionGuard() {
  document.addEventListener("mousedown", onPressCapture, true);
}
