// Placing CSV columns: the Variables step's column buttons (drawn by the
// sidebar), dragged with
// the pointer (no platform drag and drop) onto a page, where the column
// becomes a new variable text step with its placeholder, or onto a table
// cell, which shows the reference; a quick click drops it at the centre
// of the first page. Also the find-and-replace step's column chips.

import { allPageBoxes } from "../../render/page-lookup.js";
import { getDefaultConfig, generateStepId } from "../step-types.js";
import { referenceOf } from "./references.js";
import { getAutomationWorkflow } from "../../state/automation-state.js";
import { hooks } from "../../wiring/hooks.js";
import { handlePlacement } from "../placement/place.js";

const CLICK_MS = 200;
const DROP_OFFSET = Object.freeze({ x: 25, y: 10 });
const PAGE_OUTLINE = "2px dashed #3b82f6";
const CELL_OUTLINE = "2px solid #3b82f6";
const CELL_BACKGROUND = "rgba(59, 130, 246, 0.12)";

function steps() {
  return getAutomationWorkflow();
}

/**
 * A new variable text step for `column` (text "{{<column>}}", marked as
 * variable, the text defaults), appended to the workflow. Answers it.
 */
export function createVariableStep(column) {
  const name = String(column);
  const step = {
    id: generateStepId(),
    type: "add-text",
    config: { ...getDefaultConfig("add-text"), text: referenceOf(name), isVariable: true, variableName: name },
    elementIds: [],
  };
  steps().push(step);
  return step;
}

function originalPageOf(box) {
  const value = Number.parseInt(box?.dataset?.originalPage ?? "", 10);
  return Number.isInteger(value) ? value : 1;
}

/**
 * Drops `column` on page box `page` at the client point: a new variable
 * text step placed with its box's top-left 25 px left of and 10 px above
 * the point. Answers the step.
 */
export function placeVariableAtDrop(page, clientX, clientY, column) {
  const rect = page.getBoundingClientRect();
  const x = Math.round(clientX - rect.left - page.clientLeft - DROP_OFFSET.x);
  const y = Math.round(clientY - rect.top - page.clientTop - DROP_OFFSET.y);
  const step = createVariableStep(column);
  handlePlacement(step.id, step.type, originalPageOf(page), x, y, page);
  hooks.renderWorkflowList();
  return step;
}

/** Appends "{{<column>}}" to the cell's shown text and lists the column in its `data-variables`. */
export function insertVariableIntoCell(cell, column) {
  let span = cell.querySelector(".cell-text");
  if (!span) {
    span = document.createElement("span");
    span.className = "cell-text";
    cell.prepend(span);
  }
  span.textContent = `${span.textContent}${referenceOf(column)}`;
  cell.dataset.hasVariable = "true";
  const listed = (cell.dataset.variables ?? "").split(",").filter(Boolean);
  cell.dataset.variables = [...listed, String(column)].join(",");
}

/** Appends "{{<column>}}" to find-and-replace step `stepId`'s replacement text. */
export function insertReplaceVariable(stepId, column) {
  const step = steps().find((entry) => entry?.id === stepId);
  if (!step) return;
  const replace = `${step.config?.replace ?? ""}${referenceOf(column)}`;
  hooks.updateStep(stepId, { replace });
  hooks.renderWorkflowList();
}

// The drag of one column button: the pill, the outlined page or cell.
function makePill(column, event) {
  const pill = document.createElement("div");
  pill.className = "variable-drag-pill";
  pill.textContent = referenceOf(column);
  Object.assign(pill.style, {
    position: "fixed",
    left: "0",
    top: "0",
    zIndex: "2147483647",
    pointerEvents: "none",
    padding: "2px 8px",
    borderRadius: "10px",
    background: "#3b82f6",
    color: "#ffffff",
    fontSize: "11px",
    whiteSpace: "nowrap",
    transform: "translate(-50%, -50%)",
  });
  document.body.appendChild(pill);
  movePill(pill, event);
  return pill;
}

function movePill(pill, event) {
  pill.style.left = `${event.clientX}px`;
  pill.style.top = `${event.clientY}px`;
}

function targetsAt(x, y) {
  const under = document.elementFromPoint(x, y);
  const page = under?.closest?.("#pdf-container .page") ?? null;
  const cell = page ? under.closest(".pdf-table td") : null;
  return { page, cell };
}

function mark(drag, { page, cell }) {
  if (drag.page !== page) {
    if (drag.page) drag.page.style.outline = drag.pageOutline;
    drag.pageOutline = page?.style.outline ?? "";
    if (page) page.style.outline = PAGE_OUTLINE;
    drag.page = page;
  }
  if (drag.cell !== cell) {
    if (drag.cell) Object.assign(drag.cell.style, drag.cellStyle);
    drag.cellStyle = cell ? { outline: cell.style.outline, backgroundColor: cell.style.backgroundColor } : null;
    if (cell) Object.assign(cell.style, { outline: CELL_OUTLINE, backgroundColor: CELL_BACKGROUND });
    drag.cell = cell;
  }
}

/**
 * Starts dragging column `column` from its button (a primary press):
 * the button gets `is-dragging`, a pill follows the pointer, the page and
 * table cell under it are outlined; the release drops the column there
 * (see the module's header).
 */
export function handleVariableMouseDown(event, column) {
  if (event.button !== undefined && event.button !== 0) return;
  event.preventDefault();
  const button = event.currentTarget instanceof Element ? event.currentTarget : null;
  button?.classList.add("is-dragging");
  const started = performance.now();
  const drag = { page: null, cell: null, pageOutline: "", cellStyle: null, pill: makePill(column, event) };
  const onMove = (move) => {
    movePill(drag.pill, move);
    mark(drag, targetsAt(move.clientX, move.clientY));
  };
  const onUp = (up) => {
    document.removeEventListener("mousemove", onMove);
    document.removeEventListener("mouseup", onUp);
    const { page, cell } = targetsAt(up.clientX, up.clientY);
    mark(drag, { page: null, cell: null });
    drag.pill.remove();
    button?.classList.remove("is-dragging");
    if (cell) insertVariableIntoCell(cell, column);
    else if (page) placeVariableAtDrop(page, up.clientX, up.clientY, column);
    else if (performance.now() - started < CLICK_MS) dropAtFirstPageCentre(column);
  };
  document.addEventListener("mousemove", onMove);
  document.addEventListener("mouseup", onUp);
}

function dropAtFirstPageCentre(column) {
  const [first] = allPageBoxes();
  if (!first) return null;
  const rect = first.getBoundingClientRect();
  return placeVariableAtDrop(
    first,
    rect.left + first.clientLeft + first.clientWidth / 2,
    rect.top + first.clientTop + first.clientHeight / 2,
    column,
  );
}
