// The selectors of the element nodes on the page, made from the kind table
// (kinds.js): one table for every handler that must tell a press on an
// element from a press on the page (selection, pans, touches, the drawing
// tools), so that every kind is treated alike.

import { ELEMENT_NODE_CLASSES } from "./kinds.js";

/** The element nodes that snap to each other and that the pan and deselect handlers skip. */
export const ELEMENT_SELECTOR = ELEMENT_NODE_CLASSES.map((name) => `.${name}`).join(", ");
/** Every element node a press can select, comment indicators and automation nodes included. */
export const PRESSABLE_SELECTOR = `${ELEMENT_SELECTOR}, .draggable-element, .comment-indicator`;
/** The resize and rotation handles of the element nodes. */
export const HANDLE_SELECTOR =
  ".resize-handle, .rotation-handle, .table-resize-handle, .col-resize-handle, .row-resize-handle";
