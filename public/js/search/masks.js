// White masks over edited text: one absolutely placed block per edited span
// (and per queued personal-data match) above the text layer, redrawn from
// the records whenever a page is built or restored, after undo and on zoom.

import { elementMaps } from "../elements/element-maps.js";
import { pageMaskRects } from "./match-map.js";
import { piiState } from "../pii/state.js";
import {
  editedIdsOfPage,
  ensureSpanId,
  getTextLayerSpans,
  markSpanEdited,
  originalPageOfBox,
  zoomInForce,
} from "./text-layer-model.js";

const LAYER_CLASS = "edited-text-masks";
const MASK_CLASS = "edited-text-mask";

function piiMasksOfPage(originalPage) {
  const map = piiState.piiMaskRects;
  if (!(map instanceof Map)) return [];
  const list = map.get(originalPage);
  return Array.isArray(list) ? list : [];
}

function directLayer(pageBox) {
  return [...pageBox.children].find((node) => node.classList.contains(LAYER_CLASS)) ?? null;
}

/** Redraws the masks of one page box from `whitedOutSpans` and the personal-data masks at the zoom in force. */
export function syncEditedTextMasksForPage(pageBox) {
  if (!pageBox) return;
  const originalPage = originalPageOfBox(pageBox);
  const records = elementMaps.whitedOutSpans.get(originalPage);
  const rects = pageMaskRects(Array.isArray(records) ? records : [], piiMasksOfPage(originalPage), zoomInForce());
  let layer = directLayer(pageBox);
  if (rects.length === 0) {
    layer?.remove();
    return;
  }
  if (!layer) {
    layer = document.createElement("div");
    layer.className = LAYER_CLASS;
    pageBox.appendChild(layer);
  }
  layer.replaceChildren(
    ...rects.map(([left, top, right, bottom]) => {
      const mask = document.createElement("div");
      mask.className = MASK_CLASS;
      Object.assign(mask.style, {
        left: `${left}px`,
        top: `${top}px`,
        width: `${right - left}px`,
        height: `${bottom - top}px`,
      });
      return mask;
    }),
  );
}

/** Redraws the masks of every page box. */
export function syncAllEditedTextMasks() {
  for (const pageBox of document.querySelectorAll("#pdf-container .page")) syncEditedTextMasksForPage(pageBox);
}

/**
 * Re-marks a page's text layer from `whitedOutSpans`: every span gets an
 * identifier, recorded spans the edited mark and full opacity; then the
 * page's masks are redrawn.
 */
export function remarkEditedSpans(pageBox) {
  const originalPage = originalPageOfBox(pageBox);
  const edited = editedIdsOfPage(originalPage);
  const textLayer = pageBox.querySelector(".textLayer");
  // Nothing to mark, and the spans of a layer with marked spans already
  // have their identifiers: a page without edits skips its spans.
  if (edited.size === 0 && textLayer?.querySelector("[data-span-id]")) {
    syncEditedTextMasksForPage(pageBox);
    return;
  }
  for (const span of getTextLayerSpans(textLayer)) {
    if (edited.has(ensureSpanId(span))) {
      markSpanEdited(span);
      span.style.opacity = "1";
    }
  }
  syncEditedTextMasksForPage(pageBox);
}
