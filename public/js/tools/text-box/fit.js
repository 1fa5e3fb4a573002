// Fitting a text box to its content: the width follows the widest line
// (unless the user resized the box by hand), the height the wrapped text.

import { gesture } from "../../interaction/gesture-state.js";
import { currentZoom } from "../../interaction/element-dom.js";
import { measureTextMetrics } from "../../fonts/index.js";
import { placeHandlesOf } from "../../interaction/handles.js";
import { TEXT_MIN_HEIGHT_RATIO, TEXT_MIN_WIDTH, isCornerHandle } from "../../interaction/resize-rules.js";
import { nodeFontSize } from "./node.js";

// Collapses the area so that its scroll height is the height its text needs.
function contentHeight(node) {
  node.style.height = "0px";
  return node.scrollHeight;
}

function measuredWidth(node) {
  const style = getComputedStyle(node);
  const family = style.fontFamily.replace(/["']/g, "");
  const text = node.value === "" ? " " : node.value;
  return measureTextMetrics(text, family, Number.parseFloat(style.fontSize), style.fontWeight, style.fontStyle).width;
}

// The widest a box may grow from where it stands and still end inside its
// page (at least the minimum width): text beyond it wraps, so nothing
// typed runs off the page, where the export would lose it and the page
// area would scroll sideways. A box that takes the place of existing text
// ends at the page's right margin (`replacesSpans.rightMargin`, base px).
export function widthWithinPage(node, zoom, record = undefined) {
  const pageBox = node.closest(".page");
  const left = Number.parseFloat(node.style.left);
  if (!pageBox || !(pageBox.clientWidth > 0) || !Number.isFinite(left)) return Infinity;
  const style = getComputedStyle(node);
  const frame =
    style.boxSizing === "border-box"
      ? 0
      : ["borderLeftWidth", "borderRightWidth", "paddingLeft", "paddingRight"].reduce(
          (total, key) => total + (Number.parseFloat(style[key]) || 0),
          0,
        );
  const margin = Number(record?.replacesSpans?.rightMargin) * zoom;
  const right = margin > 0 ? Math.min(pageBox.clientWidth, margin) : pageBox.clientWidth;
  return Math.max(TEXT_MIN_WIDTH * zoom, right - left - frame);
}

// The script faces of a box's family list ("script-devanagari-regular"),
// declared on first use and fetched when the text first needs them.
function scriptFacesOf(node) {
  return node.style.fontFamily
    .split(",")
    .map((name) => name.trim().replace(/["']/g, ""))
    .filter((name) => name.startsWith("script-"));
}

// A box measured while one of its script faces was still loading was
// measured in a fall-back face: it is fitted again once they have loaded,
// so that its width is the width of the face the export draws.
function refitWhenFacesLoad(node, record) {
  const fonts = globalThis.document?.fonts;
  if (!fonts || node.dataset.awaitingFaces) return;
  const text = node.value || " ";
  const pending = scriptFacesOf(node).filter((family) => !fonts.check(`16px "${family}"`, text));
  if (pending.length === 0) return;
  node.dataset.awaitingFaces = "true";
  Promise.all(pending.map((family) => fonts.load(`16px "${family}"`, text).catch(() => []))).finally(() => {
    delete node.dataset.awaitingFaces;
    if (node.isConnected) adjustTextareaSize(node, record);
  });
}

/**
 * Fits `node` (a text box) and its `record` to the content. During a
 * resize only a width-only resize fits the height; a box resized by hand
 * keeps its width and grows to its text (at least 1.5 × its font); any
 * other box takes the measured width of its text (at least 50 × the zoom)
 * and the height of the text at that width, no wider than the room left
 * on its page (the text wraps there). The record takes the sizes ÷
 * the zoom; the handles and delete button follow.
 * @param {HTMLTextAreaElement | null | undefined} node
 * @param {Record<string, any>} [record]
 */
export function adjustTextareaSize(node, record) {
  if (!node) return;
  const zoom = currentZoom();
  if (gesture.isResizing && gesture.resizeElement === node) {
    if (!isCornerHandle(gesture.resizeHandle)) {
      const height = contentHeight(node);
      node.style.height = `${height}px`;
      if (record) record.height = height / zoom;
    }
  } else if (record?.manuallyResized) {
    const height = Math.max(contentHeight(node), nodeFontSize(node) * TEXT_MIN_HEIGHT_RATIO);
    node.style.height = `${height}px`;
    record.height = height / zoom;
  } else {
    const width = Math.min(Math.max(measuredWidth(node), TEXT_MIN_WIDTH * zoom), widthWithinPage(node, zoom, record));
    node.style.width = `${width}px`;
    refitWhenFacesLoad(node, record);
    const height = contentHeight(node);
    node.style.height = `${height}px`;
    if (record) {
      record.width = width / zoom;
      record.height = height / zoom;
    }
  }
  // The text box tool's own placer places them.
  placeHandlesOf(node);
}
