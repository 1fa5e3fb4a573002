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

/**
 * Fits `node` (a text box) and its `record` to the content. During a
 * resize only a width-only resize fits the height; a box resized by hand
 * keeps its width and grows to its text (at least 1.5 × its font); any
 * other box takes the measured width of its text (at least 50 × the zoom)
 * and the height of the text at that width. The record takes the sizes ÷
 * the zoom; the handles and delete button follow.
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
    const width = Math.max(measuredWidth(node), TEXT_MIN_WIDTH * zoom);
    node.style.width = `${width}px`;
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
