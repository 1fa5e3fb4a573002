// The step cards of the list as the other parts of the sidebar find them:
// a card by its step id, its panel, the preview row that moves between a
// panel and the sidebar's body, and the selected mark.

import { show } from "./dom.js";
import { findStep, getSelectedStepId, setSelectedStepId } from "./workflow.js";
import { markStepElementsSelected } from "../placement/remove.js";
import { getAutomationCSVData } from "../../state/automation-state.js";
import { queryOrNull } from "../../dom.js";

const LIST_ID = "step-list";
const PREVIEW_ID = "preview-section";

export const PANEL_ID_PREFIX = "config-";

/** The card of step `id` in the list, or null (ids are compared, never used as selectors). */
export function cardOf(id) {
  const list = document.getElementById(LIST_ID);
  const cards = /** @type {HTMLElement[]} */ ([...(list?.children ?? [])]);
  return cards.find((card) => card.dataset.stepId === id) ?? null;
}

/** The configuration panel below the card of step `id`, or null. */
export function panelOf(id) {
  const card = cardOf(id);
  return card ? queryOrNull(".step-config-panel", HTMLElement, card) : null;
}

/** Moves the preview row out of `container` (to the top of the body) before the container is emptied. */
export function rescuePreviewSection(container) {
  const section = document.getElementById(PREVIEW_ID);
  const body = document.querySelector("#template-sidebar .template-sidebar-body");
  if (section && body && container?.contains(section)) body.prepend(section);
}

/** Puts the preview row into the Variables step's panel anchor, else at the top of the body; shown while rows exist. */
export function attachPreviewSection() {
  const section = document.getElementById(PREVIEW_ID);
  if (!section) return;
  const anchor = document.querySelector("#step-list .preview-anchor");
  const body = document.querySelector("#template-sidebar .template-sidebar-body");
  if (anchor) anchor.appendChild(section);
  else if (body && section.parentNode !== body) body.prepend(section);
  show(section, (getAutomationCSVData()?.rows?.length ?? 0) > 0);
}

/** Marks the step's card (and no other) and its elements as selected. */
export function selectStep(id) {
  setSelectedStepId(findStep(id) ? id : null);
  for (const card of /** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll("#step-list .step-card"))) {
    card.classList.toggle("selected", card.dataset.stepId === getSelectedStepId());
  }
  markStepElementsSelected(getSelectedStepId());
}
