// The text box that takes the place of replaced or edited existing text:
// an ordinary text-box record on the page's original number, built by the
// text-box tool's own node builder (typing, dragging, handles, delete).

import { elementMaps } from "../elements/element-maps.js";
import { createAnnotationRecord } from "../elements/records.js";
import { buildTextboxNode } from "../tools/text-box/insert.js";
import { adjustTextareaSize } from "../tools/text-box/fit.js";
import { zoomInForce } from "./text-layer-model.js";

const LINE_HEIGHT = "1.2";
const DEFAULT_TOTAL_SCALE = 1;

/** The page box's `--total-scale-factor`, or `fallback` when absent. */
export function totalScaleFactor(pageBox, fallback = DEFAULT_TOTAL_SCALE) {
  const value = Number.parseFloat(pageBox.style.getPropertyValue("--total-scale-factor")
    || getComputedStyle(pageBox).getPropertyValue("--total-scale-factor"));
  return Number.isFinite(value) && value > 0 ? value : fallback;
}

/**
 * Creates a text box on `pageBox` (original page `originalPage`) at
 * displayed position (`left`, `top`) holding `text`; `style` gives
 * fontSize (points), fontFamily (registry family), fontWeight, fontStyle
 * and color. Answers {record, node}.
 */
export function createSpanTextBox(pageBox, originalPage, { left, top, text, style }) {
  const zoom = zoomInForce();
  const record = createAnnotationRecord({
    x: left / zoom, y: top / zoom, text, fontSize: style.fontSize, color: style.color,
    fontFamily: style.fontFamily, fontWeight: style.fontWeight, fontStyle: style.fontStyle, textDecoration: "none",
  });
  if (!Array.isArray(elementMaps.annotations.get(originalPage))) elementMaps.annotations.set(originalPage, []);
  elementMaps.annotations.get(originalPage).push(record);
  const node = buildTextboxNode(record, { pageBox, originalPage, zoom });
  node.style.lineHeight = LINE_HEIGHT;
  adjustTextareaSize(node, record);
  return { record, node };
}
