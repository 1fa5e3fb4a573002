// Finding the page boxes of the page area: by original or visible number,
// all of them in display order, and a box's size at zoom 1.

import { getCurrentZoom } from "../state/view-state.js";

/** The page box of original page `original` (by `data-original-page`), or null. */
export function pageBoxByOriginal(original, root = globalThis.document) {
  return /** @type {HTMLElement | null} */ (
    root.querySelector(`#pdf-container .page[data-original-page="${original}"]`)
  );
}

/** The page box whose visible number is `visible`, or null. */
export function pageBoxByVisible(visible, root = globalThis.document) {
  return /** @type {HTMLElement | null} */ (root.querySelector(`#pdf-container .page[data-page-num="${visible}"]`));
}

/** Every page box of the page area, in display order. */
export function allPageBoxes(root = globalThis.document) {
  return /** @type {HTMLElement[]} */ ([...root.querySelectorAll("#pdf-container .page")]);
}

/** True for a blank page inserted in the editor (it has no source content). */
export function isBlankPageBox(box) {
  return box?.dataset?.isBlank === "true";
}

/**
 * The base size {width, height} (CSS px at zoom 1) of a page box: the
 * canvas's stored base size, else its style size, else its displayed size
 * divided by the zoom. Null when the box has no canvas.
 */
export function pageBoxBaseSize(box, zoom = getCurrentZoom()) {
  const canvas = box?.querySelector("canvas");
  if (!canvas) return null;
  const fromData = [Number(canvas.dataset.baseWidth), Number(canvas.dataset.baseHeight)];
  if (fromData.every((value) => value > 0)) return { width: fromData[0], height: fromData[1] };
  const fromStyle = [parseFloat(canvas.style.width), parseFloat(canvas.style.height)];
  if (fromStyle.every((value) => value > 0)) return { width: fromStyle[0], height: fromStyle[1] };
  const scale = zoom > 0 ? zoom : 1;
  const rect = canvas.getBoundingClientRect();
  return { width: rect.width / scale, height: rect.height / scale };
}
