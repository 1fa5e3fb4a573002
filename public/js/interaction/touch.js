// Touch: a single-finger touch that starts on an interactive target is
// replayed as the mouse press, moves, release and click the element
// framework already understands.

import { getPlacementMode } from "../state/automation-state.js";
import { hooks } from "../wiring/hooks.js";
import { ELEMENT_SELECTOR, HANDLE_SELECTOR, PRESSABLE_SELECTOR } from "../elements/selectors.js";

/** A touch that travels further than this (px) is no click. */
export const TOUCH_MOVE_THRESHOLD = 5;

// What a touch inside the page area is turned into mouse events for: every
// node a press can select (the kind table's classes), the handles and the
// delete button.
const INTERACTIVE_SELECTOR = `${PRESSABLE_SELECTOR}, ${HANDLE_SELECTOR}, .delete-button, .crop-handle, .shape-resize-handle`;
// The nearest element node receives the press.
const ELEMENT_NODE_SELECTOR = `${ELEMENT_SELECTOR}, .comment-indicator`;
// A tool mode in which the whole page area takes touches as mouse gestures
// (the tool modes answer it), or a pending step placement.
function modeActive() {
  return hooks.isTouchGestureMode() || Boolean(getPlacementMode());
}

/**
 * True when a touch on `target` is replayed as mouse events.
 * @param {EventTarget | null} target
 * @returns {target is Element}
 */
export function isInteractiveTouchTarget(target) {
  if (!(target instanceof Element)) return false;
  if (target.closest("#signature-pad, #signature-canvas")) return true;
  if (!target.closest("#pdf-container")) return false;
  return modeActive() || target.closest(INTERACTIVE_SELECTOR) !== null;
}

function mouse(type, touch, extra = {}) {
  return new MouseEvent(type, {
    bubbles: true,
    cancelable: true,
    view: window,
    button: 0,
    buttons: type === "mouseup" ? 0 : 1,
    clientX: touch.clientX,
    clientY: touch.clientY,
    screenX: touch.screenX,
    screenY: touch.screenY,
    ...extra,
  });
}

let installed = false;

/** Installs the touch translation once on the document. */
export function setupTouchSupport() {
  if (installed) return;
  installed = true;
  let active = null;
  document.addEventListener(
    "touchstart",
    (event) => {
      if (event.touches.length !== 1 || !isInteractiveTouchTarget(event.target)) return;
      // Handles answer touch themselves.
      if (event.target.closest(HANDLE_SELECTOR)) return;
      const touch = event.touches[0];
      const receiver = event.target.closest(ELEMENT_NODE_SELECTOR) ?? event.target;
      active = { target: event.target, startX: touch.clientX, startY: touch.clientY, moved: false, last: touch };
      event.preventDefault();
      receiver.dispatchEvent(mouse("mousedown", touch));
    },
    { passive: false },
  );
  document.addEventListener(
    "touchmove",
    (event) => {
      if (!active) return;
      const touch = event.touches[0];
      active.last = touch;
      if (Math.hypot(touch.clientX - active.startX, touch.clientY - active.startY) > TOUCH_MOVE_THRESHOLD)
        active.moved = true;
      event.preventDefault();
      document.getElementById("pdf-container")?.dispatchEvent(mouse("mousemove", touch));
      document.dispatchEvent(mouse("mousemove", touch));
    },
    { passive: false },
  );
  const finish = (click) => {
    if (!active) return;
    const { target, last, moved } = active;
    active = null;
    document.dispatchEvent(mouse("mouseup", last));
    if (click && !moved) target.dispatchEvent(mouse("click", last));
  };
  document.addEventListener("touchend", () => finish(true));
  document.addEventListener("touchcancel", () => finish(false));
}
