// The text layer as the editor's model of the document's own text: the
// spans in order, their identifiers, the edited mark, their rectangles on
// the page box, and the edited-span records of `whitedOutSpans`.

import { markDocumentChanged } from "../elements/editor-state.js";
import { elementMaps } from "../elements/element-maps.js";
import { generateId } from "../elements/ids.js";
import { createSpanRecord } from "../elements/records.js";
import { getCurrentZoom } from "../state/view-state.js";

const EDITED_BACKGROUND = "white";

/**
 * The spans of `textLayer` in document order: every descendant carrying
 * `data-span-id` when at least one does, else the layer's direct spans.
 */
export function getTextLayerSpans(textLayer) {
  if (!textLayer) return [];
  const marked = textLayer.querySelectorAll("[data-span-id]");
  if (marked.length > 0) return [...marked];
  return [...textLayer.children].filter((node) => node.tagName === "SPAN");
}

/** The span's identifier, assigned on first need. */
export function ensureSpanId(span) {
  if (!span.dataset.spanId) span.dataset.spanId = generateId();
  return span.dataset.spanId;
}

/** True when the span's text is left out of searches: edited, or queued for personal-data removal. */
export function isSpanExcluded(span) {
  return span.dataset.edited === "true" || span.dataset.piiMasked === "true";
}

/** The zoom in force, 1 when it is not a positive number. */
export function zoomInForce() {
  const zoom = Number(getCurrentZoom());
  return Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}

/** The page box's original page number (`data-original-page`, else `data-page-num`), or null. */
export function originalPageOfBox(pageBox) {
  const value = Number.parseInt(pageBox?.dataset?.originalPage ?? pageBox?.dataset?.pageNum ?? "", 10);
  return Number.isInteger(value) ? value : null;
}

/** The node's on-screen rectangle relative to the page box, in displayed px. */
export function rectOnPage(node, pageBox) {
  const box = pageBox.getBoundingClientRect();
  const rect = node.getBoundingClientRect();
  return {
    left: rect.left - box.left,
    top: rect.top - box.top,
    right: rect.right - box.left,
    bottom: rect.bottom - box.top,
  };
}

/** Gives the span its edited mark: identifier, white background, `data-edited` "true". */
export function markSpanEdited(span) {
  ensureSpanId(span);
  span.style.backgroundColor = EDITED_BACKGROUND;
  span.dataset.edited = "true";
}

/**
 * Adds a `spanData` for `span` to `whitedOutSpans` of `originalPage`
 * unless one with its id is there: its whole text and `rect` (displayed
 * px relative to the page box) in base px. Answers true when added.
 */
export function recordEditedSpan(span, originalPage, rect) {
  const id = ensureSpanId(span);
  const map = elementMaps.whitedOutSpans;
  if (!Array.isArray(map.get(originalPage))) map.set(originalPage, []);
  const list = map.get(originalPage);
  if (list.some((record) => String(record.id) === id)) return false;
  const zoom = zoomInForce();
  list.push(
    createSpanRecord({
      id,
      text: span.textContent,
      rect: [rect.left / zoom, rect.top / zoom, rect.right / zoom, rect.bottom / zoom],
    }),
  );
  markDocumentChanged();
  return true;
}

/** The ids of the spans recorded as edited on `originalPage`. */
export function editedIdsOfPage(originalPage) {
  const list = elementMaps.whitedOutSpans.get(originalPage);
  return new Set((Array.isArray(list) ? list : []).map((record) => String(record.id)));
}
