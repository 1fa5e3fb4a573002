// The output page order and the page boxes of the editor. The thumbnails
// in view order are the order the export writes: output page i is the
// original page named by the `data-original-page` of thumbnail i - 1.

const PREVIEW_ITEM_SELECTOR = "#preview-pane .preview-item";
const CSS_PX_PER_POINT = 96 / 72;

function parsePageNumber(text) {
  const value = Number(text);
  return Number.isInteger(value) && value >= 1 ? value : null;
}

/** The thumbnails in view order: `window.previewItems`, else the pane's thumbnails. */
export function previewItemsInViewOrder(root = globalThis) {
  if (Array.isArray(root.previewItems)) return root.previewItems;
  return [...root.document.querySelectorAll(PREVIEW_ITEM_SELECTOR)];
}

/**
 * The original page numbers in output order. Throws when a thumbnail has no
 * valid `data-original-page` or names a page twice: writing such an order
 * would drop or duplicate a page.
 */
export function outputPageOrder(items) {
  const seen = new Set();
  return items.map((item, index) => {
    const original = parsePageNumber(item?.dataset?.originalPage);
    if (original === null) throw new Error(`Thumbnail ${index + 1} has no original page number`);
    if (seen.has(original)) throw new Error(`Original page ${original} is listed twice in the page order`);
    seen.add(original);
    return original;
  });
}

/** The page box of original page `original` (by `data-original-page`), or null. */
export function pageBoxByOriginal(original, root = globalThis.document) {
  return root.querySelector(`#pdf-container .page[data-original-page="${original}"]`);
}

/** The page box whose visible number is `visible`, or null. */
export function pageBoxByVisible(visible, root = globalThis.document) {
  return root.querySelector(`#pdf-container .page[data-page-num="${visible}"]`);
}

/** Every page box of the page area, in display order. */
export function allPageBoxes(root = globalThis.document) {
  return [...root.querySelectorAll("#pdf-container .page")];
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
export function pageBoxBaseSize(box, zoom = globalThis.currentZoom) {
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

/** The size in points of a page shown at `baseSize` (base px). */
export function pointsOfBaseSize(baseSize) {
  return { width: baseSize.width / CSS_PX_PER_POINT, height: baseSize.height / CSS_PX_PER_POINT };
}
