// The text box that takes the place of replaced or edited existing text:
// an ordinary text-box record on the page's original number, built by the
// text-box tool's own node builder (typing, dragging, handles, delete).

import { elementMaps } from "../elements/element-maps.js";
import { createAnnotationRecord } from "../elements/records.js";
import { buildTextboxNode } from "../tools/text-box/insert.js";
import { adjustTextareaSize } from "../tools/text-box/fit.js";
import { getTextLayerSpans, rectOnPage, zoomInForce } from "./text-layer-model.js";

const LINE_HEIGHT = "1.2";
const DEFAULT_TOTAL_SCALE = 1;

/** The page box's `--total-scale-factor`, or `fallback` when absent. */
export function totalScaleFactor(pageBox, fallback = DEFAULT_TOTAL_SCALE) {
  const value = Number.parseFloat(
    pageBox.style.getPropertyValue("--total-scale-factor") ||
      getComputedStyle(pageBox).getPropertyValue("--total-scale-factor"),
  );
  return Number.isFinite(value) && value > 0 ? value : fallback;
}

let measuringContext = null;

function fontMetrics(fontCss, text) {
  measuringContext ??= document.createElement("canvas").getContext("2d");
  measuringContext.font = fontCss;
  return measuringContext.measureText(text);
}

/**
 * The baseline of an upright text-layer span, in displayed px from the top
 * of `pageBox`, by the text layer's own placement: its top stands the
 * font's ascent share (ascent over ascent plus descent) of its size above
 * the baseline. Null for turned text or when the font cannot be measured.
 */
export function spanBaselineOnPage(span, pageBox) {
  const computed = getComputedStyle(span);
  const transform = computed.transform;
  if (transform && transform !== "none") {
    const [, b, c] = transform
      .replace(/^matrix\(|\)$/gu, "")
      .split(",")
      .map(Number);
    if (Math.abs(b) > 1e-6 || Math.abs(c) > 1e-6) return null;
  }
  const size = Number.parseFloat(computed.fontSize);
  const metrics = fontMetrics(`${computed.fontSize} ${computed.fontFamily}`, "");
  const ascent = metrics.fontBoundingBoxAscent;
  const descent = Math.abs(metrics.fontBoundingBoxDescent);
  if (!(size > 0) || !(ascent > 0)) return null;
  return span.getBoundingClientRect().top - pageBox.getBoundingClientRect().top + size * (ascent / (ascent + descent));
}

// The distance from a text box's top to its first baseline as the export
// places it: border, padding and the ascent of "M" in the box's font.
function firstBaselineOffset(node) {
  const style = getComputedStyle(node);
  const metrics = fontMetrics(`${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`, "M");
  const ascent = metrics.fontBoundingBoxAscent || metrics.actualBoundingBoxAscent || 0;
  return (Number.parseFloat(style.borderTopWidth) || 0) + (Number.parseFloat(style.paddingTop) || 0) + ascent;
}

/**
 * The page's right margin in displayed px from the left of `pageBox`: the
 * right end of its text, or the page width less its text's left margin
 * when that lies further right (margins are most often alike, and one short
 * line does not end the text block).
 */
export function rightMarginOf(pageBox) {
  let left = Infinity;
  let right = -Infinity;
  for (const span of getTextLayerSpans(pageBox.querySelector(".textLayer"))) {
    if ((span.textContent ?? "").trim() === "") continue;
    const rect = rectOnPage(span, pageBox);
    if (!(rect.right > rect.left)) continue;
    left = Math.min(left, rect.left);
    right = Math.max(right, rect.right);
  }
  if (!Number.isFinite(left)) return pageBox.clientWidth;
  return Math.min(pageBox.clientWidth, Math.max(right, pageBox.clientWidth - left));
}

/**
 * Creates a text box on `pageBox` (original page `originalPage`) at
 * displayed position (`left`, `top`) holding `text`; `style` gives
 * fontSize (points), fontFamily (registry family), fontWeight, fontStyle
 * and color. With `baseline` (displayed px from the page top) the box is
 * moved so that its first line stands on it, in the editor and in the
 * export. `spans` are the text-layer spans the box replaces; the record
 * keeps their ids and its first place. Answers {record, node}.
 */
/**
 * @param {HTMLElement} pageBox
 * @param {number | null} originalPage
 * @param {{ left: number, top: number, text: string, style: Record<string, any>, baseline?: number | null, spans?: HTMLElement[] }} box
 */
export function createSpanTextBox(pageBox, originalPage, { left, top, text, style, baseline = null, spans = [] }) {
  const zoom = zoomInForce();
  const record = createAnnotationRecord({
    x: left / zoom,
    y: top / zoom,
    text,
    fontSize: style.fontSize,
    color: style.color,
    fontFamily: style.fontFamily,
    fontWeight: style.fontWeight,
    fontStyle: style.fontStyle,
    textDecoration: "none",
  });
  if (!Array.isArray(elementMaps.annotations.get(originalPage))) elementMaps.annotations.set(originalPage, []);
  elementMaps.annotations.get(originalPage).push(record);
  const node = buildTextboxNode(record, { pageBox, originalPage, zoom });
  node.style.lineHeight = LINE_HEIGHT;
  if (typeof baseline === "number" && Number.isFinite(baseline)) {
    const boxTop = baseline - firstBaselineOffset(node);
    node.style.top = `${boxTop}px`;
    record.y = boxTop / zoom;
  }
  if (spans.length > 0) {
    // Which spans the box stands for, and where it stood: the export writes the
    // text of a box that still stands there into the document's own font.
    record.replacesSpans = {
      ids: spans.map((span) => span.dataset.spanId),
      x: record.x,
      y: record.y,
      rightMargin: rightMarginOf(pageBox) / zoom,
    };
  }
  adjustTextareaSize(node, record);
  return { record, node };
}

/** Gives a span's box the fill colour its content stream sets, once the rendering library has told it. */
export function adoptStreamFillColor({ record, node }, colorPromise) {
  return Promise.resolve(colorPromise)
    .then((color) => {
      if (!color) return;
      record.color = color;
      node.style.color = color;
    })
    .catch(() => {});
}
