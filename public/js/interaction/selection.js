// Single and multiple selection of element nodes: the `selected` and
// `multi-selected` classes, the handles shown with the selection, the
// control bar of the selected kind, and deselection by a press elsewhere.

import { getSelectedElement, setSelectedElement } from "../elements/editor-state.js";
import { placeControlBarOf, showControlBarFor } from "./control-bars.js";
import { HANDLE_SELECTOR, PRESSABLE_SELECTOR } from "./element-dom.js";
import { gestureRunning, isBoxDrawing, selectedElements } from "./gesture-state.js";
import { placeHandlesOf, setHandlesShown, updateDeleteButtonPosition } from "./handles.js";
import { getMostVisibleEditorPage } from "../view/current-page.js";
import { getIsPanning } from "../state/loaded-state.js";

const SELECTED = "selected";
const MULTI = "multi-selected";

function isTextArea(node) {
  return node?.tagName === "TEXTAREA";
}

function release(node) {
  node.classList.remove(SELECTED);
  if (isTextArea(node)) {
    node.classList.remove("editing");
    node.blur();
  }
  setHandlesShown(node, false);
}

function placeDeleteButton(node) {
  if (node?.deleteBtn) updateDeleteButtonPosition(node);
}

/**
 * Selects `node` alone (null selects nothing): the previous node loses its
 * mark, editing state and handles; the new one gains `selected`, shows its
 * handles and the control bar of its kind. Selecting the selected node
 * again does nothing.
 */
export function selectElement(node) {
  const previous = getSelectedElement();
  if (previous === node) return;
  setSelectedElement(node);
  if (previous) {
    release(previous);
    placeDeleteButton(previous);
  }
  showControlBarFor(node);
  if (!node) return;
  node.classList.add(SELECTED);
  setHandlesShown(node, true);
  placeHandlesOf(node);
  placeDeleteButton(node);
  placeControlBarOf(node);
}

/** Empties the multiple selection: its members lose both marks and their handles. */
export function clearMultiSelection() {
  for (const member of selectedElements.splice(0)) {
    member.classList.remove(MULTI);
    if (member !== getSelectedElement()) release(member);
  }
}

function join(node) {
  selectedElements.push(node);
  node.classList.add(SELECTED, MULTI);
  setHandlesShown(node, true);
  placeHandlesOf(node);
}

/**
 * With Shift, `node` leaves the multiple selection when it is a member
 * (the first remaining member, or null, becomes `selectedElement` when it
 * was that) or joins it (after the single selection, if any, became its
 * first member) and becomes `selectedElement`. Without Shift the multiple
 * selection is cleared and `node` selected alone.
 */
export function selectElementWithShift(node, shiftKey) {
  if (!shiftKey) {
    clearMultiSelection();
    selectElement(node);
    return;
  }
  const index = selectedElements.indexOf(node);
  if (index >= 0) {
    selectedElements.splice(index, 1);
    node.classList.remove(MULTI);
    release(node);
    if (getSelectedElement() === node) {
      const next = selectedElements[0] ?? null;
      setSelectedElement(next);
      showControlBarFor(next);
    }
    return;
  }
  const single = getSelectedElement();
  if (single && !selectedElements.includes(single)) join(single);
  join(node);
  setSelectedElement(node);
  showControlBarFor(node);
  placeControlBarOf(node);
}

/**
 * Selects every node of class `draggable-element` on the most visible
 * page as one multiple selection; the first becomes `selectedElement`.
 * Answers the selected nodes.
 */
export function selectAllElementsOnPage() {
  clearMultiSelection();
  const page = getMostVisibleEditorPage()?.page;
  const nodes = page ? [...page.querySelectorAll(".draggable-element")] : [];
  if (nodes.length === 0) return nodes;
  selectElement(null);
  for (const node of nodes) join(node);
  setSelectedElement(nodes[0]);
  showControlBarFor(nodes[0]);
  return nodes;
}

// Presses that keep the selection: elements, their companions, links,
// tables and their cells, shapes and their handles, the shape bar.
const KEEPS_SELECTION = [
  PRESSABLE_SELECTOR,
  HANDLE_SELECTOR,
  ".delete-button",
  "a",
  ".pdf-table",
  ".shape-resize-handle",
  "#shape-controls",
].join(", ");

// Whether a box drawing or a pan was under way when the press came, taken
// before the press's own handlers (which may start one) run.
let drawingOrPanningBeforePress = false;

function notePress() {
  drawingOrPanningBeforePress = isBoxDrawing() || getIsPanning();
}

function onPageAreaPress(event) {
  if (gestureRunning() || drawingOrPanningBeforePress) return;
  if (event.target instanceof Element && event.target.closest(KEEPS_SELECTION)) return;
  clearMultiSelection();
  selectElement(null);
}

/** Deselects on a press in the page area that is not on an element or its companions. */
export function installDeselection() {
  const area = document.getElementById("pdf-container");
  area?.addEventListener("mousedown", notePress, { capture: true });
  area?.addEventListener("mousedown", onPageAreaPress);
}
