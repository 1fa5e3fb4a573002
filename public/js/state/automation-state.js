// The automation's page state: the workflow's steps, whether the sidebar
// drives the editor, the loaded CSV table, and the step a pending placement,
// markup capture, comment placement or signature pad works for. Modules
// import the getters and setters; the window shows each value as a live
// property (published by the window's writer from `windowPublication`) for
// the page's other scripts, and a write there lands in the same variable.
// Imports only the element model, which it tells how to read the step list.

import { readAutomationWorkflowWith } from "../elements/element-kind.js";

/** The state's defaults, by the name the window publishes it under. */
const DEFAULTS = Object.freeze({
  automationWorkflow: () => [],
  automationMode: () => false,
  automationCSVData: () => null,
  placementMode: () => null,
  automationMarkupStepId: () => null,
  automationMarkupType: () => null,
  automationCommentStepId: () => null,
  pendingAutomationComment: () => null,
  currentSignatureStepId: () => null,
  currentFreehandStepId: () => null,
  isGeneratingBatch: () => false,
});

// How a written value is kept: the step list is always a list and the two
// flags are booleans, so readers need no guard of their own.
const KEEP = Object.freeze({
  automationWorkflow: (value) => (Array.isArray(value) ? value : []),
  automationMode: (value) => value === true,
  isGeneratingBatch: (value) => value === true,
});

const state = Object.fromEntries(Object.entries(DEFAULTS).map(([name, make]) => [name, make()]));

function read(name) {
  return state[name];
}

function write(name, value) {
  state[name] = (KEEP[name] ?? ((kept) => kept ?? null))(value);
}

/** The workflow's ordered steps (the list itself: steps are edited in place). */
export function getAutomationWorkflow() {
  return read("automationWorkflow");
}

/** Replaces the step list (anything but a list stores an empty one). */
export function setAutomationWorkflow(steps) {
  write("automationWorkflow", steps);
}

/** True while the automation sidebar drives the editor. */
export function getAutomationMode() {
  return read("automationMode");
}

export function setAutomationMode(on) {
  write("automationMode", on);
}

/** The loaded CSV table ({headers, rows}) or null. */
export function getAutomationCSVData() {
  return read("automationCSVData");
}

export function setAutomationCSVData(table) {
  write("automationCSVData", table);
}

/** {stepId, type} while a page click places an element for a step, else null. */
export function getPlacementMode() {
  return read("placementMode");
}

export function setPlacementMode(pending) {
  write("placementMode", pending);
}

/** The step whose text markup the markup tool captures, or null. */
export function getAutomationMarkupStepId() {
  return read("automationMarkupStepId");
}

export function setAutomationMarkupStepId(stepId) {
  write("automationMarkupStepId", stepId);
}

/** The kind of markup being captured ("highlight", ...), or null. */
export function getAutomationMarkupType() {
  return read("automationMarkupType");
}

export function setAutomationMarkupType(kind) {
  write("automationMarkupType", kind);
}

/** The step whose comment the next page click places, or null. */
export function getAutomationCommentStepId() {
  return read("automationCommentStepId");
}

export function setAutomationCommentStepId(stepId) {
  write("automationCommentStepId", stepId);
}

/** The comment placement waiting for its text, or null. */
export function getPendingAutomationComment() {
  return read("pendingAutomationComment");
}

export function setPendingAutomationComment(pending) {
  write("pendingAutomationComment", pending);
}

/** The Add Signature step the signature pad draws for, or null. */
export function getCurrentSignatureStepId() {
  return read("currentSignatureStepId");
}

export function setCurrentSignatureStepId(stepId) {
  write("currentSignatureStepId", stepId);
}

/** The Freehand Draw step the signature pad draws for, or null. */
export function getCurrentFreehandStepId() {
  return read("currentFreehandStepId");
}

export function setCurrentFreehandStepId(stepId) {
  write("currentFreehandStepId", stepId);
}

/** True while an automation run is in progress. */
export function getIsGeneratingBatch() {
  return read("isGeneratingBatch");
}

export function setIsGeneratingBatch(running) {
  write("isGeneratingBatch", running);
}

readAutomationWorkflowWith(getAutomationWorkflow);

/** The published names of the state, in the order above. */
export const AUTOMATION_STATE_NAMES = Object.freeze(Object.keys(DEFAULTS));

/**
 * Sets several values at once from {name: value} and answers the values
 * before, for a test (or a caller) to put back. Unknown names throw.
 */
export function setAutomationState(values) {
  const before = {};
  for (const [name, value] of Object.entries(values)) {
    if (!Object.hasOwn(DEFAULTS, name)) throw new Error(`Unknown automation state "${name}"`);
    before[name] = read(name);
    write(name, value);
  }
  return before;
}

/** Puts every value back to its default (a new empty step list). */
export function resetAutomationState() {
  for (const [name, make] of Object.entries(DEFAULTS)) write(name, make());
}

/** The state only the tests read: published under the test object, not on the window itself. */
export const TEST_ONLY_AUTOMATION_STATE_NAMES = Object.freeze(["pendingAutomationComment"]);

/**
 * Every value as a live property (a getter and a setter over this module's
 * variable), the test-only ones under the test object.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  const live = Object.fromEntries(
    AUTOMATION_STATE_NAMES.map((name) => [
      name,
      {
        get: () => read(name),
        set: (value) => {
          write(name, value);
        },
      },
    ]),
  );
  const forTests = (name) => TEST_ONLY_AUTOMATION_STATE_NAMES.includes(name);
  return {
    live: Object.fromEntries(Object.entries(live).filter(([name]) => !forTests(name))),
    testLive: Object.fromEntries(Object.entries(live).filter(([name]) => forTests(name))),
  };
}
