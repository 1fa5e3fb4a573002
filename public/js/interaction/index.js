// Entry of element selection, dragging with snapping, and the handles:
// `installInteraction` installs the page-wide handlers, provides the
// handle placement hook and publishes the framework's functions on window
// for the page's other scripts.

import { placeControlBarOf, registerControlBar, showControlBarFor } from "./control-bars.js";
import { getSelectedElement } from "../elements/editor-state.js";
import { makeElementDraggable } from "./drag.js";
import {
  createDeleteButton,
  placeHandlesOf,
  setupHoverEvents,
  updateBlackBoxHandles,
  updateDeleteButtonPosition,
  updateHandles,
  updateInputBoxHandles,
} from "./handles.js";

import { createBlackBoxResizeHandles, createInputBoxResizeHandles, createResizeHandles } from "./resize.js";
import { createRotationHandle } from "./rotate.js";
import {
  clearMultiSelection,
  installDeselection,
  selectAllElementsOnPage,
  selectElement,
  selectElementWithShift,
} from "./selection.js";

import { installTextSelectionGuard } from "./text-selection-guard.js";
import { setupTouchSupport } from "./touch.js";
import { updateElementPosition } from "./write-back.js";
import { provideHooks } from "../wiring/hooks.js";

export {
  makeElementDraggable,
  selectElement,
  selectElementWithShift,
  selectAllElementsOnPage,
  clearMultiSelection,
  createResizeHandles,
  createBlackBoxResizeHandles,
  createInputBoxResizeHandles,
  createRotationHandle,
  updateHandles,
  updateBlackBoxHandles,
  updateInputBoxHandles,
  updateDeleteButtonPosition,
  setupHoverEvents,
  updateElementPosition,
  registerControlBar,
  placeHandlesOf,
  createDeleteButton,
};

function intersectsPageArea(node) {
  const area = document.getElementById("pdf-container")?.getBoundingClientRect();
  const rect = node.getBoundingClientRect();
  return (
    Boolean(area) &&
    rect.bottom > area.top &&
    rect.top < area.bottom &&
    rect.right > area.left &&
    rect.left < area.right
  );
}

// Scrolling keeps the bar with its element, and shows it only while the
// element is in view.
function onPageAreaScroll() {
  const node = getSelectedElement();
  if (!node?.isConnected) return;
  if (intersectsPageArea(node)) {
    showControlBarFor(node);
    placeControlBarOf(node);
  } else {
    showControlBarFor(null);
  }
}

/** Installs the page-wide handlers and provides the placement hook. */
export function installInteraction() {
  provideHooks({ placeHandlesOf });
  installDeselection();
  installTextSelectionGuard();
  document.getElementById("pdf-container")?.addEventListener("scroll", onPageAreaScroll, { passive: true });
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", setupTouchSupport);
  else setupTouchSupport();
}

/**
 * The element framework on the window; selecting a whole page for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: {
      makeElementDraggable,
      selectElement,
      createResizeHandles,
      createBlackBoxResizeHandles,
      createInputBoxResizeHandles,
      createRotationHandle,
      updateHandles,
      updateBlackBoxHandles,
      updateInputBoxHandles,
      updateDeleteButtonPosition,
      setupHoverEvents,
    },
    testValues: { selectAllElementsOnPage },
  };
}
