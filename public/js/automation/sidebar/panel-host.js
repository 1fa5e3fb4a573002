// Opening and closing the configuration panels below the cards, and
// filling a panel with its step's fields and condition block.

import { attachPreviewSection, panelOf, rescuePreviewSection, selectStep } from "./cards.js";
import { findStep, openPanels } from "./workflow.js";
import { panelChanged, updateStep } from "./step-store.js";
import { stepRow } from "./step-table.js";
import { renderConditionControls } from "./condition-controls.js";
import { clear } from "./dom.js";
import { showCSVStatus } from "../data/csv-handlers.js";

/** Fills and shows the panel of step `id`; answers false when the step or its card is gone. */
export function fillPanel(id) {
  const step = findStep(id);
  const panel = panelOf(id);
  if (!step || !panel) return false;
  emptyPanel(panel);
  const edits = { update: (changes) => updateStep(id, changes), refresh: () => panelChanged(id) };
  const row = stepRow(step.type);
  panel.append(...[row?.panel(step, edits)].flat(Infinity).filter(Boolean));
  if (row?.conditioned !== false) panel.append(renderConditionControls(step));
  panel.hidden = false;
  // The CSV handlers know the last reading's status, a failed one included.
  if (row?.holdsVariables) showCSVStatus(step.id);
  attachPreviewSection();
  return true;
}

/** Draws the panel of step `id` again when it is open (a choice that changes its fields). */
export function refreshPanel(id) {
  if (openPanels().has(id)) fillPanel(id);
}

// The preview row may sit in the panel's anchor: it is moved out first, never emptied with the panel.
function emptyPanel(panel) {
  rescuePreviewSection(panel);
  clear(panel);
}

function closePanels(except = null) {
  for (const other of [...openPanels()]) {
    if (other === except) continue;
    openPanels().delete(other);
    const panel = panelOf(other);
    if (panel) {
      emptyPanel(panel);
      panel.hidden = true;
    }
  }
}

/** Follows the changes of the steps: a panel that shows other fields is drawn again. */
export function followPanelChanges(change) {
  if (change.kind === "panel") refreshPanel(change.id);
}

/** Opens the panel of step `id` (closing the others) and selects the step. */
export function showStepConfig(id) {
  closePanels(id);
  openPanels().add(id);
  if (!fillPanel(id)) openPanels().delete(id);
  selectStep(id);
}

/** Closes every panel and opens the one of step `id` unless it was open. */
export function toggleStepConfig(id) {
  const wasOpen = openPanels().has(id);
  closePanels();
  if (!wasOpen) showStepConfig(id);
}
