// Pressing and dragging element nodes: a press selects, a press that
// travels more than 5 px drags. The node is kept inside its page, snaps
// to the other elements there, can be carried onto another page (its
// record moves to that page's list) and drags the other members of a
// multiple selection along. The record follows on every move.

import { getElementMap } from "../elements/element-kind.js";
import { getSelectedElement, markDocumentChanged } from "../elements/editor-state.js";
import { hooks } from "../wiring/hooks.js";
import { placeControlBarOf, showControlBarFor } from "./control-bars.js";
import { CLICK_SUPPRESSION_MS, DRAG_OPACITY, DRAG_Z_INDEX, clampToPage, pressTravel } from "./drag-rules.js";
import {
  HANDLE_SELECTOR,
  applyBox,
  companionsOf,
  findElementRecord,
  pageBoxOf,
  pageKeyOf,
  refreshAutomationList,
  styleBox,
  takeUndoSnapshot,
} from "./element-dom.js";
import { gesture, selectedElements } from "./gesture-state.js";
import { clearAlignmentGuides, otherElementBoxes, showAlignmentGuides } from "./guides.js";
import { placeHandlesOf, setHandlesShown } from "./handles.js";
import { selectElement, selectElementWithShift } from "./selection.js";
import { applySnap, calculateSnapPositions } from "./snapping.js";
import { updateElementPosition } from "./write-back.js";
import { ANNOTATION_DEFAULT_TEXT } from "../elements/records.js";

const draggable = new WeakSet();
// The press being followed: {node, startX, startY, startLeft, startTop, moved, wasSelected, keepsGroup}.
/** @type {{node: HTMLElement, startX: number, startY: number, startLeft: number, startTop: number, moved: boolean,
 *   wasSelected: boolean, zIndex: string, opacity: string, keepsGroup?: boolean} | null} */
let press = null;

function isTextArea(node) {
  return node.tagName === "TEXTAREA";
}

function isReadOnly(node) {
  return node.dataset.readonly === "true" || node.classList.contains("variable-placeholder");
}

/** Binds the node's delete button to the map and page it lives on now (the editing module's binder). */
export function rebindDeleteButton(node) {
  if (!node.deleteBtn) {
    console.warn("Element has no delete button to bind", node.dataset.elementId);
    return;
  }
  hooks.attachDeleteButtonListener(node, getElementMap(node), pageKeyOf(node));
}

/** The page box under the screen point (edges included), or null. */
export function pageBoxAt(x, y) {
  for (const page of document.querySelectorAll("#pdf-container .page")) {
    const rect = page.getBoundingClientRect();
    if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom) return page;
  }
  return null;
}

function clampInPage(node, pageBox, left, top) {
  const box = styleBox(node);
  return clampToPage(left, top, box.width, box.height, pageBox.clientWidth, pageBox.clientHeight);
}

function pointerInPage(pageBox, event) {
  const rect = pageBox.getBoundingClientRect();
  return {
    left: event.clientX - rect.left - pageBox.clientLeft - gesture.dragOffsetX,
    top: event.clientY - rect.top - pageBox.clientTop - gesture.dragOffsetY,
  };
}

function moveRecordToPage(node, toPage) {
  const map = getElementMap(node);
  const toKey = pageKeyOf(toPage);
  const { list, record } = findElementRecord(node);
  if (!map || !record || toKey === null) {
    console.warn("No record found for the element carried to another page", node.dataset.elementId);
    return;
  }
  list.splice(list.indexOf(record), 1);
  if (!Array.isArray(map.get(toKey))) map.set(toKey, []);
  map.get(toKey).push(record);
}

function carryToPage(node, toPage, event) {
  moveRecordToPage(node, toPage);
  toPage.appendChild(node);
  for (const companion of companionsOf(node)) toPage.appendChild(companion);
  const wanted = pointerInPage(toPage, event);
  applyBox(node, clampInPage(node, toPage, wanted.left, wanted.top));
  updateElementPosition(node);
  placeHandlesOf(node);
  rebindDeleteButton(node);
  markDocumentChanged();
}

function moveOnPage(node, pageBox, event) {
  const wanted = pointerInPage(pageBox, event);
  const clamped = clampInPage(node, pageBox, wanted.left, wanted.top);
  applyBox(node, clamped);
  const box = styleBox(node);
  const snapped = applySnap(box, calculateSnapPositions(box, otherElementBoxes(node)));
  applyBox(node, clampInPage(node, pageBox, snapped.left, snapped.top));
  updateElementPosition(node);
}

function moveOtherMembers(node, pageBox) {
  const start = gesture.multiSelectInitialPositions.get(node);
  if (!start) return;
  const box = styleBox(node);
  const dx = box.left - start.left;
  const dy = box.top - start.top;
  for (const [member, origin] of gesture.multiSelectInitialPositions) {
    if (member === node || pageBoxOf(member) !== pageBox) continue;
    applyBox(member, clampInPage(member, pageBox, origin.left + dx, origin.top + dy));
    updateElementPosition(member);
    placeHandlesOf(member);
  }
}

function startDrag(node, event) {
  takeUndoSnapshot();
  gesture.isDragging = true;
  gesture.dragTarget = node;
  gesture.multiSelectInitialPositions.clear();
  if (selectedElements.length >= 2 && selectedElements.includes(node)) {
    for (const member of selectedElements) {
      const { left, top } = styleBox(member);
      gesture.multiSelectInitialPositions.set(member, { left, top });
    }
  }
  showControlBarFor(null);
  const pageRect = pageBoxOf(node).getBoundingClientRect();
  gesture.dragOffsetX = press.startX - pageRect.left - press.startLeft;
  gesture.dragOffsetY = press.startY - pageRect.top - press.startTop;
  node.style.zIndex = String(DRAG_Z_INDEX);
  node.style.opacity = String(DRAG_OPACITY);
}

function onMove(event) {
  if (!press) return;
  const node = press.node;
  if (!gesture.isDragging) {
    const travel = pressTravel(event.clientX - press.startX, event.clientY - press.startY);
    if (travel !== "still") press.moved = true;
    if (travel !== "drag") return;
    startDrag(node, event);
  }
  const target = pageBoxAt(event.clientX, event.clientY);
  const current = pageBoxOf(node);
  if (target && current && target !== current) carryToPage(node, target, event);
  else if (current) {
    moveOnPage(node, current, event);
    moveOtherMembers(node, current);
  }
  showAlignmentGuides(node);
  placeHandlesOf(node);
}

function enterEditing(node) {
  node.classList.add("editing");
  node.focus();
  node.select();
  node.dataset.fullySelected = "true";
}

function endDrag(node) {
  gesture.wasDragging = true;
  setTimeout(() => {
    gesture.wasDragging = false;
  }, CLICK_SUPPRESSION_MS);
  updateElementPosition(node);
  for (const member of gesture.multiSelectInitialPositions.keys()) placeHandlesOf(member);
  refreshAutomationList();
  clearAlignmentGuides();
  node.style.zIndex = press.zIndex;
  node.style.opacity = press.opacity;
  if (getSelectedElement() !== node && !selectedElements.includes(node)) selectElement(node);
  setHandlesShown(node, true);
  placeHandlesOf(node);
  showControlBarFor(node);
  placeControlBarOf(node);
  rebindDeleteButton(node);
  markDocumentChanged();
}

function onUp() {
  if (!press) return;
  const { node } = press;
  if (gesture.isDragging) endDrag(node);
  else if (press.keepsGroup && !press.moved) selectElementWithShift(node, false);
  else if (
    isTextArea(node) &&
    !press.moved &&
    press.wasSelected &&
    !node.classList.contains("editing") &&
    !isReadOnly(node)
  ) {
    enterEditing(node);
  }
  gesture.isDragging = false;
  gesture.dragTarget = null;
  gesture.multiSelectInitialPositions.clear();
  node.style.cursor = isTextArea(node) ? "text" : "move";
  if (node.classList.contains("variable-placeholder")) node.style.cursor = "move";
  press = null;
}

function onPress(event, node) {
  if (event.button !== undefined && event.button !== 0) return;
  if (event.target instanceof Element && event.target.closest(HANDLE_SELECTOR)) return;
  event.stopPropagation();
  if (isTextArea(node) && node.classList.contains("selected") && node.classList.contains("editing")) {
    // A new box still reading its placeholder keeps it selected, so that
    // what is typed after the click replaces it; otherwise the click
    // places the caret.
    if (node.dataset.placeholderSelected === "true" && node.value === ANNOTATION_DEFAULT_TEXT) {
      event.preventDefault();
      node.focus();
      node.select();
      node.dataset.fullySelected = "true";
      return;
    }
    delete node.dataset.fullySelected;
    return;
  }
  event.preventDefault();
  const { left, top } = styleBox(node);
  press = {
    node,
    startX: event.clientX,
    startY: event.clientY,
    startLeft: left,
    startTop: top,
    moved: false,
    wasSelected: node.classList.contains("selected"),
    zIndex: node.style.zIndex,
    opacity: node.style.opacity,
  };
  node.style.cursor = "move";
  // A member of a multiple selection stays in it while pressed, so that a
  // drag moves every member; a plain click on it selects it alone on release.
  press.keepsGroup = !event.shiftKey && selectedElements.length >= 2 && selectedElements.includes(node);
  if (press.keepsGroup) return;
  if (press.wasSelected || !isTextArea(node)) selectElementWithShift(node, event.shiftKey);
}

function onContextMenu(event, node) {
  if (isTextArea(node) && node.classList.contains("editing")) return;
  event.preventDefault();
  event.stopPropagation();
  if (getSelectedElement() !== node) selectElement(node);
  hooks.showElementContextMenu(event, node);
}

let documentListeners = false;

/**
 * Makes `node` selectable and draggable and gives it the element context
 * menu. `pageNum` and `isBox` are accepted for the callers' sake and
 * change nothing: the page is always read from the node's page box.
 */
export function makeElementDraggable(node) {
  if (!node || draggable.has(node)) return;
  draggable.add(node);
  node.addEventListener("mousedown", (event) => onPress(event, node));
  node.addEventListener("contextmenu", (event) => onContextMenu(event, node));
  if (!documentListeners) {
    documentListeners = true;
    document.addEventListener("mousemove", onMove);
    document.addEventListener("mouseup", onUp);
  }
}

/** True for 50 ms after a drag ended: click handlers ignore clicks then. */
export function wasDraggingRecently() {
  return gesture.wasDragging;
}
