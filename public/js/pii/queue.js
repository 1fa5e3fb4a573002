// Queueing approved scan results for removal at export, and the preview
// masks that cover queued document text in the editor at once.

import { markDocumentChanged } from "../elements/editor-state.js";
import { generateId } from "../elements/ids.js";
import { pageBoxByOriginal } from "../render/page-lookup.js";
import { getCurrentZoom } from "../state/view-state.js";
import { hooks } from "../wiring/hooks.js";
import { textLayerSpans } from "./scan-model.js";
import { piiState } from "./state.js";

// Where no earlier occurrence is known: the rank among results of the same text.
function rankAmongEqualTexts(result, results) {
  const lower = result.matchedText.toLowerCase();
  const same = results
    .filter((other) => other.sourceType === "pdf-text" && other.matchedText.toLowerCase() === lower)
    .sort((a, b) => a.globalStartIndex - b.globalStartIndex);
  return same.indexOf(result) + 1;
}

function mergeByKey(queue, items, keyOf) {
  const merged = [...queue];
  const places = new Map(merged.map((item, index) => [keyOf(item), index]));
  for (const item of items) {
    const key = keyOf(item);
    const place = places.get(key);
    if (place !== undefined) merged[place] = item;
    else {
      places.set(key, merged.length);
      merged.push(item);
    }
  }
  return merged;
}

const textKey = (item) => `${item.pageNum}|${item.occurrence}|${item.text.toLowerCase()}`;
const boxKey = (item) => `${item.annotationId}|${item.startIndex}|${item.length}|${item.text.toLowerCase()}`;

/** Adds the approved results to the queues; answers how many were taken. */
export function queuePiiRedactions(results) {
  const approved = results.filter((result) => result.approved);
  const text = [];
  const boxes = [];
  for (const result of approved) {
    const common = {
      id: result.id,
      text: result.matchedText,
      pageNum: result.pageNum,
      replacement: "",
      categoryId: result.categoryId,
      categoryLabel: result.categoryLabel,
    };
    if (result.sourceType === "annotation") {
      boxes.push({
        ...common,
        annotationId: result.annotationId,
        startIndex: result.annotationStartIndex,
        length: result.annotationLength,
      });
      continue;
    }
    const occurrence = Number.isInteger(result.occurrence) ? result.occurrence : rankAmongEqualTexts(result, results);
    if (occurrence >= 1) text.push({ ...common, occurrence });
  }
  piiState.pendingPiiRedactions = mergeByKey(piiState.pendingPiiRedactions, text, textKey);
  piiState.pendingPiiAnnotationRedactions = mergeByKey(piiState.pendingPiiAnnotationRedactions, boxes, boxKey);
  applyPiiPreviewMasks(approved);
  markDocumentChanged();
  return approved.length;
}

function positiveRects(rects, origin) {
  return [...rects]
    .filter((rect) => rect.width > 0 && rect.height > 0)
    .map((rect) => [
      rect.left - origin.left,
      rect.top - origin.top,
      rect.right - origin.left,
      rect.bottom - origin.top,
    ]);
}

// The on-screen rectangles of characters [from, to) of a span, relative to
// the page box; the span's whole rectangle when none can be measured.
function measuredRects(span, from, to, origin) {
  const range = span.ownerDocument.createRange();
  const walker = span.ownerDocument.createTreeWalker(span, NodeFilter.SHOW_TEXT);
  const rects = [];
  let position = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const length = node.data.length;
    const start = Math.max(from, position);
    const end = Math.min(to, position + length);
    if (end > start) {
      range.setStart(node, start - position);
      range.setEnd(node, end - position);
      rects.push(...positiveRects(range.getClientRects(), origin));
    }
    position += length;
  }
  return rects.length > 0 ? rects : positiveRects([span.getBoundingClientRect()], origin);
}

const maskKey = (rect) => rect.map((value) => value.toFixed(2)).join("|");

/** Masks the matched characters of each approved document-text result on its page box and redraws the page's masks. */
export function applyPiiPreviewMasks(results) {
  const zoom = getCurrentZoom();
  const touched = new Set();
  for (const result of results) {
    if (!result.approved || result.sourceType !== "pdf-text") continue;
    const box = pageBoxByOriginal(result.pageNum);
    const layer = box?.querySelector(".textLayer");
    if (!box || !layer) continue;
    const spans = textLayerSpans(layer);
    const origin = box.getBoundingClientRect();
    const masks = piiState.piiMaskRects.get(result.pageNum) ?? [];
    const keys = new Set(masks.map((mask) => mask.key));
    for (let divIdx = result.begin.divIdx; divIdx <= result.end.divIdx; divIdx += 1) {
      const span = spans[divIdx];
      if (!span) continue;
      if (!span.dataset.spanId) span.dataset.spanId = generateId();
      span.dataset.piiMasked = "true";
      const from = divIdx === result.begin.divIdx ? result.begin.offset : 0;
      const to = divIdx === result.end.divIdx ? result.end.offset : span.textContent.length;
      for (const rect of measuredRects(span, from, to, origin)) {
        const key = maskKey(rect);
        if (keys.has(key)) continue;
        keys.add(key);
        masks.push({ id: span.dataset.spanId, rect, key, zoom });
      }
    }
    piiState.piiMaskRects.set(result.pageNum, masks);
    touched.add(box);
  }
  for (const box of touched) hooks.syncEditedTextMasksForPage(box);
}
