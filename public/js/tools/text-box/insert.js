// Putting text boxes on pages: the toolbar insert on the most visible
// page, and the node builder that rebuilds a text box from its record.
// Both give the node its typing, focus and handle behaviour.

import { elementMaps } from "../../elements/element-maps.js";
import { getSelectedElement, markDocumentChanged } from "../../elements/editor-state.js";
import { findAutomationStepIdForElement } from "../../elements/element-kind.js";
import { TEXT_BOX_DEFAULTS, TEXT_BOX_MINIMUM } from "../../elements/kinds.js";
import { createAnnotationRecord } from "../../elements/records.js";
import { makeElementDraggable } from "../../interaction/drag.js";
import { clampToPage } from "../../interaction/drag-rules.js";
import {
  companionsOf,
  currentZoom,
  findElementRecord,
  pageKeyOf,
  refreshAutomationList,
  takeUndoSnapshot,
} from "../../interaction/element-dom.js";
import { createRotationHandle } from "../../interaction/rotate.js";
import { selectElement } from "../../interaction/selection.js";
import { getMostVisibleEditorPage } from "../../view/current-page.js";
import { adjustTextareaSize } from "./fit.js";
import { createTextboxNode } from "./node.js";
import { addDeleteButtonToAnnotation, createTextResizeHandles } from "./text-handles.js";
import { byIdOrNull } from "../../dom.js";

const NARROW_WIDTH = 768;
const NARROW_FONT_SIZE = 24;
const DEFAULT_FONT_SIZE = TEXT_BOX_DEFAULTS.fontSize;
/** The inserted box is centred on this half width (base px), this far below the visible top. */
const INSERT_HALF_WIDTH = 100;
const INSERT_TOP_OFFSET = 50;

function removeTextbox(node) {
  const { list, record } = findElementRecord(node);
  if (list && record) list.splice(list.indexOf(record), 1);
  for (const companion of companionsOf(node)) companion.remove();
  if (getSelectedElement() === node) selectElement(null);
  node.remove();
}

/**
 * Gives a text box node its behaviour: typing updates the record's text,
 * fits the size and marks the document changed; losing focus ends
 * editing and, with `removeWhenEmpty` (boxes made by the Text button),
 * removes a box whose text is blank, with its record and companions (no
 * undo snapshot); a double-click selects and edits with all text selected.
 */
export function wireTextbox(node, { removeWhenEmpty = false } = {}) {
  node.addEventListener("input", () => {
    const { record, pageNum } = findElementRecord(node);
    if (record) record.text = node.value;
    adjustTextareaSize(node, record);
    markDocumentChanged();
    if (findAutomationStepIdForElement(node, pageNum)) refreshAutomationList();
  });
  node.addEventListener("blur", () => {
    node.classList.remove("editing");
    if (removeWhenEmpty && node.isConnected && node.value.trim() === "") removeTextbox(node);
  });
  node.addEventListener("dblclick", () => {
    selectElement(node);
    node.classList.add("editing");
    node.focus();
    node.select();
    node.dataset.fullySelected = "true";
  });
}

function attachCompanions(node, record, pageNum) {
  makeElementDraggable(node);
  createRotationHandle(node);
  createTextResizeHandles(node);
  addDeleteButtonToAnnotation(node, record, pageNum);
}

/**
 * Builds the node of text-box `record` on `pageBox` at `zoom` (the node
 * builder of "annotations"): typing, dragging, handles, rotation handle
 * and delete button; the record's `textarea` becomes the node. Answers
 * the node.
 */
export function buildTextboxNode(record, { pageBox, originalPage, zoom }) {
  const node = createTextboxNode(record, zoom);
  pageBox.appendChild(node);
  record.textarea = node;
  wireTextbox(node);
  attachCompanions(node, record, originalPage);
  return node;
}

// Moves an inserted box into its page (a small page seen at a high zoom
// puts the visible centre mostly off it): its record and node follow.
function keepInsertedBoxInPage(node, record, page, zoom) {
  const { left, top } = clampToPage(
    record.x * zoom,
    record.y * zoom,
    node.offsetWidth,
    node.offsetHeight,
    page.clientWidth,
    page.clientHeight,
  );
  record.x = left / zoom;
  record.y = top / zoom;
  node.style.left = `${left}px`;
  node.style.top = `${top}px`;
}

function barColour() {
  return byIdOrNull("font-color", HTMLInputElement)?.value || "#000000";
}

/**
 * Inserts a text box reading "Your text here" on the most visible page,
 * centred near the top of its visible part and moved into the page where
 * it would stand out of it, and starts editing it with all text selected. Nothing happens when no page is visible. Answers the
 * node or null.
 */
export function insertTextboxInViewport() {
  const visible = getMostVisibleEditorPage();
  if (!visible) return null;
  const { page, visibleRect } = visible;
  const pageNum = pageKeyOf(page);
  if (pageNum === null) return null;
  const zoom = currentZoom();
  const pageRect = page.getBoundingClientRect();
  const screenX = visibleRect.left - pageRect.left + visibleRect.width / 2 - INSERT_HALF_WIDTH * zoom;
  const screenY = visibleRect.top - pageRect.top + INSERT_TOP_OFFSET * zoom;
  const fontSize = window.innerWidth <= NARROW_WIDTH ? NARROW_FONT_SIZE : DEFAULT_FONT_SIZE;
  const record = createAnnotationRecord({ x: screenX / zoom, y: screenY / zoom, fontSize, color: barColour() });
  const node = createTextboxNode(record, zoom);
  node.style.minWidth = `${TEXT_BOX_MINIMUM.width * zoom}px`;
  node.style.minHeight = `${fontSize * TEXT_BOX_MINIMUM.lines * zoom}px`;
  record.textarea = node;

  takeUndoSnapshot();
  if (!Array.isArray(elementMaps.annotations.get(pageNum))) elementMaps.annotations.set(pageNum, []);
  elementMaps.annotations.get(pageNum).push(record);
  page.appendChild(node);
  wireTextbox(node, { removeWhenEmpty: true });
  attachCompanions(node, record, pageNum);
  adjustTextareaSize(node, record);
  keepInsertedBoxInPage(node, record, page, zoom);
  markDocumentChanged();

  selectElement(node);
  node.classList.add("editing");
  node.focus();
  node.select();
  node.dataset.fullySelected = "true";
  keepPlaceholderSelected(node);
  return node;
}

// Until the new box is typed in or left, a click in it keeps its
// placeholder selected (see the press on a text box in interaction/drag.js).
function keepPlaceholderSelected(node) {
  node.dataset.placeholderSelected = "true";
  const release = () => {
    delete node.dataset.placeholderSelected;
    node.removeEventListener("input", release);
    node.removeEventListener("blur", release);
  };
  node.addEventListener("input", release);
  node.addEventListener("blur", release);
}
