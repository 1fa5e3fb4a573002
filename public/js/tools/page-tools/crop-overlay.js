// Crop mode: an overlay on every page box with shades over the cropped
// margins and a handle in the middle of each margin line; dragging a
// handle stores the page's margins (base px) in `cropSettings`.

import { elementMaps } from "../../elements/element-maps.js";
import { markDocumentChanged } from "../../elements/editor-state.js";
import { createCropMargins } from "../../elements/records.js";
import { allPageBoxes, pageBoxBaseSize } from "../../render/page-lookup.js";
import { getCurrentZoom } from "../../state/view-state.js";
import { isModeOn, resetModes, setMode } from "../modes/index.js";

const BUTTON_ID = "crop-mode";
const SIDES = ["top", "bottom", "left", "right"];
const HANDLE_HALF = 10;
const NO_MARGINS = Object.freeze({ top: 0, right: 0, bottom: 0, left: 0 });

// How a drag of each side's handle changes its margin: travel down grows
// the top, travel up the bottom, right the left, left the right.
const TRAVEL = Object.freeze({
  top: (dx, dy) => dy,
  bottom: (dx, dy) => -dy,
  left: (dx) => dx,
  right: (dx) => -dx,
});

function marginsOf(original) {
  return elementMaps.cropSettings.get(original) ?? NO_MARGINS;
}

function place(overlay, margins, zoom) {
  const width = overlay.clientWidth;
  const height = overlay.clientHeight;
  const shade = (side) => overlay.querySelector(`.crop-shade-${side}`).style;
  const handle = (side) => overlay.querySelector(`.crop-handle-${side}`).style;
  const [top, bottom, left, right] = SIDES.map((side) => margins[side] * zoom);
  Object.assign(shade("top"), { left: "0px", top: "0px", width: "100%", height: `${top}px` });
  Object.assign(shade("bottom"), { left: "0px", bottom: "0px", width: "100%", height: `${bottom}px` });
  Object.assign(shade("left"), {
    left: "0px",
    top: `${top}px`,
    width: `${left}px`,
    height: `${Math.max(0, height - top - bottom)}px`,
  });
  Object.assign(shade("right"), {
    right: "0px",
    top: `${top}px`,
    width: `${right}px`,
    height: `${Math.max(0, height - top - bottom)}px`,
  });
  Object.assign(handle("top"), { top: `${top - HANDLE_HALF}px`, left: `${width / 2 - HANDLE_HALF}px` });
  Object.assign(handle("bottom"), { top: `${height - bottom - HANDLE_HALF}px`, left: `${width / 2 - HANDLE_HALF}px` });
  Object.assign(handle("left"), { left: `${left - HANDLE_HALF}px`, top: `${height / 2 - HANDLE_HALF}px` });
  Object.assign(handle("right"), { left: `${width - right - HANDLE_HALF}px`, top: `${height / 2 - HANDLE_HALF}px` });
}

function startDrag(event, side, box, overlay) {
  event.preventDefault();
  event.stopPropagation();
  const original = Number(box.dataset.originalPage);
  const zoom = getCurrentZoom() || 1;
  const base = pageBoxBaseSize(box, zoom);
  const start = { x: event.clientX, y: event.clientY, margins: { ...marginsOf(original) } };
  const target = event.currentTarget;
  target.setPointerCapture?.(event.pointerId);
  const move = (moved) => {
    const travel = TRAVEL[side]((moved.clientX - start.x) / zoom, (moved.clientY - start.y) / zoom);
    const margins = createCropMargins(
      { ...start.margins, [side]: start.margins[side] + travel },
      base.width,
      base.height,
    );
    elementMaps.cropSettings.set(original, margins);
    markDocumentChanged();
    place(overlay, margins, zoom);
  };
  const end = () => {
    target.removeEventListener("pointermove", move);
    target.removeEventListener("pointerup", end);
    target.removeEventListener("pointercancel", end);
  };
  target.addEventListener("pointermove", move);
  target.addEventListener("pointerup", end);
  target.addEventListener("pointercancel", end);
}

function addOverlay(box, document) {
  const overlay = document.createElement("div");
  overlay.className = "crop-overlay";
  for (const side of SIDES) {
    const shade = document.createElement("div");
    shade.className = `crop-shade crop-shade-${side}`;
    overlay.appendChild(shade);
  }
  for (const side of SIDES) {
    const handle = document.createElement("div");
    handle.className = `crop-handle crop-handle-${side}`;
    handle.addEventListener("pointerdown", (event) => startDrag(event, side, box, overlay));
    overlay.appendChild(handle);
  }
  box.appendChild(overlay);
  place(overlay, marginsOf(Number(box.dataset.originalPage)), getCurrentZoom() || 1);
}

/** Removes every crop overlay; the margins stay. */
export function removeCropOverlays(document = globalThis.document) {
  for (const overlay of document.querySelectorAll(".crop-overlay")) overlay.remove();
}

/** Leaves crop mode: the flag off, the button unlit, the overlays removed. */
export function leaveCropMode(document = globalThis.document) {
  setMode("isCropMode", false);
  document.getElementById(BUTTON_ID)?.classList.remove("active");
  removeCropOverlays(document);
}

/** Binds the Crop button: a second press leaves crop mode, else it starts with an overlay on every page with a canvas. */
export function bindCropTool() {
  document.getElementById(BUTTON_ID).addEventListener("click", () => {
    if (isModeOn("isCropMode")) {
      leaveCropMode(document);
      return;
    }
    resetModes();
    setMode("isCropMode", true);
    document.getElementById(BUTTON_ID).classList.add("active");
    for (const box of allPageBoxes(document)) if (box.querySelector("canvas")) addOverlay(box, document);
  });
}
