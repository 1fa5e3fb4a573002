// The resize handles and the delete button of an element: creating the
// handle nodes as siblings of the element in its page box, showing and
// hiding them with the selection, and placing them (and the delete
// button) from the element's style box and angle.

import { getSelectedElement } from "../elements/editor-state.js";
import { elementMapNameOf } from "../elements/element-kind.js";
import { TEXT_BOX_DEFAULTS } from "../elements/kinds.js";
import { registerElementTool, registeredToolPart } from "../elements/node-builders.js";
import {
  CORNER_POSITIONS,
  INPUT_BOX_SIDE_BAR_OFFSETS,
  SIDE_BAR_OFFSETS,
  SIDE_POSITIONS,
  TOP_BOTTOM_POSITIONS,
  deleteButtonPosition,
  handlePositions,
  rotationHandlePosition,
} from "./geometry.js";
import { nodeAngle, pageBoxOf, styleBox } from "./element-dom.js";

/** The six handles of pictures, signatures, drawings, form fields and text boxes. */
export const SIX_HANDLES = Object.freeze([...Object.keys(CORNER_POSITIONS), ...Object.keys(SIDE_POSITIONS)]);
/** Redaction boxes add the top and bottom bars. */
export const EIGHT_HANDLES = Object.freeze([...SIX_HANDLES, ...Object.keys(TOP_BOTTOM_POSITIONS)]);

/** Fall-back sizes of a node without a style size, by kind. */
export const FALLBACK_SIZES = Object.freeze({
  picture: Object.freeze({ width: 200, height: 200 }),
  inputBox: Object.freeze({ width: 100, height: 20 }),
  text: Object.freeze({ width: TEXT_BOX_DEFAULTS.width, height: TEXT_BOX_DEFAULTS.height }),
});

const HOVER_HIDE_DELAY_MS = 100;

/**
 * Creates the handles `names` of `node` as siblings in its page box
 * (class `resize-handle`, the position name, and `extraClass` when
 * given), hidden until the node is selected. A press on a handle calls
 * `onPress(event, node, name)`. The node keeps them as `resizeHandles`;
 * earlier handles are removed first. Answers the handles.
 */
export function createHandleSet(node, names, { extraClass = "", onPress }) {
  for (const old of node.resizeHandles ?? []) old.remove();
  const parent = pageBoxOf(node) ?? node.parentElement;
  node.resizeHandles = names.map((name) => {
    const handle = document.createElement("div");
    handle.className = `resize-handle ${name}${extraClass ? ` ${extraClass}` : ""}`;
    handle.dataset.handle = name;
    handle.style.display = "none";
    const press = (event) => {
      if (event.button !== undefined && event.button !== 0) return;
      event.preventDefault();
      event.stopPropagation();
      onPress(event, node, name);
    };
    handle.addEventListener("mousedown", press);
    handle.addEventListener("touchstart", (event) => press(touchAsMouse(event)), { passive: false });
    parent?.appendChild(handle);
    return handle;
  });
  return node.resizeHandles;
}

/** A touch event seen as a mouse event of its first finger (for the handles' own touch gestures). */
export function touchAsMouse(event) {
  const touch = event.touches?.[0] ?? event.changedTouches?.[0];
  return {
    button: 0,
    clientX: touch?.clientX ?? 0,
    clientY: touch?.clientY ?? 0,
    target: event.target,
    preventDefault: () => event.preventDefault(),
    stopPropagation: () => event.stopPropagation(),
    isTouch: true,
  };
}

/** Shows (or hides) the node's resize and rotation handles. */
export function setHandlesShown(node, shown) {
  const display = shown ? "block" : "none";
  for (const handle of node?.resizeHandles ?? []) handle.style.display = display;
  if (node?.rotationHandle) node.rotationHandle.style.display = display;
}

function placeAt(element, { left, top }) {
  element.style.left = `${left}px`;
  element.style.top = `${top}px`;
}

/**
 * Places the resize handles and rotation handle of `node` from its style
 * box (`fallback` when it has no size) and angle; side bars are turned
 * with the element. Ends by placing the delete button, when it has one.
 * @param {any} node
 * @param {{fallback?: {width: number, height: number}, sideBars?: {across: number, along: number},
 *   withTopBottom?: boolean, rotate?: boolean}} [options]
 */
export function placeHandles(
  node,
  { fallback = FALLBACK_SIZES.picture, sideBars = SIDE_BAR_OFFSETS, withTopBottom = false, rotate = true } = {},
) {
  if (!node) return;
  const box = styleBox(node, fallback);
  const angle = rotate ? nodeAngle(node) : 0;
  const places = handlePositions(box, angle, { sideBars, withTopBottom });
  for (const handle of node.resizeHandles ?? []) {
    const place = places[handle.dataset.handle];
    if (!place) continue;
    placeAt(handle, place);
    const isBar = handle.dataset.handle in SIDE_POSITIONS || handle.dataset.handle in TOP_BOTTOM_POSITIONS;
    handle.style.transform = isBar && angle ? `rotate(${angle}deg)` : "";
  }
  if (node.rotationHandle) placeAt(node.rotationHandle, rotationHandlePosition(box, angle));
  if (node.deleteBtn) updateDeleteButtonPosition(node);
}

/** Places the handles of a picture, signature or drawing (fall-back size 200 × 200). */
export function updateHandles(node) {
  placeHandles(node, { fallback: FALLBACK_SIZES.picture });
}

/** Places the handles of a form field (thinner side bars, fall-back size 100 × 20). */
export function updateInputBoxHandles(node) {
  placeHandles(node, { fallback: FALLBACK_SIZES.inputBox, sideBars: INPUT_BOX_SIDE_BAR_OFFSETS });
}

/** Places the eight handles of a redaction box, unrotated. */
export function updateBlackBoxHandles(node) {
  placeHandles(node, { withTopBottom: true, rotate: false });
}

/**
 * Places the delete button of `node` at its turned top-right corner, a
 * little further out while the node is selected. A node without one logs
 * a warning and is left alone.
 */
export function updateDeleteButtonPosition(node) {
  if (!node?.deleteBtn) {
    console.warn("Element has no delete button to place", node?.dataset?.elementId);
    return;
  }
  const box = styleBox(node, FALLBACK_SIZES.text);
  placeAt(node.deleteBtn, deleteButtonPosition(box, nodeAngle(node), getSelectedElement() === node));
}

// Form fields and redaction boxes are placed as above; tools with handles
// of their own (text boxes, tables) register their placers with the tool.
registerElementTool("inputBoxes", { placeHandles: updateInputBoxHandles });
registerElementTool("blackBoxes", { placeHandles: updateBlackBoxHandles });

/** Places the handles of `node` the way its kind's tool places them (pictures' placement by default). */
export function placeHandlesOf(node) {
  const mapName = elementMapNameOf(node);
  const place = mapName ? registeredToolPart(mapName, "placeHandles") : undefined;
  return (place ?? updateHandles)(node);
}

/** A delete button: class `delete-button`, text "×". */
export function createDeleteButton() {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "delete-button";
  button.textContent = "×";
  return button;
}

/**
 * Shows the delete button (opacity 1) while the pointer is over the node
 * or the button; leaving the node hides it after 100 ms, leaving the
 * button at once.
 */
export function setupHoverEvents(node, deleteButton) {
  if (!node || !deleteButton) return;
  let timer = null;
  const show = () => {
    clearTimeout(timer);
    deleteButton.style.opacity = "1";
  };
  const hide = () => {
    deleteButton.style.opacity = "0";
  };
  node.addEventListener("mouseenter", show);
  deleteButton.addEventListener("mouseenter", show);
  node.addEventListener("mouseleave", () => {
    timer = setTimeout(hide, HOVER_HIDE_DELAY_MS);
  });
  deleteButton.addEventListener("mouseleave", hide);
}
