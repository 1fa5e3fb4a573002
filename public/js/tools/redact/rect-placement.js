// The armed rectangle placement shared by the redaction and shape tools:
// once a tool's button arms it, a drag on a page draws the element over
// the dragged rectangle and a plain click drops one at the clicked point.
// One placement and the editor is back in select mode. While armed the
// page area has class `rect-placement-mode` and the placement banner says
// what will be placed. Escape, the banner's Cancel, another tool or the
// tool's button again disarm without placing.

import { HANDLE_SELECTOR, PRESSABLE_SELECTOR } from "../../elements/selectors.js";
import { getCurrentPdf } from "../../state/loaded-state.js";
import { provideHook } from "../../wiring/hooks.js";
import { hidePlacementBanner, showPlacementBanner } from "../../view/placement-banner.js";
import { activateSelectTool } from "../modes/index.js";
import { resetModes } from "../modes/reset.js";
import { clampToPageBox, placementRect, spanBetween } from "./placement-math.js";

const PAGE_AREA_ID = "pdf-container";
const MODE_CLASS = "rect-placement-mode";
const PREVIEW_CLASS = "rect-placement-preview";
const LIT = "active";
// The click that follows a placement's release is swallowed, unless none comes this soon.
const CLICK_SWALLOW_MS = 400;
// A press on any of these keeps its own meaning: the element (or handle)
// takes it. Every node a press can select (the kind table's classes).
const NOT_A_START = `${PRESSABLE_SELECTOR}, ${HANDLE_SELECTOR}, .shape-resize-handle, .delete-button`;

/** The armed placement: {button, label, onPlace, cleanup, drag}, or null. */
export let activeRectPlacement = null;

/** The banner text of a placement of `label` ("a redaction box", "a circle", ...). */
export function placementBannerText(label) {
  return `Drag on the page to draw ${label}, or click to place one`;
}

function pointInPage(pageBox, event) {
  const rect = pageBox.getBoundingClientRect();
  const point = { x: event.clientX - rect.left - pageBox.clientLeft, y: event.clientY - rect.top - pageBox.clientTop };
  return clampToPageBox(point, { width: pageBox.clientWidth, height: pageBox.clientHeight });
}

function setPreview(preview, start, end) {
  const { left, top, width, height } = spanBetween(start, end);
  Object.assign(preview.style, { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` });
}

// Swallows the next click anywhere (the one a release makes), once; dropped
// after a short while when no click comes.
function swallowNextClick() {
  const swallow = (event) => {
    event.preventDefault();
    event.stopPropagation();
    event.stopImmediatePropagation();
    clearTimeout(timer);
  };
  const timer = setTimeout(() => window.removeEventListener("click", swallow, true), CLICK_SWALLOW_MS);
  window.addEventListener("click", swallow, { capture: true, once: true });
}

function stopDrag(placement) {
  const drag = placement.drag;
  if (!drag) return null;
  placement.drag = null;
  window.removeEventListener("pointermove", drag.onMove, true);
  window.removeEventListener("pointerup", drag.onUp, true);
  window.removeEventListener("pointercancel", drag.onCancel, true);
  drag.preview.remove();
  return drag;
}

function startDrag(placement, event, pageBox) {
  const start = pointInPage(pageBox, event);
  const preview = document.createElement("div");
  preview.className = PREVIEW_CLASS;
  setPreview(preview, start, start);
  pageBox.appendChild(preview);
  const ours = (other) => other.pointerId === event.pointerId;
  const drag = { pageBox, start, preview };
  drag.onMove = (moveEvent) => {
    if (ours(moveEvent)) setPreview(preview, start, pointInPage(pageBox, moveEvent));
  };
  drag.onUp = (upEvent) => {
    if (!ours(upEvent)) return;
    stopDrag(placement);
    swallowNextClick();
    const rect = placementRect(start, pointInPage(pageBox, upEvent));
    activateSelectTool();
    placement.onPlace(pageBox, rect);
  };
  drag.onCancel = (cancelEvent) => {
    if (!ours(cancelEvent)) return;
    stopDrag(placement);
    swallowNextClick();
  };
  placement.drag = drag;
  window.addEventListener("pointermove", drag.onMove, true);
  window.addEventListener("pointerup", drag.onUp, true);
  window.addEventListener("pointercancel", drag.onCancel, true);
}

function onPress(placement, area, event) {
  if (placement.drag) return;
  if (event.pointerType === "mouse" && event.button !== 0) return;
  const target = event.target;
  if (!(target instanceof Element) || target.closest(NOT_A_START)) return;
  const pageBox = target.closest(".page");
  if (!pageBox || !area.contains(pageBox)) return;
  event.preventDefault();
  event.stopPropagation();
  startDrag(placement, event, pageBox);
}

/**
 * Arms a placement for tool button `button`: the banner shows
 * "Drag on the page to draw <label>, or click to place one"; a press on a
 * page box (not on an element or its handles) starts a preview, and the
 * release returns to select mode and calls `onPlace(pageBox, rect)` with
 * the placement rectangle (see `placementRect`). Any armed placement and
 * every tool mode are left first. Nothing is armed without a page area or
 * an open document. Answers the placement or null.
 */
export function startRectPlacement({ button, label, onPlace }) {
  resetModes();
  cancelRectPlacement();
  const area = document.getElementById(PAGE_AREA_ID);
  if (!area || !getCurrentPdf()) return null;
  const placement = { button, label, onPlace, drag: null };
  const press = (event) => onPress(placement, area, event);
  const key = (event) => {
    if (event.key === "Escape") activateSelectTool();
  };
  area.addEventListener("pointerdown", press, true);
  window.addEventListener("keydown", key, true);
  placement.cleanup = () => {
    area.removeEventListener("pointerdown", press, true);
    window.removeEventListener("keydown", key, true);
    stopDrag(placement);
    area.classList.remove(MODE_CLASS);
    button?.classList.remove(LIT);
    hidePlacementBanner();
  };
  area.classList.add(MODE_CLASS);
  button?.classList.add(LIT);
  showPlacementBanner(placementBannerText(label), activateSelectTool);
  activeRectPlacement = placement;
  return placement;
}

/** Disarms the armed placement, if any, without placing: listeners, preview, class, light and banner go. */
export function cancelRectPlacement() {
  const placement = activeRectPlacement;
  if (!placement) return;
  activeRectPlacement = null;
  placement.cleanup();
}

/**
 * The click handler of a placing tool's button: arms a placement, or,
 * when this button's placement is armed already, returns to select mode.
 */
export function toggleRectPlacement(options) {
  if (activeRectPlacement && activeRectPlacement.button === options.button) {
    activateSelectTool();
    return null;
  }
  return startRectPlacement(options);
}

let exitRegistered = false;

/** Makes leaving the tool modes disarm the placement; the placing tools call it at install (it registers once). */
export function registerRectPlacementExit() {
  if (exitRegistered) return;
  exitRegistered = true;
  provideHook("resetModes", cancelRectPlacement);
}
