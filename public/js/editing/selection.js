// Selecting through the element framework's `selectElement` (which also
// shows or hides the control bars), or storing the node alone while that
// framework is not loaded.

import { setSelectedElement } from "../elements/editor-state.js";

/** Selects `node` (null selects nothing). */
export function selectNode(node) {
  if (typeof window.selectElement === "function") window.selectElement(node);
  else setSelectedElement(node);
}
