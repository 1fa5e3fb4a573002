// Placing a step's element on a page: at once on the most visible page
// (each further element of the step 25 px further right and down), or by
// a click on a page in placement mode. The element is a real editor
// element built by its tool's node builder, tagged with the step's id.

import { markDocumentChanged } from "../../elements/editor-state.js";
import { elementMaps } from "../../elements/element-maps.js";
import { getElementNodeBuilder } from "../../elements/node-builders.js";
import { takeUndoSnapshot } from "../../interaction/element-dom.js";
import { selectElement } from "../../interaction/selection.js";
import { allPageBoxes, pageBoxByOriginal } from "../../render/page-lookup.js";
import { getCurrentZoom } from "../../state/view-state.js";
import { createCommentIndicator } from "../../tools/page-tools/comments.js";
import { adjustTextareaSize } from "../../tools/text-box/fit.js";
import { getMostVisibleEditorPage } from "../../view/current-page.js";
import { buildStepRecord, defaultPlacementPoint, isMarkupStep, placesElements } from "./step-records.js";
import { elementIdsOf, findStep, redrawWorkflowList, redrawWorkflowListSoon } from "./workflow-access.js";
import { getAutomationCommentStepId, getPlacementMode } from "../../state/automation-state.js";
import { updateAllPlaceholders } from "../data/preview.js";
import { enterAutomationMarkupMode, enterPlacementMode, exitPlacementMode } from "./capture-modes.js";
import { handleAutomationCommentClick } from "./step-comments.js";
import { showToast } from "../../wiring/classic-globals.js";

const MIN_TEXT_WIDTH = 50;
const TEXT_LINE_FACTOR = 1.5;
const TEXT_LINE_HEIGHT = "1.2";

const MISSING_CONTENT = Object.freeze({
  "add-signature": { field: "signatureData", message: "Please draw or upload a signature first" },
  "add-image": { field: "imageData", message: "Please select an image first" },
  "add-freehand": { field: "signatureData", message: "Please draw something first using the config panel" },
});

const zoomNow = () => getCurrentZoom() || 1;

/** The original page number of a page box (1 when it has none). */
export function originalPageOfBox(box) {
  const value = Number.parseInt(box?.dataset?.originalPage ?? "", 10);
  return Number.isInteger(value) ? value : 1;
}

/** The point of a pointer event relative to a page box's inner corner, in displayed px. */
export function pointInPageBox(box, event) {
  const rect = box.getBoundingClientRect();
  return { x: event.clientX - rect.left - box.clientLeft, y: event.clientY - rect.top - box.clientTop };
}

/**
 * Gives the text box `node` of step `step` its step look: a minimum size
 * and its line height; a variable step's box becomes its column's
 * read-only placeholder.
 */
export function markStepTextNode(node, record, step, zoom = zoomNow()) {
  node.style.lineHeight = TEXT_LINE_HEIGHT;
  node.style.minWidth = `${MIN_TEXT_WIDTH * zoom}px`;
  node.style.minHeight = `${Math.max(record.height, record.fontSize * TEXT_LINE_FACTOR) * zoom}px`;
  if (!step.config?.isVariable) return;
  node.readOnly = true;
  node.classList.add("variable-placeholder");
  node.dataset.columnName = String(step.config.variableName ?? "");
  node.dataset.readonly = "true";
}

function finishTextNode(node, record, step, zoom) {
  markStepTextNode(node, record, step, zoom);
  const config = step.config;
  adjustTextareaSize(node, record);
  config.width = record.width;
  config.height = record.height;
  if (!config.text) config.text = node.value;
}

function buildNode(mapName, record, pageBox, page, zoom) {
  if (mapName === "comments") return createCommentIndicator(page, record) ?? null;
  const build = getElementNodeBuilder(mapName);
  if (!build) throw new Error(`No node builder is registered for "${mapName}".`);
  return build(record, { pageBox, originalPage: page, zoom, isCurrent: () => true });
}

function pushRecord(mapName, page, record) {
  const map = elementMaps[mapName];
  if (!Array.isArray(map.get(page))) map.set(page, []);
  map.get(page).push(record);
}

// Takes back a record whose node could not be built: out of its map and its step.
function withdrawRecord(mapName, page, record, step) {
  const list = elementMaps[mapName].get(page);
  const index = Array.isArray(list) ? list.indexOf(record) : -1;
  if (index >= 0) list.splice(index, 1);
  step.elementIds = elementIdsOf(step).filter((id) => id !== String(record.id));
}

function lacksContent(step) {
  const need = MISSING_CONTENT[step.type];
  if (!need || step.config[need.field]) return false;
  globalThis.alert(need.message);
  return true;
}

function afterNodeBuilt(node, mapName, record, step, zoom) {
  if (!node) return;
  if (node.dataset && record.automationStepId) node.dataset.automationStepId = record.automationStepId;
  if (mapName === "annotations") finishTextNode(node, record, step, zoom);
  if (mapName !== "comments") selectElement(node);
  if (step.config.isVariable) updateAllPlaceholders();
}

/**
 * Places step `stepId`'s element at (`x`, `y`), displayed px relative to
 * the page box of original page `page`: the step takes the page and the
 * point ÷ the zoom, an undo snapshot is taken, the record goes to its map
 * and its node is built, and its id joins the step's `elementIds`. Steps
 * without content alert and place nothing; markup steps go to markup
 * capture. Answers the new record, or null.
 */
export function handlePlacement(stepId, type, page, x, y, pageBox = null) {
  const step = findStep(stepId);
  if (!step) {
    exitPlacementMode();
    return null;
  }
  const stepType = step.type ?? type;
  if (isMarkupStep(stepType)) {
    exitPlacementMode();
    enterAutomationMarkupMode(stepId, stepType);
    return null;
  }
  const zoom = zoomNow();
  step.config ??= {};
  Object.assign(step.config, { page, x: x / zoom, y: y / zoom });
  if (!placesElements(stepType) || lacksContent(step)) {
    exitPlacementMode();
    redrawWorkflowList();
    return null;
  }
  const box = pageBox ?? pageBoxByOriginal(page);
  const built = buildStepRecord(step, x / zoom, y / zoom);
  if (!box || !built) {
    exitPlacementMode();
    redrawWorkflowList();
    return null;
  }
  takeUndoSnapshot();
  pushRecord(built.mapName, page, built.record);
  elementIdsOf(step).push(String(built.record.id));
  let result;
  try {
    result = buildNode(built.mapName, built.record, box, page, zoom);
  } catch (error) {
    withdrawRecord(built.mapName, page, built.record, step);
    exitPlacementMode();
    throw error;
  }
  if (typeof result?.then === "function") {
    result.then(
      (node) => afterNodeBuilt(node, built.mapName, built.record, step, zoom),
      (error) => {
        // A picture that cannot be shown is not kept, so that no export meets it.
        withdrawRecord(built.mapName, page, built.record, step);
        console.error("The step's element could not be shown:", error);
        showToast("The step's picture could not be shown.", "error");
        redrawWorkflowList();
      },
    );
  } else {
    afterNodeBuilt(result, built.mapName, built.record, step, zoom);
  }
  exitPlacementMode();
  markDocumentChanged();
  redrawWorkflowListSoon();
  return built.record;
}

function placementPageBox() {
  return getMostVisibleEditorPage()?.page ?? allPageBoxes()[0] ?? null;
}

/**
 * Places an element for step `stepId` at once: markup steps start markup
 * capture; others go on the most visible page near its middle (moved on
 * by 25 px per element the step has). Without any page it enters
 * placement mode. Answers the new record, or null.
 */
export function startStepPlacement(stepId, type) {
  const step = findStep(stepId);
  const stepType = step?.type ?? type;
  if (isMarkupStep(stepType)) {
    enterAutomationMarkupMode(stepId, stepType);
    return null;
  }
  const box = placementPageBox();
  if (!box) {
    enterPlacementMode(stepId, stepType);
    return null;
  }
  const existing = step ? elementIdsOf(step).length : 0;
  const point = defaultPlacementPoint(box.clientWidth, box.clientHeight, existing);
  return handlePlacement(stepId, stepType, originalPageOfBox(box), point.x, point.y, box);
}

const zonedBoxes = new WeakSet();

function onPageClick(event, box) {
  const pending = getPlacementMode();
  if (pending) {
    event.preventDefault();
    event.stopPropagation();
    const point = pointInPageBox(box, event);
    handlePlacement(
      pending.stepId,
      pending.type,
      originalPageOfBox(box),
      Math.round(point.x),
      Math.round(point.y),
      box,
    );
    return;
  }
  if (getAutomationCommentStepId()) {
    const point = pointInPageBox(box, event);
    const zoom = zoomNow();
    if (handleAutomationCommentClick(originalPageOfBox(box), point.x / zoom, point.y / zoom)) {
      event.preventDefault();
      event.stopPropagation();
    }
  }
}

/** Gives one page box, once, the click handler of placement mode and comment placement. */
export function addPageDropZone(box) {
  if (!box || zonedBoxes.has(box)) return;
  zonedBoxes.add(box);
  box.addEventListener("click", (event) => onPageClick(event, box));
}

/** Gives every page box, once, the click handler of placement mode. */
export function setupPageDropZones() {
  for (const box of allPageBoxes()) addPageDropZone(box);
}
