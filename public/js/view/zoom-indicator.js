// The zoom indicator: the zoom as a percentage in the middle of the window,
// fully visible at once, fading out 800 ms after the last zoom change.

import { zoomPercentText } from "./zoom-math.js";
import { getCurrentZoom } from "../state/view-state.js";

export const ZOOM_INDICATOR_SHOW_MS = 800;

let hideTimer = null;

/** Shows `#zoom-indicator` with the current zoom and restarts its 800 ms before the fade. */
export function showZoomIndicator() {
  const indicator = document.getElementById("zoom-indicator");
  if (!indicator) return;
  indicator.textContent = zoomPercentText(getCurrentZoom());
  indicator.classList.add("visible");
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => {
    hideTimer = null;
    indicator.classList.remove("visible");
  }, ZOOM_INDICATOR_SHOW_MS);
}
