// The floating control bars of the selected element (text, table, shape):
// which bar a kind shows, filling and hiding it through the kind's tool,
// and placing it above the element on screen.

import { BAR_FALLBACK_SIZES, controlBarPosition } from "./drag-rules.js";

const NARROW_LAYOUT = "(max-width: 768px)";
const bars = [];

/**
 * Registers the bar of one element kind: `matches(node)` tells whether a
 * node is of the kind; `show(node)` fills and shows the bar for it;
 * `hide()` hides it; `barId` names the bar's node and `fallback` its size
 * key in BAR_FALLBACK_SIZES ("text", "table" or "shape").
 */
export function registerControlBar({ matches, show, hide, barId, fallback }) {
  bars.push({ matches, show, hide, barId, fallback });
}

/** Shows the bar of the node's kind and hides every other; null hides them all. */
export function showControlBarFor(node) {
  for (const bar of bars) {
    if (node && bar.matches(node)) bar.show(node);
    else bar.hide();
  }
}

/** The registered bar of the node's kind, or undefined. */
export function controlBarOf(node) {
  return bars.find((bar) => node && bar.matches(node));
}

/** True while the window is at most 768 px wide (the bars sit fixed at the bottom then). */
export function isNarrowLayout() {
  return window.matchMedia(NARROW_LAYOUT).matches;
}

/**
 * Places bar node `bar` above (or below) `node` on screen, kept inside
 * the window; `fallback` is its size key when it cannot be measured. In
 * the narrow layout the bar keeps its fixed place at the bottom.
 */
export function placeControlBar(bar, node, fallback = "text") {
  if (!bar || !node) return;
  if (isNarrowLayout()) {
    bar.style.position = "";
    bar.style.left = "";
    bar.style.top = "";
    return;
  }
  const measured = bar.getBoundingClientRect();
  const size = measured.width > 0 && measured.height > 0 ? measured : BAR_FALLBACK_SIZES[fallback];
  const { left, top } = controlBarPosition(node.getBoundingClientRect(), size, window.innerWidth);
  bar.style.position = "fixed";
  bar.style.left = `${left}px`;
  bar.style.top = `${top}px`;
}

/** Places the bar of the node's kind, when it has one. */
export function placeControlBarOf(node) {
  const bar = controlBarOf(node);
  if (bar) placeControlBar(document.getElementById(bar.barId), node, bar.fallback);
}
