// Putting form-field boxes on pages: the picker's insert on the most
// visible page, another option of a radio or check-box group below its
// parent, the fields drawn by dragging, and the node builder that rebuilds
// a field from its record. Every field node is draggable as a box, with
// its delete button, hover, resize handles and rotation handle.

import { elementMaps } from "../../elements/element-maps.js";
import { markDocumentChanged } from "../../elements/editor-state.js";
import { generateId } from "../../elements/ids.js";
import { INPUT_BOX_SIZES, createInputBoxRecord } from "../../elements/records.js";
import { makeElementDraggable } from "../../interaction/drag.js";
import { currentZoom, pageBoxOf, pageKeyOf, takeUndoSnapshot } from "../../interaction/element-dom.js";
import { createDeleteButton, setupHoverEvents, updateDeleteButtonPosition } from "../../interaction/handles.js";
import { createInputBoxResizeHandles } from "../../interaction/resize.js";
import { createRotationHandle } from "../../interaction/rotate.js";
import { selectElement } from "../../interaction/selection.js";
import { getMostVisibleEditorPage } from "../../view/current-page.js";
import { hooks } from "../../wiring/hooks.js";
import { resetModes } from "../modes/reset.js";
import { openDropdownOptionsEditor, openLabelEditor } from "./dialogs.js";
import { createFormFieldNode, isGroupType } from "./node.js";

/** Base px between a group option and the one it was added below. */
export const OPTION_GAP = 5;

/** The size {width, height} of a new field of `type` (base px); unknown types take the text size. */
export function fieldSize(type) {
  return INPUT_BOX_SIZES[type] ?? INPUT_BOX_SIZES.text;
}

/**
 * Where a field of `size` goes on a page (base px): centred across the
 * visible part of the page, its centre one third down that part. `visible`
 * is the visible part relative to the page box's corner (screen px).
 */
export function insertPosition(visible, size, zoom) {
  const left = visible.left + visible.width / 2 - (size.width * zoom) / 2;
  const top = visible.top + visible.height / 3 - (size.height * zoom) / 2;
  return { x: left / zoom, y: top / zoom };
}

/** The record of another option below `parent`: same type and size, 5 px below, the parent's group. */
export function nextOptionRecord(parent) {
  return createInputBoxRecord({
    type: parent.type,
    x: parent.x,
    y: parent.y + parent.height + OPTION_GAP,
    width: parent.width,
    height: parent.height,
    group: parent.group,
  });
}

function addToPage(record, pageNum) {
  if (!Array.isArray(elementMaps.inputBoxes.get(pageNum))) elementMaps.inputBoxes.set(pageNum, []);
  elementMaps.inputBoxes.get(pageNum).push(record);
}

function attachCompanions(node, record, pageNum) {
  makeElementDraggable(node);
  const button = createDeleteButton();
  (pageBoxOf(node) ?? node.parentElement)?.appendChild(button);
  node.deleteBtn = button;
  hooks.attachDeleteButtonListener(node, elementMaps.inputBoxes, pageNum);
  setupHoverEvents(node, node.deleteBtn);
  createInputBoxResizeHandles(node);
  createRotationHandle(node);
  updateDeleteButtonPosition(node);
}

// The dialogs and the + button act on the page the node is on now (a drag
// can carry it onto another page).
function actionsFor(record) {
  let node = null;
  const actions = {
    editOptions: () => openDropdownOptionsEditor(node, record),
    editLabel: (labelNode) => openLabelEditor(node, record, labelNode),
    addOption: () => addAnotherOption(record, pageKeyOf(node), pageBoxOf(node)),
  };
  return {
    actions,
    bind: (built) => {
      node = built;
    },
  };
}

/** Builds, places and wires the node of `record` on `pageBox`; answers it. */
function showField(record, pageBox, pageNum, { decorate = true } = {}) {
  const { actions, bind } = actionsFor(record);
  const node = createFormFieldNode(record, currentZoom(), { decorate, actions });
  bind(node);
  pageBox.appendChild(node);
  attachCompanions(node, record, pageNum);
  return node;
}

/**
 * Builds the node of form-field `record` on `pageBox` (the node builder of
 * "inputBoxes"): the field as the picker makes it, with its hint or label
 * and buttons. Answers the node.
 */
export function buildFormFieldNode(record, { pageBox, originalPage }) {
  return showField(record, pageBox, originalPage);
}

function finish(node) {
  selectElement(node);
  markDocumentChanged();
}

/**
 * Inserts a form field of `type` on the most visible page (see
 * `insertPosition`); radio and check-box fields start a group of their
 * own. Selects it, marks unsaved changes and leaves every tool mode (the
 * picker hides). Answers the node, or null when no page is visible.
 */
export function insertFormField(type) {
  const visible = getMostVisibleEditorPage();
  if (!visible) return null;
  const { page, visibleRect } = visible;
  const pageNum = pageKeyOf(page);
  if (pageNum === null) return null;
  const zoom = currentZoom();
  const pageRect = page.getBoundingClientRect();
  const inPage = {
    left: visibleRect.left - pageRect.left,
    top: visibleRect.top - pageRect.top,
    width: visibleRect.width,
    height: visibleRect.height,
  };
  const kind = INPUT_BOX_SIZES[type] ? type : "text";
  const record = createInputBoxRecord({ type: kind, ...insertPosition(inPage, fieldSize(kind), zoom) });
  takeUndoSnapshot();
  addToPage(record, pageNum);
  const node = showField(record, page, pageNum);
  finish(node);
  resetModes();
  return node;
}

/**
 * Adds another option of `parentRecord`'s radio or check-box group on page
 * `pageNum` (page box `pageBox`), 5 px below its parent; selects it and
 * marks unsaved changes. Answers the new record, or null for a field that
 * is not of a group type or a page that is gone.
 */
export function addAnotherOption(parentRecord, pageNum, pageBox) {
  if (!isGroupType(parentRecord?.type) || !pageBox || pageNum === null) return null;
  const record = nextOptionRecord(parentRecord);
  takeUndoSnapshot();
  addToPage(record, pageNum);
  finish(showField(record, pageBox, pageNum));
  return record;
}

/**
 * Makes a drawn box (`box`: left, top, width, height in whole screen px
 * relative to the page box) a field of `type` on page `pageNum`: no group,
 * label or dropdown hint. Answers the node.
 */
export function placeDrawnField(type, box, pageBox, pageNum) {
  const zoom = currentZoom();
  const record = {
    id: generateId(),
    x: box.left / zoom,
    y: box.top / zoom,
    width: box.width / zoom,
    height: box.height / zoom,
    type,
    rotation: 0,
  };
  takeUndoSnapshot();
  addToPage(record, pageNum);
  const node = showField(record, pageBox, pageNum, { decorate: false });
  finish(node);
  return node;
}
