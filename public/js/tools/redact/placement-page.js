// The page a placement goes on and the part of it that counts as visible:
// the placement's own page (all of it) or, without a placement, the most
// visible page (the part inside the page area and the window).

import { currentZoom, pageKeyOf } from "../../interaction/element-dom.js";
import { getMostVisibleEditorPage } from "../../view/current-page.js";

/**
 * The target of `placement` ({page, rect} or null): {page (the page box),
 * key (its original page number), size {width, height}, visible {left,
 * top, width, height} relative to the page box, zoom}; screen px. Null
 * when no page is visible or the page has no number.
 */
export function placementTarget(placement = null) {
  let page = placement?.page ?? null;
  let visible = null;
  if (!page) {
    const best = getMostVisibleEditorPage();
    if (!best) return null;
    page = best.page;
    const origin = page.getBoundingClientRect();
    visible = {
      left: best.visibleRect.left - origin.left - page.clientLeft,
      top: best.visibleRect.top - origin.top - page.clientTop,
      width: best.visibleRect.width,
      height: best.visibleRect.height,
    };
  }
  const key = pageKeyOf(page);
  if (key === null) return null;
  const size = { width: page.clientWidth, height: page.clientHeight };
  return { page, key, size, visible: visible ?? { left: 0, top: 0, ...size }, zoom: currentZoom() };
}
