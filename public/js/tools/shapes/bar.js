// The shape bar: border colour and its None toggle, fill colour and its
// None toggle, stroke width, for the selected shape. Selecting a shape
// fills the bar from its record and shows it above the shape; every change
// goes into the record and restyles the shape in place. A toggle has
// class `active` while its property is off. No undo snapshot is taken.

import { getSelectedElement, markDocumentChanged } from "../../elements/editor-state.js";
import { placeControlBar, registerControlBar } from "../../interaction/control-bars.js";
import { findElementRecord, pageKeyOf } from "../../interaction/element-dom.js";
import { SHAPE_CLASS, shapeStyleOf, updateShapeVisualStyles } from "./node.js";
import { writeOwningStep } from "./owner-step.js";
import { byId, byIdOrNull } from "../../dom.js";

const BAR_ID = "shape-controls";
const IDS = Object.freeze({
  border: "shape-border-color",
  noBorder: "shape-no-border",
  fill: "shape-fill-color",
  noFill: "shape-no-fill",
  stroke: "shape-stroke-width",
});
const OFF = "active";
const SHOWN = "show";
const STROKE_LIMITS = Object.freeze({ min: 1, max: 20, fallback: 2 });

/** The stroke a typed value gives: a whole number held to 1..20, 2 when it is not a number. */
export function strokeFromInput(value) {
  const number = Number.parseInt(value, 10);
  if (!Number.isFinite(number)) return STROKE_LIMITS.fallback;
  return Math.min(STROKE_LIMITS.max, Math.max(STROKE_LIMITS.min, number));
}

function selectedShape() {
  const node = getSelectedElement();
  if (!node?.classList?.contains(SHAPE_CLASS)) return null;
  const { record } = findElementRecord(node);
  return record ? { node, record } : null;
}

/** The record of the selected shape, or null. */
export function getSelectedShapeData() {
  return selectedShape()?.record ?? null;
}

/** Fills the bar from shape `record` (colours, stroke, the toggles' state) and shows it. */
export function showShapeControls(record) {
  const bar = byIdOrNull(BAR_ID);
  if (!bar || !record) return;
  const style = shapeStyleOf(record);
  byId(IDS.border, HTMLInputElement).value = style.borderColor;
  byId(IDS.fill, HTMLInputElement).value = style.fillColor;
  byId(IDS.stroke, HTMLInputElement).value = String(style.strokeWidth);
  byId(IDS.noBorder).classList.toggle(OFF, !style.hasBorder);
  byId(IDS.noFill).classList.toggle(OFF, !style.hasFill);
  bar.classList.add(SHOWN);
}

/** Hides the bar. */
export function hideShapeControls() {
  byIdOrNull(BAR_ID)?.classList.remove(SHOWN);
}

/** Places the bar above shape `node`. */
export function positionShapeControlsAboveElement(node) {
  placeControlBar(byIdOrNull(BAR_ID), node, "shape");
}

/**
 * Stores the bar's values in the selected shape's record (border and fill
 * colours, border and fill on unless their toggle is lit, the stroke),
 * restyles the shape without moving it, marks unsaved changes and writes
 * the style into an owning step. Answers the record, or null when no shape
 * is selected.
 */
export function updateShapeFromControls() {
  const target = selectedShape();
  if (!target) return null;
  const { node, record } = target;
  Object.assign(record, {
    borderColor: byId(IDS.border, HTMLInputElement).value,
    fillColor: byId(IDS.fill, HTMLInputElement).value,
    hasBorder: !byIdOrNull(IDS.noBorder).classList.contains(OFF),
    hasFill: !byIdOrNull(IDS.noFill).classList.contains(OFF),
    strokeWidth: strokeFromInput(byId(IDS.stroke, HTMLInputElement).value),
  });
  updateShapeVisualStyles(node, record);
  markDocumentChanged();
  writeOwningStep(node, pageKeyOf(node), record, {}, { delayed: true });
  return record;
}

function onToggle(toggleId) {
  byId(toggleId).classList.toggle(OFF);
  updateShapeFromControls();
}

// Choosing a colour while its property is off turns the property on first.
function onColourPress(toggleId) {
  if (!selectedShape() || !byIdOrNull(toggleId).classList.contains(OFF)) return;
  byId(toggleId).classList.remove(OFF);
  updateShapeFromControls();
}

/** Binds the bar's controls and registers it as the bar shapes show. */
export function bindShapeBar() {
  if (!byIdOrNull(BAR_ID)) return;
  byId(IDS.border, HTMLInputElement).addEventListener("click", () => onColourPress(IDS.noBorder));
  byId(IDS.fill, HTMLInputElement).addEventListener("click", () => onColourPress(IDS.noFill));
  for (const id of [IDS.border, IDS.fill, IDS.stroke]) {
    byId(id).addEventListener("input", updateShapeFromControls);
    byId(id).addEventListener("change", updateShapeFromControls);
  }
  byId(IDS.noBorder).addEventListener("click", () => onToggle(IDS.noBorder));
  byId(IDS.noFill).addEventListener("click", () => onToggle(IDS.noFill));
  registerControlBar({
    matches: (node) => node.classList?.contains(SHAPE_CLASS),
    show: (node) => showShapeControls(findElementRecord(node).record),
    hide: hideShapeControls,
    barId: BAR_ID,
    fallback: "shape",
  });
}
