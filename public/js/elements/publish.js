// Publication of the element model on `window`, the contract with the
// page's other scripts (automation, signing, OCR, table extraction, the
// Word export). Maps are published as values and published again whenever
// undo or redo replaces them; re-bound variables are live properties.

import { publishForTests } from "../wiring/test-object.js";
import { deepCloneMap, elementMaps, formFields } from "./element-maps.js";
import { findAutomationStepIdForElement } from "./element-kind.js";
import { getHasUnsavedChanges, getSelectedElement, setHasUnsavedChanges, setSelectedElement } from "./editor-state.js";
import { generateId } from "./ids.js";
import { AUTOMATION_MAP_NAMES, PUBLISHED_MAP_NAMES } from "./kinds.js";

// The published maps and those published again after a restore come from the kind table.
export { AUTOMATION_MAP_NAMES, PUBLISHED_MAP_NAMES };

/** The element model's functions on window. */
export const PUBLISHED_MODEL_FUNCTIONS = Object.freeze({
  generateId,
  deepCloneMap,
  findAutomationStepIdForElement,
  syncAutomationMapsToWindow,
});

/** The element model's live properties on window (getter and setter bound to the module's variable). */
export const PUBLISHED_LIVE_PROPERTIES = Object.freeze({
  hasUnsavedChanges: [getHasUnsavedChanges, setHasUnsavedChanges],
  selectedElement: [getSelectedElement, setSelectedElement],
});

/**
 * Defines `window[name]` as a getter and setter. A plain value already
 * there (set before this module ran) is carried over into the variable.
 */
export function defineLiveProperty(target, name, get, set) {
  const existing = Object.getOwnPropertyDescriptor(target, name);
  Object.defineProperty(target, name, { get, set, enumerable: true, configurable: true });
  if (existing && "value" in existing) set(existing.value);
}

/** Publishes the nine maps automation reads on window again, after undo or redo replaced them. */
export function syncAutomationMapsToWindow(target = globalThis) {
  for (const name of AUTOMATION_MAP_NAMES) target[name] = elementMaps[name];
}

/** Publishes the edited-span map under both of its names, after a restore replaced it. */
export function publishEditedSpanMap(target = globalThis) {
  target.whitedOutSpans = elementMaps.whitedOutSpans;
  target.whiteOutSpans = elementMaps.whitedOutSpans;
}

/** Publishes the maps, the model's functions and its live properties on `target`, and `formFields` for the tests. */
export function publishElementModel(target = globalThis) {
  for (const name of PUBLISHED_MAP_NAMES) {
    if (Object.hasOwn(elementMaps, name)) target[name] = elementMaps[name];
  }
  publishEditedSpanMap(target);
  publishForTests({ formFields }, target);
  Object.assign(target, PUBLISHED_MODEL_FUNCTIONS);
  for (const [name, [get, set]] of Object.entries(PUBLISHED_LIVE_PROPERTIES))
    defineLiveProperty(target, name, get, set);
}
