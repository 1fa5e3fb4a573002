// Reading an element node's place from the page: the zoom in force, its
// page box, its style box, its angle, and its record in the maps.

import { getElementMap, originalPageOf, recordIdOf } from "../elements/element-kind.js";
import { getCurrentZoom } from "../state/view-state.js";
import { hooks } from "../wiring/hooks.js";
import { rotationOfTransform } from "./geometry.js";

export { ELEMENT_SELECTOR, HANDLE_SELECTOR, PRESSABLE_SELECTOR } from "../elements/selectors.js";

/** The zoom in force. */
export function currentZoom() {
  return getCurrentZoom();
}

/** The page box holding `node`, or null. */
export function pageBoxOf(node) {
  return node?.closest?.(".page") ?? null;
}

/** The map key of the page box holding `node`: `data-original-page`, else `data-page-num`; null outside a page. */
export function pageKeyOf(node) {
  const original = originalPageOf(node);
  if (original !== null) return original;
  const visible = Number.parseInt(pageBoxOf(node)?.dataset?.pageNum ?? "", 10);
  return Number.isInteger(visible) ? visible : null;
}

function styleLength(value) {
  const number = Number.parseFloat(value);
  return Number.isFinite(number) ? number : null;
}

/**
 * The node's box from its style (screen px, fractions kept): left, top,
 * width, height; a missing size is the rendered size, else `fallback`'s.
 */
export function styleBox(node, fallback = { width: 0, height: 0 }) {
  const style = node.style;
  return {
    left: styleLength(style.left) ?? 0,
    top: styleLength(style.top) ?? 0,
    width: styleLength(style.width) ?? (node.offsetWidth || fallback.width),
    height: styleLength(style.height) ?? (node.offsetHeight || fallback.height),
  };
}

/** The node's angle in degrees from its rotation transform, in [0, 360). */
export function nodeAngle(node) {
  return rotationOfTransform(node?.style?.transform);
}

/**
 * Sets the node's style box (screen px); absent fields are left alone.
 * @param {HTMLElement} node
 * @param {{left?: number, top?: number, width?: number, height?: number}} box
 */
export function applyBox(node, { left, top, width, height }) {
  if (left !== undefined) node.style.left = `${left}px`;
  if (top !== undefined) node.style.top = `${top}px`;
  if (width !== undefined) node.style.width = `${width}px`;
  if (height !== undefined) node.style.height = `${height}px`;
}

/**
 * The record of `node`: {map, pageNum, list, record}, found by its class's
 * map, its page box's key and its id (compared as text). Any part that is
 * missing is null.
 */
export function findElementRecord(node) {
  const map = getElementMap(node);
  const pageNum = pageKeyOf(node);
  const list = map && pageNum !== null ? map.get(pageNum) : null;
  const id = recordIdOf(node);
  const record =
    Array.isArray(list) && id != null ? (list.find((entry) => String(entry.id) === String(id)) ?? null) : null;
  return { map, pageNum, list: Array.isArray(list) ? list : null, record };
}

/** The companions of a node (its delete button, resize handles, rotation handle), as a list. */
export function companionsOf(node) {
  return [node.deleteBtn, ...(node.resizeHandles ?? []), node.rotationHandle].filter(Boolean);
}

/** Takes an undo snapshot (before a change). */
export function takeUndoSnapshot() {
  hooks.saveUndoState();
}

/** Redraws the automation step list after a burst of changes. */
export function refreshAutomationList() {
  hooks.debouncedWorkflowListUpdate();
}
