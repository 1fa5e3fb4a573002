// Entry of batch generation: hands the window's writer the run, and the
// capture of the find bar's state, for the test object, where the tests and the bench
// start a run by name (the sidebar's run button imports it).

import { generateBatchPDFs } from "./run.js";
import { captureSearchReplaceState } from "./document-state.js";

/** The batch functions under the test object. */
export const BATCH_TEST_FUNCTIONS = Object.freeze({
  generateBatchPDFs: ({ userStarted = false } = {}) => generateBatchPDFs({ userStarted: userStarted === true }),
  captureSearchReplaceState,
});

/**
 * Batch generation, for the tests.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return { testValues: { ...BATCH_TEST_FUNCTIONS } };
}
