// Where a new picture goes: the visible part of a page box, and the places
// the signature and picture inserts derive from it. Screen px relative to
// the page box.

import { pageArea } from "../../view/page-area.js";
import { intersectRects } from "../../view/visible-area.js";

const EDGE_MARGIN = 10;

function windowRect() {
  return { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
}

/**
 * The visible part of `pageBox` (inside the page area and the window),
 * relative to the page box: {left, top, width, height}. A page box out of
 * view gives its whole box.
 */
export function visiblePartOf(pageBox) {
  const page = pageBox.getBoundingClientRect();
  const area = pageArea()?.getBoundingClientRect() ?? page;
  const shown = intersectRects(intersectRects(page, area) ?? page, windowRect());
  if (!shown) return { left: 0, top: 0, width: page.width, height: page.height };
  return {
    left: shown.left - page.left,
    top: shown.top - page.top,
    width: shown.right - shown.left,
    height: shown.bottom - shown.top,
  };
}

/**
 * A signature's place: centred horizontally in the visible part, its
 * centre one third down it, then kept 10 px inside the page of size
 * `page` {width, height}. `shown` is its size {width, height}.
 */
export function signaturePlace(visible, page, shown) {
  const centredLeft = visible.left + visible.width / 2 - shown.width / 2;
  const centredTop = visible.top + visible.height / 3 - shown.height / 2;
  return {
    left: Math.max(EDGE_MARGIN, Math.min(centredLeft, page.width - shown.width - EDGE_MARGIN)),
    top: Math.max(EDGE_MARGIN, Math.min(centredTop, page.height - shown.height - EDGE_MARGIN)),
  };
}

/** A chosen picture's top-left corner: 100 px left of the visible centre, 50 px above its first third, each at least 10. */
export function picturePlace(visible) {
  return {
    x: Math.max(EDGE_MARGIN, visible.left + visible.width / 2 - 100),
    y: Math.max(EDGE_MARGIN, visible.top + visible.height / 3 - 50),
  };
}
