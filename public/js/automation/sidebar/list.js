// The step list: one card per step with its number, icon, name, summary,
// validation mark and buttons, the configuration panels left open, the
// preview row moved into the Variables step's panel, and the debounced
// redraw the element tools ask for while the user types.

import { button, clear, h, show } from "./dom.js";
import { getSelectedStepId, getWorkflow, openPanels, stepMessages } from "./workflow.js";
import { getStepSummary } from "./summaries.js";
import { confirmRemoveStep } from "./steps.js";
import { PANEL_ID_PREFIX, attachPreviewSection, cardOf, rescuePreviewSection, selectStep } from "./cards.js";
import { fillPanel, toggleStepConfig } from "./panel-host.js";
import { setupStepReordering } from "./reorder.js";
import { stepRow } from "./step-table.js";
import { stepIconNode } from "./step-icons.js";
import { updateDeletePageMarkers, updateRotationPreview } from "./previews.js";

const LIST_ID = "step-list";
const EMPTY_ID = "workflow-empty";
const QUIET_MS = 300;

let redrawTimer = null;
// A field that loses its focus while the list is cleared asks for a redraw of its own; one redraw at a time.
let rendering = false;

function messageMark(card) {
  return card?.querySelector(".step-warning") ?? null;
}

function buildCard(step, index) {
  const type = stepRow(step.type) ?? { name: String(step.type), icon: "?" };
  const messages = stepMessages(step);
  const card = h("div", {
    className: "step-card",
    dataset: { stepId: step.id, stepIndex: index },
    attrs: { draggable: "true" },
  });
  card.classList.toggle("selected", step.id === getSelectedStepId());
  card.classList.toggle("has-error", messages.length > 0);
  const header = h("div", { className: "step-card-header", on: { click: () => selectStep(step.id) } }, [
    h("span", { className: "step-number", text: index + 1 }),
    h("span", { className: "step-icon", attrs: { "aria-hidden": "true" } }, [stepIconNode(step.type, type.icon)]),
    h("div", { className: "step-info" }, [
      h("div", { className: "step-name", text: type.name }),
      h("div", { className: "step-summary", text: getStepSummary(step, getWorkflow()) }),
    ]),
    h("span", { className: "step-warning", text: "⚠", title: messages.join(" • "), hidden: messages.length === 0 }),
    button("⚙", {
      className: "step-config-btn",
      title: "Configure",
      on: {
        click: (event) => {
          event.stopPropagation();
          toggleStepConfig(step.id);
        },
      },
    }),
    button("×", {
      className: "step-delete-btn",
      title: "Delete",
      on: {
        click: (event) => {
          event.stopPropagation();
          confirmRemoveStep(step.id);
        },
      },
    }),
  ]);
  const panel = h("div", { className: "step-config-panel", hidden: true });
  panel.id = `${PANEL_ID_PREFIX}${step.id}`;
  card.append(header, panel);
  return card;
}

/** Updates the card's summary text of `step` without redrawing the card. */
export function updateCardSummary(step) {
  const summary = cardOf(step.id)?.querySelector(".step-summary");
  if (summary) summary.textContent = getStepSummary(step, getWorkflow());
}

/** Updates the `has-error` class and the "⚠" mark of step `id`'s card without redrawing. */
export function updateStepValidationIndicator(id) {
  const card = cardOf(id);
  const step = getWorkflow().find((entry) => entry?.id === id);
  if (!card || !step) return;
  const messages = stepMessages(step);
  card.classList.toggle("has-error", messages.length > 0);
  const mark = messageMark(card);
  if (mark) {
    mark.hidden = messages.length === 0;
    mark.title = messages.join(" • ");
  }
}

// The focused field of the list, so that a redraw can give its focus back.
function rememberFocus(list) {
  const active = document.activeElement;
  if (!active || !list.contains(active) || !active.id) return null;
  const {
    id,
    selectionStart = null,
    selectionEnd = null,
    scrollTop = 0,
  } = /** @type {Partial<HTMLInputElement>} */ (active);
  return { id, selectionStart, selectionEnd, scrollTop };
}

function restoreFocus(focus) {
  if (!focus) return;
  const field = document.getElementById(focus.id);
  if (!field) return;
  field.focus();
  try {
    const typed = field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement;
    if (typed && focus.selectionStart !== null) field.setSelectionRange(focus.selectionStart, focus.selectionEnd);
  } catch {
    // Fields without a text selection (number, colour) keep only the focus.
  }
  field.scrollTop = focus.scrollTop;
}

/** Draws the step list again, keeping the open panels and a focused field. */
export function renderWorkflowList() {
  const list = document.getElementById(LIST_ID);
  if (!list || rendering) return;
  rendering = true;
  try {
    drawList(list);
  } finally {
    rendering = false;
  }
}

function drawList(list) {
  const focus = rememberFocus(list);
  rescuePreviewSection(list);
  clear(list);
  const steps = getWorkflow();
  show(document.getElementById(EMPTY_ID), steps.length === 0);
  steps.forEach((step, index) => list.appendChild(buildCard(step, index)));
  setupStepReordering(list);
  for (const id of [...openPanels()]) {
    if (!fillPanel(id)) openPanels().delete(id);
  }
  attachPreviewSection();
  // Pages may have been rebuilt (undo, a new order) since the previews were drawn.
  updateDeletePageMarkers();
  updateRotationPreview();
  restoreFocus(focus);
}

/**
 * Follows the changes of the steps: a changed step's card gets its summary
 * and mark in place (a field keeps its focus); a changed list is redrawn.
 */
export function followStepChanges(change) {
  if (change.kind === "list") renderWorkflowList();
  else if (change.kind === "update") {
    const step = getWorkflow().find((entry) => entry?.id === change.id);
    if (step) updateCardSummary(step);
    updateStepValidationIndicator(change.id);
  }
}

/** Redraws the list after 300 ms without another call. */
export function debouncedWorkflowListUpdate() {
  clearTimeout(redrawTimer);
  redrawTimer = setTimeout(() => {
    redrawTimer = null;
    renderWorkflowList();
  }, QUIET_MS);
}
