// The ways the user zooms besides the toolbar: Ctrl/Cmd with "=", "+", "-"
// and "0", Ctrl/Cmd with the wheel over the page area, a two-finger pinch,
// the webview's gesture events, and the narrow layout's − and + buttons.

import {
  keepSelectedElementVisibleAfterZoom,
  updateZoom,
  zoomIn,
  zoomOut,
  zoomReset,
  zoomStepAt,
} from "./apply-zoom.js";
import { pageArea, pageBoxes } from "./page-area.js";
import { getCurrentZoom, setCurrentZoom } from "../state/view-state.js";
import { showZoomIndicator } from "./zoom-indicator.js";
import { pinchZoom } from "./zoom-math.js";

const PINCH_TOUCHES = 2;

// Zooming means nothing while no page is shown.
const hasPages = () => pageBoxes().length > 0;

function isTextEntry(node) {
  return node instanceof HTMLElement && (node.matches("input, textarea") || node.isContentEditable);
}

function onKeyDown(event) {
  if (!(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey || !hasPages()) return;
  if (event.key === "=" || event.key === "+") {
    event.preventDefault();
    zoomIn();
  } else if (event.key === "-") {
    event.preventDefault();
    zoomOut();
  } else if (event.key === "0") {
    // Ctrl+0 in a text field is the field's own business.
    if (isTextEntry(document.activeElement)) return;
    event.preventDefault();
    zoomReset();
  }
}

function onWheel(event) {
  if (!(event.ctrlKey || event.metaKey) || !hasPages()) return;
  event.preventDefault();
  // The reading place stays: the point under the pointer stays under it.
  if (event.deltaY !== 0) zoomStepAt(event.deltaY < 0 ? 1 : -1, event.clientX, event.clientY);
}

const pinch = { active: false, startDistance: 0, startZoom: 1 };

function touchDistance(touches) {
  const [a, b] = [touches[0], touches[1]];
  return Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
}

// Applies a pinch or gesture scale without the indicator when it changes the zoom enough.
function applyScale(scale) {
  const zoom = pinchZoom(pinch.startZoom, scale, getCurrentZoom());
  if (zoom === null) return;
  setCurrentZoom(zoom);
  updateZoom(false);
}

// Lifting a finger shows the indicator and keeps the selected element in
// view; the end of a webview gesture shows the indicator.
function endPinch({ keepSelection }) {
  if (!pinch.active) return;
  pinch.active = false;
  showZoomIndicator();
  if (keepSelection) keepSelectedElementVisibleAfterZoom();
}

function onTouchStart(event) {
  if (event.touches.length !== PINCH_TOUCHES || !hasPages()) return;
  pinch.active = true;
  pinch.startDistance = touchDistance(event.touches);
  pinch.startZoom = getCurrentZoom();
}

function onTouchMove(event) {
  if (!pinch.active || event.touches.length !== PINCH_TOUCHES || !(pinch.startDistance > 0)) return;
  event.preventDefault();
  applyScale(touchDistance(event.touches) / pinch.startDistance);
}

function onTouchEnd(event) {
  if (event.touches.length < PINCH_TOUCHES) endPinch({ keepSelection: true });
}

function onGestureStart(event) {
  if (!hasPages()) return;
  event.preventDefault();
  pinch.active = true;
  pinch.startZoom = getCurrentZoom();
}

function onGestureChange(event) {
  if (!pinch.active) return;
  event.preventDefault();
  applyScale(Number(event.scale));
}

function onGestureEnd(event) {
  event.preventDefault();
  endPinch({ keepSelection: false });
}

/** Installs the keyboard, wheel, pinch, gesture and narrow-layout button zoom inputs (once per page life). */
export function installZoomInputs() {
  document.addEventListener("keydown", onKeyDown);
  document.getElementById("mobile-zoom-in")?.addEventListener("click", zoomIn);
  document.getElementById("mobile-zoom-out")?.addEventListener("click", zoomOut);
  const area = pageArea();
  if (!area) return;
  area.addEventListener("wheel", onWheel, { passive: false });
  area.addEventListener("touchstart", onTouchStart, { passive: true });
  area.addEventListener("touchmove", onTouchMove, { passive: false });
  area.addEventListener("touchend", onTouchEnd);
  area.addEventListener("touchcancel", onTouchEnd);
  area.addEventListener("gesturestart", onGestureStart);
  area.addEventListener("gesturechange", onGestureChange);
  area.addEventListener("gestureend", onGestureEnd);
}
