// Redaction boxes on the pages: placing one from a placement (or in the
// visible part of the most visible page) and the node builder that builds
// a box from its record (after a load, undo or redo, a paste). A box is
// an opaque black rectangle, draggable, with its delete button, hover and
// the eight redaction resize handles; it has no rotation handle.

import { elementMaps } from "../../elements/element-maps.js";
import { markDocumentChanged } from "../../elements/editor-state.js";
import { createBlackBoxRecord } from "../../elements/records.js";
import { makeElementDraggable } from "../../interaction/drag.js";
import { pageBoxOf, takeUndoSnapshot } from "../../interaction/element-dom.js";
import { createDeleteButton, setupHoverEvents, updateDeleteButtonPosition } from "../../interaction/handles.js";
import { createBlackBoxResizeHandles } from "../../interaction/resize.js";
import { selectElement } from "../../interaction/selection.js";
import { boxGeometry } from "../../view/element-geometry.js";
import { isNarrowLayout } from "../../view/page-area.js";
import { hooks } from "../../wiring/hooks.js";
import { placementTarget } from "./placement-page.js";
import { defaultRedactionSize, redactionBox } from "./placement-math.js";

export const BLACK_BOX_CLASS = "black-box";
const STACKING = "10";

/** A redaction box node for `record` at `zoom` (not attached). */
export function createBlackBoxNode(record, zoom) {
  const node = document.createElement("div");
  node.className = BLACK_BOX_CLASS;
  node.dataset.elementId = String(record.id);
  if (record.automationStepId != null) node.dataset.automationStepId = String(record.automationStepId);
  const { left, top, width, height } = boxGeometry(record, zoom);
  Object.assign(node.style, {
    position: "absolute",
    left: `${left}px`,
    top: `${top}px`,
    width: `${width}px`,
    height: `${height}px`,
    backgroundColor: "#000000",
    opacity: "1",
    zIndex: STACKING,
  });
  return node;
}

// Draggable, the delete button bound to "blackBoxes" under `key`, hover, the eight handles.
function wire(node, key) {
  makeElementDraggable(node);
  const button = createDeleteButton();
  (pageBoxOf(node) ?? node.parentElement)?.appendChild(button);
  node.deleteBtn = button;
  hooks.attachDeleteButtonListener(node, elementMaps.blackBoxes, key);
  setupHoverEvents(node, node.deleteBtn);
  createBlackBoxResizeHandles(node);
  updateDeleteButtonPosition(node);
}

/** The node builder of "blackBoxes": builds, attaches and wires the box of `record`. Answers the node. */
export function buildBlackBoxNode(record, { pageBox, originalPage, zoom }) {
  const node = createBlackBoxNode(record, zoom);
  pageBox.appendChild(node);
  wire(node, originalPage);
  return node;
}

/**
 * Places a redaction box. `placement` is {page, rect} from a rectangle
 * placement (a drag keeps its rectangle, a click centres a default box
 * on the point, kept inside the page) or null (a default box centred in
 * the visible part of the most visible page). After an undo snapshot the
 * record ({id, x, y, width, height} in base px) joins the page's list,
 * the box is selected, its page's thumbnail becomes the active one and
 * the document has unsaved changes. Answers the node, or null when there
 * is no page to place it on.
 */
export function insertRedactInViewport(placement = null) {
  const target = placementTarget(placement);
  if (!target) return null;
  const { page, key, size, visible, zoom } = target;
  const box = redactionBox({
    rect: placement?.rect ?? null,
    size: defaultRedactionSize(visible, zoom, isNarrowLayout()),
    page: size,
    visible,
  });
  const record = createBlackBoxRecord({
    x: box.left / zoom,
    y: box.top / zoom,
    width: box.width / zoom,
    height: box.height / zoom,
  });
  takeUndoSnapshot();
  if (!Array.isArray(elementMaps.blackBoxes.get(key))) elementMaps.blackBoxes.set(key, []);
  elementMaps.blackBoxes.get(key).push(record);
  const node = createBlackBoxNode(record, zoom);
  page.appendChild(node);
  wire(node, key);
  selectElement(node);
  const visiblePage = Number.parseInt(page.dataset.pageNum ?? "", 10);
  if (Number.isInteger(visiblePage)) hooks.setActiveThumbnail(visiblePage, { scrollPreview: false });
  markDocumentChanged();
  return node;
}
