// The personal-data feature: the scan dialog, the queues and their masks,
// the find bar's Redact buttons, and the reset at every document load.

import { provideHook } from "../wiring/hooks.js";
import { bindPiiRedactDialog, renderPiiRedactionResults } from "./dialog.js";
import { redactSearchMatches } from "./find-redact.js";
import { piiState, resetPiiState } from "./state.js";
import { waitForAllTextLayers } from "./scan.js";

export { DETERMINISTIC_PII_CATEGORIES, buildCustomPiiCategory, passesLuhnCheck } from "./categories.js";
export { queuePiiRedactions, applyPiiPreviewMasks } from "./queue.js";
export { redactSearchMatches, waitForAllTextLayers };

/** Empties masks, results, both queues and the applied flag, and redraws the dialog's list. */
export function clearPiiRedactionState() {
  resetPiiState();
  renderPiiRedactionResults();
}

// The queues and the masks (which the export and the find bar's drawing import), for the tests.
const LIVE_STATE = ["pendingPiiRedactions", "pendingPiiAnnotationRedactions", "piiMaskRects"];

/** Binds the dialog, registers the reset at load and publishes the queues and the masks. */
export function installPii() {
  bindPiiRedactDialog();
  provideHook("clearPiiRedactionState", clearPiiRedactionState);
}

/** A live property over one field of the scan's state. */
function liveState(name) {
  return {
    get: () => piiState[name],
    set: (value) => {
      piiState[name] = value;
    },
  };
}

/**
 * The queues and the masks, for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    testLive: Object.fromEntries(LIVE_STATE.map((name) => [name, liveState(name)])),
  };
}
