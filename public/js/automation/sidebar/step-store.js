// Changes to the workflow's steps and the listeners that follow them. A
// change only edits the steps and tells the listeners: the list redraws
// its cards, the panel host its panels and placement the step's elements,
// each having subscribed with `onStepsChanged`.

import { normalizeAutomationFontFamily } from "../automation-fonts.js";
import { findStep } from "./workflow.js";

const listeners = [];

/**
 * Calls `listener` with every change, in the order of subscription:
 * `{ kind: "update", id, changes }` after a step's configuration changed,
 * `{ kind: "list" }` when the steps or their order changed, and
 * `{ kind: "panel", id }` when step `id`'s panel shows other fields.
 * Answers a function that ends the subscription.
 */
export function onStepsChanged(listener) {
  listeners.push(listener);
  return () => {
    const at = listeners.indexOf(listener);
    if (at >= 0) listeners.splice(at, 1);
  };
}

function notify(change) {
  for (const listener of [...listeners]) listener(change);
}

/** Tells the listeners that steps were added, removed or moved. */
export function stepsChanged() {
  notify({ kind: "list" });
}

/** Tells the listeners that the panel of step `id` shows other fields now. */
export function panelChanged(id) {
  notify({ kind: "panel", id });
}

/**
 * Merges `changes` into the step's configuration (a `fontFamily`
 * normalised first) and tells the listeners. An unknown id changes nothing.
 * @param {string} id
 * @param {Record<string, any>} [changes]
 */
export function updateStep(id, changes = {}) {
  const step = findStep(id);
  if (!step) return;
  const update = { ...changes };
  if (Object.hasOwn(update, "fontFamily")) update.fontFamily = normalizeAutomationFontFamily(update.fontFamily);
  step.config = step.config && typeof step.config === "object" ? step.config : {};
  Object.assign(step.config, update);
  notify({ kind: "update", id, changes: update });
}
