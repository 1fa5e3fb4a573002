// The six resize handles of a text box, whose corners scale the font with
// the box, its delete button, and its click behaviour: the first click
// selects, the second edits with all text selected, the third places the
// caret (the element framework handles the second and third).

import { elementMaps } from "../../elements/element-maps.js";
import { findAutomationStepIdForElement } from "../../elements/element-kind.js";
import { placeControlBarOf } from "../../interaction/control-bars.js";
import { wasDraggingRecently } from "../../interaction/drag.js";
import { applyBox, currentZoom, findElementRecord, pageBoxOf, styleBox } from "../../interaction/element-dom.js";
import {
  FALLBACK_SIZES,
  SIX_HANDLES,
  createDeleteButton,
  createHandleSet,
  placeHandles,
  setupHoverEvents,
  updateDeleteButtonPosition,
} from "../../interaction/handles.js";
import { resizeTextBox } from "../../interaction/resize-rules.js";
import { runResizeGesture } from "../../interaction/resize-gesture.js";
import { selectElementWithShift } from "../../interaction/selection.js";
import { hooks } from "../../wiring/hooks.js";
import { adjustTextareaSize } from "./fit.js";
import { nodeFontSize } from "./node.js";
import { getAutomationWorkflow } from "../../state/automation-state.js";
import { byIdOrNull } from "../../dom.js";

const FONT_SIZE_DECIMALS = 100;
const NO_SELECT = "no-select";

/** Places the handles, rotation handle and delete button of a text box (fall-back size 200 × 24). */
export function updateTextHandles(node) {
  placeHandles(node, { fallback: FALLBACK_SIZES.text });
}

function showFontSizeInBar(fontSize, zoom) {
  const field = byIdOrNull("font-size", HTMLInputElement);
  if (field) field.value = String(Math.round((fontSize / zoom) * FONT_SIZE_DECIMALS) / FONT_SIZE_DECIMALS);
}

function writeRecord(node, record, zoom) {
  const box = styleBox(node);
  Object.assign(record, {
    x: box.left / zoom,
    y: box.top / zoom,
    width: box.width / zoom,
    height: box.height / zoom,
    fontSize: nodeFontSize(node) / zoom,
  });
}

function updateOwningStep(node, record) {
  const stepId = findAutomationStepIdForElement(node, findElementRecord(node).pageNum);
  const step = getAutomationWorkflow().find((s) => s?.id === stepId);
  if (!step) return;
  step.config ??= {};
  Object.assign(step.config, {
    x: record.x,
    y: record.y,
    page: findElementRecord(node).pageNum,
    width: record.width,
    height: record.height,
    fontSize: record.fontSize,
    text: node.value || step.config.text || "",
  });
}

const TEXT_KIND = {
  start(node) {
    node.classList.add(NO_SELECT);
    document.body.style.userSelect = "none";
    return { box: styleBox(node, FALLBACK_SIZES.text), font: nodeFontSize(node, 12) };
  },
  move(node, start, dx, dy, handle) {
    const zoom = currentZoom();
    const next = resizeTextBox(start.box, handle, dx, dy, start.font);
    applyBox(node, next);
    node.style.setProperty("--font-size", `${next.fontSize}px`);
    const { record } = findElementRecord(node);
    if (record) writeRecord(node, record, zoom);
    showFontSizeInBar(next.fontSize, zoom);
    adjustTextareaSize(node, record);
    placeControlBarOf(node);
  },
  stop(node) {
    node.classList.remove(NO_SELECT);
    document.body.style.userSelect = "";
    const { record } = findElementRecord(node);
    if (!record) {
      console.warn("No record found for the text box being resized", node.dataset.elementId);
      return;
    }
    writeRecord(node, record, currentZoom());
    record.manuallyResized = true;
    updateOwningStep(node, record);
    updateTextHandles(node);
  },
};

/** First click on an unselected text box selects it (clicks right after a drag are ignored). */
export function handleTextboxClick(event, node) {
  if (wasDraggingRecently()) return;
  if (!node.classList.contains("selected")) selectElementWithShift(node, event.shiftKey);
}

/**
 * The six resize handles of a text box: corners scale the box and its
 * font, side bars change the width only. Also gives the node its click
 * behaviour. `pageNum` and `record` are accepted for the callers' sake;
 * the record is looked up under the node's current page.
 */
export function createTextResizeHandles(node) {
  const handles = createHandleSet(node, SIX_HANDLES, {
    onPress: (event, target, name) => runResizeGesture(target, name, event, TEXT_KIND),
  });
  if (!node.dataset.textboxClick) {
    node.dataset.textboxClick = "true";
    node.addEventListener("click", (event) => handleTextboxClick(event, node));
  }
  updateTextHandles(node);
  return handles;
}

/**
 * Creates the delete button of a text box beside its top-right corner,
 * bound to the record through the editing module's binder, with the hover
 * behaviour. Answers the button.
 */
export function addDeleteButtonToAnnotation(node, record, pageNum) {
  node.deleteBtn?.remove();
  const button = createDeleteButton();
  (pageBoxOf(node) ?? node.parentElement)?.appendChild(button);
  node.deleteBtn = button;
  hooks.attachDeleteButtonListener(node, elementMaps.annotations, pageNum);
  setupHoverEvents(node, node.deleteBtn);
  updateDeleteButtonPosition(node);
  return node.deleteBtn;
}
