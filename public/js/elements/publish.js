// What the element model shows on `window`, the contract with the page's
// other scripts (automation, signing, OCR, table extraction, the Word
// export): the maps as values, shown again whenever undo or redo replaces
// them; the model's functions; re-bound variables as live properties; and
// `formFields` for the tests. The window's writer (publish-window.js) takes
// it from `windowPublication`.

import { hooks } from "../wiring/hooks.js";
import { deepCloneMap, elementMaps, formFields } from "./element-maps.js";
import { findAutomationStepIdForElement } from "./element-kind.js";
import { getHasUnsavedChanges, getSelectedElement, setHasUnsavedChanges, setSelectedElement } from "./editor-state.js";
import { generateId } from "./ids.js";
import { AUTOMATION_MAP_NAMES, PUBLISHED_MAP_NAMES } from "./kinds.js";

// The published maps and those published again after a restore come from the kind table.
export { AUTOMATION_MAP_NAMES, PUBLISHED_MAP_NAMES };

/** Shows the nine maps automation reads on the window again, after undo or redo replaced them. */
export function syncAutomationMapsToWindow() {
  for (const name of AUTOMATION_MAP_NAMES) hooks.publishWindowValue(name, elementMaps[name]);
}

/** Shows the edited-span map under both of its names again, after a restore replaced it. */
export function publishEditedSpanMap() {
  hooks.publishWindowValue("whitedOutSpans", elementMaps.whitedOutSpans);
  hooks.publishWindowValue("whiteOutSpans", elementMaps.whitedOutSpans);
}

/**
 * The maps, the model's functions and its live properties; `formFields` for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  const maps = Object.fromEntries(
    PUBLISHED_MAP_NAMES.filter((name) => Object.hasOwn(elementMaps, name)).map((name) => [name, elementMaps[name]]),
  );
  return {
    values: {
      ...maps,
      whitedOutSpans: elementMaps.whitedOutSpans,
      whiteOutSpans: elementMaps.whitedOutSpans,
      generateId,
      deepCloneMap,
      findAutomationStepIdForElement,
      syncAutomationMapsToWindow,
    },
    live: {
      hasUnsavedChanges: { get: getHasUnsavedChanges, set: setHasUnsavedChanges },
      selectedElement: { get: getSelectedElement, set: setSelectedElement },
    },
    testValues: { formFields },
  };
}
